#include "kerlolocal.h"
#include "moapplication.h"
#include "modeltestapplication.h"
#include "subprocess.h"
#include "testfiles.h"
#include "unusablefolders.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using TestFiles::readFile;
using TestFiles::writeFile;

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// A set-up on the data folder the parent spoiled: arguments are XDG_DATA_HOME (unset when
// empty), HOME (kept when empty), a user to run as (none: this one) and "vanish" for a run that
// ends without its quit, or "lose display" for one that saves an edit of an opened file and
// ends as when the display goes. Prints where its files went, whether that folder is private,
// and what the user is told.
int runCase(const QString &name, const QStringList &arguments)
{
    if (name != QLatin1String("unmakeable"))
        return 2;
    if (arguments.value(0).isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", QFile::encodeName(arguments.value(0)));
    if (!arguments.value(1).isEmpty())
        qputenv("HOME", QFile::encodeName(arguments.value(1)));
    if (!arguments.value(2).isEmpty()) {
        const passwd *user = ::getpwnam(qPrintable(arguments.value(2)));
        if (!user || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(user->pw_gid, user->pw_gid, user->pw_gid) != 0 ||
            ::setresuid(user->pw_uid, user->pw_uid, user->pw_uid) != 0)
            return 3;
        // The sanitizers' leak check reads this process as a debugger would.
        ::prctl(PR_SET_DUMPABLE, 1);
    }
    MOApplication *application = MOApplication::sharedInstance();
    application->setMainIdentifier(QStringLiteral("com.kerloapp.lumarin.tests"));
    application->setBaseAPIURL(QUrl("http://127.0.0.1:9/api/v1"));
    application->setAuthorizationURL(QUrl("http://127.0.0.1:9/oauth"));
    application->setOAuth2ClientID(QString(64, QLatin1Char('a')));
    application->setOAuth2ClientSecret(QString(64, QLatin1Char('b')));
    application->setup();
    const QFileInfo files(application->supportPath());
    printf(
        "initialized=%d private=%d files=%s\nlost=[%s]\nkept=[%s]\n", application->isInitialized(),
        files.isDir() && (files.permissions() & ~OwnerOnly) == QFile::Permissions() &&
            (arguments.value(0).isEmpty() || !files.filePath().startsWith(arguments.value(0))),
        qPrintable(files.filePath()), qPrintable(application->lostAtStart().join(QLatin1Char('|'))),
        qPrintable(application->editsKeptAtStart().join(QLatin1Char('|'))));
    std::fflush(stdout);
    if (arguments.value(3) == QLatin1String("vanish"))
        std::_Exit(0);
    if (arguments.value(3) == QLatin1String("lose display")) {
        // An opened file saved in an editor, its upload not started: the index never heard
        // of this content.
        const QString draft = files.filePath() + QStringLiteral("/cache/objects/Notes/draft.txt");
        QFile file(draft);
        if (!QDir().mkpath(QFileInfo(draft).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write("a draft") != 7)
            return 4;
        file.close();
        application->shutdownNow();
        std::_Exit(0);
    }
    return 0;
}

// The line of the child's output that starts with key, without it.
QString outputLine(const QByteArray &output, const QString &key)
{
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return QString();
}

// Whether files may be given to the unprivileged user "nobody", who then runs the child.
bool canRunAsAnotherUser()
{
    return ::geteuid() == 0 && ::getpwnam("nobody");
}

// The index of opened files as the cache writes it (its second version): each key with the
// MD5 of the content the service holds.
bool writeCacheIndex(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_5_3);
    stream << qint32(0x637b0000) << qint16(2) << qint32(entries.size());
    for (const auto &entry : entries) {
        const QByteArray hash = QCryptographicHash::hash(entry.second, QCryptographicHash::Md5);
        stream << entry.first;
        stream.writeRawData(hash.constData(), hash.size());
        stream.writeRawData(QByteArray(16, '\0').constData(), 16);
        stream << qint64(entry.second.size()) << qint64(0) << qint8(1) << quint64(0) << quint64(0)
               << quint64(0) << quint64(0);
    }
    return stream.status() == QDataStream::Ok;
}

// Runs what it holds when it goes.
struct Undo
{
    std::function<void()> action;
    ~Undo() { action(); }
};

} // namespace

