// GLib's headers use the identifier "signals", which Qt defines as a macro: they come first.
#include <libsecret/secret.h>

#include "logcapture.h"
#include "mkeyringbuswatch.h"
#include "mmacauthstore.h"
#include "secretservicestandin.h"
#include "subprocess.h"
#include "testcore.h"
#include "tolvoappimpl.h"

#include "mxmlpropertylist.h"

#include <QDir>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// The store's item format: its schema name is part of what earlier runs left in the keyring.
const SecretSchema *storeSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "com.kerloapp.lumarin.Credentials";
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[2] = {"root", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &schema;
}

const QString Root = QStringLiteral("https://service.example:443/api/v1");
const QString OtherRoot = QStringLiteral("http://127.0.0.1:8642/api/v1");

struct StoredItem
{
    QString account;
    QByteArray secret;
    QString root;
};

QList<StoredItem> storedItems(const QString &service)
{
    g_autoptr(SecretService) secretService =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
    if (!secretService)
        return {};
    g_autoptr(GHashTable) lookup =
        secret_attributes_build(storeSchema(), "service", service.toUtf8().constData(), nullptr);
    g_autolist(SecretItem) items = secret_service_search_sync(
        secretService, storeSchema(), lookup,
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, nullptr);
    QList<StoredItem> result;
    for (GList *it = items; it; it = it->next) {
        g_autoptr(GHashTable) attributes = secret_item_get_attributes(SECRET_ITEM(it->data));
        g_autoptr(SecretValue) value = secret_item_get_secret(SECRET_ITEM(it->data));
        gsize length = 0;
        const gchar *bytes = value ? secret_value_get(value, &length) : nullptr;
        result.append({QString::fromUtf8(
                           static_cast<const char *>(g_hash_table_lookup(attributes, "account"))),
                       QByteArray(bytes, int(length)),
                       QString::fromUtf8(
                           static_cast<const char *>(g_hash_table_lookup(attributes, "root")))});
    }
    return result;
}

bool putRawItem(const QString &service, const QByteArray &secret, const QString &root = Root)
{
    if (root.isEmpty()) {
        return secret_password_store_sync(
            storeSchema(), SECRET_COLLECTION_DEFAULT, "test item", secret.constData(), nullptr,
            nullptr, "service", service.toUtf8().constData(), "account", "someone", nullptr);
    }
    return secret_password_store_sync(storeSchema(), SECRET_COLLECTION_DEFAULT, "test item",
                                      secret.constData(), nullptr, nullptr, "service",
                                      service.toUtf8().constData(), "account", "someone", "root",
                                      root.toUtf8().constData(), nullptr);
}

void removeItems(const QString &service)
{
    secret_password_clear_sync(storeSchema(), nullptr, nullptr, "service",
                               service.toUtf8().constData(), nullptr);
}

QVariantMap credentials(const QString &user, const QString &token)
{
    return {{"MAuthToken", "key-" + token},
            {"MUsername", user},
            {"MRefreshToken", "refresh-" + token},
            {"MOAuthToken", "access-" + token},
            {"MOAuthTokenType", "Bearer"}};
}

// Inside a keyring of its own that has no default collection and no way to ask the user for
// one: the store says why nothing was kept, and keeps nothing anywhere.
int storeWithoutDefaultCollection(const QString &service)
{
    MMacAuthStore store(service, Root);
    store.storeAuthInfo(credentials("a@example.com", "secret-value"));
    // Reading waits for the store before it.
    const bool empty = store.authInfo().isEmpty();
    std::printf("FAILURE %s\n", qPrintable(store.storeFailure()));
    if (!empty || !storedItems(service).isEmpty())
        return 1;
    // The reason stays for the interface to say.
    return store.storeFailure().isEmpty() ? 3 : 0;
}

