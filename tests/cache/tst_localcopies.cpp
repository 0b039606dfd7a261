#include "kerlolocal.h"
#include "logcapture.h"
#include "mabstractfileopener.h"
#include "mnotificationmanager.h"
#include "mobjectsender.h"
#include "mobjectsmanager.h"
#include "mobjectsvirtualfilesystem.h"
#include "signedincore.h"
#include "testfiles.h"
#include "tolvoappimpl.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestData::demoEmail;

// Records what it is asked to open instead of starting an application.
class RecordingOpener : public MAbstractFileOpener
{
public:
    bool openFile(const QUrl &file, const QUrl &, qint64 *) override
    {
        opened.append(file.toLocalFile());
        return true;
    }
    QStringList opened;
};

using TestData::md5Hex;

using TestFiles::writeFile;

} // namespace

// Local copies end to end: the objects manager with its local cache and transfer engine
// against kerlo-local, with the file opener replaced by one that records the file.
class TestLocalCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openedCopyEditIsUploaded();
    void editSavedDuringUploadIsUploadedToo();
    void editWhileStoppedIsUploadedAtStart();
    void editDuringADeleteIsNotSentBack();
    void linkInPlaceOfACopyIsNotUploaded_data();
    void linkInPlaceOfACopyIsNotUploaded();
    void verifiedHashIsIndexed();
    void unlistedObjectIsListedOnce();
    void userFilesMoveIntoTheCache();

private:
    void startManager();
    void stopManager();
    // Opens the remote file and waits until the opener got its local copy.
    QString openCopy(const QString &remote);
    // The requests that started uploads to path, oldest first, as their queries.
    QList<QUrlQuery> uploadsTo(const QString &remote) const;
    bool waitForUploads(const QString &remote, int count);
    // The requests that deleted remote, answered or not.
    QJsonArray deletesOf(const QString &remote) const;
    // The cache's checks of its index with the service, which go out once it is loaded.
    QJsonArray checkRequests() const;
    // Rewrites the index file as an earlier version wrote it: version 1 without the copies'
    // files, version 2 with their devices and inodes, the devices other than the disk's now,
    // as after the disk was attached again.
    static bool writeEarlierIndex(const QString &path, qint16 earlier);

    SignedInCore core;
    KerloLocal &server = core.server();
    RecordingOpener opener;
    MObjectsManager *manager = nullptr;
    std::unique_ptr<QSignalSpy> finished;
};

void TestLocalCopies::initTestCase()
{
    LogCapture::install();
    MAbstractFileOpener::setInstance(&opener);
    TolvoApp::instance()->setCacheEnabled(true);
    QVERIFY(core.start());
    QVERIFY(core.signIn());
}

void TestLocalCopies::init()
{
    QVERIFY(server.reset());
    opener.opened.clear();
    startManager();
}

void TestLocalCopies::cleanup()
{
    stopManager();
}

void TestLocalCopies::cleanupTestCase()
{
    MAbstractFileOpener::setInstance(nullptr);
}

void TestLocalCopies::startManager()
{
    manager = new MObjectsManager(this);
    finished = std::make_unique<QSignalSpy>(manager, &MObjectsManager::transferFinished);
    manager->start();
}

void TestLocalCopies::stopManager()
{
    if (!manager)
        return;
    QSignalSpy done(manager, &MObjectsManager::shutdownCompleted);
    manager->shutdown();
    QVERIFY(done.wait(20000));
    finished.reset();
    delete manager;
    manager = nullptr;
}

QString TestLocalCopies::openCopy(const QString &remote)
{
    QSignalSpy opened(manager, &MObjectsManager::objectOpened);
    manager->openObject(remote);
    // Its own open, not the first to come.
    QString local;
    const bool done = QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &open : qAsConst(opened)) {
                if (open.at(0).toString() == remote)
                    local = open.at(1).toString();
            }
            return !local.isEmpty();
        },
        20000);
    return done ? local : QString();
}

