/*
 * Tests the application core, partly in this process and partly in child processes for cases that
 * end the process or need a core of their own. TestTolvoApp's slots run in declared order against
 * one core, started in initTestCase on the global support folder, and later slots rely on values
 * that earlier ones left. Child cases are chosen by name in runCase, which the main macro is given
 * along with the test class. A child prints key=value lines that the parent searches in its
 * captured output, and the parent also checks its exit code or crash. The small QObject classes
 * are registered for shut-down, and each finishes it with a different timing or not at all.
 */
#include "kerlolocal.h"
#include "mconfigdatabase.h"
#include "mconnectivitychecker.h"
#include "mnetworkrequest.h"
#include "mnetworkrequestmanager.h"
#include "testcore.h"
#include "tolvoapp.h"
#include "tolvoappimpl.h"
#include "unprivilegedfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Finishes its shut-down a moment after being asked, as a manager with work in flight does.
class PromptInstance : public QObject
{
    Q_OBJECT
public:
    // delay is the number of milliseconds between shutdown() and shutdownCompleted(); the default
    // of 10 makes the finish nearly immediate but still asynchronous.
    explicit PromptInstance(int delay = 10)
        : delay(delay)
    {}
public slots:
    // Only schedules the signal, so it arrives through the event loop after shutdown() has
    // returned; without a running loop it never comes.
    void shutdown() { QTimer::singleShot(delay, this, &PromptInstance::shutdownCompleted); }
signals:
    void shutdownCompleted();

private:
    int delay;
};

// Takes long in shutdown() itself, as the objects manager does while a folder dropped just
// before the quit is read and queued, then finishes at once.
class BlockingInstance : public QObject
{
    Q_OBJECT
public slots:
    void shutdown()
    {
        // Blocks the thread that called shutdown() for 4 s, so nothing else on that thread's event
        // loop runs meanwhile.
        QThread::sleep(4);
        // Emitted before shutdown() returns, so this finish is synchronous.
        emit shutdownCompleted();
    }
signals:
    void shutdownCompleted();
};

// Declares both the slot and the signal, so it can be registered, but never emits
// shutdownCompleted(): a shut-down waiting for it can only end through the watchdog.
class StuckInstance : public QObject
{
    Q_OBJECT
public slots:
    void shutdown() {}
signals:
    void shutdownCompleted();
};

// Has a shutdown() slot but no shutdownCompleted() signal; registrationNeedsSlotAndSignal
// registers it to check the debug message this draws.
class InstanceWithoutSignal : public QObject
{
    Q_OBJECT
public slots:
    void shutdown() {}
};

// Runs one connectivity check on the global pool and waits until the pool is idle. The result is
// the status carried by the checker's single report. A status of -1, cast to the enum, comes back
// instead if it reported other than once, or if the checker still exists afterwards, since the
// pool deletes a finished runnable only when that runnable is set to delete itself.
TolvoApp::ConnectivityStatus probe()
{
    auto *checker = new MConnectivityChecker;
    // The spy is attached before the run starts, so an emission from the pool thread cannot be
    // missed.
    QSignalSpy spy(checker, &MConnectivityChecker::connectivityStatusChanged);
    // QPointer clears itself when the checker is deleted, which shows whether the pool disposed of
    // it.
    QPointer<MConnectivityChecker> guard(checker);
    QThreadPool::globalInstance()->start(checker);
    // Waits for every task on the global pool, not only this checker.
    QThreadPool::globalInstance()->waitForDone();
    if (spy.count() != 1 || guard)
        return static_cast<TolvoApp::ConnectivityStatus>(-1);
    return spy.first().first().value<TolvoApp::ConnectivityStatus>();
}

// Runs one SQL statement on the SQLite file at databasePath through a connection of its own, named
// "inspect", and returns the first column of each row joined with commas; two rows "1" and "2"
// give "1,2". Statements that return no rows, such as CREATE or INSERT, give an empty string, as
// does a failed open or query. SQLite creates a missing file, which configDatabaseFaults uses to
// build stores.
QString configValues(const QString &databasePath, const QString &statement)
{
    QStringList values;
    {
        // With one fixed connection name, only one inspection can be open at a time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "inspect");
        db.setDatabaseName(databasePath);
        db.open();
        QSqlQuery query(db);
        query.exec(statement);
        while (query.next())
            values << query.value(0).toString();
    }
    // The inner scope above destroys the query and database handle first; removeDatabase warns,
    // and the connection is left in an undefined state, while handles to it are alive.
    QSqlDatabase::removeDatabase("inspect");
    return values.join(QLatin1Char(','));
}