// A keyring whose question (a new default collection's password) nobody answers: the store's
// caller keeps turning and hears that the keyring asks; after the bound the store gives the
// call up, takes the question back and says that nothing was kept.
int storeWhileTheQuestionIsNotAnswered(const QString &service)
{
    SecretServiceStandIn keyring(SecretServiceStandIn::PromptNeverCompletes);
    if (!keyring.startForThisProcess())
        return 10;
    qputenv("LUMARIN_KEYRING_QUESTION_MS", "5000");
    MMacAuthStore store(service, Root);
    QSignalSpy shown(&keyring, &SecretServiceStandIn::promptShown);
    QSignalSpy asked(&store, &MMacAuthStore::questionAsked);
    QSignalSpy ended(&store, &MMacAuthStore::questionEnded);
    QSignalSpy finished(&store, &MMacAuthStore::storeFinished);
    store.storeAuthInfo(credentials("a@example.com", "secret-value"));
    if (!shown.wait(20000) || (asked.isEmpty() && !asked.wait(20000)))
        return 2;
    if (!store.isAsking() || !finished.isEmpty() || !store.storeFailure().isEmpty())
        return 3;
    if (!finished.wait(20000))
        return 4;
    std::printf("FAILURE %s\n", qPrintable(store.storeFailure()));
    if (ended.count() != 1 || asked.count() != 1 || store.isAsking() || finished.count() != 1)
        return 5;
    if (!QTest::qWaitFor([&] { return keyring.promptsDismissed() == 1; }, 20000))
        return 6;
    return keyring.promptsShown() == 1 ? 0 : 7;
}

// Items of service found by their service alone, locked or not, without unlocking them.
int itemCount(const QString &service)
{
    static const SecretSchema bySchemaless = [] {
        SecretSchema value = *storeSchema();
        value.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        return value;
    }();
    // A connection of its own: the shared one may still speak to a keyring since replaced.
    g_autoptr(SecretService) secretService = secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, nullptr);
    g_autoptr(GHashTable) lookup =
        secret_attributes_build(&bySchemaless, "service", service.toUtf8().constData(), nullptr);
    g_autolist(SecretItem) items = secret_service_search_sync(secretService, &bySchemaless, lookup,
                                                              SECRET_SEARCH_ALL, nullptr, nullptr);
    return int(g_list_length(items));
}

// A sign-in kept in the login keyring, which a new daemon then loads locked, as at the next
// login or after a screen lock. 0 when done, else the case's exit code.
int storeThenLock(const QString &service)
{
    {
        MMacAuthStore store(service, Root);
        store.storeAuthInfo(credentials("a@example.com", "1"));
        if (store.authInfo() != credentials("a@example.com", "1"))
            return 2;
    }
    return Subprocess::restartKeyringLocked() ? 0 : 3;
}

// A login keyring with a password, loaded locked by a new daemon as at the next login: the
// kept sign-in is found and the keyring asked to unlock it (nobody can answer here: the
// keyring says no at once); a sign-in then keeps no second item beside it.
int storeInLockedKeyring(const QString &service)
{
    if (const int failed = storeThenLock(service))
        return failed;
    MMacAuthStore store(service, Root);
    QSignalSpy asked(&store, &MMacAuthStore::questionAsked);
    QSignalSpy finished(&store, &MMacAuthStore::storeFinished);
    bool answered = false;
    QVariantMap read;
    store.readAuthInfo(&store, [&](const QVariantMap &info) {
        answered = true;
        read = info;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 20000))
        return 4;
    std::printf("ASKED %d READ %s\n", int(asked.count()), read.isEmpty() ? "nothing" : "it");
    store.storeAuthInfo(credentials("a@example.com", "2"));
    if (!finished.wait(20000))
        return 5;
    std::printf("FAILURE %s\nITEMS %d\n", qPrintable(store.storeFailure()), itemCount(service));
    return 0;
}

// Signed in to a login keyring that then locks (as a screen lock does): the sign-out cannot
// remove the sign-in (nobody can unlock here, as when the question is cancelled) and says so.
// The next launch, the keyring unlocked, reads nothing and removes the item; a sign-in after
// it is kept and read as usual.
int signOutWhileLocked(const QString &service)
{
    // The sign-out is recorded where the program keeps its settings, which outlive the run.
    TolvoApp::instance()->setSupportPath(QDir::homePath() + QStringLiteral("/support"));
    if (const int failed = storeThenLock(service))
        return failed;
    {
        MMacAuthStore store(service, Root);
        QSignalSpy finished(&store, &MMacAuthStore::clearFinished);
        store.clear();
        if (!finished.wait(20000))
            return 4;
        std::printf("CLEAR %s\nITEMS %d\n", qPrintable(store.clearFailure()), itemCount(service));
    }
    if (!Subprocess::restartKeyringUnlocked())
        return 5;
    {
        MMacAuthStore store(service, Root);
        const QVariantMap read = store.authInfo();
        std::printf("READ %s\nITEMS %d\n", read.isEmpty() ? "nothing" : "it", itemCount(service));
    }
    MMacAuthStore store(service, Root);
    store.storeAuthInfo(credentials("b@example.com", "2"));
    if (store.authInfo() == credentials("b@example.com", "2"))
        std::printf("SIGNED IN AGAIN\n");
    std::fflush(stdout);
    return 0;
}