QList<QUrlQuery> TestLocalCopies::uploadsTo(const QString &remote) const
{
    QList<QUrlQuery> result;
    for (const QJsonValue &request : server.requests()) {
        const QJsonObject fields = request.toObject();
        const QString path = fields.value("path").toString();
        if (fields.value("method").toString() == "PUT" &&
            (path == QStringLiteral("/api/v1/sync/object") + remote ||
             path == QStringLiteral("/api/v1/objects") + remote))
            result.append(QUrlQuery(fields.value("query").toString()));
    }
    return result;
}

bool TestLocalCopies::waitForUploads(const QString &remote, int count)
{
    return QTest::qWaitFor([&] { return uploadsTo(remote).size() >= count; }, 20000);
}

QJsonArray TestLocalCopies::deletesOf(const QString &remote) const
{
    QJsonArray result;
    for (const QJsonValue &request : server.requestsTo(QStringLiteral("/api/v1/objects/delete"))) {
        const QJsonObject body =
            QJsonDocument::fromJson(request.toObject().value("body").toString().toUtf8()).object();
        if (body.value("paths").toArray().contains(remote))
            result.append(request);
    }
    return result;
}

QJsonArray TestLocalCopies::checkRequests() const
{
    QJsonArray result;
    for (const QJsonValue &request : server.requests()) {
        if (request.toObject().value("path").toString().startsWith("/api/v1/objects/metadata"))
            result.append(request);
    }
    return result;
}

