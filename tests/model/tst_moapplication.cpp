#include "kerlolocal.h"
#include "moapplication.h"
#include "modeltestapplication.h"
#include "subprocess.h"
#include "unusablefolders.h"

#include <QFileInfo>
#include <QRegularExpression>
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

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// A set-up on the data folder the parent spoiled: arguments are XDG_DATA_HOME (unset when
// empty), HOME (kept when empty), a user to run as (none: this one) and "vanish" for a run that
// ends without its quit, as when the display goes. Prints where its files went, whether that
// folder is private, and what the user is told.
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
    printf("initialized=%d private=%d files=%s\nlost=[%s]\n", application->isInitialized(),
           files.isDir() && (files.permissions() & ~OwnerOnly) == QFile::Permissions() &&
               (arguments.value(0).isEmpty() || !files.filePath().startsWith(arguments.value(0))),
           qPrintable(files.filePath()),
           qPrintable(application->lostAtStart().join(QLatin1Char('|'))));
    std::fflush(stdout);
    if (arguments.value(3) == QLatin1String("vanish"))
        std::_Exit(0);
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
        QTest::newRow("immutable") << "immutable";
        QTest::newRow("another user's") << "other owner";
        QTest::newRow("a home that cannot be written") << "home";
    }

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
        } else if (cause == "immutable") {
            if (!setImmutable(encoded, true))
                QSKIP("Making a folder immutable needs privileges and a file system this run "
                      "lacks");
            restore = [encoded] {
                setImmutable(encoded, false);
            };
            reason = share + " is marked immutable (cannot create " + folder +
                     ": Operation not permitted)";
            remedy = "Clear the mark (sudo chattr -i " + share + ')';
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
                remedy = "Make it yours (sudo chown -R \"$USER\" " + share + ')';
            } else {
                dataHome.clear();
                folder = home + "/.local/share/" + app;
                reason = "your home folder " + home + " cannot be written (cannot create " + home +
                         "/.local: Permission denied)";
                remedy = "Set HOME to a writable folder of yours, and start the program again.";
            }
        }
        const Undo undo{restore};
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
        QVERIFY2(!lost.contains("chown") || cause == "other owner", qPrintable(lost));
    }

    void leftoverSessionFolderIsRemovedAtTheNextStart()
    {
        QTemporaryDir scratch;
        QTemporaryDir temporary;
        const QString blocker = scratch.filePath("file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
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
            Subprocess::run("unmakeable", {blocker + "/share", QString(), QString(), "vanish"});
        QVERIFY2(!vanished.crashed && vanished.exitCode == 0, vanished.standardError);
        const QString left = outputLine(vanished.standardOutput, "initialized=1 private=1 files=");
        QVERIFY2(left.startsWith(temporary.path() + "/lumarin-"), vanished.standardOutput);
        QVERIFY(QFileInfo(left).isDir());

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

        const auto next = Subprocess::run("unmakeable", {blocker + "/share"});
        QVERIFY2(!next.crashed && next.exitCode == 0, next.standardError);
        QVERIFY2(!QFileInfo::exists(left), qPrintable(left));
        for (const QString &folder : qAsConst(kept))
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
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