int logged(const char *text)
{
    return LogCapture::messages().filter(QLatin1String(text)).size();
}

// A keyring loaded locked, as at login: the kept item is found by its service and root and
// the keyring is asked to unlock it. Nobody answers: the question's bound passes without
// taking it back, and when the keyring leaves the bus the call fails at once, said once. A
// sign-out while a store's question is shown ("signout") waits on that question, for its own
// ends; one whose own question is cancelled ("clear", ending "cancel") says the sign-in stays.
int unlockLeftToTheUser(const QString &service, const QString &call, const QString &ending)
{
    LogCapture::install();
    SecretServiceStandIn keyring(SecretServiceStandIn::Locked);
    if (!keyring.startForThisProcess())
        return 10;
    qputenv("LUMARIN_KEYRING_QUESTION_MS", "500");
    MMacAuthStore store(service, Root);
    QSignalSpy found(&keyring, &SecretServiceStandIn::searched);
    QSignalSpy shown(&keyring, &SecretServiceStandIn::promptShown);
    QSignalSpy finished(&store, &MMacAuthStore::storeFinished);
    QSignalSpy cleared(&store, &MMacAuthStore::clearFinished);
    int reads = 0;
    QVariantMap read{{"unanswered", true}};
    if (call == QLatin1String("store") || call == QLatin1String("signout")) {
        store.storeAuthInfo(credentials("a@example.com", "secret-value"));
    } else if (call == QLatin1String("clear")) {
        store.clear();
    } else {
        store.readAuthInfo(&store, [&](const QVariantMap &info) {
            ++reads;
            read = info;
        });
    }
    if (!shown.wait(20000) || found.isEmpty() || !found.last().first().toBool())
        return 2;
    if (!QTest::qWaitFor([&] { return store.waiting() == MMacAuthStore::Wait::Unlock; }, 20000))
        return 3;
    if (!QTest::qWaitFor([&] { return logged("it is left to the user") == 1; }, 20000))
        return 4;
    if (keyring.promptsDismissed() != 0 || reads != 0 || !finished.isEmpty() ||
        !cleared.isEmpty() || store.waiting() != MMacAuthStore::Wait::Unlock)
        return 5;
    if (call == QLatin1String("signout"))
        store.clear();
    // What answering leads to.
    const char *calls[] = {"read", "store", "clear"};
    std::printf("WAIT %s for %s\n",
                store.waiting() == MMacAuthStore::Wait::Unlock ? "unlock" : "none",
                calls[int(store.waitingCall())]);
    std::fflush(stdout);
    if (ending == QLatin1String("cancel"))
        keyring.cancelPrompt();
    else
        keyring.leaveBus();
    if (!QTest::qWaitFor([&] { return reads + finished.count() + cleared.count() > 0; }, 20000))
        return 6;
    std::printf("FAILURE %s\n", qPrintable(store.storeFailure()));
    // Whether a sign-out says why the sign-in stayed, whichever step the keyring left in.
    std::printf("KEPT %s\n", store.clearFailure().isEmpty() ? "unsaid" : "said");
    std::printf("CLEAR %s\n", qPrintable(store.clearFailure()));
    std::printf("READ %s\n", read.isEmpty() ? "nothing" : "something");
    std::fflush(stdout);
    // Said once, and the store is free for the next call.
    QTest::qWait(0);
    // Whether the bus or the call itself first tells that the keyring is gone.
    std::printf("LEFT %s\n",
                logged("left the session bus") + logged("stopped during the search") > 0
                    ? "said"
                    : "unsaid");
    std::fflush(stdout);
    if (reads + finished.count() + cleared.count() != 1 ||
        store.waiting() != MMacAuthStore::Wait::Nothing)
        return 7;
    return 0;
}