bool TestLocalCopies::writeEarlierIndex(const QString &path, qint16 earlier)
{
    struct stat disk;
    QFile file(path);
    if (::stat(QFile::encodeName(path).constData(), &disk) != 0 || !file.open(QIODevice::ReadOnly))
        return false;
    const quint64 otherDevice = quint64(disk.st_dev) + 1;
    QDataStream in(&file);
    qint32 magic = 0;
    qint16 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    if (version != 3)
        return false;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << magic << earlier << count;
    for (qint32 i = 0; i < count; ++i) {
        QString key;
        QByteArray hashes(32, '\0');
        qint64 size = 0;
        qint64 mtime = 0;
        qint8 flags = 0;
        in >> key;
        in.readRawData(hashes.data(), hashes.size());
        in >> size >> mtime >> flags;
        out << key;
        out.writeRawData(hashes.constData(), hashes.size());
        out << size << mtime << flags;
        for (int f = 0; f < 2; ++f) {
            quint64 inode = 0;
            qint64 birth = 0;
            quint8 type = 0;
            in >> inode >> birth >> type;
            if (earlier == 2)
                out << (inode ? otherDevice : quint64(0)) << inode;
        }
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    file.close();
    return writeFile(path, bytes);
}

void TestLocalCopies::openedCopyEditIsUploaded()
{
    const QString remote = QStringLiteral("/Notes/plan.txt");
    QVERIFY(!server.seedFile(demoEmail, remote, "first draft").isEmpty());
    MObjectsVirtualFileSystem *cache = manager->findChild<MObjectsVirtualFileSystem *>();

    // Never listed: the folder is listed, the file downloaded, indexed and opened.
    const QString local = openCopy(remote);
    QCOMPARE(local, cache->localPath(remote));
    QCOMPARE(opener.opened, QStringList{local});
    bool consolidated = false;
    QVERIFY(cache->containsObject(remote, &consolidated));
    QVERIFY(consolidated);
    QCOMPARE(cache->indexedHash(remote), md5Hex("first draft"));

    QVERIFY(writeFile(local, "second draft"));
    QVERIFY(waitForUploads(remote, 1));
    const QUrlQuery upload = uploadsTo(remote).first();
    QCOMPARE(upload.queryItemValue("base_hash"), md5Hex("first draft"));
    QCOMPARE(upload.queryItemValue("final_hash"), md5Hex("second draft"));
    QTRY_COMPARE_WITH_TIMEOUT(cache->indexedHash(remote), md5Hex("second draft"), 20000);
    QVERIFY(cache->containsObject(remote, &consolidated));
    QVERIFY(consolidated);
}

void TestLocalCopies::editSavedDuringUploadIsUploadedToo()
{
    const QString remote = QStringLiteral("/Notes/list.txt");
    QVERIFY(!server.seedFile(demoEmail, remote, "v0").isEmpty());
    MObjectsVirtualFileSystem *cache = manager->findChild<MObjectsVirtualFileSystem *>();
    const QString local = openCopy(remote);
    QVERIFY(!local.isEmpty());

    // The first upload is held at the service while the next save happens; its one chunk
    // has been read by then.
    QVERIFY(server.delay(QStringLiteral("/api/v1/sync/object") + remote, 1500, 1, "PUT"));
    QVERIFY(writeFile(local, "v1"));
    QVERIFY(waitForUploads(remote, 1));
    QVERIFY(writeFile(local, "v2, saved while v1 was sent"));

    QVERIFY(waitForUploads(remote, 2));
    const QList<QUrlQuery> uploads = uploadsTo(remote);
    QCOMPARE(uploads.at(0).queryItemValue("final_hash"), md5Hex("v1"));
    QCOMPARE(uploads.at(1).queryItemValue("base_hash"), md5Hex("v1"));
    QCOMPARE(uploads.at(1).queryItemValue("final_hash"), md5Hex("v2, saved while v1 was sent"));
    QTRY_COMPARE_WITH_TIMEOUT(cache->indexedHash(remote), md5Hex("v2, saved while v1 was sent"),
                              20000);
}

void TestLocalCopies::editWhileStoppedIsUploadedAtStart()
{
    const QString remote = QStringLiteral("/Notes/offline.txt");
    QVERIFY(!server.seedFile(demoEmail, remote, "online").isEmpty());
    const QString local = openCopy(remote);
    QVERIFY(!local.isEmpty());

    stopManager();
    QVERIFY(writeFile(local, "edited offline"));
    // The file's time must move past the indexed one, whatever the clock's resolution.
    QFile file(local);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
    file.close();
    startManager();

    QVERIFY(waitForUploads(remote, 1));
    const QUrlQuery upload = uploadsTo(remote).first();
    QCOMPARE(upload.queryItemValue("base_hash"), md5Hex("online"));
    QCOMPARE(upload.queryItemValue("final_hash"), md5Hex("edited offline"));
    MObjectsVirtualFileSystem *cache = manager->findChild<MObjectsVirtualFileSystem *>();
    QTRY_COMPARE_WITH_TIMEOUT(cache->indexedHash(remote), md5Hex("edited offline"), 20000);
}

void TestLocalCopies::editDuringADeleteIsNotSentBack()
{
    const QString remote = QStringLiteral("/Notes/gone.txt");
    const QString deletePath = QStringLiteral("/api/v1/objects/delete");
    QVERIFY(!server.seedFile(demoEmail, remote, "to be deleted").isEmpty());
    MObjectsVirtualFileSystem *cache = manager->findChild<MObjectsVirtualFileSystem *>();
    const QString local = openCopy(remote);
    QVERIFY(!local.isEmpty());
    manager->startLiveUpdatesMonitor();

    // Saved while the delete is held at the service: the save must not bring the file back.
    QSignalSpy deleted(manager, &MObjectsManager::objectsDeleted);
    QVERIFY(server.delay(deletePath, 1500, 1, "POST"));
    manager->deleteObjects({remote}, QVariant());
    QVERIFY(writeFile(local, "saved during the delete"));
    QVERIFY(deleted.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!cache->containsObject(remote), 20000);

    // A delete the service refuses leaves the copy watched: a later save goes up.
    const QString kept = QStringLiteral("/Notes/kept.txt");
    QVERIFY(!server.seedFile(demoEmail, kept, "kept").isEmpty());
    const QString keptLocal = openCopy(kept);
    QVERIFY(!keptLocal.isEmpty());
    QSignalSpy refused(manager, &MObjectsManager::objectActionErrors);
    QVERIFY(server.forceStatus(deletePath, 500,
                               R"({"errors":[["/Notes/kept.txt",1,"Cannot delete"]]})", 1, "POST"));
    manager->deleteObjects({kept}, QVariant());
    QVERIFY(refused.wait(20000));
    QVERIFY(writeFile(keptLocal, "kept and edited"));
    QVERIFY(waitForUploads(kept, 1));
    QCOMPARE(uploadsTo(kept).first().queryItemValue("final_hash"), md5Hex("kept and edited"));
    // Saved long after the first one: had that save been sent, it would have gone up first.
    QVERIFY(uploadsTo(remote).isEmpty());
}

void TestLocalCopies::linkInPlaceOfACopyIsNotUploaded_data()
{
    // What takes the copy's place: "symbolic" or "hard" link to another file, a named "pipe",
    // the copy gains a "second name" (a backup's hard link), an editor saves by "renaming"
    // the copy to its backup's name and writing a new file, with its swap and lock files
    // beside, or nothing: the copy is "removed".
    QTest::addColumn<QString>("place");
    // The other file's name is removed (the copy's own second name stays) and the program
    // started again over the same index.
    QTest::addColumn<bool>("restarted");
    // The index is rewritten as an earlier version (1 or 2) wrote it, and read with the link
    // still there; 0 leaves it.
    QTest::addColumn<int>("earlierIndex");
    // How the user's edit is saved: "into" the file at the copy's name, "late" into it once the
    // cache found the copy missing past its delay, "beside" it and renamed over it, or, the
    // link removed, into a new file that the file system gave the link's "inode", in this run
    // or "inode while stopped"; or "none" is ever saved.
    QTest::addColumn<QString>("edit");
    QTest::newRow("symbolic link") << "symbolic" << false << 0 << "beside";
    QTest::newRow("symbolic link, removed, new file on its inode")
        << "symbolic" << false << 0 << "inode";
    QTest::newRow("symbolic link, removed, new file on its inode while stopped")
        << "symbolic" << false << 0 << "inode while stopped";
    QTest::newRow("hard link") << "hard" << false << 0 << "beside";
    QTest::newRow("named pipe") << "pipe" << false << 0 << "beside";
    QTest::newRow("hard link, other name removed, restarted") << "hard" << true << 0 << "beside";
    QTest::newRow("hard link, other name removed, restarted, removed, new file on its inode")
        << "hard" << true << 0 << "inode";
    QTest::newRow("hard link, old index, other name removed, restarted")
        << "hard" << true << 1 << "beside";
    QTest::newRow("second name") << "second name" << false << 0 << "into";
    QTest::newRow("second name, old index, restarted") << "second name" << true << 1 << "into";
    QTest::newRow("second name, index of the disk's previous mount, restarted")
        << "second name" << true << 2 << "into";
    QTest::newRow("renamed to a backup, swap and lock files") << "renaming" << false << 0 << "into";
    QTest::newRow("renamed to a backup, new file after the missing-file delay")
        << "renaming" << false << 0 << "late";
    QTest::newRow("renamed to a backup, no new file, restarted")
        << "renaming" << true << 0 << "none";
    QTest::newRow("removed") << "removed" << false << 0 << "none";
}

void TestLocalCopies::linkInPlaceOfACopyIsNotUploaded()
{
    // A copy replaced by a link to another of the user's files is no edit of it: the other
    // file's bytes must not go up over the remote file, in this run or a later one, whatever
    // names it loses. The refusal is said once, and ends with the link: a new file of the
    // user's goes up, even on the link's inode. A copy that only gains a name is still the
    // user's copy, whatever device number its disk comes back under, and the files an editor
    // makes beside it are the editor's, never uploaded. Moved to its backup's name by an
    // editor's save, the copy is not deleted on the service, however long the new file takes
    // or if it never comes; removed, it is.
    QFETCH(QString, place);
    QFETCH(bool, restarted);
    QFETCH(int, earlierIndex);
    QFETCH(QString, edit);
    const QString remote = QStringLiteral("/Notes/%1 %2 %3 %4.txt")
                               .arg(place)
                               .arg(int(restarted))
                               .arg(earlierIndex)
                               .arg(edit);
    QVERIFY(!server.seedFile(demoEmail, remote, "on the service").isEmpty());
    MObjectsVirtualFileSystem *cache = manager->findChild<MObjectsVirtualFileSystem *>();
    const QString index = cache->fileSystemPath() + QStringLiteral("/index");
    const QString local = openCopy(remote);
    QVERIFY(!local.isEmpty());
    // On the cache's disk, as a hard link needs.
    QTemporaryDir elsewhere(QFileInfo(cache->fileSystemPath()).path() +
                            QStringLiteral("/elsewhere-XXXXXX"));
    QVERIFY(elsewhere.isValid());
    const QString other = elsewhere.filePath(QStringLiteral("private.txt"));
    QVERIFY(writeFile(other, "another file of the user's"));
    QSignalSpy notices(MNotificationManager::instance(), &MNotificationManager::notificationReady);
    // What was said of the copy; the words name the cause.
    const QString cause = place == QLatin1String("pipe")
                              ? QStringLiteral("was replaced by something that is not a file")
                              : QStringLiteral("was replaced by a link to another file");
    const auto said = [&notices, &remote, &cause] {
        int count = 0;
        for (const QList<QVariant> &notice : qAsConst(notices)) {
            const auto notification = notice.at(0).value<MNotification>();
            if (notification.attribute(MNotification::Path) == remote)
                count += notification.message().contains(cause) ? 1 : 100;
        }
        return count;
    };
    const auto restart = [this] {
        stopManager();
        if (!server.clearRequests())
            return false;
        startManager();
        // The index is loaded, and what it staged handed over, before the check goes out.
        return QTest::qWaitFor([this] { return !checkRequests().isEmpty(); }, 20000);
    };
    const auto rename = [](const QString &from, const QString &to) {
        return std::rename(QFile::encodeName(from).constData(),
                           QFile::encodeName(to).constData()) == 0;
    };

    const bool secondName = place == QLatin1String("second name");
    const bool renaming = place == QLatin1String("renaming");
    const QString beside = local + QStringLiteral(".new");
    const QString name = QFileInfo(local).fileName();
    const QStringList editorFiles{name + QLatin1Char('~'),
                                  QStringLiteral(".%1.swp").arg(name),
                                  QStringLiteral(".%1.swx").arg(name),
                                  QStringLiteral("#%1#").arg(name),
                                  QStringLiteral(".#%1").arg(name),
                                  QStringLiteral(".~lock.%1#").arg(name),
                                  QStringLiteral("4913")};
    const QString folder = QFileInfo(local).path() + QLatin1Char('/');
    if (secondName) {
        QCOMPARE(
            ::link(QFile::encodeName(local).constData(),
                   QFile::encodeName(elsewhere.filePath(QStringLiteral("backup.txt"))).constData()),
            0);
    } else if (renaming) {
        // The copy goes to the backup's name; the swap and lock files come with the editor.
        QVERIFY(rename(local, folder + editorFiles.first()));
        for (const QString &file : editorFiles.mid(1))
            QVERIFY(writeFile(folder + file, "the editor's"));
        if (edit != QLatin1String("into")) {
            // The cache's check of the missing copy found it under the backup's name.
            const QString waiting = QStringLiteral("waiting for \"%1\"").arg(local);
            QTRY_VERIFY_WITH_TIMEOUT(!LogCapture::messages().filter(waiting).isEmpty() ||
                                         !deletesOf(remote).isEmpty(),
                                     20000);
            QVERIFY(deletesOf(remote).isEmpty());
        }
    } else if (place == QLatin1String("removed")) {
        QVERIFY(QFile::remove(local));
        QTRY_VERIFY_WITH_TIMEOUT(!deletesOf(remote).isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(deletesOf(remote).first().toObject().value("status").toInt(), 200,
                                  20000);
        QVERIFY(!cache->containsObject(remote));
        return;
    } else {
        // Put in the copy's place in one step, as an editor saves.
        const QByteArray made = QFile::encodeName(beside);
        if (place == QLatin1String("hard"))
            QCOMPARE(::link(QFile::encodeName(other).constData(), made.constData()), 0);
        else if (place == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(made.constData(), 0600), 0);
        else
            QVERIFY(QFile::link(other, beside));
        QVERIFY(rename(beside, local));
        QTRY_VERIFY_WITH_TIMEOUT(said() > 0, 20000);
        // The other file changes, and the copy is looked at again: nothing more to say.
        QVERIFY(writeFile(other, "another file of the user's, edited"));
        cache->recheckObject(local);
        QCOMPARE(said(), 1);
        // Not told of what is not a file.
        bool consolidated = place == QLatin1String("pipe");
        QVERIFY(cache->containsObject(remote, &consolidated));
        QVERIFY(consolidated);
        QCOMPARE(cache->indexedHash(remote), md5Hex("on the service"));
        QVERIFY(uploadsTo(remote).isEmpty());
    }
    if (edit == QLatin1String("none")) {
        // No new file: the remote file stays, in this run and the next, which drops the missing
        // copy's entry, and the backup is never uploaded.
        stopManager();
        startManager();
        cache = manager->findChild<MObjectsVirtualFileSystem *>();
        QSignalSpy loaded(cache, &MObjectsVirtualFileSystem::ready);
        QVERIFY(loaded.wait(20000));
        QVERIFY(!cache->containsObject(remote));
        QVERIFY(cache->indexedHash(remote).isEmpty());
        QCOMPARE(openCopy(remote), local);
        QFile copy(local);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("on the service"));
        QVERIFY(uploadsTo(remote).isEmpty());
        QVERIFY(uploadsTo(remote + QLatin1Char('~')).isEmpty());
        QVERIFY(deletesOf(remote).isEmpty());
        return;
    }
    if (restarted) {
        if (earlierIndex) {
            stopManager();
            QVERIFY(writeEarlierIndex(index, qint16(earlierIndex)));
            // Read with the link still there. The first version never recorded its refusal,
            // so this one says it once more.
            QVERIFY(restart());
        }
        if (!secondName) {
            stopManager();
            QVERIFY(QFile::remove(other));
        }
        QVERIFY(restart());
        cache = manager->findChild<MObjectsVirtualFileSystem *>();
        // Loaded and checked: nothing was staged, so nothing goes up.
        bool consolidated = false;
        QVERIFY(cache->containsObject(remote, &consolidated));
        QVERIFY(consolidated);
        QVERIFY(uploadsTo(remote).isEmpty());
    }

    // The user's own edit goes up, and it alone: had the other file's bytes been taken for
    // one, they would have gone up first.
    const QByteArray text = "the user's edit";
    if (edit == QLatin1String("into") || edit == QLatin1String("late")) {
        QVERIFY(writeFile(local, text));
    } else if (edit == QLatin1String("beside")) {
        // Saved by an editor that writes a new file in the copy's place.
        QVERIFY(writeFile(beside, text));
        QVERIFY(rename(beside, local));
    } else {
        // The link removed, the text goes into a new file, which ext4 and tmpfs give the
        // link's freed inode. It is made in the folder the link was made in, whose part of the
        // disk ext4 looks in first (in the copy's, under the backup's name, the editor's), kept
        // aside while it has another inode, and renamed into place once it has that one.
        const bool stopped = edit == QLatin1String("inode while stopped");
        if (stopped)
            stopManager();
        struct stat link;
        QCOMPARE(::lstat(QFile::encodeName(local).constData(), &link), 0);
        QVERIFY(QFile::remove(local));
        const QString made =
            (place == QLatin1String("hard") ? elsewhere.path() + QLatin1Char('/') : folder) +
            editorFiles.first();
        bool reused = false;
        for (int i = 0; i < 200 && !reused; ++i) {
            QVERIFY(writeFile(made, text));
            struct stat status;
            QCOMPARE(::lstat(QFile::encodeName(made).constData(), &status), 0);
            reused = status.st_ino == link.st_ino;
            if (!reused)
                QVERIFY(rename(made, elsewhere.filePath(QString::number(i))));
        }
        if (!reused)
            QSKIP("The file system gave the link's inode to none of 200 new files.");
        QVERIFY(rename(made, local));
        if (stopped) {
            QVERIFY(restart());
            cache = manager->findChild<MObjectsVirtualFileSystem *>();
        }
    }
    QVERIFY(waitForUploads(remote, 1));
    const QList<QUrlQuery> uploads = uploadsTo(remote);
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first().queryItemValue("base_hash"), md5Hex("on the service"));
    QCOMPARE(uploads.first().queryItemValue("final_hash"), md5Hex(text));
    QTRY_COMPARE_WITH_TIMEOUT(cache->indexedHash(remote), md5Hex(text), 20000);
    QCOMPARE(said(), secondName || renaming ? 0 : earlierIndex == 1 ? 2 : 1);
    QVERIFY(deletesOf(remote).isEmpty());

    if (renaming) {
        // A file of the user's made after the editor's goes up. Once it is indexed, the scan
        // of the folder that found it has seen the editor's files too.
        const QString made = remote.chopped(4) + QStringLiteral(" notes.txt");
        QVERIFY(writeFile(cache->localPath(made), "the user's new file"));
        QVERIFY(waitForUploads(made, 1));
        bool consolidated = false;
        QTRY_VERIFY_WITH_TIMEOUT(cache->containsObject(made, &consolidated) && consolidated, 20000);
        const QString remoteFolder = QFileInfo(remote).path() + QLatin1Char('/');
        for (const QString &file : editorFiles) {
            QVERIFY2(QFileInfo::exists(folder + file), qPrintable(file));
            QVERIFY2(!cache->containsObject(remoteFolder + file), qPrintable(file));
            QVERIFY2(uploadsTo(remoteFolder + file).isEmpty(), qPrintable(file));
        }
    }
}

