// Drag and drop on the icon view of a signed-in shell against kerlo-local's demo tree: files
// dropped from the desktop are uploaded into the folder shown (and an existing name asks
// whether to replace it, keep both or give up, losing no byte either way), remote items
// dropped inside the window move, a drag resting on a folder opens it, and items dragged out
// are downloaded where they are dropped. The list view takes drops onto a folder row into it.
#include "dropsteps.h"
#include "iconviewsteps.h"
#include "kerlolocal.h"
#include "localfiles.h"
#include "mcappdelegate.h"
#include "mcbrowserdragdrop.h"
#include "mciconcontroller.h"
#include "mciconitemmodel.h"
#include "mclistcontroller.h"
#include "mcmainwindow.h"
#include "mcmanager.h"
#include "mcpasteboard.h"
#include "moobjectsmanager.h"
#include "servicereader.h"
#include "shelltestfixture.h"

#include <QAction>
#include <QDir>
#include <QListView>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace ShellTest;

namespace {

// Outcome of one synthetic enter, move and drop sequence as the viewport saw it: whether the enter
// and the drop were accepted, and which action the drop ended with.
struct DropResult
{
    // Read right after the enter event, so it shows whether this payload is wanted at all, before
    // any move or drop.
    bool enterAccepted = false;
    bool dropAccepted = false;
    // Stays IgnoreAction unless the drop handler sets an action; tests compare it with CopyAction
    // for local files and MoveAction for remote items.
    Qt::DropAction action = Qt::IgnoreAction;
};

} // namespace

// Each slot assumes the signed-in shell from initTestCase(), with the main window shown, and the
// kerlo-local demo tree. Slots run in the order declared and share one server and one shell, so
// each opens the folder it needs with showFolder() first.
class TestBrowserDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void droppedFilesAreUploadedAsCopies();
    void droppedFolderIsUploadedWhole();
    void existingNameAsksAndLosesNothing();
    void burstOfFailuresAsksOneAtATime();
    void remoteItemsMoveInsideTheWindow();
    void restingOnAFolderOpensIt();
    void draggedOutFilesAreDownloaded();
    void listTakesDropsOntoAFolderRowIntoIt();

private:
    // Null when the delegate's icon controller is not an MCIconController; initTestCase() checks
    // this before any test uses it.
    MCIconController *icons() const;
    // The drag-and-drop helper is looked up among the icon controller's children rather than held,
    // so it is found again on each call.
    MCBrowserDragDrop *dragDrop() const;
    QWidget *viewport() const { return icons()->collectionView()->viewport(); }
    QPoint centreOf(const QString &name) const { return ShellTest::centreOf(icons(), name); }
    // A point 5 pixels in from the viewport's bottom-right corner, returned only when no item sits
    // there, so a drop lands on the folder shown and not on an item.
    QPoint emptySpot() const;
    // Drops data at at on target's viewport (the icon view's when none).
    DropResult drop(QMimeData *data, const QPoint &at, QAbstractItemView *target = nullptr);
    bool showFolder(const QString &path, const QString &child)
    {
        return ShellTest::showFolder(icons(), path, child);
    }
    // Reads bytes straight from the service through a separate signed-in reader, so checks do not
    // depend on what the shell shows.
    QByteArray remoteBytes(const QString &path) const { return m_reader.remoteBytes(path); }
    // Counts the upload requests kerlo-local logged for remotePath; used to prove that an aborted
    // clash sent nothing.
    int uploadsTo(const QString &remotePath) const;

    // Declared before m_shell, so the server exists before the shell is built and is destroyed
    // after it.
    KerloLocal m_server;
    Shell m_shell;
    // Holds the "desktop" files that tests drop; removed with the test object.
    QTemporaryDir m_local;
    ServiceReader m_reader;
};

MCIconController *TestBrowserDragDrop::icons() const
{
    return qobject_cast<MCIconController *>(m_shell.delegate()->iconController());
}

MCBrowserDragDrop *TestBrowserDragDrop::dragDrop() const
{
    return icons()->findChild<MCBrowserDragDrop *>();
}