int runCase(const QString &name, const QStringList &arguments)
{
    if (name == QLatin1String("lockedKeyring"))
        return storeInLockedKeyring(arguments.value(0));
    if (name == QLatin1String("unlockLeftToTheUser"))
        return unlockLeftToTheUser(arguments.value(0), arguments.value(1), arguments.value(2));
    if (name == QLatin1String("signOutWhileLocked"))
        return signOutWhileLocked(arguments.value(0));
    if (name == QLatin1String("withoutDefaultCollection"))
        return storeWithoutDefaultCollection(arguments.value(0));
    if (name == QLatin1String("questionNotAnswered"))
        return storeWhileTheQuestionIsNotAnswered(arguments.value(0));
    if (name != QLatin1String("withoutSecretService"))
        return 2;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("HOME", QFile::encodeName(arguments.value(1)));
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qunsetenv(variable);
    MMacAuthStore store(arguments.value(0), Root);
    store.storeAuthInfo(credentials("a@example.com", "secret-value"));
    const bool empty = store.authInfo().isEmpty();
    std::printf("FAILURE %s\n", qPrintable(store.storeFailure()));
    store.clear();
    return empty ? 0 : 1;
}

} // namespace

class TestMacAuthStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void roundTrip();
    void storeReplacesTheOneItem();
    void unstorableMapLeavesPreviousItem();
    void clear();
    void storedData_data();
    void storedData();
    void withoutSecretService();
    void withoutDefaultCollection_data();
    void withoutDefaultCollection();
    void questionNotAnswered_data();
    void questionNotAnswered();
    void itemsAreKeptPerRoot();
    void earlierItemServesOnlyTheBuiltInRoot();
    void installedInstance();
    void answerStillHandledAsTheBusWatchGoes();

private:
    bool m_keyring = false;
    QString m_service;
    QString m_otherService;
};

void TestMacAuthStore::initTestCase()
{
    // Suites run side by side in one keyring: each process keeps to its own services.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    m_service = "com.kerloapp.lumarin.tests.authstore." + pid;
    m_otherService = "com.kerloapp.lumarin.tests.authstore-other." + pid;
    g_autoptr(SecretService) secretService =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, nullptr);
    m_keyring = secretService != nullptr;
    TolvoApp::instance()->setBaseAPIURL(QUrl(Root));
}

void TestMacAuthStore::init()
{
    if (!m_keyring && QTest::currentTestFunction() != QLatin1String("withoutSecretService"))
        QSKIP("No Secret Service: run inside dbus-run-session with an unlocked gnome-keyring.");
    removeItems(m_service);
    removeItems(m_otherService);
}

void TestMacAuthStore::cleanupTestCase()
{
    if (!m_keyring)
        return;
    removeItems(m_service);
    removeItems(m_otherService);
}

void TestMacAuthStore::roundTrip()
{
    // The default store names its item after the application's main identifier.
    TolvoApp::instance()->setMainIdentifier(m_service);
    MMacAuthStore store;
    const QVariantMap expected = credentials("a+b@example.com", "é&<x>\"\n\t");
    QVariantMap withPassword = expected;
    withPassword.insert("MAuthPassword", "hunter2");

    store.storeAuthInfo(withPassword);
    QCOMPARE(store.authInfo(), expected);

    const QList<StoredItem> items = storedItems(m_service);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().account, QStringLiteral("a+b@example.com"));
    QVERIFY(!items.first().secret.contains("hunter2"));
}

void TestMacAuthStore::storeReplacesTheOneItem()
{
    MMacAuthStore store(m_service, Root);
    store.storeAuthInfo(credentials("a@example.com", "1"));
    store.storeAuthInfo(credentials("a@example.com", "2"));
    QCOMPARE(store.authInfo(), credentials("a@example.com", "2"));
    QCOMPARE(storedItems(m_service).size(), 1);

    // A second user's sign-in takes over the same item, account included.
    store.storeAuthInfo(credentials("b@example.com", "3"));
    QCOMPARE(store.authInfo(), credentials("b@example.com", "3"));
    QList<StoredItem> items = storedItems(m_service);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().account, QStringLiteral("b@example.com"));

    const QVariantMap withoutUser{{"MAuthToken", "key"}};
    store.storeAuthInfo(withoutUser);
    QCOMPARE(store.authInfo(), withoutUser);
    items = storedItems(m_service);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().account, QString(""));
}

