/*
 * Tests that MCocoaFileOpener hands a local file to an application, either the default one for its
 * type or one named by a desktop file. The fake applications all run one shell script that appends
 * the path it is given to logs/<application>. The opener launches asynchronously, so the tests
 * poll those logs with QTRY_COMPARE. initTestCase builds the tree once, and init empties the logs
 * before each test. main points GIO's XDG folders into the tree before anything runs.
 */
#include "mcocoafileopener.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes the file, then sets its permissions to owner read and write plus any extra ones,
// replacing whatever it had; false if either step fails.
bool writeFile(const QString &path, const QByteArray &contents,
               QFileDevice::Permissions extra = QFileDevice::Permissions())
{
    return TestFiles::writeFile(path, contents) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | extra);
}

// An unreadable or not yet written log gives an empty list, so a QTRY_COMPARE keeps polling until
// the application has written it.
QStringList lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The scratch tree holds XDG_DATA_HOME ("data"), XDG_CONFIG_HOME ("config") and the launch logs
// ("logs"): a test application appends each file it is given to logs/<its name>.
class TestCocoaFileOpener : public QObject
{
    Q_OBJECT
public:
    // The root directory must already exist; initTestCase creates its subfolders.
    explicit TestCocoaFileOpener(const QString &root)
        : m_root(root)
    {}

private slots:
    void initTestCase();
    void init();

    void defaultApplication();
    void namedApplication();
    void refusals_data();
    void refusals();
    void installedInstance();

private:
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    QString log(const QString &application) const { return path("logs/" + application); }
    QUrl desktopFile(const QString &application) const
    {
        return QUrl::fromLocalFile(path("data/applications/" + application + ".desktop"));
    }
    bool writeApplication(const QString &application, const QString &exec);

    QString m_root;
    // Set in initTestCase; every test file is written under it.
    QString m_documents;
};

// Exec goes into the entry as given, so the caller does its quoting.
bool TestCocoaFileOpener::writeApplication(const QString &application, const QString &exec)
{
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=" + application.toUtf8() +
                             "\nExec=" + exec.toUtf8() + "\n";
    return writeFile(desktopFile(application).toLocalFile(), entry);
}

void TestCocoaFileOpener::initTestCase()
{
    QVERIFY(QDir(m_root).mkpath("data/applications"));
    QVERIFY(QDir(m_root).mkpath("config"));
    QVERIFY(QDir(m_root).mkpath("logs"));
    QVERIFY(QDir(m_root).mkpath("documents"));
    m_documents = path("documents");

    const QString script = path("record.sh");
    // $1 is the application's name and $2 the path, which printf writes literally. For example,
    // Exec "record.sh" viewer %f given /d/a.txt appends the line /d/a.txt to logs/viewer.
    QVERIFY(writeFile(script,
                      "#!/bin/sh\nprintf '%s\\n' \"$2\" >> \"" + path("logs").toUtf8() + "/$1\"\n",
                      QFileDevice::ExeOwner));
    QVERIFY(writeApplication("viewer", "\"" + script + "\" viewer %f"));
    QVERIFY(writeApplication("editor", "\"" + script + "\" editor %f"));
    // Makes viewer the default for text/plain, so the .txt files in the tests go to viewer unless
    // an application is named.
    QVERIFY(writeFile(path("config/mimeapps.list"),
                      "[Default Applications]\ntext/plain=viewer.desktop\n"));
}

void TestCocoaFileOpener::init()
{
    // Without this, lines left by an earlier test would fail the exact comparisons.
    for (const QString &name : QDir(path("logs")).entryList(QDir::Files))
        QVERIFY(QFile::remove(path("logs/" + name)));
}