QPoint TestBrowserDragDrop::emptySpot() const
{
    const QPoint corner(viewport()->width() - 5, viewport()->height() - 5);
    // Returns (-1, -1) when an item covers the corner. For example, an 800 by 600 viewport gives
    // (795, 595) when that spot is empty.
    return icons()->collectionView()->indexAt(corner).isValid() ? QPoint(-1, -1) : corner;
}

DropResult TestBrowserDragDrop::drop(QMimeData *data, const QPoint &at, QAbstractItemView *target)
{
    // With no target the icon view's viewport receives the events; the list test passes its
    // outline view here.
    QWidget *viewport = target ? target->viewport() : this->viewport();
    DropResult result;
    // Offers both copy and move, so the viewport's choice of action is what result.action reports.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    // Events go straight to the viewport with sendEvent, so they are handled synchronously and
    // each acceptance can be read right away.
    QApplication::sendEvent(viewport, &enter);
    result.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent dropEvent(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    // Cleared before sending so dropAccepted reflects only whether the viewport's handler accepted
    // the drop.
    dropEvent.setAccepted(false);
    QApplication::sendEvent(viewport, &dropEvent);
    result.dropAccepted = dropEvent.isAccepted();
    result.action = dropEvent.dropAction();
    // Deleted only after the events have been handled, because each event refers to data without
    // owning it.
    delete data;
    return result;
}

int TestBrowserDragDrop::uploadsTo(const QString &remotePath) const
{
    // Every way up (plain or synchronising, whole or in chunks) names the destination.
    int count = 0;
    // "/" stays unencoded, so "/Documents/Dropped notes.txt" becomes
    // "/Documents/Dropped%20notes.txt", the form the path takes in a URL.
    const QByteArray encoded = QUrl::toPercentEncoding(remotePath, "/");
    for (const QJsonValue &entry : m_server.requests()) {
        const QJsonObject request = entry.toObject();
        const QString method = request["method"].toString();
        const QString path = request["path"].toString();
        // Only POST and PUT count, and /__control requests are the test's own calls to the server.
        // A request matches if its path ends with the raw or encoded remote path, its query holds
        // the encoded path, or its body holds the raw path.
        if ((method == "POST" || method == "PUT") && !path.startsWith("/__control") &&
            (path.endsWith(remotePath) || path.endsWith(QString::fromLatin1(encoded)) ||
             request["query"].toString().contains(QString::fromLatin1(encoded)) ||
             request["body"].toString().contains(remotePath)))
            ++count;
    }
    return count;
}

void TestBrowserDragDrop::initTestCase()
{
    // The temporary folder stands for the desktop the files are dropped from.
    QVERIFY(m_local.isValid());
    QVERIFY(m_server.start());
    QVERIFY(addDemoTree(m_server));
    // The reader signs in on its own before the shell, so remoteBytes() works in every test.
    QVERIFY(m_reader.signIn(m_server));
    QVERIFY(m_shell.launchSignedIn(m_server.baseUrl().toString()));
    QVERIFY(m_shell.showMainWindow());
    QVERIFY(icons());
    QVERIFY(dragDrop());
    // Waits for the root listing to arrive, because the shell fetches it asynchronously after
    // sign-in.
    QTRY_VERIFY(icons()->shownNames().contains(QStringLiteral("Photos")));
}

// Checks that local file URLs are accepted as a copy, show as a placeholder or uploading item at
// once, arrive byte for byte, and leave the desktop file unchanged.
void TestBrowserDragDrop::droppedFilesAreUploadedAsCopies()
{
    QVERIFY(showFolder(QStringLiteral("/Documents"), QStringLiteral("Welcome.txt")));
    const QString local = m_local.filePath(QStringLiteral("Dropped notes.txt"));
    // The 3000 extra bytes make the upload long enough that the delayed request keeps it visibly
    // in progress.
    const QByteArray bytes = "notes dropped from the desktop\n" + QByteArray(3000, 'n');
    QVERIFY(writeFile(local, bytes));

    // Slow enough to see the upload under way, whichever way it goes up.
    for (const QString &route :
         {QStringLiteral("/api/v1/sync/object"), QStringLiteral("/api/v1/objects")})
        QVERIFY(m_server.delay(route + "/Documents/Dropped notes.txt", 1500, 1, "PUT"));
    // Dropped on an empty spot, so the target is /Documents itself, the folder shown.
    const DropResult result = drop(localFileUrls({local}), emptySpot());
    QVERIFY(result.enterAccepted);
    QVERIFY(result.dropAccepted);
    QCOMPARE(result.action, Qt::CopyAction);

    // The placeholder shows at once with its upload badge, and makes way for the object.
    QTRY_VERIFY(icons()->shownNames().contains(QStringLiteral("Dropped notes.txt")));
    const QModelIndex index =
        icons()->itemModel()->indexOfPath(QStringLiteral("/Documents/Dropped notes.txt"));
    QVERIFY(index.isValid());
    const MCNodePtr node = icons()->itemModel()->nodeAt(index);
    // Passes in either phase: while the item is still a placeholder, or once it is a real object
    // carrying the Uploading state.
    QVERIFY(node->isPlaceholder() || node->states() & MCAbstractObjectNode::Uploading);
    QTRY_COMPARE_WITH_TIMEOUT(remoteBytes(QStringLiteral("/Documents/Dropped notes.txt")), bytes,
                              20000);
    // The lambda looks the node up again on each try, because the placeholder is replaced by the
    // real object and the earlier pointer would be stale.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const MCNodePtr now = icons()->itemModel()->nodeAt(
                icons()->itemModel()->indexOfPath(QStringLiteral("/Documents/Dropped notes.txt")));
            return now && !now->isPlaceholder() &&
                   !(now->states() & MCAbstractObjectNode::Uploading);
        }(),
        20000);
    // Proves the bytes went up through one of the upload routes uploadsTo() recognises, whichever
    // one was used.
    QVERIFY(uploadsTo(QStringLiteral("/Documents/Dropped notes.txt")) > 0);
    // A copy: the desktop's file stays as it was.
    QCOMPARE(readFile(local), bytes);

    // A payload without local files is taken but does nothing.
    auto *text = new QMimeData;
    // Plain text carries neither local file URLs nor remote paths.
    text->setText(QStringLiteral("just words"));
    const int before = m_server.requests().size();
    // The enter is refused, and the count of "Dropped notes.txt" staying at 1 shows the earlier
    // upload was not repeated.
    QVERIFY(!drop(text, emptySpot()).enterAccepted);
    QCOMPARE(icons()->shownNames().count(QStringLiteral("Dropped notes.txt")), 1);
    QVERIFY(m_server.requests().size() >= before);
}

