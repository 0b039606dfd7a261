/*
 * Tests SingleInstance, which makes one process per support folder the primary and has later
 * launches hand their argument lists to it over a local socket. The test binary also serves as the
 * other processes: main() sends "--instance" runs to runInstance, which starts a SingleInstance
 * and writes its result, its arguments and each list it receives to a report file that the test
 * reads back. init() gives each test a fresh temporary folder. The primary living in the test
 * process answers only from the event loop, so the test waits with QTRY macros rather than
 * blocking calls.
 */
#include "singleinstance.h"
#include "unusablefolders.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The suite's binary doubles as the second process:
//   --instance <folder> <report file> <hand-overs to wait for> [arguments...]
// It reports its role on the first line of the report, its own arguments on the second, and,
// as the primary, each list handed to it on a line of its own; it exits once it has received
// the given number of lists (or after 20 s).
const char InstanceMode[] = "--instance";

// Opens in Append mode for each line, so writes made at different times accumulate. A failed open
// drops the line silently.
void appendLine(const QString &report, const QByteArray &line)
{
    QFile file(report);
    if (file.open(QIODevice::Append))
        file.write(line + '\n');
}

// Compact output keeps each list on one line, since the report is read back line by line.
QByteArray json(const QStringList &list)
{
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

// argv[1] is "--instance" and argv[2..4] are the folder, the report file and the expected count;
// main() has already checked that at least five arguments exist.
int runInstance(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString folder = arguments.at(2);
    const QString report = arguments.at(3);
    const int expected = arguments.at(4).toInt();
    SingleInstance instance(folder);
    // Lets a test shorten how long a relaunched instance waits for the old one to let go.
    if (qEnvironmentVariableIsSet("TEST_RELAUNCH_WAIT_MS"))
        instance.setRelaunchWaitMs(qEnvironmentVariableIntValue("TEST_RELAUNCH_WAIT_MS"));
    int received = 0;
    // Each received list becomes a report line. The process quits once it has the expected number
    // of lists.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &app,
                     [&](const QStringList &handedOver) {
                         appendLine(report, json(handedOver));
                         if (++received >= expected)
                             app.quit();
                     });
    const SingleInstance::Result result = instance.start(arguments);
    // The result key goes first and the arguments second, the order reportLines readers rely on.
    appendLine(report, QMetaEnum::fromType<SingleInstance::Result>().valueToKey(result));
    appendLine(report, json(arguments));
    // A Forwarded launch exits 0 and any other non-primary result exits 2; the tests require exit
    // code 0.
    if (result != SingleInstance::Primary)
        return result == SingleInstance::Forwarded ? 0 : 2;
    // A primary expecting no hand-overs exits at once. Otherwise the 20 s timer bounds the wait.
    if (expected <= 0)
        return 0;
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}

// Returns an empty list while the file does not exist yet. Removing empty strings drops the piece
// after the final newline, so value(0) is the first written line.
QStringList reportLines(const QString &report)
{
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

// Unparsable JSON yields an empty array and so an empty list; values that are not strings become
// empty strings.
QStringList fromJson(const QString &line)
{
    QStringList list;
    const QJsonArray array = QJsonDocument::fromJson(line.toUtf8()).array();
    for (const QJsonValue &value : array)
        list.append(value.toString());
    return list;
}

// Arguments a shell would split or run.
const QStringList HostileArguments = {
    QStringLiteral("kerlo://thirdpartyproviders?code=a b&state=\"x\""),
    QStringLiteral("two words"),
    QStringLiteral("it's \"quoted\""),
    QStringLiteral("semi; colon $(touch /tmp/x) `id`"),
    QString(),
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondLaunchHandsItsArgumentsOver();
    void malformedHandOversAreDropped();
    void onlyOneOfConcurrentLaunchesIsPrimary();
    void deadInstanceIsTakenOver();
    void relaunchWaitsForTheQuittingInstance();
    void folderThatCannotBeMadePrivateIsLeftAlone_data();
    void folderThatCannotBeMadePrivateIsLeftAlone();

private:
    QProcess *launch(const QString &report, int expected, const QStringList &extra = {});

    // Recreated by init() before each test; the previous directory and everything in it go with
    // the old object.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestSingleInstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A nested path that init() does not create, so SingleInstance must make the folders itself
    // unless a test makes them first.
    m_folder = m_dir->filePath(QStringLiteral("support/Lumarin"));
}

QProcess *TestSingleInstance::launch(const QString &report, int expected, const QStringList &extra)
{
    // Parented to the test object, so the process object is deleted with it. The child's stderr
    // goes to the test's own output.
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(),
                   QStringList{QString::fromLatin1(InstanceMode), m_folder, report,
                               QString::number(expected)} +
                       extra);
    return process;
}

