/*
 * Tests the thumbnail manager against a local kerlo-local server over HTTP. Helpers work out the
 * expected cache paths on their own, list the cache, build header slices and read PNG widths.
 * initTestCase installs a message handler that re-emits this thread's log lines as the logged
 * signal, so waitForLog can wait for failures that only show up in the log. init resets the
 * server, goes online, signs in, clears the recorded requests and wipes the thumbnail directory,
 * so each case starts with an empty cache and an empty request log. batches() reads what the
 * server received, and answerNextBatch scripts the server's reply.
 */
#include "kerlolocal.h"
#include "mpreviewmanager.h"
#include "muserauthmanager.h"
#include "signedincore.h"
#include "testfiles.h"
#include "testimages.h"
#include "tolvoappimpl.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

using TestData::demoEmail;
using TestFiles::readFile;
using TestFiles::writeFile;
// Used both to pick thumbnail posts out of the server's request log and to script replies, so it
// must match the path the manager posts to.
const QString thumbnailEndpoint = QStringLiteral("/api/v1/thumbnail");

// The documented cache layout, worked out independently of the manager.
QString layoutPath(const QString &remotePath, int size)
{
    // Example: if the hash begins "ab12", the size-128 entry is <thumbnails>/ab/12/ab12…_128, with
    // the full hex hash before the underscore.
    const QString hash = TestData::md5Hex(remotePath.toUtf8());
    return QStringLiteral("%1/%2/%3/%4_%5")
        .arg(TolvoApp::instance()->thumbnailsPath(), hash.left(2), hash.mid(2, 2), hash)
        .arg(size);
}