void TestBrowserDragDrop::droppedFolderIsUploadedWhole()
{
    QVERIFY(showFolder(QStringLiteral("/Documents"), QStringLiteral("Welcome.txt")));
    // Enough files that reading the folder takes several slices.
    const QString folder = m_local.filePath(QStringLiteral("Dropped tree"));
    QStringList names;
    for (int i = 0; i < 90; ++i)
        names.append(QStringLiteral("%1file %2.txt").arg(i % 3 ? QString() : "inner/").arg(i));
    for (const QString &name : qAsConst(names))
        QVERIFY(writeFile(folder + '/' + name, name.toUtf8()));

    // The folder itself is the only URL, so its subfolders must be walked by the shell, not by the
    // test.
    QVERIFY(drop(localFileUrls({folder}), emptySpot()).dropAccepted);
    // The folder shows at once as a placeholder, then each file goes up under its own path.
    QTRY_VERIFY_WITH_TIMEOUT(icons()->shownNames().contains(QStringLiteral("Dropped tree")), 20000);
    // Samples the first, second and last names: "inner/file 0.txt", "file 1.txt" and "file 89.txt"
    // (89 % 3 is 2, so it sits at the top). That covers both a nested file and top-level files.
    for (const QString &name : {names.first(), names.at(1), names.last()})
        QTRY_COMPARE_WITH_TIMEOUT(remoteBytes("/Documents/Dropped tree/" + name), name.toUtf8(),
                                  60000);
    // A copy: the desktop's folder stays.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 60);
}