void TestCocoaFileOpener::defaultApplication()
{
    // Characters a shell would act on reach the application untouched.
    const QString file = m_documents + "/notes $(touch pwned); it's.txt";
    QVERIFY(writeFile(file, "plain text\n"));
    MCocoaFileOpener opener;
    // -7 shows whether openFile wrote the pid; the test expects it left as it was.
    qint64 pid = -7;
    QVERIFY(opener.openFile(QUrl::fromLocalFile(file), QUrl(), &pid));
    QTRY_COMPARE(lines(log("viewer")), QStringList{file});
    // Which process took the file cannot be told here.
    QCOMPARE(pid, qint64(-7));

    // The form with the file alone, as the meta-object publishes it.
    const QString other = m_documents + "/other.txt";
    QVERIFY(writeFile(other, "plain text\n"));
    bool opened = false;
    // Calls it by name with only the file, which needs that one-argument form to be invokable
    // through the meta-object.
    QVERIFY(QMetaObject::invokeMethod(&opener, "openFile", Q_RETURN_ARG(bool, opened),
                                      Q_ARG(QUrl, QUrl::fromLocalFile(other))));
    QVERIFY(opened);
    QTRY_COMPARE(lines(log("viewer")), (QStringList{file, other}));
}

void TestCocoaFileOpener::namedApplication()
{
    const QString file = m_documents + "/notes.txt";
    QVERIFY(writeFile(file, "plain text\n"));
    MCocoaFileOpener opener;
    QVERIFY(opener.openFile(QUrl::fromLocalFile(file), desktopFile("editor")));
    QTRY_COMPARE(lines(log("editor")), QStringList{file});
    // The named application replaces the default, so viewer never wrote a log.
    QVERIFY(!QFile::exists(log("viewer")));
}

void TestCocoaFileOpener::refusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QUrl>("application");

    const QString missing = m_documents + "/deleted.txt";
    const QString launcher = m_documents + "/download.desktop";
    QTest::newRow("missing file, default application") << missing << QUrl();
    QTest::newRow("missing file, named application") << missing << desktopFile("editor");
    QTest::newRow("missing application") << m_documents + "/notes.txt" << desktopFile("absent");
    QTest::newRow("application not a local file")
        << m_documents + "/notes.txt" << QUrl("https://example.com/editor.desktop");
    // A desktop file given as both the document and the application.
    QTest::newRow("file as its own launcher") << launcher << QUrl::fromLocalFile(launcher);
}

void TestCocoaFileOpener::refusals()
{
    QFETCH(QString, file);
    QFETCH(QUrl, application);
    QVERIFY(writeFile(m_documents + "/notes.txt", "plain text\n"));
    // Written for every row, and its Exec touches logs/pwned, so if it ever ran, an extra log file
    // would show up.
    QVERIFY(writeFile(m_documents + "/download.desktop",
                      "[Desktop Entry]\nType=Application\nName=Download\nExec=touch \"" +
                          path("logs/pwned").toUtf8() + "\"\n"));
    MCocoaFileOpener opener;
    QVERIFY(!opener.openFile(QUrl::fromLocalFile(file), application));

    // Anything the refused call had started would have run before this launch completes.
    const QString sentinel = m_documents + "/sentinel.txt";
    QVERIFY(writeFile(sentinel, "plain text\n"));
    QVERIFY(opener.openFile(QUrl::fromLocalFile(sentinel), desktopFile("editor")));
    QTRY_COMPARE(lines(log("editor")), QStringList{sentinel});
    // Only editor's log may exist: nothing named pwned and nothing from viewer.
    QCOMPARE(QDir(path("logs")).entryList(QDir::Files), QStringList{"editor"});
}

void TestCocoaFileOpener::installedInstance()
{
    // Expects no opener to be installed at the start of the test.
    QVERIFY(!MAbstractFileOpener::instance());
    auto *opener = new MCocoaFileOpener;
    MAbstractFileOpener::setInstance(opener);
    QCOMPARE(MAbstractFileOpener::instance(), opener);
    delete opener;
    // A destroyed opener is never handed out.
    QVERIFY(!MAbstractFileOpener::instance());
}

int main(int argc, char *argv[])
{
    // GIO reads the XDG folders once, on first use: they point into the scratch tree from the
    // start.
    QTemporaryDir root;
    // Exits before the XDG variables could point at a tree that does not exist.
    if (!root.isValid())
        return 1;
    // Set before QCoreApplication and before any GIO call, since GIO reads these only once.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
    QCoreApplication app(argc, argv);
    TestCocoaFileOpener tc(root.path());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cocoafileopener.moc"