void TestSingleInstance::secondLaunchHandsItsArgumentsOver()
{
    SingleInstance primary(m_folder);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    QCOMPARE(primary.start(QCoreApplication::arguments()), SingleInstance::Primary);
    QVERIFY(primary.isPrimary());
    QVERIFY(QFileInfo::exists(primary.lockFilePath()));

    // Only this user may reach the socket or the support folder.
    struct stat socketStat = {};
    // The server name is a file system path, so stat() can check its type and that no group or
    // other permission bits are set.
    QCOMPARE(::stat(QFile::encodeName(primary.serverName()).constData(), &socketStat), 0);
    QVERIFY(S_ISSOCK(socketStat.st_mode));
    QCOMPARE(socketStat.st_mode & (S_IRWXG | S_IRWXO), 0u);
    // Every permission bit other than the owner's must be clear on the support folder.
    QCOMPARE(QFileInfo(m_folder).permissions() &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                   QFile::WriteUser | QFile::ExeUser),
             QFile::Permissions());

    const QString report = m_dir->filePath(QStringLiteral("second"));
    // Expecting no hand-overs, the child would exit at once even if it became primary; only
    // forwarding gives the "Forwarded" line.
    QProcess *second = launch(report, 0, HostileArguments);
    // The primary answers from this event loop: wait without blocking it.
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(reportLines(report).value(0), QStringLiteral("Forwarded"));

    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    // The list starts with the child's program path, then its arguments in order. The empty and
    // space-holding ones must arrive unsplit and unchanged.
    const QStringList handedOver = received.at(0).at(0).toStringList();
    QCOMPARE(handedOver.mid(1), (QStringList{QString::fromLatin1(InstanceMode), m_folder, report,
                                             QStringLiteral("0")} +
                                 HostileArguments));
    QVERIFY(handedOver.value(0).endsWith(QStringLiteral("tst_singleinstance")));
}

void TestSingleInstance::malformedHandOversAreDropped()
{
    SingleInstance primary(m_folder);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    QCOMPARE(primary.start(QCoreApplication::arguments()), SingleInstance::Primary);

    const QList<QByteArray> messages = {
        QByteArray::fromHex("ffffffff") + QByteArray(64, 'x'),    // a size past any limit
        QByteArray::fromHex("00000008") + "notmagic",             // a wrong header
        QByteArray::fromHex("00000003") + "abc",                  // too short for its header
        QByteArray::fromHex("0000000c4c4d52317fffffff") + "abcd", // a count past the payload
    };
    // Each message uses a fresh connection. The server must close it without writing anything
    // back.
    for (const QByteArray &message : messages) {
        QLocalSocket socket;
        socket.connectToServer(primary.serverName());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(message);
        QVERIFY(socket.waitForBytesWritten(5000));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 10000);
        QCOMPARE(socket.bytesAvailable(), 0); // no acknowledgement
    }
    QCOMPARE(received.count(), 0);

    // The server still takes a sound hand-over afterwards.
    const QString report = m_dir->filePath(QStringLiteral("after"));
    // A normal child launch must still be forwarded and received after the rejected messages.
    QProcess *second = launch(report, 0, {QStringLiteral("kerlo://thirdpartyproviders")});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(0).toStringList().last(),
             QStringLiteral("kerlo://thirdpartyproviders"));
}