// Cases that must end the process, or that need a core of their own.
int runCase(const QString &name, const QStringList &args)
{
    TolvoApp *app = TolvoApp::instance();
    if (name == QLatin1String("missing-configuration")) {
        // Configures a core whose service address is loopback port 1, then clears or spoils the
        // one setting named by args[0] before init(). init() is expected to stop the process with
        // the message that missingConfigurationIsFatal looks for.
        TestCore::configureCore(QUrl(QStringLiteral("http://127.0.0.1:1")));
        const QString missing = args.value(0);
        // "scheme" keeps a base URL, but an ftp one with no port; portForUrl gives -1 for such a
        // URL, as probeClassifiesTheService checks.
        if (missing == QLatin1String("identifier"))
            app->setMainIdentifier(QString());
        else if (missing == QLatin1String("base"))
            app->setBaseAPIURL(QUrl());
        else if (missing == QLatin1String("oauth"))
            app->setAuthorizationURL(QUrl());
        else if (missing == QLatin1String("client"))
            app->setOAuth2ClientID(QString());
        else if (missing == QLatin1String("secret"))
            app->setOAuth2ClientSecret(QString());
        else if (missing == QLatin1String("scheme"))
            app->setBaseAPIURL(QUrl(QStringLiteral("ftp://127.0.0.1/api/v1")));
        // An empty folder of the child's own, so this start does not meet the parent's folder.
        QTemporaryDir support;
        app->setSupportPath(support.path());
        // Reaching this return means init() did not stop the process; the parent then sees no
        // crash and fails.
        TolvoApp::instance()->init();
        return 0;
    }
    if (name == QLatin1String("open-support")) {
        // "unprivileged": the stores are opened as a user sees them, not as root.
        std::unique_ptr<UnprivilegedFiles> user;
        // args[0] is the support folder and args[1] is optionally "unprivileged". Exit code 3
        // means the switch to an unprivileged user could not be made; the parent skips such rows
        // beforehand when it cannot make the switch either.
        if (args.value(1) == QLatin1String("unprivileged")) {
            user = std::make_unique<UnprivilegedFiles>();
            if (!user->active())
                return 3;
        }
        // Setting the support path opens the settings store in that folder; configDatabaseFaults
        // and secondInstanceIsRefused rely on what happens here.
        app->setSupportPath(args.value(0));
        // A value is written and read back at once: "value=written" shows a working store, whether
        // it is on disk or kept in memory.
        MWriteValueToDB<QString>(QStringLiteral("probe"), QStringLiteral("written"));
        printf("value=%s\n", qPrintable(MReadValueFromDB<QString>(QStringLiteral("probe"))));
        // What the start reports as lost, joined by '|' and printed inside brackets, so an empty
        // list prints as "lost=[]".
        printf("lost=[%s]\n", qPrintable(app->lostAtStart().join(QLatin1Char('|'))));
        return 0;
    }
    if (name == QLatin1String("no-support-path")) {
        // No support path has been set in this child, so the parent expects the brackets to be
        // empty.
        printf("thumbnails=[%s]\n", qPrintable(app->thumbnailsPath()));
        return 0;
    }
    if (name == QLatin1String("shutdown")) {
        // args: kind of registered instances, then how long to keep running afterwards
        const QString kind = args.value(0);
        // The stuck case ends in exit(), which would leave a server process behind.
        KerloLocal server;
        // Only these two kinds talk to the service; the others get an address on loopback port 1.
        if (kind == QLatin1String("requests") || kind == QLatin1String("probe"))
            server.start();
        QTemporaryDir support;
        TestCore::initCore(server.isRunning() ? server.baseUrl() : QUrl("http://127.0.0.1:1"),
                           support.path());
        TolvoAppImpl *impl = TolvoApp::instance();
        if (kind == QLatin1String("prompt")) {
            // Three instances, each finishing 10 ms after it is asked.
            for (int i = 0; i < 3; ++i)
                impl->registerShutdownableInstance(new PromptInstance);
        } else if (kind == QLatin1String("blocking")) {
            impl->registerShutdownableInstance(new BlockingInstance);
        } else if (kind == QLatin1String("staggered")) {
            // These finish 2 s and 4 s after being asked, so the shut-down has to wait through
            // both for its single readyToQuit.
            impl->registerShutdownableInstance(new PromptInstance(2000));
            impl->registerShutdownableInstance(new PromptInstance(4000));
        } else if (kind == QLatin1String("stuck")) {
            // One instance finishes and the other never does, so only the watchdog ends the
            // process; the parent expects exit code 255 and StuckInstance named in the error
            // output.
            impl->registerShutdownableInstance(new PromptInstance);
            impl->registerShutdownableInstance(new StuckInstance);
        } else if (kind == QLatin1String("stuck-while-saving")) {
            // As the transfer engine writes its queue on its own thread while the rest stops.
            impl->registerShutdownableInstance(new StuckInstance);
            // A separate database file in the support folder, written through a connection named
            // "saver".
            const QString path = support.filePath(QStringLiteral("saving.db"));
            // The thread opens its own connection and inserts rows in an endless loop, so writes
            // are under way whenever the watchdog ends the process; the thread is never joined or
            // deleted.
            QThread *saver = QThread::create([path] {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saver"));
                db.setDatabaseName(path);
                // Without a database the thread ends at once, and the case becomes the plain stuck
                // one.
                if (!db.open())
                    return;
                QSqlQuery(QStringLiteral("CREATE TABLE t(v INTEGER)"), db).exec();
                for (qint64 i = 0;; ++i) {
                    QSqlQuery insert(db);
                    insert.prepare(QStringLiteral("INSERT INTO t VALUES(?)"));
                    insert.addBindValue(i);
                    insert.exec();
                }
            });
            saver->start();
        } else if (kind == QLatin1String("requests")) {
            // Requests to the slow path get no answer, so the 50 below are still in flight when
            // shut-down starts.
            server.hang(QStringLiteral("/api/v1/slow"), -1);
            // Has no parent; once registered, the shut-down has to finish it while its requests
            // are pending.
            auto *manager = new MNetworkRequestManager;
            QUrl url = server.apiUrl();
            url.setPath(url.path() + QStringLiteral("/slow"));
            for (int i = 0; i < 50; ++i)
                manager->sendRequest(MNetworkRequest(url, MNetworkRequest::Get));
            impl->registerShutdownableInstance(manager);
        } else if (kind == QLatin1String("probe")) {
            // The probe path hangs and the probe timeout is reset first, so a check is waiting on
            // the service when shut-down starts.
            server.hang(QStringLiteral("/api/v1"), -1);
            MConnectivityChecker::resetProbeTimeout();
            impl->runConnectivityCheck();
        }
        // Counts readyToQuit emissions; the parent expects exactly one.
        int readyToQuit = 0;
        // Runs at each readyToQuit while the loop below is running, using locals captured by
        // reference.
        QObject::connect(impl, &TolvoApp::readyToQuit, [&] {
            ++readyToQuit;
            // Whether a process started now (a relaunch) could take the folder.
            QLockFile folder(support.filePath(QStringLiteral(".lock")));
            // tryLock(0) tries once without waiting, so 1 means the lock file in the support
            // folder is already free when readyToQuit comes.
            printf("folderFree=%d\n", int(folder.tryLock(0)));
        });
        // Shut-down starts 100 ms after the loop starts, so the registered instances and requests
        // are in place before it.
        QTimer::singleShot(100, impl, &TolvoAppImpl::shutdown);
        QEventLoop loop;
        // args[1] gives how many milliseconds to keep running, long enough to see whether the
        // watchdog fires after a finished shut-down.
        QTimer::singleShot(args.value(1).toInt(), &loop, &QEventLoop::quit);
        loop.exec();
        // Printed only if the process is still alive; when the watchdog ends it first, this line
        // never appears, which watchdogEndsAStuckShutdown checks.
        printf("readyToQuit=%d\n", readyToQuit);
        return 0;
    }
    // An unknown case name ends the child with exit code 2.
    return 2;
}

} // namespace