void TestMacAuthStore::unstorableMapLeavesPreviousItem()
{
    MMacAuthStore store(m_service, Root);
    store.storeAuthInfo(credentials("a@example.com", "1"));

    // None can come back as it was: no empty or damaged item may replace the stored one.
    const QVariantList unstorable{QVariantList{1, 2}, "key\x01", "key\r\n"};
    for (const QVariant &token : unstorable) {
        QVariantMap info = credentials("a@example.com", "2");
        info.insert("MAuthToken", token);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be stored"));
        store.storeAuthInfo(info);
    }
    QCOMPARE(store.authInfo(), credentials("a@example.com", "1"));
    QCOMPARE(storedItems(m_service).size(), 1);
}

void TestMacAuthStore::clear()
{
    MMacAuthStore store(m_service, Root);
    MMacAuthStore otherStore(m_otherService, Root);
    store.storeAuthInfo(credentials("a@example.com", "1"));
    otherStore.storeAuthInfo(credentials("b@example.com", "2"));

    store.clear();
    QVERIFY(store.authInfo().isEmpty());
    QVERIFY(storedItems(m_service).isEmpty());
    QTest::ignoreMessage(QtDebugMsg, "MMacAuthStore::clear Nothing to clear.");
    store.clear();

    // Another application's credentials are not touched.
    QCOMPARE(otherStore.authInfo(), credentials("b@example.com", "2"));
}

void TestMacAuthStore::storedData_data()
{
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QVariantMap>("expected");

    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QTest::newRow("empty element")
        << header + "<plist version=\"1.0\"><dict><key>MUsername</key><string>a</string>"
                    "<key>MAuthToken</key><string/></dict></plist>"
        << QVariantMap{{"MUsername", "a"}, {"MAuthToken", ""}};
    QTest::newRow("not xml") << QByteArray("MUsername=a") << QVariantMap();
    QTest::newRow("truncated") << header + "<plist version=\"1.0\"><dict><key>MUsername</key>"
                               << QVariantMap();
    QTest::newRow("integer value")
        << header + "<plist><dict><key>MAuthToken</key><integer>1</integer></dict></plist>"
        << QVariantMap();
    QTest::newRow("key without value")
        << header + "<plist><dict><key>MAuthToken</key></dict></plist>" << QVariantMap();
    QTest::newRow("second dictionary")
        << header + "<plist><dict/><dict><key>a</key><string>b</string></dict></plist>"
        << QVariantMap();
}

void TestMacAuthStore::storedData()
{
    QFETCH(QByteArray, secret);
    QFETCH(QVariantMap, expected);
    QVERIFY(putRawItem(m_service, secret));
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unreadable"));
    QCOMPARE(MMacAuthStore(m_service, Root).authInfo(), expected);
}

void TestMacAuthStore::withoutSecretService()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const TestCore::SubprocessResult result =
        TestCore::runSubprocess("withoutSecretService", {m_service, home.path()});
    QVERIFY2(!result.crashed, result.standardError.constData());
    QVERIFY2(result.exitCode == 0, result.standardError.constData());
    QVERIFY(result.standardError.contains("cannot reach the Secret Service"));
    QVERIFY(!result.standardError.contains("secret-value"));
    QVERIFY2(result.standardOutput.contains("FAILURE No keyring is running"),
             result.standardOutput.constData());
    // No fallback file anywhere.
    QVERIFY(QDir(home.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty());
}

void TestMacAuthStore::withoutDefaultCollection_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QByteArrayList>("said");
    QTest::addColumn<QByteArray>("logged");

    QTest::newRow("new account")
        << false << "withoutDefaultCollection"
        << QByteArrayList{"FAILURE The keyring has no default collection and could not create "
                          "one ("}
        << QByteArray("Cannot fetch default keychain.");
    QTest::newRow("login keyring loaded locked")
        << true << "lockedKeyring"
        << QByteArrayList{"ASKED 1 READ nothing\n",
                          "FAILURE The keyring stays locked (unlocking was dismissed).\n",
                          "ITEMS 1\n"}
        << QByteArray("the keyring stays locked");
    QTest::newRow("signed out while locked, then unlocked")
        << true << "signOutWhileLocked"
        << QByteArrayList{"CLEAR The keyring stays locked (unlocking was dismissed).\nITEMS 1\n",
                          "READ nothing\nITEMS 0\n", "SIGNED IN AGAIN\n"}
        << QByteArray("removed a sign-in that was signed out of");
}