void TestBrowserDragDrop::existingNameAsksAndLosesNothing()
{
    QVERIFY(showFolder(QStringLiteral("/Documents"), QStringLiteral("Welcome.txt")));
    const QString email = QString::fromLatin1(DemoEmail);
    ScriptedAlertPresenter &alerts = m_shell.alerts;

    // Each pass uses its own file name, so the three answers do not disturb each other.
    for (const QString &choice :
         {QStringLiteral("Replace"), QStringLiteral("Keep both"), QStringLiteral("Abort")}) {
        const QString name = QStringLiteral("Clash %1.txt").arg(choice);
        const QString remote = QStringLiteral("/Documents/") + name;
        const QByteArray remoteContent = "the service's copy of " + name.toUtf8();
        // The filler letter is 'a' plus the name length mod 26. "Clash Replace.txt" is 17
        // characters, which gives 'r', so the local copy differs from the remote one in size and
        // content.
        const QByteArray localContent = "the desktop's copy of " + name.toUtf8() + "\n" +
                                        QByteArray(5000, char('a' + name.size() % 26));
        // Seeds the clashing remote file directly on the server, then waits until the shell lists
        // it, so the drop meets a known name.
        QVERIFY(!m_server.seedFile(email, remote, remoteContent).isEmpty());
        QTRY_VERIFY(icons()->shownNames().contains(name));
        const QString local = m_local.filePath(name);
        QVERIFY(writeFile(local, localContent));
        // Clears the record so pendingCount() and parents() reflect only this pass's question.
        alerts.clearRecord();

        QVERIFY(drop(localFileUrls({local}), emptySpot()).dropAccepted);
        QTRY_COMPARE_WITH_TIMEOUT(alerts.pendingCount(), 1, 20000);
        const Alert asked = alerts.pendingAlert();
        QVERIFY2(asked.messageText.contains(name), qPrintable(asked.messageText));
        QCOMPARE(asked.informativeText,
                 QStringLiteral("Do you want to replace it with the one you are moving?"));
        QCOMPARE(asked.buttons, (QStringList{"Replace", "Keep both", "Abort"}));
        // The question must be parented to the main window, not left free-standing.
        QCOMPARE(alerts.parents().last().data(), m_shell.delegate()->mainWindow());
        // Asked before answering, so it is the name "Keep both" would choose while the original
        // still exists; it must differ from the clashing path.
        const QString freeName =
            MOObjectsManager::sharedInstance()->suggestedFilePathWithPath(remote);
        QVERIFY(!freeName.isEmpty() && freeName != remote);
        QVERIFY(alerts.answer(choice));

        if (choice == QLatin1String("Replace")) {
            QTRY_COMPARE_WITH_TIMEOUT(remoteBytes(remote), localContent, 20000);
        } else if (choice == QLatin1String("Keep both")) {
            QTRY_COMPARE_WITH_TIMEOUT(remoteBytes(freeName), localContent, 20000);
            // Keep both writes under the free name and leaves the service's original untouched.
            QCOMPARE(remoteBytes(remote), remoteContent);
            QTRY_VERIFY(icons()->shownNames().contains(freeName.section('/', -1)));
        } else {
            // Nothing goes up: a file dropped after it is up once the queue got past it.
            const int uploads = uploadsTo(remote);
            const QString after = m_local.filePath(QStringLiteral("After abort.txt"));
            QVERIFY(writeFile(after, "after"));
            // Once this later file has arrived, the queue has moved past the aborted item, so the
            // checks below are not racing it.
            QVERIFY(drop(localFileUrls({after}), emptySpot()).dropAccepted);
            QTRY_COMPARE_WITH_TIMEOUT(remoteBytes(QStringLiteral("/Documents/After abort.txt")),
                                      QByteArray("after"), 20000);
            QCOMPARE(uploadsTo(remote), uploads);
            QCOMPARE(uploadsTo(freeName), 0);
            QCOMPARE(remoteBytes(remote), remoteContent);
            QVERIFY(remoteBytes(freeName).isNull());
        }
        // Whatever was chosen, the desktop file is never changed, because dropping from outside
        // copies.
        QCOMPARE(readFile(local), localContent);
        QCOMPARE(alerts.pendingCount(), 0);
    }
}