// Sorted so that comparing against a sorted expected list does not depend on the order the
// directory is walked.
QStringList cachedFiles()
{
    QStringList files;
    QDirIterator it(TolvoApp::instance()->thumbnailsPath(), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Takes doubles so a header can carry fractional or negative values for the manager to truncate or
// refuse.
QJsonObject slice(double offset, double length)
{
    return {{"offset", offset}, {"length", length}};
}

// In the PNG layout the width is four big-endian bytes at offset 16, and QDataStream reads
// big-endian by default. Anything that does not start with the PNG signature gives 0, so a width
// check on it fails.
quint32 pngWidth(const QByteArray &bytes)
{
    quint32 width = 0;
    if (bytes.startsWith("\x89PNG"))
        QDataStream(bytes.mid(16, 4)) >> width;
    return width;
}

} // namespace

// The thumbnail manager against kerlo-local over HTTP: batching, cutting a reply apart,
// the cache layout and lookups, refused service data, and the manager's lifetime.
class TestPreviewManager : public QObject
{
    Q_OBJECT

signals:
    // Every line logged on this thread, so that a test can wait for a failure whose only
    // trace is its log line.
    void logged(const QString &message);

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void lookupsFollowTheCacheLayout();
    void batchOfFiftyImages();
    void replyIsCutApartByItsHeader();
    void passAnswersFromCacheAndSendsTheRest();
    void failuresCacheNothing();
    void passesEndWithTheManager();

private:
    // Installed for the whole run; it needs the static current because a Qt message handler is a
    // plain function with no user data.
    static void handleMessage(QtMsgType type, const QMessageLogContext &context,
                              const QString &message);
    MUserAuthManager *auth() const { return core.auth(); }
    // Signs in unless a case left the demo user signed in.
    bool signIn() { return auth()->isAuthenticated() || core.signIn(); }
    // The "destinations" of every batch the service received, oldest first.
    QList<QJsonObject> batches() const;
    // Scripts one 200 reply to the next thumbnail post, with the header as compact JSON.
    // passesEndWithTheManager relies on two calls answering two successive batches in order.
    bool answerNextBatch(const QJsonObject &header, const QByteArray &body);
    // Only sees lines that arrive after the spy was created; returns false once a wait times out
    // with no further line.
    static bool waitForLog(QSignalSpy &logged, const QString &fragment);

    static TestPreviewManager *current;
    static QtMessageHandler previousHandler;
    SignedInCore core;
    // Declared after core, so core is already constructed when this reference is bound.
    KerloLocal &server = core.server();
};

TestPreviewManager *TestPreviewManager::current = nullptr;
QtMessageHandler TestPreviewManager::previousHandler = nullptr;

void TestPreviewManager::handleMessage(QtMsgType type, const QMessageLogContext &context,
                                       const QString &message)
{
    // Keeps the spy's records to lines logged on the test's own thread. current is set before the
    // handler is installed, so it is never null here.
    if (QThread::currentThread() == current->thread())
        emit current->logged(message);
    // Chained so log output still reaches the previous handler.
    if (previousHandler)
        previousHandler(type, context, message);
}

QList<QJsonObject> TestPreviewManager::batches() const
{
    QList<QJsonObject> result;
    // Each recorded request carries its path and its body as text. A thumbnail body is JSON whose
    // "destinations" maps each path to an array of size names.
    for (const QJsonValue &entry : server.requests()) {
        const QJsonObject request = entry.toObject();
        if (request.value("path").toString() != thumbnailEndpoint)
            continue;
        const QByteArray body = request.value("body").toString().toUtf8();
        result << QJsonDocument::fromJson(body).object().value("destinations").toObject();
    }
    return result;
}

bool TestPreviewManager::answerNextBatch(const QJsonObject &header, const QByteArray &body)
{
    return server.forceStatus(
        thumbnailEndpoint, 200, body, 1, "POST", "application/octet-stream",
        {{"x-kerlo-thumbnails", QJsonDocument(header).toJson(QJsonDocument::Compact)}});
}

bool TestPreviewManager::waitForLog(QSignalSpy &logged, const QString &fragment)
{
    // seen walks the spy's records; once it catches up, the loop waits for another line before
    // checking again.
    for (int seen = 0;; ++seen) {
        while (seen >= logged.count()) {
            if (!logged.wait())
                return false;
        }
        if (logged.at(seen).at(0).toString().contains(fragment))
            return true;
    }
}

void TestPreviewManager::initTestCase()
{
    current = this;
    // Must follow setting current, since a line logged in between would reach the handler.
    previousHandler = qInstallMessageHandler(&TestPreviewManager::handleMessage);
    QVERIFY(core.start());
}

void TestPreviewManager::init()
{
    // The order matters: signing in may itself send requests, so the log is cleared after it and
    // batches() sees only the case's own posts.
    QVERIFY(server.reset());
    TolvoApp::instance()->setConnectivityStatus(TolvoApp::Online);
    QVERIFY(signIn());
    QVERIFY(server.clearRequests());
    // removeRecursively also returns true when the directory is already gone, as on the first
    // case.
    QVERIFY(QDir(TolvoApp::instance()->thumbnailsPath()).removeRecursively());
}

void TestPreviewManager::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void TestPreviewManager::lookupsFollowTheCacheLayout()
{
    MPreviewManager manager;
    const QString path = QStringLiteral("/Photos/holiday.jpg");
    QCOMPARE(manager.getBaseThumbnailPath(), TolvoApp::instance()->thumbnailsPath());

    // Only 32 and 1024 cached: the smallest at least as large, else the largest.
    QVERIFY(writeFile(layoutPath(path, 32), "xs"));
    QVERIFY(writeFile(layoutPath(path, 1024), "xl"));
    // Small is 64, so of 32 and 1024 the smallest size at least as large is 1024.
    QCOMPARE(manager.getCachedFilePath(path, MPreviewManager::Small), layoutPath(path, 1024));
    QCOMPARE(manager.getBestCachedFilePath(path, MPreviewManager::Small), layoutPath(path, 1024));
    QCOMPARE(manager.getBestCachedFilePath(path, MPreviewManager::ExtraSmall),
             layoutPath(path, 32));

    // Only 32 cached: nothing large enough is null, not merely empty.
    QVERIFY(manager.invalidatePreview(path, MPreviewManager::ExtraLarge));
    QVERIFY(!QFileInfo::exists(layoutPath(path, 1024)));
    QVERIFY(!manager.invalidatePreview(path, MPreviewManager::ExtraLarge));
    QVERIFY(manager.getCachedFilePath(path, MPreviewManager::Small).isNull());
    // With nothing of 64 or more, the best lookup falls back to the largest smaller entry, 32.
    QCOMPARE(manager.getBestCachedFilePath(path, MPreviewManager::Small), layoutPath(path, 32));
    QVERIFY(manager.getBestCachedFilePath("/Photos/other.jpg", MPreviewManager::Small).isNull());

    // The name of a non-ASCII path does not depend on the locale's encoding.
    const QString accented = QString::fromUtf8("/Fotos/\xc3\x86r\xc3\xb8 \xe6\x97\xa5.png");
    QVERIFY(writeFile(layoutPath(accented, 128), "m"));
    QTextCodec *locale = QTextCodec::codecForLocale();
    // Latin-1 is active only around the lookup and is restored before QCOMPARE, which returns from
    // the test on failure.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QString found = manager.getCachedFilePath(accented, MPreviewManager::Medium);
    QTextCodec::setCodecForLocale(locale);
    QCOMPARE(found, layoutPath(accented, 128));

    // Extensions match regardless of case; ".jpeg", ".tiff" and a name with no dot do not match.
    for (const char *previewable : {"/a/Scan.PDF", "/a/b.JPG", "/a/b.Gif", "/a/b.png"})
        QVERIFY(MPreviewManager::isPathPreviewable(previewable));
    for (const char *other : {"/a/b.jpeg", "/a/b.tiff", "/a/bjpg"})
        QVERIFY(!MPreviewManager::isPathPreviewable(other));
}

void TestPreviewManager::batchOfFiftyImages()
{
    QStringList paths;
    // Widths 1 to 50 make each image identifiable: its index plus one.
    for (int width = 1; width <= 50; ++width) {
        paths << QStringLiteral("/Pictures/Trip %1.png").arg(width);
        QVERIFY(!server.seedFile(demoEmail, paths.last(), TestImages::png(width)).isEmpty());
    }
    // Drops the seeding uploads so batches() holds only thumbnail posts.
    QVERIFY(server.clearRequests());
    MPreviewManager manager;
    QSignalSpy ready(&manager, &MPreviewManager::previewReadyForPath);

    // Refused once for an expired token, then sent again with a new one.
    QVERIFY(server.expireTokens(demoEmail));
    // Of two sizes of one path queued in one window, the later one is asked for first and the
    // other in a batch of its own; the same size asked twice is asked once.
    manager.submitPreviewRequest(paths.first(), MPreviewManager::Large);
    for (const QString &path : qAsConst(paths))
        manager.submitPreviewRequest(path, MPreviewManager::Medium);
    manager.submitPreviewRequest(paths.last(), MPreviewManager::Medium);
    // Signals can arrive over several event-loop turns, so this waits until all 51 have come in.
    while (ready.count() < 51)
        QVERIFY(ready.wait(20000));

    // Both batches are refused once and sent again.
    QList<QJsonObject> sent = batches();
    // Two batches, each refused once for the expired token and then sent again, give 4 posts.
    QCOMPARE(sent.size(), 4);
    const QJsonObject largeBatch{{paths.first(), QJsonArray{"l"}}};
    QCOMPARE(sent.count(largeBatch), 2);
    sent.removeAll(largeBatch);
    // After both Large posts are removed, the refused and resent Medium posts must be identical.
    QCOMPARE(sent.at(1), sent.at(0));
    QCOMPARE(sent.at(1).size(), 50);
    for (const QString &path : qAsConst(paths))
        QCOMPARE(sent.at(1).value(path), QJsonValue(QJsonArray{"m"}));
    QCOMPARE(ready.count(), 51);
    // Signal arguments are path, cached file and size.
    const auto isLarge = [](const QList<QVariant> &signal) {
        return signal.at(2).value<MPreviewManager::PreviewSize>() == MPreviewManager::Large;
    };
    const auto large = std::find_if(ready.begin(), ready.end(), isLarge);
    QVERIFY(large != ready.end());
    QCOMPARE(large->at(0).toString(), paths.first());
    // Removed so that every remaining signal is a Medium one.
    ready.erase(large);

    // Each slice is its own image, whole.
    for (const QList<QVariant> &signal : qAsConst(ready)) {
        const QString path = signal.at(0).toString();
        const QString file = layoutPath(path, 128);
        QCOMPARE(signal.at(1).toString(), file);
        QCOMPARE(signal.at(2).value<MPreviewManager::PreviewSize>(), MPreviewManager::Medium);
        const QByteArray bytes = readFile(file);
        // The width proves each file holds its own path's image. The ending check shows no slice
        // was cut short.
        QCOMPARE(int(pngWidth(bytes)), paths.indexOf(path) + 1);
        QVERIFY(bytes.endsWith("IEND\xae\x42\x60\x82"));

        // Small (64) is served by the cached 128 entry, the smallest at least as large.
        QCOMPARE(manager.getCachedFilePath(path, MPreviewManager::Small), file);
        if (path == paths.first())
            continue;
        QVERIFY(manager.getCachedFilePath(path, MPreviewManager::Large).isNull());
        QCOMPARE(manager.getBestCachedFilePath(path, MPreviewManager::Large), file);
    }
    // 50 Medium entries plus the single Large one.
    QCOMPARE(cachedFiles().size(), 51);
}

void TestPreviewManager::replyIsCutApartByItsHeader()
{
    MPreviewManager manager;
    QSignalSpy ready(&manager, &MPreviewManager::previewReadyForPath);
    QSignalSpy logged(this, &TestPreviewManager::logged);

    // The body "AAAABBBBBBCC" is 12 bytes. b truncates to offset 4 and length 6, giving BBBBBB,
    // and e takes bytes 10 to 11, giving CC. f's xs ends at 13, past the end; its s and m are
    // negative; its l is given as strings; and its xl has no offset.
    const QJsonObject header{
        {"/p/a.jpg", QJsonObject{{"m", slice(0, 4)}}},
        // Offsets and lengths are truncated to integers.
        {"/p/b.png", QJsonObject{{"xl", slice(4.9, 6.2)}}},
        {"/p/c.gif", QJsonObject{{"error", 415}, {"message", "not an image"}}},
        {"/p/d.pdf", QJsonObject{{"s", QJsonObject{{"error", 500}}}, {"xs", slice(10, 0)}}},
        {"/p/e.jpg", QJsonObject{{"huge", slice(10, 2)}}},
        // Slices reaching outside the body, or not given as numbers.
        {"/p/f.jpg", QJsonObject{{"xs", slice(2, 11)},
                                 {"s", slice(-1, 2)},
                                 {"m", slice(1, -1)},
                                 {"l", QJsonObject{{"offset", "0"}, {"length", "2"}}},
                                 {"xl", QJsonObject{{"length", 2}}}}},
        // Paths never asked for, some trying to climb out.
        {"/../../../outside.jpg", QJsonObject{{"m", slice(0, 4)}}},
        {"/p/x/../../y.jpg", QJsonObject{{"m", slice(0, 4)}}},
        {"/p/unasked.jpg", QJsonObject{{"m", slice(0, 4)}}},
    };
    // All submissions below fall in one window, so this single scripted reply answers the one
    // batch.
    QVERIFY(answerNextBatch(header, "AAAABBBBBBCC"));

    manager.submitPreviewRequest("/p/a.jpg", MPreviewManager::Medium);
    // notes.txt is not previewable and is left out of the batch.
    manager.submitPreviewRequests({"/p/b.png", "/p/notes.txt"}, MPreviewManager::ExtraLarge);
    manager.submitPreviewRequests({"/p/c.gif", "/p/e.jpg", "/p/f.jpg", "/p/x/../../y.jpg"},
                                  MPreviewManager::Medium);
    manager.submitPreviewRequest("/p/d.pdf", MPreviewManager::ExtraSmall);
    QVERIFY(ready.wait(20000));

    // Neither a path that cannot be previewed nor one with a ".." component is asked for.
    const QJsonArray m{"m"};
    QCOMPARE(batches(), QList<QJsonObject>{QJsonObject({{"/p/a.jpg", m},
                                                        {"/p/b.png", QJsonArray{"xl"}},
                                                        {"/p/c.gif", m},
                                                        {"/p/d.pdf", QJsonArray{"xs"}},
                                                        {"/p/e.jpg", m},
                                                        {"/p/f.jpg", m}})});

    // A zero-length slice gives an empty file, an unknown size name the size 0; failed or
    // refused entries give nothing.
    const QList<std::tuple<QString, int, QByteArray>> expected{{"/p/a.jpg", 128, "AAAA"},
                                                               {"/p/b.png", 1024, "BBBBBB"},
                                                               {"/p/d.pdf", 32, ""},
                                                               {"/p/e.jpg", 0, "CC"}};
    // Four signals, in the order a, b, d, e.
    QCOMPARE(ready.count(), expected.size());
    QStringList files;
    for (int i = 0; i < expected.size(); ++i) {
        const auto &[path, size, bytes] = expected.at(i);
        QCOMPARE(ready.at(i).at(0).toString(), path);
        QCOMPARE(ready.at(i).at(1).toString(), layoutPath(path, size));
        // The enum value is the pixel size; for example ExtraLarge is 1024 and an unknown name
        // gives 0.
        QCOMPARE(int(ready.at(i).at(2).value<MPreviewManager::PreviewSize>()), size);
        QCOMPARE(readFile(layoutPath(path, size)), bytes);
        files << layoutPath(path, size);
    }
    files.sort();
    // Exact match: f's refused slices, the unasked paths and the climbing paths wrote nothing to
    // the cache.
    QCOMPARE(cachedFiles(), files);
    QVERIFY(!QFileInfo::exists(QDir(TolvoApp::instance()->supportPath()).filePath("outside.jpg")));
    // c.gif's refusal leaves no signal or file; its only trace is this log line.
    QVERIFY(waitForLog(logged, "Thumbnail for file \"/p/c.gif\" failed: \"not an image\""));
}

void TestPreviewManager::passAnswersFromCacheAndSendsTheRest()
{
    MPreviewManager manager;
    QSignalSpy ready(&manager, &MPreviewManager::previewReadyForPath);
    QVERIFY(writeFile(layoutPath("/c/one.jpg", 128), "one"));
    // Cached at 64 with old bytes, so the refresh below has something to replace.
    QVERIFY(writeFile(layoutPath("/c/two.png", 64), "old"));
    QVERIFY(answerNextBatch({{"/c/two.png", QJsonObject{{"s", slice(0, 3)}}}}, "NEW"));

    // Canceled before its pass: never sent.
    manager.submitPreviewRequest("/c/gone.jpg", MPreviewManager::Medium);
    // Drops the queued request before its pass runs.
    manager.cancelAllPreviewRequests();
    // A smaller size answered by a larger cached file, with the size asked for.
    manager.submitPreviewRequest("/c/one.jpg", MPreviewManager::Small);
    // Refreshing what is not cached asks for nothing; what is cached goes out again.
    manager.refreshPreview("/c/three.gif", MPreviewManager::Small);
    manager.refreshPreviews({"/c/two.png"}, MPreviewManager::Small);
    // The refresh deletes the cached entry right away, before any reply comes back.
    QVERIFY(!QFileInfo::exists(layoutPath("/c/two.png", 64)));
    while (ready.count() < 2)
        QVERIFY(ready.wait(20000));

    QCOMPARE(ready.at(0), (QList<QVariant>{"/c/one.jpg", layoutPath("/c/one.jpg", 128),
                                           QVariant::fromValue(MPreviewManager::Small)}));
    QCOMPARE(ready.at(1).at(0).toString(), QStringLiteral("/c/two.png"));
    QCOMPARE(readFile(layoutPath("/c/two.png", 64)), QByteArray("NEW"));
    // Only two.png goes out: one.jpg is served from the cache, gone.jpg was canceled and three.gif
    // was skipped.
    QCOMPARE(batches(), QList<QJsonObject>{QJsonObject({{"/c/two.png", QJsonArray{"s"}}})});
}

void TestPreviewManager::failuresCacheNothing()
{
    MPreviewManager manager;
    QSignalSpy ready(&manager, &MPreviewManager::previewReadyForPath);
    QSignalSpy logged(this, &TestPreviewManager::logged);
    const QJsonObject validHeader{{"/f/a.jpg", QJsonObject{{"m", slice(0, 2)}}}};

    // A 500 status discards even a well-formed header.
    QVERIFY(server.forceStatus(
        thumbnailEndpoint, 500, "AB", 1, "POST", "application/octet-stream",
        {{"x-kerlo-thumbnails", QJsonDocument(validHeader).toJson(QJsonDocument::Compact)}}));
    manager.submitPreviewRequest("/f/a.jpg", MPreviewManager::Medium);
    // The double space is part of the logged text.
    QVERIFY(waitForLog(logged, "Error from preview api with status code  500"));

    // The header JSON is cut off mid-object, so it cannot be parsed.
    QVERIFY(server.forceStatus(thumbnailEndpoint, 200, "AB", 1, "POST", "application/octet-stream",
                               {{"x-kerlo-thumbnails", "{\"/f/a.jpg\": {\"m\""}}));
    manager.submitPreviewRequest("/f/a.jpg", MPreviewManager::Medium);
    QVERIFY(waitForLog(logged, "decode header in preview api response error."));
    // The header is logged quoted, with its inner quotes escaped.
    QVERIFY(waitForLog(logged, "Received header:  \"{\\\"/f/a.jpg\\\": {\\\"m\\\"\""));

    // Signed out, the batch is dropped unsent, and stays dropped after signing in again.
    QVERIFY(core.signOut());
    manager.submitPreviewRequest("/f/lost.jpg", MPreviewManager::Medium);
    // The batch fails before it is sent, so lost.jpg never shows up in batches().
    QVERIFY(waitForLog(logged, "Error in get preview request"));
    QVERIFY(signIn());
    QVERIFY(answerNextBatch({{"/f/later.jpg", QJsonObject{{"m", slice(0, 1)}}}}, "L"));
    manager.submitPreviewRequest("/f/later.jpg", MPreviewManager::Medium);
    QVERIFY(ready.wait(20000));

    // Only later.jpg produced a signal and a cache file.
    QCOMPARE(ready.count(), 1);
    QCOMPARE(cachedFiles(), QStringList{layoutPath("/f/later.jpg", 128)});
    const QJsonObject first{{"/f/a.jpg", QJsonArray{"m"}}};
    QCOMPARE(batches(), (QList<QJsonObject>{first, first, {{"/f/later.jpg", QJsonArray{"m"}}}}));
}

void TestPreviewManager::passesEndWithTheManager()
{
    // Two answers are queued. A pass from either earlier manager would use one up and shift c and
    // d out of step.
    QVERIFY(answerNextBatch({{"/e/c.jpg", QJsonObject{{"m", slice(0, 1)}}}}, "C"));
    QVERIFY(answerNextBatch({{"/e/d.jpg", QJsonObject{{"m", slice(0, 1)}}}}, "D"));

    // Shut down: its pending pass sends nothing.
    MPreviewManager shutDown;
    QSignalSpy completed(&shutDown, &MPreviewManager::shutdownCompleted);
    shutDown.submitPreviewRequest("/e/a.jpg", MPreviewManager::Medium);
    shutDown.shutdown();
    // The pending pass for a.jpg must send nothing after shutdown.
    QVERIFY(completed.wait(20000));

    // Destroyed: its pending pass never runs.
    auto destroyed = std::make_unique<MPreviewManager>();
    destroyed->submitPreviewRequest("/e/b.jpg", MPreviewManager::Medium);
    // Destroying the manager before its pass runs must leave nothing to send b.jpg.
    destroyed.reset();

    // Two full rounds of another manager outlast both pending passes.
    MPreviewManager manager;
    QSignalSpy ready(&manager, &MPreviewManager::previewReadyForPath);
    manager.submitPreviewRequest("/e/c.jpg", MPreviewManager::Medium);
    QVERIFY(ready.wait(20000));
    manager.submitPreviewRequest("/e/d.jpg", MPreviewManager::Medium);
    QVERIFY(ready.wait(20000));

    // a.jpg and b.jpg never appear, and c and d each got their own scripted answer.
    QCOMPARE(batches(), (QList<QJsonObject>{{{"/e/c.jpg", QJsonArray{"m"}}},
                                            {{"/e/d.jpg", QJsonArray{"m"}}}}));
    QCOMPARE(completed.count(), 1);
}

// Runs with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestPreviewManager)
#include "tst_previewmanager.moc"