void TestSingleInstance::onlyOneOfConcurrentLaunchesIsPrimary()
{
    const int count = 4;
    QList<QProcess *> processes;
    QStringList reports;
    // All four start at once, each expecting count - 1 hand-overs, so whichever wins waits for the
    // other three and the rest exit after forwarding.
    for (int i = 0; i < count; ++i) {
        reports.append(m_dir->filePath(QStringLiteral("report%1").arg(i)));
        processes.append(launch(reports.last(), count - 1, {QStringLiteral("launch %1").arg(i)}));
    }
    for (QProcess *process : qAsConst(processes)) {
        QVERIFY(process->waitForFinished(40000));
        QCOMPARE(process->exitCode(), 0);
    }
    int primaries = 0;
    QStringList handedOver;
    // For the primary, lines after the first two are received lists, and the last element of each
    // is the sender's "launch i" argument.
    for (const QString &report : qAsConst(reports)) {
        const QStringList lines = reportLines(report);
        if (lines.value(0) == QLatin1String("Primary")) {
            ++primaries;
            for (const QString &line : lines.mid(2))
                handedOver.append(fromJson(line).last());
        } else {
            QCOMPARE(lines.value(0), QStringLiteral("Forwarded"));
        }
    }
    QCOMPARE(primaries, 1);
    QCOMPARE(handedOver.size(), count - 1);
}

void TestSingleInstance::deadInstanceIsTakenOver()
{
    const QString report = m_dir->filePath(QStringLiteral("dead"));
    // Expecting 1000 hand-overs keeps the child primary until it is killed.
    QProcess *holder = launch(report, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(reportLines(report).value(0), QStringLiteral("Primary"), 20000);
    // Killing prevents any cleanup, leaving a stale lock file and socket behind.
    holder->kill();
    QVERIFY(holder->waitForFinished(10000));

    // Lock file and socket are left behind by the killed process.
    SingleInstance successor(m_folder);
    QCOMPARE(successor.start(QCoreApplication::arguments()), SingleInstance::Primary);
    QLocalSocket socket;
    // The new primary's server must accept connections, not just report Primary.
    socket.connectToServer(successor.serverName());
    QVERIFY(socket.waitForConnected(5000));
}

void TestSingleInstance::folderThatCannotBeMadePrivateIsLeftAlone_data()
{
    QTest::addColumn<QString>("cause");
    // None may be restricted or made, not even by root.
    QTest::newRow("read-only mount") << "read-only";
    QTest::newRow("immutable") << "immutable";
    QTest::newRow("a file in the folder's place") << "file";
}

void TestSingleInstance::folderThatCannotBeMadePrivateIsLeftAlone()
{
    // The lock goes to the private runtime folder, the log says why with the cause's own
    // remedy, and a later launch still finds the instance.
    QFETCH(QString, cause);
    // The encoded path is what the mount and immutability helpers take.
    const QByteArray folder = QFile::encodeName(m_folder);
    const QString escaped = QRegularExpression::escape(m_folder);
    // Starts null with a no-op deleter, so nothing is undone for the "file" row. The read-only and
    // immutable rows install a deleter that reverses their change when the test returns, including
    // on a failed check.
    std::unique_ptr<const char, void (*)(const char *)> restore(nullptr, [](const char *) {});
    QString said;
    if (cause == "read-only") {
        QVERIFY(QDir().mkpath(m_folder));
        // Skips rather than fails when the run lacks the needed privileges.
        if (!mountReadOnly(folder))
            QSKIP("Mounting a read-only file system needs privileges this run does not have");
        restore = decltype(restore)(folder.constData(),
                                    [](const char *path) { unmount(QByteArray(path)); });
        said = QStringLiteral("it is on a file system mounted read-only at %1 \\(cannot restrict "
                              "%1: Read-only file system\\)\\. Remount it writable \\(for "
                              "example: sudo mount -o remount,rw %1\\)")
                   .arg(escaped);
    } else if (cause == "immutable") {
        QVERIFY(QDir().mkpath(m_folder));
        if (!setImmutable(folder, true))
            QSKIP("Making a folder immutable needs privileges and a file system this run lacks");
        restore = decltype(restore)(
            folder.constData(), [](const char *path) { setImmutable(QByteArray(path), false); });
        said = QStringLiteral("%1 is marked immutable \\(cannot restrict %1: Operation not "
                              "permitted\\)\\. Clear the mark \\(sudo chattr -i %1\\)")
                   .arg(escaped);
    } else {
        // Only the parent is made, so a plain file occupies the support folder's path.
        QVERIFY(QDir().mkpath(QFileInfo(m_folder).path()));
        QFile file(m_folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        said = QStringLiteral("%1 is a file where a folder is needed \\(%1 is not a "
                              "folder\\)\\. Move the file aside \\(for example: mv %1 "
                              "%1\\.aside\\)")
                   .arg(escaped);
    }
    // The warning must appear with exactly this cause text; an expected message that never arrives
    // fails the test.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The support folder cannot be used: ") +
                                            said + QStringLiteral("\\. Locking ")));

    SingleInstance primary(m_folder);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
    QCOMPARE(primary.start(QCoreApplication::arguments()), SingleInstance::Primary);
    QVERIFY(QFileInfo::exists(primary.lockFilePath()));
    // Lock file and server are placed outside the unusable folder.
    QVERIFY2(!primary.lockFilePath().startsWith(m_folder), qPrintable(primary.lockFilePath()));
    QVERIFY(!primary.serverName().startsWith(m_folder));

    const QString report = m_dir->filePath(QStringLiteral("later"));
    // A later launch must find the primary at the fallback location and forward to it.
    QProcess *second = launch(report, 0, {QStringLiteral("kerlo://thirdpartyproviders")});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(reportLines(report).value(0), QStringLiteral("Forwarded"));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(0).toStringList().last(),
             QStringLiteral("kerlo://thirdpartyproviders"));
}