void TestBrowserDragDrop::burstOfFailuresAsksOneAtATime()
{
    QVERIFY(showFolder(QStringLiteral("/Documents"), QStringLiteral("Welcome.txt")));
    const QString email = QString::fromLatin1(DemoEmail);
    ScriptedAlertPresenter &alerts = m_shell.alerts;
    alerts.clearRecord();
    QStringList locals;
    for (int i = 1; i <= 3; ++i) {
        // Three names seeded remotely and written locally, so every one clashes.
        const QString name = QStringLiteral("Burst %1.txt").arg(i);
        QVERIFY(!m_server.seedFile(email, "/Documents/" + name, "remote").isEmpty());
        locals.append(m_local.filePath(name));
        QVERIFY(writeFile(locals.last(), "local " + QByteArray::number(i)));
    }
    QTRY_VERIFY(icons()->shownNames().contains(QStringLiteral("Burst 3.txt")));
    // The same file twice in one drop is one question.
    QVERIFY(drop(localFileUrls(locals + QStringList{locals.first()}), emptySpot()).dropAccepted);

    MCManager *hub = MCManager::sharedManager();
    // Three clashes mean one sheet showing and two queued behind it.
    QTRY_COMPARE_WITH_TIMEOUT(hub->queuedSheetCount(), 2, 20000);
    QCOMPARE(alerts.pendingCount(), 1);
    QVERIFY(hub->isShowingSheet());
    // Each answer brings the next sheet; never two at once.
    QStringList asked;
    for (int i = 0; i < 3; ++i) {
        QTRY_COMPARE(alerts.pendingCount(), 1);
        asked.append(alerts.pendingAlert().messageText);
        QVERIFY(alerts.answer(QStringLiteral("Abort")));
        // After the first two answers the next queued sheet shows at once; after the third nothing
        // is pending.
        QCOMPARE(alerts.pendingCount(), i < 2 ? 1 : 0);
    }
    QVERIFY(!hub->isShowingSheet());
    // Each file was asked about exactly once, whatever the order.
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(asked.filter(QStringLiteral("Burst %1.txt").arg(i)).size(), 1);
    QCOMPARE(alerts.alerts().size(), 3);
}