// MOApplication as the shell drives it: its configuration, the one set-up with its private
// support folder, a support folder that cannot be made, and the shutdown. How the core follows
// the set-up is checked in wiring/tst_applicationwiring.
class TestMOApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        dataLocation = ModelTest::useTemporaryDataLocation();
    }

    void configurationCrossesAsGiven()
    {
        MOApplication *application = MOApplication::sharedInstance();
        QVERIFY(!application->isInitialized());
        application->setMainIdentifier(QString());
        QVERIFY(application->mainIdentifier().isNull());
        application->setBaseAPIURL(QUrl());
        QVERIFY(application->baseAPIURL().isEmpty());
        application->setAuthorizationURL(QUrl("http://[broken"));
        QVERIFY(application->authorizationURL().isEmpty());

        // The application string rebuilds the user agent; one set afterwards stays.
        application->setUserAgent(QStringLiteral("custom"));
        application->setApplicationString(QStringLiteral("com.example - 1.0 (2)"));
        QVERIFY(application->userAgent().contains(QStringLiteral("com.example - 1.0 (2)")));
        application->setUserAgent(QStringLiteral("custom"));
        QCOMPARE(application->userAgent(), QStringLiteral("custom"));

        QVERIFY(QRegularExpression("^[0-9a-f]{32}$")
                    .match(application->stringWithMachineUUID())
                    .hasMatch());
    }

    void setupMakesAPrivateSupportFolderOnce()
    {
        QVERIFY(!QFileInfo::exists(dataLocation));
        QVERIFY(ModelTest::startApplication(server, &delegate));
        MOApplication *application = MOApplication::sharedInstance();
        QVERIFY(application->isInitialized());
        QCOMPARE(application->mainIdentifier(), ModelTest::mainIdentifier());
        QCOMPARE(application->baseAPIURL(), server.apiUrl());

        const QString support = dataLocation + QStringLiteral("/LumarinTests");
        QCOMPARE(application->supportPath(), support);
        for (const QString &folder : {support, dataLocation, QFileInfo(dataLocation).path()}) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(QFileInfo(folder).permissions() & ~QFile::Permissions(OwnerOnly),
                     QFile::Permissions());
        }
        QVERIFY(QFileInfo::exists(support + QStringLiteral("/config.db")));

        // A second setup neither moves the folder nor initialises again.
        application->setup();
        QCOMPARE(application->supportPath(), support);

        QCOMPARE(delegate.setupCount, 1);
        QCOMPARE(delegate.lastApplication, application);
        QVERIFY(!delegate.offMainThread);
    }

    void unmakeableSupportFolderIsReported_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("a file in the folder's place") << "file";
        QTest::newRow("read-only mount") << "read-only";
        QTest::newRow("read-only bind mount") << "bind";
        QTest::newRow("immutable") << "immutable";
        QTest::newRow("append-only") << "append-only";
        QTest::newRow("immutable and append-only") << "both marks";
        QTest::newRow("another user's") << "other owner";
        QTest::newRow("a home of root's") << "home";
    }

    // What the user is told, and the remedy's command run as written, which mends it.
    void unmakeableSupportFolderIsReported()
    {
        QFETCH(QString, cause);
        QTemporaryDir scratch;
        const QString share = scratch.filePath("share");
        const QString home = scratch.filePath("home");
        QVERIFY(QDir().mkpath(share) && QDir().mkpath(home));
        const QString app = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QString dataHome = share;
        QString user;
        QString folder = share + '/' + app;
        std::function<void()> restore = [] {
        };
        const Undo undo{[&restore] {
            restore();
        }};
        // What happened and its own remedy.
        QString reason;
        QString remedy;
        const QByteArray encoded = QFile::encodeName(share);
        if (cause == "file") {
            const QString blocker = scratch.filePath("file");
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            dataHome = blocker + "/share";
            folder = dataHome + '/' + app;
            reason =
                blocker + " is a file where a folder is needed (" + blocker + " is not a folder)";
            remedy = "Move the file aside (for example: mv " + blocker + ' ' + blocker +
                     ".aside), and start the program again.";
        } else if (cause == "read-only") {
            if (!mountReadOnly(encoded))
                QSKIP("Mounting a read-only file system needs privileges this run does not have");
            restore = [encoded] {
                unmount(encoded);
            };
            reason = "it is on a file system mounted read-only at " + share + " (cannot create " +
                     folder + ": Read-only file system)";
            remedy = "Remount it writable (for example: sudo mount -o remount,rw " + share + ')';
        } else if (cause == "bind") {
            // A folder of a file system mounted read-only below that file system's top: the
            // mount that holds the data folder is the bind mount.
            const QByteArray disk = QFile::encodeName(scratch.filePath("disk"));
            const QString mounted = scratch.filePath("disk/mnt");
            QVERIFY(QDir().mkpath(scratch.filePath("disk")));
            if (!mountEmpty(disk, false))
                QSKIP("Mounting a file system needs privileges this run does not have");
            restore = [disk] {
                unmount(disk);
            };
            QVERIFY(QDir().mkpath(scratch.filePath("disk/home/share")) && QDir().mkpath(mounted));
            QVERIFY(bindReadOnly(QFile::encodeName(scratch.filePath("disk/home")),
                                 QFile::encodeName(mounted)));
            restore = [disk, mounted] {
                unmount(QFile::encodeName(mounted));
                unmount(disk);
            };
            dataHome = mounted + "/share";
            folder = dataHome + '/' + app;
            reason = "it is on a file system mounted read-only at " + mounted + " (cannot create " +
                     folder + ": Read-only file system)";
            remedy = "Remount it writable (for example: sudo mount -o remount,rw " + mounted + ')';
        } else if (cause == "immutable" || cause == "both marks") {
            const int marks =
                cause == "immutable" ? FS_IMMUTABLE_FL : FS_IMMUTABLE_FL | FS_APPEND_FL;
            if (!setMarks(encoded, marks, true))
                QSKIP("Marking a folder needs privileges and a file system this run lacks");
            restore = [encoded, marks] {
                setMarks(encoded, marks, false);
            };
            if (cause == "immutable") {
                reason = share + " is marked immutable (cannot create " + folder +
                         ": Operation not permitted)";
                remedy = "Clear the mark (sudo chattr -i " + share + ')';
            } else {
                reason = share + " is marked immutable and append-only (cannot create " + folder +
                         ": Operation not permitted)";
                remedy = "Clear the marks (sudo chattr -ia " + share + ')';
            }
        } else if (cause == "append-only") {
            // Folders can still be made in it; its own mode cannot change.
            QVERIFY(QDir().mkpath(folder));
            const QByteArray marked = QFile::encodeName(folder);
            if (!setMarks(marked, FS_APPEND_FL, true))
                QSKIP("Marking a folder needs privileges and a file system this run lacks");
            restore = [marked] {
                setMarks(marked, FS_APPEND_FL, false);
            };
            reason = folder + " is marked append-only (cannot restrict " + folder +
                     ": Operation not permitted)";
            remedy = "Clear the mark (sudo chattr -a " + folder + ')';
        } else {
            // The child runs as another user, so that these folders of root's are not its own.
            if (!canRunAsAnotherUser())
                QSKIP("Running as another user needs privileges this run does not have");
            QVERIFY(QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                              QFile::ExeOwner | QFile::ExeOther));
            user = QStringLiteral("nobody");
            if (cause == "other owner") {
                reason =
                    share + " belongs to root (cannot create " + folder + ": Permission denied)";
                remedy = "Make it yours (sudo chown -R nobody: " + share + ')';
            } else {
                dataHome.clear();
                folder = home + "/.local/share/" + app;
                reason = "your home folder " + home + " belongs to root (cannot create " + home +
                         "/.local: Permission denied)";
                remedy = "Make it yours (sudo chown nobody: " + home + ')';
            }
        }
        const auto result = Subprocess::run("unmakeable", {dataHome, home, user});
        QVERIFY2(!result.crashed && result.exitCode == 0, result.standardError);
        // Its files go to a private folder of the session's own, and the user is told what
        // happened, what is kept and what is not, and what mends it.
        QVERIFY2(result.standardOutput.contains("initialized=1 private=1"), result.standardOutput);
        const QString lost = outputLine(result.standardOutput, "lost=");
        QVERIFY2(lost.startsWith("[The data folder " + folder + " cannot be used: " + reason +
                                 ". Nothing is kept in it: queued transfers and where the list "
                                 "of changes to your files was last read are kept only until "
                                 "the program quits"),
                 qPrintable(lost));
        QVERIFY2(lost.contains(remedy), qPrintable(lost));
        QVERIFY2(!lost.contains("chown") || cause == "other owner" || cause == "home",
                 qPrintable(lost));

        // The command, run as written (this run is root's where a remedy needs sudo, which
        // would run it as it is), mends the folder: the next start uses it.
        static const QRegularExpression given(
            R"(\((?:for example: )?([^()]+)\), and start the program again\.\]$)");
        const QRegularExpressionMatch command = given.match(lost);
        QVERIFY2(command.hasMatch(), qPrintable(lost));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (QStandardPaths::findExecutable("sudo").isEmpty()) {
            const QString bin = scratch.filePath("bin");
            QVERIFY(writeFile(bin + "/sudo", "#!/bin/sh\nexec \"$@\"\n"));
            QVERIFY(QFile::setPermissions(bin + "/sudo",
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.insert("PATH", bin + ':' + environment.value("PATH"));
        }
        QProcess shell;
        shell.setProcessEnvironment(environment);
        shell.start("/bin/sh", {"-c", command.captured(1)});
        QVERIFY(shell.waitForFinished(60000));
        QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
                 shell.readAllStandardError().constData());
        const auto mended = Subprocess::run("unmakeable", {dataHome, home, user});
        QVERIFY2(!mended.crashed && mended.exitCode == 0, mended.standardError);
        QVERIFY2(
            mended.standardOutput.contains(" files=" + QFile::encodeName(folder) + "\nlost=[]\n"),
            mended.standardOutput);
    }

    void leftoverSessionFolderIsRemovedAtTheNextStart()
    {
        QTemporaryDir scratch;
        QTemporaryDir temporary;
        const QString blocker = scratch.filePath("file");
        const QString home = scratch.filePath("home");
        QVERIFY(writeFile(blocker, QByteArray()) && QDir().mkpath(home));
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        const Undo undo{[previous] {
            if (previous.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", previous);
        }};

        // A run that ends without its quit leaves its folder behind.
        const auto vanished =
            Subprocess::run("unmakeable", {blocker + "/share", home, QString(), "vanish"});
        QVERIFY2(!vanished.crashed && vanished.exitCode == 0, vanished.standardError);
        const QString left = outputLine(vanished.standardOutput, "initialized=1 private=1 files=");
        QVERIFY2(left.startsWith(temporary.path() + "/lumarin-"), vanished.standardOutput);
        QVERIFY(QFileInfo(left).isDir());

        // One whose display went with an edit not uploaded leaves its folder too, edit and
        // all; the one before, with nothing of the user's, is removed as it starts.
        const auto lostDisplay =
            Subprocess::run("unmakeable", {blocker + "/share", home, QString(), "lose display"});
        QVERIFY2(!lostDisplay.crashed && lostDisplay.exitCode == 0, lostDisplay.standardError);
        const QString drafted =
            outputLine(lostDisplay.standardOutput, "initialized=1 private=1 files=");
        QVERIFY2(drafted.startsWith(temporary.path() + "/lumarin-"), lostDisplay.standardOutput);
        QVERIFY2(!QFileInfo::exists(left), qPrintable(left));
        QCOMPARE(readFile(drafted + "/cache/objects/Notes/draft.txt"), QByteArray("a draft"));

        // An ended run's folder with opened files: one edited since its download, one as
        // downloaded, and one the index never heard of (saved under a new name).
        const QString edited = temporary.filePath("lumarin-Edits0");
        QVERIFY(writeFile(edited + "/.lock", QByteArray()));
        QVERIFY(writeFile(edited + "/cache/objects/Docs/report.txt", "edited, not uploaded"));
        QVERIFY(writeFile(edited + "/cache/objects/Docs/as downloaded.txt", "as downloaded"));
        QVERIFY(writeFile(edited + "/cache/objects/saved as.txt", "saved under a new name"));
        QVERIFY(writeCacheIndex(
            edited + "/cache/index",
            {{"Docs/report.txt", "the service's"}, {"Docs/as downloaded.txt", "as downloaded"}}));

        // Others stay: one a running program holds, one of another user, one named otherwise.
        const QString held = temporary.filePath("lumarin-Held00");
        QVERIFY(QDir().mkpath(held));
        const int holding = ::open(QFile::encodeName(held + "/.lock").constData(),
                                   O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(holding >= 0 && ::flock(holding, LOCK_EX | LOCK_NB) == 0);
        const Undo release{[holding] {
            ::close(holding);
        }};
        QStringList kept{held};
        for (const QString &name :
             {QStringLiteral("lumarin-Other0"), QStringLiteral("lumarin-x")}) {
            const QString folder = temporary.filePath(name);
            QVERIFY(QDir().mkpath(folder));
            // A lock nobody holds, as an ended run leaves it.
            QFile lock(folder + "/.lock");
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.close();
            if (name.endsWith("Other0")) {
                const passwd *nobody = ::getpwnam("nobody");
                if (!canRunAsAnotherUser() || ::chown(QFile::encodeName(folder).constData(),
                                                      nobody->pw_uid, nobody->pw_gid) != 0)
                    continue;
            }
            kept.append(folder);
        }

        // Where no folder can be made for them (a file for a home), they stay where they are,
        // and the window says where.
        const auto homeless = Subprocess::run("unmakeable", {blocker + "/share", blocker});
        QVERIFY2(!homeless.crashed && homeless.exitCode == 0, homeless.standardError);
        const QString stayed = outputLine(homeless.standardOutput, "kept=");
        QCOMPARE(readFile(edited + "/cache/objects/Docs/report.txt"),
                 QByteArray("edited, not uploaded"));
        QCOMPARE(readFile(drafted + "/cache/objects/Notes/draft.txt"), QByteArray("a draft"));
        QVERIFY2(stayed.contains("could not be moved to " + blocker + '/') &&
                     stayed.contains(", so they stay in " + edited +
                                     "/cache/objects until you move them: Docs/report.txt, "
                                     "saved as.txt."),
                 qPrintable(stayed));

        const auto next = Subprocess::run("unmakeable", {blocker + "/share", home});
        QVERIFY2(!next.crashed && next.exitCode == 0, next.standardError);
        for (const QString &folder : {drafted, edited})
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        for (const QString &folder : qAsConst(kept))
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));

        // The edits, and only they, are in a folder of the user's, each at its path on the
        // service, and the window says which and where.
        const QString said = outputLine(next.standardOutput, "kept=");
        const QString recovered = home + '/' +
                                  QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                                  " Recovered";
        QMap<QString, QByteArray> found;
        QDirIterator files(recovered, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString within = file.mid(recovered.size() + 1);
            const QString where = recovered + '/' + within.section('/', 0, 0);
            const QString path = within.section('/', 1);
            QVERIFY2(
                said.contains(QRegularExpression(QRegularExpression::escape(where) + ": [^|]*" +
                                                 QRegularExpression::escape(path) + "[,.]")),
                qPrintable(said + "\n" + file));
            found.insert(path, readFile(file));
        }
        const QMap<QString, QByteArray> edits{{"Docs/report.txt", "edited, not uploaded"},
                                              {"saved as.txt", "saved under a new name"},
                                              {"Notes/draft.txt", "a draft"}};
        QCOMPARE(found, edits);
        QVERIFY2(said.startsWith("[Opened files edited in an earlier run that may not have been "
                                 "uploaded were kept in " +
                                 recovered + '/'),
                 qPrintable(said));
        QVERIFY2(!said.contains("as downloaded"), qPrintable(said));

        // Said once: the start after has nothing to keep.
        const auto after = Subprocess::run("unmakeable", {blocker + "/share", home});
        QVERIFY2(after.standardOutput.contains("\nkept=[]\n"), after.standardOutput);
    }

    void shutdownReachesTheDelegate()
    {
        MOApplication::sharedInstance()->shutdown();
        QTRY_COMPARE_WITH_TIMEOUT(delegate.shutdownCount, 1, 10000);
        QVERIFY(!delegate.offMainThread);
        QCOMPARE(delegate.setupCount, 1);
    }

private:
    KerloLocal server;
    QString dataLocation;
    RecordingApplicationDelegate delegate;
};

TEST_MAIN_WITH_SUBPROCESS(TestMOApplication, runCase)

#include "tst_moapplication.moc"