// Outlives the core, which holds a lock inside it until the application object goes.
QTemporaryDir support;

// One core serves every slot: initTestCase must run first, and later slots depend on values
// earlier ones wrote, such as "lhid" set to "second" in configDatabaseStoresValues and checked
// again in secondInstanceIsRefused.
class TestTolvoApp : public QObject
{
    Q_OBJECT
    KerloLocal server;

private slots:
    void initTestCase()
    {
        // The local service must be running before the core is pointed at it.
        QVERIFY(server.start());
        TestCore::initCore(server.baseUrl(), support.path());
    }

    void derivesFoldersFromSupportPath()
    {
        TolvoApp *app = TolvoApp::instance();
        // Only the cache folder has an exact expected path; the others are checked for their name
        // or only that they exist as folders.
        QCOMPARE(app->cachePath(), support.path() + "/cache");
        QVERIFY(app->tempPath().endsWith("/temp"));
        QVERIFY(QFileInfo(app->tempPath()).isDir());
        QVERIFY(QFileInfo(app->thumbnailsPath()).isDir());
        QVERIFY(QFileInfo(app->avatarsPath()).isDir());

        const auto result = TestCore::runSubprocess(QStringLiteral("no-support-path"));
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.standardOutput.contains("thumbnails=[]"));
    }

    void userAgentCarriesApplicationIdentifier()
    {
        const QString uuid = TolvoApp::stringWithMachineUUID();
        // The machine id is 32 lowercase hex digits, with no dashes or braces.
        QCOMPARE(uuid.size(), 32);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(uuid).hasMatch());

        // With a null identifier the "app-identifier" part is left out; given one, it is appended
        // verbatim, spaces and parentheses included.
        const QString bare = deviceDescriptionString(uuid, QString());
        QVERIFY(bare.startsWith(QStringLiteral("os: ")));
        QVERIFY(bare.endsWith(QStringLiteral(" uuid: %1;").arg(uuid)));
        QVERIFY(!bare.contains(QStringLiteral("app-identifier")));
        QVERIFY(
            deviceDescriptionString(uuid, "id - 1 (2)").endsWith(" app-identifier: id - 1 (2);"));
        // init() keeps the identifier that the host set before it.
        QVERIFY(TolvoApp::instance()->userAgent().endsWith(
            QStringLiteral(" app-identifier: %1;").arg(TolvoApp::instance()->applicationString())));
    }

    void configDatabaseStoresValues()
    {
        const QString file = support.path() + "/config.db";
        // A new store has one migration row, with _id 1, and an empty config table.
        QCOMPARE(configValues(file, "SELECT _id FROM migrations"), QStringLiteral("1"));
        QCOMPARE(configValues(file, "SELECT count(*) FROM config"), QStringLiteral("0"));

        QVERIFY(MReadValueFromDB<QString>("never-written").isNull());
        MWriteValueToDB<QString>("lhid", "first");
        // A second write to the same key replaces the value, so the table still holds one row.
        MWriteValueToDB<QString>("lhid", "second");
        QCOMPARE(configValues(file, "SELECT count(*) FROM config"), QStringLiteral("1"));
        QCOMPARE(MReadValueFromDB<QString>("lhid"), QStringLiteral("second"));

        // An empty string and a null string are stored as different values and read back
        // unchanged.
        MWriteValueToDB<QString>("empty", QStringLiteral(""));
        MWriteValueToDB<QString>("null", QString());
        QVERIFY(!MReadValueFromDB<QString>("empty").isNull());
        QVERIFY(MReadValueFromDB<QString>("empty").isEmpty());
        QVERIFY(MReadValueFromDB<QString>("null").isNull());

        // Setting the path again reopens the same file, values intact.
        TolvoApp::instance()->setSupportPath(support.path());
        QCOMPARE(MReadValueFromDB<QString>("lhid"), QStringLiteral("second"));

        // Another thread reads through a connection of its own.
        QString fromWorker;
        // fromWorker is captured by reference and is read only after wait() has returned.
        QThread *worker = QThread::create([&] { fromWorker = MReadValueFromDB<QString>("lhid"); });
        worker->start();
        worker->wait();
        delete worker;
        QCOMPARE(fromWorker, QStringLiteral("second"));
    }

    void configDatabaseFromShortLivedThreads()
    {
        // Threads end and others start in waves, so later threads get the ids of earlier
        // ones: every value each thread writes must be there, for it and afterwards.
        QAtomicInt lost;
        QStringList keys;
        // Writes three keys named after prefix, each with itself as its value, and reads each back
        // at once; every mismatch adds one to lost. For prefix "pool-0-1" the keys are
        // "pool-0-1-0" to "pool-0-1-2".
        const auto writeAndReadBack = [&lost](const QString &prefix) {
            for (int i = 0; i < 3; ++i) {
                const QString key = prefix + QLatin1Char('-') + QString::number(i);
                MWriteValueToDB<QString>(key, key);
                if (MReadValueFromDB<QString>(key) != key)
                    lost.ref();
            }
        };
        // The same three keys, collected so the end of the test can read all of them again.
        const auto keysOf = [](const QString &prefix) {
            return QStringList{prefix + "-0", prefix + "-1", prefix + "-2"};
        };
        // Each wave runs 12 tasks on a pool of at most four threads and then four plain threads:
        // 16 prefixes, or 48 keys. Ten waves give 480 keys, and the global pool below adds 120
        // more.
        for (int wave = 0; wave < 10; ++wave) {
            const int connectionsBefore = QSqlDatabase::connectionNames().size();
            {
                // The pool's destructor waits for its tasks, so every pool write is done by the
                // end of the block.
                QThreadPool pool;
                pool.setMaxThreadCount(4);
                for (int task = 0; task < 12; ++task) {
                    const QString prefix = QStringLiteral("pool-%1-%2").arg(wave).arg(task);
                    keys << keysOf(prefix);
                    // Copies prefix and the lambda, which holds a reference to lost, so the task
                    // does not depend on this iteration's locals.
                    pool.start([=] { writeAndReadBack(prefix); });
                }
                // The pool's threads end with it.
            }
            std::vector<std::unique_ptr<QThread>> threads;
            for (int index = 0; index < 4; ++index) {
                const QString prefix = QStringLiteral("thread-%1-%2").arg(wave).arg(index);
                keys << keysOf(prefix);
                threads.emplace_back(QThread::create([=] { writeAndReadBack(prefix); }));
                threads.back()->start();
            }
            for (const auto &thread : threads)
                QVERIFY(thread->wait());
            // The connections of the threads that ended are gone.
            QVERIFY(QSqlDatabase::connectionNames().size() <= connectionsBefore);
        }

        // Long-lived pool threads keep one connection each.
        const int connectionsBefore = QSqlDatabase::connectionNames().size();
        QThreadPool *global = QThreadPool::globalInstance();
        for (int task = 0; task < 40; ++task) {
            const QString prefix = QStringLiteral("global-%1").arg(task);
            keys << keysOf(prefix);
            global->start([=] { writeAndReadBack(prefix); });
        }
        global->waitForDone();
        // Each global pool thread may keep one connection, so the count grows by at most
        // maxThreadCount().
        QVERIFY(QSqlDatabase::connectionNames().size() <=
                connectionsBefore + global->maxThreadCount());

        QCOMPARE(lost.loadAcquire(), 0);
        // All 600 keys are read back on the main thread after their threads are gone.
        for (const QString &key : qAsConst(keys))
            QCOMPARE(MReadValueFromDB<QString>(key), key);
    }

    // content is either a marker naming how the store is built ("migrations", "no config",
    // "folder", "mode 000", with " kept" added in two rows) or, for "not a database", the raw
    // bytes of the file.
    void configDatabaseFaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Opened as a user sees them; the folder is the user's unless "keeps it".
        QTest::addColumn<bool>("unprivileged");
        // What the start says it found, after "The settings store".
        QTest::addColumn<QString>("found");
        // Whether it can be set aside; if not, the settings are kept in memory only.
        QTest::addColumn<bool>("setAside");
        const QString damaged = "was damaged";
        const QString denied = "could not be read (Permission denied)";
        const QString folder = "could not be read (it is a folder)";
        // A schema without its migration row.
        QTest::newRow("no migration") << QByteArray("migrations") << false << damaged << true;
        QTest::newRow("no settings table") << QByteArray("no config") << false << damaged << true;
        QTest::newRow("not a database") << QByteArray(4096, 'x') << false << damaged << true;
        QTest::newRow("a folder") << QByteArray("folder") << false << folder << true;
        QTest::newRow("unreadable") << QByteArray("mode 000") << true << denied << true;
        QTest::newRow("unreadable, in a folder that keeps it")
            << QByteArray("mode 000 kept") << true << denied << false;
        QTest::newRow("a folder, in a folder that keeps it")
            << QByteArray("folder kept") << true << folder << false;
    }

    void configDatabaseFaults()
    {
        // A store that cannot be used is kept aside and the program starts afresh, saying what
        // was lost; the next start has nothing more to say. One that cannot be moved aside is
        // left as it is, and every start says that nothing is kept.
        QFETCH(QByteArray, content);
        QFETCH(bool, unprivileged);
        QFETCH(QString, found);
        QFETCH(bool, setAside);
        // Unprivileged rows need to switch to another user, which is the same check the child
        // makes before exiting with code 3.
        if (unprivileged && !UnprivilegedFiles().active())
            QSKIP("Opening files as an unprivileged user needs root");
        QTemporaryDir folder;
        const QString file = folder.path() + "/config.db";
        if (content == "migrations") {
            configValues(file, "CREATE TABLE migrations ( _id INTEGER PRIMARY KEY AUTOINCREMENT )");
        } else if (content == "no config" || content.startsWith("mode 000")) {
            // The migration row is present here. "no config" stops at that point, while the mode
            // 000 rows also get the config table, so only their permissions make them unusable.
            configValues(file, "CREATE TABLE migrations ( _id INTEGER PRIMARY KEY AUTOINCREMENT )");
            configValues(file, "INSERT INTO migrations (_id) VALUES (NULL)");
            if (content != "no config")
                configValues(file, "CREATE TABLE config (key TEXT PRIMARY KEY, value BLOB)");
        } else if (content.startsWith("folder")) {
            // A folder named config.db, with something inside it so its contents can be checked
            // later.
            QVERIFY(QDir(folder.path()).mkpath("config.db/inside"));
        } else {
            // The 4096 'x' bytes are written as the store.
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(content);
        }
        QByteArray damaged;
        // The bytes before the start, so the kept store can later be checked as untouched.
        if (!content.startsWith("folder")) {
            QFile original(file);
            QVERIFY(original.open(QIODevice::ReadOnly));
            damaged = original.readAll();
        }
        // No permission bits at all, so an unprivileged user cannot read it.
        if (content.startsWith("mode 000"))
            QVERIFY(QFile::setPermissions(file, {}));
        // Rows ending in "kept" share the folder through shareFolderKeepingFiles instead of
        // handing it over, and those rows expect the store left in place.
        if (content.endsWith("kept"))
            QVERIFY(UnprivilegedFiles::shareFolderKeepingFiles(folder.path()));
        else if (unprivileged)
            QVERIFY(UnprivilegedFiles::giveFolder(folder.path()));
        const QStringList as = unprivileged ? QStringList("unprivileged") : QStringList();

        // First start in the child: it must still start and store a value.
        auto result = TestCore::runSubprocess("open-support", QStringList(folder.path()) + as);
        QVERIFY2(!result.crashed && result.exitCode == 0, result.standardError.right(2000));
        QVERIFY(result.standardOutput.contains("value=written"));
        const QString said = QString::fromLocal8Bit(result.standardOutput);
        // The report when the store cannot be moved: the file's path, the finding, and that
        // settings last only until the program quits.
        const QString keptInMemory =
            "lost=[The settings store " + file + " " + found +
            " and could not be moved aside: settings are kept only until the program quits: at "
            "every start, where the list of changes";
        // Entries named config.db.broken-*, files or folders, left in the store's folder when it
        // is set aside.
        const QStringList aside =
            QDir(folder.path()).entryList({"config.db.broken-*"}, QDir::Files | QDir::Dirs);
        if (!setAside) {
            QCOMPARE(aside, QStringList());
            QVERIFY2(said.contains(keptInMemory), qPrintable(said));
        } else {
            QCOMPARE(aside.size(), 1);
            QVERIFY2(said.contains("lost=[The settings store " + found + " and was set aside as " +
                                   folder.filePath(aside.first()) + ": where the list of changes"),
                     qPrintable(said));
        }
        // Kept as it was found, aside or in its place.
        const QString kept = setAside ? folder.filePath(aside.first()) : file;
        if (content.startsWith("folder")) {
            QVERIFY(QFileInfo::exists(kept + "/inside"));
        } else {
            QFile keptFile(kept);
            QVERIFY(keptFile.open(QIODevice::ReadOnly));
            QCOMPARE(keptFile.readAll(), damaged);
        }

        // Second start in the same folder: a store that was set aside has been replaced by a fresh
        // one with nothing to report, while a store left in place gives the same report again.
        result = TestCore::runSubprocess("open-support", QStringList(folder.path()) + as);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.standardOutput.contains("value=written"));
        if (setAside)
            QVERIFY2(result.standardOutput.contains("lost=[]"), result.standardOutput.constData());
        else
            QVERIFY2(QString::fromLocal8Bit(result.standardOutput).contains(keptInMemory),
                     result.standardOutput.constData());
    }

    void secondInstanceIsRefused()
    {
        // The parent's core still holds this support folder, so a second start there is expected
        // to stop with "Another instance".
        const auto result = TestCore::runSubprocess("open-support", {support.path()});
        QVERIFY(result.crashed);
        QVERIFY(result.standardError.contains("Another instance"));
        // The running instance's store is untouched.
        QCOMPARE(MReadValueFromDB<QString>("lhid"), QStringLiteral("second"));
        // Only the child writes "probe", so a null here shows the child wrote nothing into this
        // store.
        QVERIFY(MReadValueFromDB<QString>("probe").isNull());
    }

    void missingConfigurationIsFatal_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("identifier") << "identifier"
                                    << "Cannot continue without a main identifier.";
        QTest::newRow("base") << "base"
                              << "Cannot continue without a base API URL.";
        QTest::newRow("oauth") << "oauth"
                               << "Cannot continue without an OAuth2 base URL";
        QTest::newRow("client") << "client"
                                << "Cannot continue without an OAuth2 Client ID.";
        QTest::newRow("secret") << "secret"
                                << "Cannot continue without a valid OAuth2 Secret.";
        QTest::newRow("scheme") << "scheme"
                                << "Unsupported port";
    }

    void missingConfigurationIsFatal()
    {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        // Each row spoils one setting before a child's start; the child must crash, and its error
        // output must hold the row's message.
        const auto result = TestCore::runSubprocess("missing-configuration", {missing});
        QVERIFY(result.crashed);
        QVERIFY2(result.standardError.contains(message.toUtf8()), result.standardError);
    }

    void firstProbeMakesTheCoreReady()
    {
        TolvoAppImpl *app = TolvoApp::instance();
        QSignalSpy ready(app, &TolvoApp::ready);
        // The service is on loopback: online whatever bearer management says.
        app->setupNetwork();
        // ready() may take up to 15 s to come; QTRY polls while running the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 15000);
        QCOMPARE(app->connectivityStatus(), TolvoApp::Online);
        // An Online result leaves no further check scheduled.
        QVERIFY(!app->isConnectivityCheckScheduled());
    }

    void statusReportsScheduleProbes()
    {
        TolvoAppImpl *app = TolvoApp::instance();
        QSignalSpy ready(app, &TolvoApp::ready);
        QSignalSpy changes(app, &TolvoApp::connectivityStatusChanged);

        // HostUnreachable and ServiceUnavailable schedule another check; Online and Offline leave
        // none scheduled.
        app->setConnectivityStatus(TolvoApp::HostUnreachable);
        QVERIFY(app->isConnectivityCheckScheduled());
        app->setConnectivityStatus(TolvoApp::ServiceUnavailable);
        app->setConnectivityStatus(TolvoApp::ServiceUnavailable);
        QVERIFY(app->isConnectivityCheckScheduled());
        app->setConnectivityStatus(TolvoApp::Online);
        QVERIFY(!app->isConnectivityCheckScheduled());
        app->setConnectivityStatus(TolvoApp::Offline);
        QVERIFY(!app->isConnectivityCheckScheduled());
        app->setConnectivityStatus(TolvoApp::Online);

        // ready() came once, with the first probe; a repeated status is still reported.
        QCOMPARE(ready.count(), 0);
        // Six calls give six signals: the repeated ServiceUnavailable is reported too, with that
        // same status in both arguments.
        QCOMPARE(changes.count(), 6);
        QCOMPARE(changes.at(2).at(0).value<TolvoApp::ConnectivityStatus>(),
                 TolvoApp::ServiceUnavailable);
        QCOMPARE(changes.at(2).at(1).value<TolvoApp::ConnectivityStatus>(),
                 TolvoApp::ServiceUnavailable);
    }

    void probeClassifiesTheService()
    {
        TolvoApp *app = TolvoApp::instance();
        const QUrl base = app->baseAPIURL();
        // Starts from the initial probe timeout, whatever earlier probes left.
        MConnectivityChecker::resetProbeTimeout();

        QCOMPARE(probe(), TolvoApp::Online);

        QVERIFY(server.forceStatus("/api/v1", 500));
        QCOMPARE(probe(), TolvoApp::ServiceUnavailable);

        // A 301 redirect to the service's own address still counts as unavailable.
        QVERIFY(server.forceStatus("/api/v1", 301, QByteArray(), 1, QString(), "text/html",
                                   {{"Location", server.baseUrl().toString().toUtf8() + "/"}}));
        QCOMPARE(probe(), TolvoApp::ServiceUnavailable);

        // A hung service makes the probe time out, and the timeout is raised above 1000 for the
        // next probe.
        QVERIFY(server.hang("/api/v1"));
        QCOMPARE(probe(), TolvoApp::ServiceUnavailable);
        QVERIFY(MConnectivityChecker::probeTimeout() > 1000);

        // A quick answer brings the timeout back down.
        QCOMPARE(probe(), TolvoApp::Online);
        QCOMPARE(MConnectivityChecker::probeTimeout(), 1000);

        // Starting and then stopping a second service yields an address on which nothing listens,
        // which the probe reports as HostUnreachable.
        KerloLocal closed;
        QVERIFY(closed.start());
        const QUrl closedUrl = closed.apiUrl();
        closed.stop();
        app->setBaseAPIURL(closedUrl);
        QCOMPARE(probe(), TolvoApp::HostUnreachable);
        // The base URL is put back so later slots use the running service.
        app->setBaseAPIURL(base);

        // The port comes from the scheme for https and http, from the URL when it names one, and
        // is -1 otherwise.
        QCOMPARE(MConnectivityChecker::portForUrl(QUrl("https://example.org/api/v1")), 443);
        QCOMPARE(MConnectivityChecker::portForUrl(QUrl("http://example.org/api/v1")), 80);
        QCOMPARE(MConnectivityChecker::portForUrl(QUrl("ftp://example.org:21/")), 21);
        QCOMPARE(MConnectivityChecker::portForUrl(QUrl("ftp://example.org/")), -1);
    }

    void registrationNeedsSlotAndSignal()
    {
        InstanceWithoutSignal instance;
        // ignoreMessage both hides the message and fails the test if the message is not logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("does not have any shutdown slot"));
        // instance lives on the stack and is destroyed when this slot returns.
        TolvoApp::instance()->registerShutdownableInstance(&instance);
    }

    void shutdownEndsInOneReadyToQuit_data()
    {
        QTest::addColumn<QString>("kind");
        // Long enough to run past the watchdog once the shut-down is over: a clean quit must
        // not be killed by it.
        QTest::addColumn<int>("runFor");
        // The interval is in milliseconds; rows run for that plus 600 ms, or for three times it,
        // counted from the start of their loop.
        const int watchdog = TolvoAppImpl::shutdownWatchdogInterval();
        QTest::newRow("no instances") << "none" << watchdog + 600;
        QTest::newRow("prompt instances") << "prompt" << watchdog + 600;
        QTest::newRow("50 requests in flight") << "requests" << watchdog + 600;
        QTest::newRow("probe waiting on a hung service") << "probe" << watchdog + 600;
        // The watchdog bounds a hang, not the shut-down's length.
        QTest::newRow("4 s in shutdown(), as for a folder read at the quit")
            << "blocking" << 3 * watchdog;
        QTest::newRow("instances finishing 2 s apart") << "staggered" << 3 * watchdog;
    }

    void shutdownEndsInOneReadyToQuit()
    {
        QFETCH(QString, kind);
        QFETCH(int, runFor);
        // The child gets a minute more than runFor before the parent gives up on it.
        const auto result =
            TestCore::runSubprocess("shutdown", {kind, QString::number(runFor)}, runFor + 60000);
        QVERIFY2(!result.crashed && result.exitCode == 0, result.standardError);
        QVERIFY2(result.standardOutput.contains("readyToQuit=1"), result.standardOutput);
        // The folder is given up by then, not as the process ends.
        QVERIFY2(result.standardOutput.contains("folderFree=1"), result.standardOutput);
    }

    void watchdogEndsAStuckShutdown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("stuck instance") << "stuck";
        // The forced end must not take the database from under a thread still writing.
        QTest::newRow("while another thread saves") << "stuck-while-saving";
    }

    void watchdogEndsAStuckShutdown()
    {
        QFETCH(QString, kind);
        // Three watchdog intervals give the watchdog time to fire during the run.
        const int runFor = 3 * TolvoAppImpl::shutdownWatchdogInterval();
        const auto result =
            TestCore::runSubprocess("shutdown", {kind, QString::number(runFor)}, runFor + 60000);
        QVERIFY2(!result.crashed, result.standardError);
        // 255 is the exit code of the forced end, which is not reported as a crash.
        QCOMPARE(result.exitCode, 255);
        QVERIFY(result.standardError.contains("Could not shut down properly: forcing shut down"));
        QVERIFY(result.standardError.contains("Some instances did not close properly:"));
        QVERIFY(result.standardError.contains("StuckInstance"));
        // The loop never ran to its end, and readyToQuit was never emitted.
        QVERIFY(!result.standardOutput.contains("readyToQuit="));
    }
};

// runCase handles the child cases, and the test class handles the parent's run.
TESTCORE_MAIN_WITH_SUBPROCESS(TestTolvoApp, runCase)

#include "tst_tolvoapp.moc"