void TestSingleInstance::relaunchWaitsForTheQuittingInstance()
{
    // Held by unique_ptr so the timer below can destroy it mid-test, releasing its lock.
    auto quitting = std::make_unique<SingleInstance>(m_folder);
    QSignalSpy received(quitting.get(), &SingleInstance::argumentsReceived);
    QCOMPARE(quitting->start(QCoreApplication::arguments()), SingleInstance::Primary);
    // The layout runInstance expects: the empty slot at index 2 is replaced by a report path for
    // each relaunch, "0" hand-overs are expected, and HostileArguments follow.
    const QStringList passed = QStringList{QString::fromLatin1(InstanceMode), m_folder} +
                               QStringList{QString(), QStringLiteral("0")} + HostileArguments;

    // A relaunch that outwaits its limit gives up instead of sharing the folder.
    const QString impatientReport = m_dir->filePath(QStringLiteral("impatient"));
    QStringList impatient = passed;
    impatient[2] = impatientReport;
    // The variable is set only around the first relaunch; runInstance reads it to shorten the wait
    // to 300 ms.
    qputenv("TEST_RELAUNCH_WAIT_MS", "300");
    QVERIFY(SingleInstance::relaunch(QCoreApplication::applicationFilePath(), impatient));
    qunsetenv("TEST_RELAUNCH_WAIT_MS");
    // With the primary still running, the impatient child gives up and reports the Failed result.
    QTRY_COMPARE_WITH_TIMEOUT(reportLines(impatientReport).value(0), QStringLiteral("Failed"),
                              20000);

    const QString report = m_dir->filePath(QStringLiteral("relaunched"));
    QStringList arguments = passed;
    arguments[2] = report;
    // This relaunch uses the default wait, which must outlast the 500 ms before the old instance
    // is destroyed.
    QVERIFY(SingleInstance::relaunch(QCoreApplication::applicationFilePath(), arguments));
    // It becomes the primary once the old instance lets go, with its arguments intact.
    QTimer::singleShot(500, this, [&quitting] { quitting.reset(); });
    // The instance writes its result, then its arguments: both lines, before they are read.
    QTRY_VERIFY_WITH_TIMEOUT(reportLines(report).size() >= 2, 20000);
    QCOMPARE(reportLines(report).value(0), QStringLiteral("Primary"));
    // mid(1) drops the program path; the rest must equal the arguments passed to relaunch.
    QCOMPARE(fromJson(reportLines(report).value(1)).mid(1), arguments);
    // The relaunched process did not hand its arguments to the quitting instance.
    QCOMPARE(received.count(), 0);
}

int main(int argc, char **argv)
{
    // A child run is recognised by "--instance" with the four values after it. Any other run
    // executes the test class.
    if (argc >= 5 && qstrcmp(argv[1], InstanceMode) == 0)
        return runInstance(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