void TestMacAuthStore::withoutDefaultCollection()
{
    QFETCH(bool, login);
    QFETCH(QString, caseName);
    QFETCH(QByteArrayList, said);
    QFETCH(QByteArray, logged);
    if (!Subprocess::canStartNewKeyring())
        QSKIP("gnome-keyring-daemon and dbus-run-session are needed.");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess process;
    const QStringList arguments{QStringLiteral("--subprocess"), caseName, m_service};
    if (login)
        Subprocess::startWithLoginKeyring(&process, home.path(), arguments);
    else
        Subprocess::startWithNewKeyring(&process, home.path(), arguments);
    QVERIFY(process.waitForFinished(60000));
    const QByteArray output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             (output + errors).constData());
    for (const QByteArray &line : said)
        QVERIFY2(output.contains(line), output.constData());
    QVERIFY2(errors.contains(logged), errors.constData());
    QVERIFY(!errors.contains("secret-value"));
}

void TestMacAuthStore::questionNotAnswered_data()
{
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QStringList>("call");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("new keyring, given up")
        << "questionNotAnswered" << QStringList()
        << QByteArray("FAILURE The keyring asked a question that was not answered.\n");
    QTest::newRow("unlock while reading, the keyring leaves")
        << "unlockLeftToTheUser" << QStringList{"read", "leave"}
        << QByteArray(
               "WAIT unlock for read\nFAILURE \nKEPT unsaid\nCLEAR \nREAD nothing\nLEFT said\n");
    QTest::newRow("unlock while storing, the keyring leaves")
        << "unlockLeftToTheUser" << QStringList{"store", "leave"}
        << QByteArray("WAIT unlock for store\nFAILURE The keyring stopped before it answered.\n"
                      "KEPT unsaid\nCLEAR \nREAD something\nLEFT said\n");
    // Answering the store's question now lets the sign-out remove the sign-in.
    QTest::newRow("unlock while storing, signed out, the keyring leaves")
        << "unlockLeftToTheUser" << QStringList{"signout", "leave"}
        << QByteArray("WAIT unlock for clear\nFAILURE \nKEPT said\nCLEAR ");
    QTest::newRow("unlock while signing out, cancelled")
        << "unlockLeftToTheUser" << QStringList{"clear", "cancel"}
        << QByteArray("WAIT unlock for clear\nFAILURE \nKEPT said\nCLEAR The keyring stays "
                      "locked (unlocking was dismissed).\nREAD something\nLEFT unsaid\n");
}

void TestMacAuthStore::questionNotAnswered()
{
    QFETCH(QString, caseName);
    QFETCH(QStringList, call);
    QFETCH(QByteArray, said);
    const TestCore::SubprocessResult result =
        TestCore::runSubprocess(caseName, QStringList{m_service} + call, 60000);
    QVERIFY2(!result.crashed, result.standardError.constData());
    QVERIFY2(result.exitCode == 0, (result.standardOutput + result.standardError).constData());
    QVERIFY2(result.standardOutput.contains(said), result.standardOutput.constData());
    QVERIFY(!result.standardError.contains("secret-value"));
    // A keyring gone in the middle of a question is no fault of GLib's use.
    QVERIFY2(!result.standardError.contains("CRITICAL"), result.standardError.constData());
}

void TestMacAuthStore::itemsAreKeptPerRoot()
{
    MMacAuthStore store(m_service, Root);
    MMacAuthStore otherStore(m_service, OtherRoot);
    store.storeAuthInfo(credentials("a@example.com", "1"));
    QCOMPARE(store.authInfo(), credentials("a@example.com", "1"));
    // A launch against another service finds nothing to send it.
    QVERIFY(otherStore.authInfo().isEmpty());
    QTest::ignoreMessage(QtDebugMsg, "MMacAuthStore::clear Nothing to clear.");
    otherStore.clear();

    otherStore.storeAuthInfo(credentials("b@example.com", "2"));
    QCOMPARE(store.authInfo(), credentials("a@example.com", "1"));
    QCOMPARE(otherStore.authInfo(), credentials("b@example.com", "2"));
    QCOMPARE(storedItems(m_service).size(), 2);

    // Signing out of one service leaves the other's sign-in.
    otherStore.clear();
    QVERIFY(otherStore.authInfo().isEmpty());
    QCOMPARE(store.authInfo(), credentials("a@example.com", "1"));
    const QList<StoredItem> items = storedItems(m_service);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().root, Root);

    // The default store takes its root from the base API URL: the same root written another
    // way is the same service, another port is not.
    TolvoApp::instance()->setMainIdentifier(m_service);
    TolvoApp::instance()->setBaseAPIURL(QUrl("HTTPS://Service.Example/api/v1/"));
    QCOMPARE(MMacAuthStore().authInfo(), credentials("a@example.com", "1"));
    TolvoApp::instance()->setBaseAPIURL(QUrl("https://service.example:8443/api/v1"));
    QVERIFY(MMacAuthStore().authInfo().isEmpty());
    TolvoApp::instance()->setBaseAPIURL(QUrl(Root));
}