void TestLocalCopies::verifiedHashIsIndexed()
{
    // The download's header announces other content than the listing's object it is checked
    // against: the copy is indexed with the hash it was checked against, so an unchanged copy
    // is not taken for an edit at the next start.
    const QString remote = QStringLiteral("/Notes/announced.txt");
    QVERIFY(!server.seedFile(demoEmail, remote, "checked content").isEmpty());
    QVERIFY(server.fakeMetadataHash(md5Hex("announced content")));
    const QString local = openCopy(remote);
    QVERIFY(!local.isEmpty());
    MObjectsVirtualFileSystem *cache = manager->findChild<MObjectsVirtualFileSystem *>();
    QCOMPARE(cache->indexedHash(remote), md5Hex("checked content"));

    stopManager();
    QVERIFY(server.clearRequests());
    startManager();
    // The index is loaded and checked with the service once its check request goes out.
    QTRY_VERIFY_WITH_TIMEOUT(!checkRequests().isEmpty(), 20000);
    cache = manager->findChild<MObjectsVirtualFileSystem *>();
    bool consolidated = false;
    QVERIFY(cache->containsObject(remote, &consolidated));
    QVERIFY(consolidated);
    // An edit saved now goes up; had the unchanged copy been taken for one, it would have gone
    // up first.
    QVERIFY(writeFile(local, "edited after the start"));
    QVERIFY(waitForUploads(remote, 1));
    QCOMPARE(uploadsTo(remote).size(), 1);
    QCOMPARE(uploadsTo(remote).first().queryItemValue("final_hash"),
             md5Hex("edited after the start"));
}