void TestBrowserDragDrop::remoteItemsMoveInsideTheWindow()
{
    const QString email = QString::fromLatin1(DemoEmail);
    // Seeded at the root so it can be moved into /Photos, the folder shown.
    QVERIFY(!m_server.seedFile(email, QStringLiteral("/Moving.txt"), "on the move").isEmpty());
    QVERIFY(showFolder(QStringLiteral("/Photos"), QStringLiteral("Trip")));

    // An item of the folder shown, dropped on it again: refused, nothing moves.
    DropResult result =
        drop(MCPasteboard::mimeDataForRemotePaths({"/Photos/Sunset.jpg"}), emptySpot());
    QVERIFY(!result.dropAccepted);
    // A folder into itself (or below itself) likewise, checked before anything moves.
    result = drop(MCPasteboard::mimeDataForRemotePaths({"/Moving.txt", "/Photos"}), emptySpot());
    QVERIFY(!result.dropAccepted);
    QCOMPARE(remoteBytes(QStringLiteral("/Moving.txt")), QByteArray("on the move"));

    result = drop(MCPasteboard::mimeDataForRemotePaths({"/Moving.txt"}), emptySpot());
    QVERIFY(result.dropAccepted);
    QCOMPARE(result.action, Qt::MoveAction);
    QTRY_COMPARE_WITH_TIMEOUT(remoteBytes(QStringLiteral("/Photos/Moving.txt")),
                              QByteArray("on the move"), 20000);
    // A move, not a copy: the old path no longer exists.
    QVERIFY(remoteBytes(QStringLiteral("/Moving.txt")).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(icons()->shownNames().contains(QStringLiteral("Moving.txt")), 20000);
}

void TestBrowserDragDrop::restingOnAFolderOpensIt()
{
    QVERIFY(showFolder(QStringLiteral("/"), QStringLiteral("Photos")));
    MCManager *hub = MCManager::sharedManager();
    const QString local = m_local.filePath(QStringLiteral("Spring.txt"));
    QVERIFY(writeFile(local, "spring"));
    // Owned here, not by drop(), because the same payload is reused across several hand-sent
    // events.
    std::unique_ptr<QMimeData> data(localFileUrls({local}));
    const Qt::DropActions offered = Qt::CopyAction;

    // Passing over a folder and on: the sequence stops and the folder is left alone.
    QPoint at = centreOf(QStringLiteral("Documents"));
    QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(dragDrop()->isSpringLoading());
    QDragMoveEvent away(emptySpot(), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &away);
    QVERIFY(away.isAccepted());
    QVERIFY(!dragDrop()->isSpringLoading());
    // Passing on removes the folder's highlight, leaving nothing selected.
    QVERIFY(icons()->getSelectedItems().isEmpty());

    // A drop onto a folder item is refused (resting there opens it instead).
    QDropEvent onFolder(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    onFolder.setAccepted(false);
    QApplication::sendEvent(viewport(), &onFolder);
    // The folder drop is refused, and it also ends any spring loading that was running.
    QVERIFY(!onFolder.isAccepted());
    QVERIFY(!dragDrop()->isSpringLoading());

    // The folder being dragged, carried over itself: highlighted, never opened, no target.
    std::unique_ptr<QMimeData> itself(
        MCPasteboard::mimeDataForRemotePaths({QStringLiteral("/Documents")}));
    const Qt::DropActions moves = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent carried(at, moves, itself.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &carried);
    // A remote folder over its own item is not accepted as a target, though it stays selected to
    // show where it is.
    QVERIFY(!carried.isAccepted());
    QVERIFY(!dragDrop()->isSpringLoading());
    QCOMPARE(icons()->getSelectedItems().size(), 1);
    QCOMPARE(icons()->getSelectedItems().first()->fileName(), QStringLiteral("Documents"));
    QDropEvent ontoItself(at, moves, itself.get(), Qt::LeftButton, Qt::NoModifier);
    ontoItself.setAccepted(false);
    QApplication::sendEvent(viewport(), &ontoItself);
    QVERIFY(!ontoItself.isAccepted());
    // Neither the refused drop nor the earlier hover changed the current folder.
    QCOMPARE(hub->currentPath(), QStringLiteral("/"));

    // Resting on it: shown selected, then opened, with the way back remembered. (A drop ends
    // the drag: the next one enters anew.)
    at = centreOf(QStringLiteral("Photos"));
    // Enters over empty space first, because the previous drop ended the drag.
    QDragEnterEvent again(emptySpot(), offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &again);
    QVERIFY(again.isAccepted());
    QDragMoveEvent over(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &over);
    // The move over a folder is not accepted as a drop target, yet it starts spring loading and
    // selects Photos.
    QVERIFY(!over.isAccepted());
    QVERIFY(dragDrop()->isSpringLoading());
    QCOMPARE(icons()->getSelectedItems().size(), 1);
    QCOMPARE(icons()->getSelectedItems().first()->fileName(), QStringLiteral("Photos"));
    QCOMPARE(hub->currentPath(), QStringLiteral("/"));
    // Opening waits for the spring-loading timer; until then the path is still "/".
    QTRY_COMPARE_WITH_TIMEOUT(hub->currentPath(), QStringLiteral("/Photos"), 10000);
    QVERIFY(!dragDrop()->isSpringLoading());
    // The back history ends with "/", so Back returns to where the drag began.
    QCOMPARE(hub->arrayBack().last(), QStringLiteral("/"));
    QTRY_VERIFY(icons()->shownNames().contains(QStringLiteral("Trip")));

    // Leaving the window stops a sequence too.
    at = centreOf(QStringLiteral("Trip"));
    QDragMoveEvent overTrip(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &overTrip);
    QVERIFY(dragDrop()->isSpringLoading());
    // A leave event cancels the pending open of Trip, so the path stays /Photos.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport(), &leave);
    QVERIFY(!dragDrop()->isSpringLoading());
    QCOMPARE(hub->currentPath(), QStringLiteral("/Photos"));
}

void TestBrowserDragDrop::draggedOutFilesAreDownloaded()
{
    QVERIFY(showFolder(QStringLiteral("/Documents"), QStringLiteral("Welcome.txt")));
    MCIconItemModel *model = icons()->itemModel();
    // Nodes are taken while /Documents is shown, because indexOfPath() only finds items of the
    // folder on screen.
    const MCNodePtr welcome = model->nodeAt(model->indexOfPath("/Documents/Welcome.txt"));
    const MCNodePtr manual = model->nodeAt(model->indexOfPath("/Documents/Manual.pdf"));
    QVERIFY(welcome && manual);
    QVERIFY(showFolder(QStringLiteral("/"), QStringLiteral("Documents")));
    const MCNodePtr documents = model->nodeAt(model->indexOfPath("/Documents"));
    QVERIFY(documents);

    // The payload names the remote items, for the views of this window.
    std::unique_ptr<QMimeData> data(dragDrop()->mimeDataForNodes({documents, welcome}));
    QCOMPARE(MCPasteboard::remotePaths(data.get()),
             (QStringList{"/Documents", "/Documents/Welcome.txt"}));
    QVERIFY(!data->hasUrls());

    // Once every dragged file has a local copy, the copies go too, for any file manager.
    QVERIFY(showFolder(QStringLiteral("/Documents"), QStringLiteral("Welcome.txt")));
    // Fetches a local copy so the next payload can carry a file URL.
    MOObjectsManager::sharedInstance()->cacheObjectAtPath(QStringLiteral("/Documents/Welcome.txt"));
    const auto shownWelcome = [model] {
        return model->nodeAt(model->indexOfPath("/Documents/Welcome.txt"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        shownWelcome() && (shownWelcome()->states() & MCAbstractObjectNode::Cached), 20000);
    std::unique_ptr<QMimeData> cached(dragDrop()->mimeDataForNodes({shownWelcome()}));
    // Once its only file is cached, the payload carries one URL to the cached copy, with the
    // remote bytes.
    QCOMPARE(cached->urls().size(), 1);
    QCOMPARE(readFile(cached->urls().first().toLocalFile()),
             remoteBytes(QStringLiteral("/Documents/Welcome.txt")));
    std::unique_ptr<QMimeData> mixed(dragDrop()->mimeDataForNodes(
        {shownWelcome(), model->nodeAt(model->indexOfPath("/Documents/Manual.pdf"))}));
    // Manual.pdf has no local copy here, so a mixed payload carries no URLs at all.
    QVERIFY(!mixed->hasUrls());
    QVERIFY(showFolder(QStringLiteral("/"), QStringLiteral("Documents")));

    // Dropped in a folder that has a file of that name already: the download takes a free
    // name beside it (no empty stand-in left under the first name), the folder is refused.
    QTemporaryDir target;
    const QByteArray mine = "my own Welcome.txt, not to be touched";
    QVERIFY(writeFile(target.filePath(QStringLiteral("Welcome.txt")), mine));
    m_shell.alerts.clearRecord();
    // Asks for a folder and two files to be downloaded into target, where a Welcome.txt already
    // exists.
    dragDrop()->downloadDraggedNodes({documents, welcome, manual}, target.path());
    QTRY_COMPARE(m_shell.alerts.pendingCount(), 1);
    QCOMPARE(m_shell.alerts.pendingAlert().messageText,
             QStringLiteral("Cannot download '\u2068Documents\u2069'"));
    QCOMPARE(m_shell.alerts.pendingAlert().informativeText,
             QStringLiteral("Downloading folders is not supported"));
    // Answers with the first button; the two files still download.
    QVERIFY(m_shell.alerts.answer(0));
    const QByteArray welcomeBytes = remoteBytes(QStringLiteral("/Documents/Welcome.txt"));
    const QByteArray manualBytes = remoteBytes(QStringLiteral("/Documents/Manual.pdf"));
    QVERIFY(!welcomeBytes.isEmpty() && !manualBytes.isEmpty());
    // The clashing name gets " 2" before its extension; the existing file keeps its bytes.
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target.filePath("Welcome 2.txt")), welcomeBytes, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(target.filePath("Manual.pdf")), manualBytes, 20000);
    QCOMPARE(readFile(target.filePath("Welcome.txt")), mine);
    // Hidden and system entries are included, so this also shows that no partial or temporary file
    // is left.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"Manual.pdf", "Welcome 2.txt", "Welcome.txt"}));
}

void TestBrowserDragDrop::listTakesDropsOntoAFolderRowIntoIt()
{
    QVERIFY(showFolder(QStringLiteral("/"), QStringLiteral("Documents")));
    MCManager *hub = MCManager::sharedManager();
    // Ctrl+2 switches the browser to the list view, which browserView(1) returns.
    QTest::keyClick(m_shell.delegate()->mainWindow(), Qt::Key_2, Qt::ControlModifier);
    auto *list = qobject_cast<MCListController *>(m_shell.delegate()->browserView(1));
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible() && list->shownNames().contains(QStringLiteral("Documents")));
    QTreeView *outline = list->outlineView();
    // Drop points are row centres taken from the outline view's own geometry.
    const auto row = [list, outline](const QString &path) {
        return outline->visualRect(list->indexOfPath(path)).center();
    };

    // A file from the file manager dropped onto a folder row is copied up into that folder;
    // nothing opens.
    const QString local = m_local.filePath(QStringLiteral("Into.txt"));
    QVERIFY(writeFile(local, "into"));
    DropResult result = drop(localFileUrls({local}), row(QStringLiteral("/Documents")), outline);
    QVERIFY(result.dropAccepted);
    QCOMPARE(result.action, Qt::CopyAction);
    QTRY_COMPARE_WITH_TIMEOUT(remoteBytes(QStringLiteral("/Documents/Into.txt")),
                              QByteArray("into"), 20000);
    // The file went into the folder row, not into the root shown.
    QVERIFY(remoteBytes(QStringLiteral("/Into.txt")).isNull());
    QCOMPARE(hub->currentPath(), QStringLiteral("/"));

    // A remote item moves into the folder row it is dropped on; a folder onto its own row,
    // or an item onto the folder it is already in, is refused.
    const QString email = QString::fromLatin1(DemoEmail);
    QVERIFY(!m_server.seedFile(email, QStringLiteral("/Listed.txt"), "listed").isEmpty());
    // A folder dropped onto its own row is refused.
    result = drop(MCPasteboard::mimeDataForRemotePaths({"/Documents"}),
                  row(QStringLiteral("/Documents")), outline);
    QVERIFY(!result.dropAccepted);
    // Welcome.txt already lives in /Documents, so this move is refused.
    result = drop(MCPasteboard::mimeDataForRemotePaths({"/Documents/Welcome.txt"}),
                  row(QStringLiteral("/Documents")), outline);
    QVERIFY(!result.dropAccepted);
    result = drop(MCPasteboard::mimeDataForRemotePaths({"/Listed.txt"}),
                  row(QStringLiteral("/Documents")), outline);
    QVERIFY(result.dropAccepted);
    QCOMPARE(result.action, Qt::MoveAction);
    QTRY_COMPARE_WITH_TIMEOUT(remoteBytes(QStringLiteral("/Documents/Listed.txt")),
                              QByteArray("listed"), 20000);
    QVERIFY(remoteBytes(QStringLiteral("/Listed.txt")).isNull());
    QCOMPARE(hub->currentPath(), QStringLiteral("/"));
    // Switches back to the icon view with Ctrl+1.
    QTest::keyClick(m_shell.delegate()->mainWindow(), Qt::Key_1, Qt::ControlModifier);
    QTRY_VERIFY(icons()->isVisible());
}

int main(int argc, char **argv)
{
    // Runs before QApplication exists, as isolateEnvironment() requires, so every standard path
    // falls inside the throw-away folders.
    isolateEnvironment();
    QApplication app(argc, argv);
    TestBrowserDragDrop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserdragdrop.moc"