void TestMacAuthStore::earlierItemServesOnlyTheBuiltInRoot()
{
    const QString builtIn = MMacAuthStore::builtInRoot();
    QVERIFY(!builtIn.isEmpty());
    QVERIFY(builtIn != Root);
    const QVariantMap stored = credentials("a@example.com", "1");
    const std::optional<QByteArray> data = MXmlPropertyList::write(stored);
    QVERIFY(data);
    // Written before items recorded their root.
    QVERIFY(putRawItem(m_service, *data, QString()));

    MMacAuthStore other(m_service, Root);
    QVERIFY(other.authInfo().isEmpty());
    other.storeAuthInfo(credentials("b@example.com", "2"));
    QCOMPARE(other.authInfo(), credentials("b@example.com", "2"));
    QTest::ignoreMessage(QtDebugMsg, "MMacAuthStore::clear Nothing to clear.");
    MMacAuthStore(m_service, OtherRoot).clear();
    QCOMPARE(storedItems(m_service).size(), 2);

    // The service the program is built for keeps it, and storing gives it its root.
    MMacAuthStore store(m_service, builtIn);
    QCOMPARE(store.authInfo(), stored);
    store.storeAuthInfo(credentials("a@example.com", "3"));
    QCOMPARE(store.authInfo(), credentials("a@example.com", "3"));
    QStringList roots;
    for (const StoredItem &item : storedItems(m_service))
        roots.append(item.root);
    roots.sort();
    QStringList expected{builtIn, Root};
    expected.sort();
    QCOMPARE(roots, expected);
    QCOMPARE(other.authInfo(), credentials("b@example.com", "2"));
}

void TestMacAuthStore::installedInstance()
{
    {
        MMacAuthStore store(m_service, Root);
        MAuthStore::setInstance(&store);
        QCOMPARE(MAuthStore::instance(), &store);
    }
    // A destroyed store is never handed out.
    QVERIFY(!MAuthStore::instance());
}

// GLib runs the bus filter on its own thread and may be in it as the watch goes: the watch
// waits for it. Held in an answer while the watch is destroyed, the callback then reads its
// own captures: freed memory, which the sanitizer build reports, had the watch not waited.
void TestMacAuthStore::answerStillHandledAsTheBusWatchGoes()
{
    LogCapture::install();
    QSemaphore entered;
    QSemaphore release;
    std::atomic<bool> first{true};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> finishedBeforeDestroyed{false};
    const auto text = std::make_shared<QByteArray>("still here");
    const auto answered = [&, text] {
        if (!first.exchange(false))
            return;
        entered.release();
        release.acquire();
        finishedBeforeDestroyed = *text == "still here" && !destroyed;
    };
    auto watch = std::make_unique<MKeyringBusWatch>([] {}, answered);

    // Answers count once the watch knows the service's name on the bus: asked until one does.
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    QVERIFY(bus);
    bool reached = false;
    for (int attempt = 0; attempt < 300 && !reached; ++attempt) {
        g_dbus_connection_call(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.DBus.Peer",
            "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            [](GObject *, GAsyncResult *, gpointer) {}, nullptr);
        reached = entered.tryAcquire(1, 200);
    }
    QVERIFY2(reached, "no answer of the service reached the watch");

    std::thread destroyer([&] {
        watch.reset();
        destroyed = true;
    });
    const bool waited =
        QTest::qWaitFor([] { return logged("waiting for an answer being handled") > 0; }, 60000);
    release.release();
    destroyer.join();
    QVERIFY2(waited, "the watch did not wait for the answer being handled");
    QVERIFY(finishedBeforeDestroyed);
}

TESTCORE_MAIN_WITH_SUBPROCESS(TestMacAuthStore, runCase)

#include "tst_macauthstore.moc"