void TestLocalCopies::unlistedObjectIsListedOnce()
{
    // Polls of live updates that the service answered with the changes after their cursor.
    const QString deltaPrefix = QStringLiteral("/api/v1/objects/delta/");
    const auto polls = [this, &deltaPrefix] {
        int count = 0;
        for (const QJsonValue &request : server.requests()) {
            const QJsonObject fields = request.toObject();
            const QString path = fields.value("path").toString();
            count += path.startsWith(deltaPrefix) && path.size() > deltaPrefix.size() &&
                     fields.value("status").toInt() == 200;
        }
        return count;
    };
    manager->startLiveUpdatesMonitor();
    QTRY_VERIFY_WITH_TIMEOUT(polls() > 0, 20000);

    // The listing the open sends is still in flight when the live update reports a file
    // added to that unlisted folder: either waits for the other rather than asking again.
    // Each poll recorded from here on reports the file, the next one going out once it is
    // applied.
    const QString listing = QStringLiteral("/api/v1/objects/list/Empty");
    QVERIFY(!server.seedFile(demoEmail, QStringLiteral("/Empty/other.txt"), "x").isEmpty());
    QVERIFY(server.clearRequests());
    QVERIFY(server.delay(listing, 3000));
    QSignalSpy errors(manager, &MObjectsManager::objectCacheError);
    QSignalSpy ready(manager, &MObjectsManager::objectsReady);
    QSignalSpy added(manager, &MObjectsManager::objectsAdded);
    manager->openObject(QStringLiteral("/Empty/missing.txt"));
    QVERIFY(errors.wait(20000));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("/Empty/missing.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(polls() >= 2, 20000);
    QCOMPARE(server.requestsTo(listing).size(), 1);
    QVERIFY(opener.opened.isEmpty());
    // Unless the update came after the listing (and reported the file itself), the open's
    // listing was the update's too: it reports the folder all the same, once.
    const auto readyEmpty = [&ready] {
        int count = 0;
        for (const QList<QVariant> &arguments : qAsConst(ready))
            count += arguments.at(0).toString() == QLatin1String("/Empty");
        return count;
    };
    if (added.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(readyEmpty(), 1, 20000);
}

void TestLocalCopies::userFilesMoveIntoTheCache()
{
    QTemporaryDir source;
    QVERIFY(writeFile(source.filePath("report.txt"), "report"));
    QVERIFY(QDir(source.path()).mkpath("folder/tmp/folder"));
    QVERIFY(writeFile(source.filePath("folder/tmp/folder/deep.txt"), "deep"));

    // A folder is refused before anything moves.
    MObjectTransferRequest folderAsFile(source.filePath("folder"), "/Up/folder", 0);
    folderAsFile.setShouldCache(true);
    QVERIFY(!manager->transferObject(folderAsFile).isValid());
    QVERIFY(QFileInfo(source.filePath("folder")).isDir());

    MObjectTransferRequest file(source.filePath("report.txt"), "/Up/report.txt", 0);
    file.setShouldCache(true);
    const MObjectTransfer transfer = manager->transferObject(file);
    QCOMPARE(transfer.state(), int(MObjectTransfer::Scheduled));
    QCOMPARE(transfer.transferRequest().action(), int(Tolvo::UploadObject));
    MObjectsVirtualFileSystem *cache = manager->findChild<MObjectsVirtualFileSystem *>();
    bool consolidated = true;
    QVERIFY(cache->containsObject("/Up/report.txt", &consolidated));
    QVERIFY(!QFile::exists(source.filePath("report.txt")));
    // On the service only once the upload is committed.
    QVERIFY(!consolidated);
    QVERIFY(waitForUploads("/Up/report.txt", 1));
    QTRY_VERIFY(cache->containsObject("/Up/report.txt", &consolidated) && consolidated);

    // A copy whose upload failed stays unconsolidated, to be sent again.
    QVERIFY(writeFile(source.filePath("refused.txt"), "refused"));
    QVERIFY(server.forceStatus("/api/v1/objects/Up/refused.txt", 507, "{}", 1, "PUT"));
    MObjectTransferRequest refused(source.filePath("refused.txt"), "/Up/refused.txt", 0);
    refused.setShouldCache(true);
    manager->transferObject(refused);
    // Its own finish: another upload of this case may finish at the same moment.
    const auto refusedFinish = [this] {
        for (const QList<QVariant> &arguments : qAsConst(*finished)) {
            const auto transfer = arguments.at(0).value<MObjectTransfer>();
            if (transfer.transferRequest().destinationPath() == QLatin1String("/Up/refused.txt"))
                return transfer;
        }
        return MObjectTransfer();
    };
    QTRY_VERIFY_WITH_TIMEOUT(refusedFinish().isValid(), 20000);
    QCOMPARE(refusedFinish().state(), int(MObjectTransfer::Error));
    QVERIFY(cache->containsObject("/Up/refused.txt", &consolidated));
    QVERIFY(!consolidated);

    // Again onto the cached copy, without force: refused, nothing queued.
    QVERIFY(writeFile(source.filePath("report.txt"), "report"));
    const MObjectTransfer again = manager->transferObject(file);
    QCOMPARE(again.state(), int(MObjectTransfer::Error));
    QCOMPARE(again.errorCode(), int(Tolvo::LocalFileExists));

    // Members are named relative to the folder, even where its name recurs below it.
    MObjectTransferRequest folder(source.filePath("folder"), "/Up/F", 0);
    const MObjectTransferGroup group = manager->transferDirectory(folder);
    QVERIFY(group.identifier() != 0);
    QVERIFY(waitForUploads("/Up/F/tmp/folder/deep.txt", 1));
}

QTEST_MAIN(TestLocalCopies)
#include "tst_localcopies.moc"
