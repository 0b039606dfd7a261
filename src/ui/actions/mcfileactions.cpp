/*
 * Carries out the browser's file commands on lists of nodes: open, open with, download, remove
 * local copies, delete, rename, new folder, new file from a template, share link, copy and paste.
 * Nodes become remote paths through pathsOf and go to the shared objects manager, to the hub's
 * transfers or to the selected browsable view. Where a choice or a confirmation is needed, an
 * alert or application chooser opens over m_window and the work finishes in its callback. Each
 * callback reaches this object through a QPointer, so an answer that comes after it is gone does
 * nothing. New and pasted items go into the folder the browser shows, and alerts are skipped when
 * no presenter was given.
 */
#include "mcfileactions.h"

#include "alertpresenter.h"
#include "mcactionslog.h"
#include "mcapplicationchooser.h"
#include "mcbrowsableviewcontroller.h"
#include "mcfakenode.h"
#include "mcfunctions.h"
#include "mchub.h"
#include "mcnavigation.h"
#include "mcnewfolderwithselection.h"
#include "mcpasteboard.h"
#include "mcremotepath.h"
#include "mcsessionservices.h"
#include "mcstring.h"
#include "mctransferstarter.h"
#include "moerror.h"
#include "monotificationmanager.h"
#include "moobjectsmanager.h"
#include "mostorageobject.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>

namespace {

// The folder the browser shows, where new and pasted items go; empty while a page is shown in
// its place (the folder last browsed is not what the window shows).
QString shownFolder()
{
    const MCNavigation *navigation = MCHub::sharedHub()->navigation();
    // A non-empty notBrowsablePath means a page stands in the folder's place, and the empty result
    // makes addUntitledFolder, newFileFromTemplate and paste do nothing.
    return navigation->notBrowsablePath().isEmpty() ? navigation->currentPath() : QString();
}

bool isWithin(const QString &path, const QString &folder)
{
    // The prefix is the folder joined with an empty name, so a sibling such as "/a/bc" does not
    // count as within "/a/b"; the folder itself is matched by the equality test.
    return path == folder || path.startsWith(MCRemotePath::joined(folder, QString()));
}

QStringList pathsOf(const MCNodeList &nodes)
{
    // Null nodes are skipped, so the list can be shorter than nodes, or empty; callers take an
    // empty list as nothing to do.
    QStringList paths;
    for (const MCNodePtr &node : nodes) {
        if (node)
            paths.append(node->filePath());
    }
    return paths;
}

} // namespace

MCFileActions::MCFileActions(AlertPresenter *alerts, QObject *parent)
    : QObject(parent)
    , m_alerts(alerts)
{}

MCFileActions::~MCFileActions() = default;

void MCFileActions::openNodes(const MCNodeList &nodes)
{
    // The view that shows the nodes opens them as a double click would.
    if (MCBrowsableViewController *view = MCHub::sharedHub()->navigation()->selectedController())
        view->openNodes(nodes);
}

void MCFileActions::openNodesWithApplication(const MCNodeList &nodes,
                                             const QString &desktopFilePath)
{
    openPathsWithApplication(pathsOf(nodes), desktopFilePath);
}

void MCFileActions::openPathsWithApplication(const QStringList &paths,
                                             const QString &desktopFilePath)
{
    // Without an application nothing opens; otherwise every path is opened on its own with the
    // same application.
    if (desktopFilePath.isEmpty())
        return;
    const QUrl application = QUrl::fromLocalFile(desktopFilePath);
    for (const QString &path : paths)
        MOObjectsManager::sharedInstance()->openObjectAtPath(path, application);
}

void MCFileActions::chooseApplicationAndOpen(const MCNodeList &nodes)
{
    if (nodes.isEmpty())
        return;
    // One node is named in the prompt; several get a general prompt.
    chooseApplicationAndOpen(
        pathsOf(nodes), nodes.size() == 1
                            ? tr("Choose an application to open the document \"%1\"")
                                  .arg(MCString::stringByIsolatingName(nodes.first()->fileName()))
                            : tr("Choose an application to open the selected documents"));
}

void MCFileActions::chooseApplicationAndOpen(const QStringList &paths, const QString &message)
{
    // The chooser belongs to m_window and deletes itself once closed; paths are captured by value,
    // so later selection changes do not alter what opens.
    auto *chooser = new MCApplicationChooser(m_window);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setMessage(message);
    QPointer<MCFileActions> self(this);
    connect(chooser, &MCApplicationChooser::applicationChosen, this,
            [self, paths](const QString &desktopFilePath) {
                if (self)
                    self->openPathsWithApplication(paths, desktopFilePath);
            });
    chooser->open();
}

void MCFileActions::objectCacheErrorError(const QString &path, const MOError &error)
{
    // Every failure is logged. NoApplication offers to choose an application; any other code only
    // warns, with RemoteNotFound and a failed local copy told apart.
    qCInfo(lcActions) << "Could not open" << path << error.code();
    if (!m_alerts)
        return;
    const QString name = MCString::stringByIsolatingName(MCRemotePath::lastComponent(path));
    Alert alert;
    alert.style = Alert::Warning;
    if (error.code() != MOObjectsManagerCacheDelegate::NoApplication) {
        alert.messageText = tr("The document \u201C%1\u201D could not be opened.").arg(name);
        alert.informativeText = error.code() == MOObjectsManagerCacheDelegate::RemoteNotFound
                                    ? tr("It is no longer on Kerlo.")
                                    : tr("Its local copy could not be made.");
        m_alerts->present(alert, m_window, [](const AlertAnswer &) {});
        return;
    }
    alert.messageText =
        tr("There is no application set to open the document \u201C%1\u201D.").arg(name);
    alert.informativeText = tr("Choose an application to open it with.");
    alert.buttons = QStringList{tr("Choose Application..."), tr("Cancel")};
    // Escape answers as button 1, Cancel; only button 0, Choose Application..., opens the chooser
    // for this one path.
    alert.escapeButton = 1;
    QPointer<MCFileActions> self(this);
    m_alerts->present(alert, m_window, [self, path, name](const AlertAnswer &answer) {
        if (self && answer.button == 0)
            self->chooseApplicationAndOpen(
                {path}, tr("Choose an application to open the document \"%1\"").arg(name));
    });
}

void MCFileActions::downloadNodes(const MCNodeList &nodes)
{
    for (const MCNodePtr &node : nodes) {
        // Nodes already cached are skipped, so a mixed selection only asks for the missing copies;
        // uncacheNodes does the reverse.
        if (node && !(node->states() & MCAbstractObjectNode::Cached))
            MOObjectsManager::sharedInstance()->cacheObjectAtPath(node->filePath());
    }
}

void MCFileActions::uncacheNodes(const MCNodeList &nodes)
{
    for (const MCNodePtr &node : nodes) {
        if (node && (node->states() & MCAbstractObjectNode::Cached))
            MOObjectsManager::sharedInstance()->uncacheObjectAtPath(node->filePath());
    }
}

void MCFileActions::deleteNodes(const MCNodeList &nodes)
{
    const QStringList paths = pathsOf(nodes);
    if (paths.isEmpty() || !m_alerts)
        return;
    // The paths are fixed before the question, so the answer deletes what was selected when it was
    // asked, whatever is selected by then.
    MCFunctions::alertCanDelete(
        *MCHub::sharedHub()->services()->options(), *m_alerts, m_window, [paths](bool remove) {
            if (remove)
                MOObjectsManager::sharedInstance()->deleteObjectsAtPaths(paths, QVariant());
        });
}

void MCFileActions::renameSelection()
{
    if (MCBrowsableViewController *view = MCHub::sharedHub()->navigation()->selectedController())
        view->startRename();
}

void MCFileActions::newFolder()
{
    addUntitledFolder();
}

void MCFileActions::newFolderWithSelection(const MCNodeList &nodes)
{
    const QStringList paths = pathsOf(nodes);
    if (paths.isEmpty())
        return;
    // The untitled placeholder folder is made first; when it cannot be, the selection is left as
    // it is.
    const MCNodePtr folder = addUntitledFolder();
    if (folder)
        new MCNewFolderWithSelection(
            folder, paths, MOObjectsManager::sharedInstance()->notificationCenter(),
            MONotificationManager::sharedInstance()->notificationCenter(), this);
}

// Returns null without a selected view or a shown folder, or when the manager suggests no path.
// Otherwise a fake node under the shown folder, marked Uploading and as a placeholder, is added to
// the view under the suggested path and returned.
MCNodePtr MCFileActions::addUntitledFolder()
{
    MCNavigation *navigation = MCHub::sharedHub()->navigation();
    MCBrowsableViewController *view = navigation->selectedController();
    const QString base = shownFolder();
    if (!view || base.isEmpty())
        return MCNodePtr();
    const QString path = MOObjectsManager::sharedInstance()->suggestedFilePathWithPath(
        MCRemotePath::joined(base, tr("Untitled Folder")));
    if (path.isEmpty())
        return MCNodePtr();
    QSharedPointer<MCFakeNode> node =
        MCFakeNode::create(base, MCRemotePath::lastComponent(path), true);
    node->setStates(MCAbstractObjectNode::Uploading);
    node->setIsPlaceholder(true);
    view->addPlaceholderNode(node, path, true);
    return node;
}

void MCFileActions::newFileFromTemplate(const QString &templatePath, const QString &label)
{
    const QString base = shownFolder();
    const QFileInfo file(templatePath);
    // Whatever came to be at the path since the menu was filled is not uploaded.
    if (base.isEmpty() || !MCFunctions::isOwnRegularFile(templatePath) ||
        label.contains(QLatin1Char('/')))
        return;
    // An empty or blank label falls back to the template's file name, and its extension is kept:
    // template "report.odt" with label "Notes" gives "Notes.odt", while label "Notes.odt" stays as
    // it is.
    QString name = label.trimmed().isEmpty() ? file.fileName() : label.trimmed();
    if (!file.suffix().isEmpty() && !name.endsWith(QLatin1Char('.') + file.suffix()))
        name += QLatin1Char('.') + file.suffix();
    const QString path = MOObjectsManager::sharedInstance()->suggestedFilePathWithPath(
        MCRemotePath::joined(base, name));
    if (!path.isEmpty())
        MCHub::sharedHub()->transfers()->uploadFileAtPath(templatePath, path, false);
}

void MCFileActions::getShareLink(const MCNodePtr &node)
{
    if (node)
        MOObjectsManager::sharedInstance()->getShareLinkForObject(node->filePath(), QVariant());
}

void MCFileActions::showShareLink(const QUrl &link, const MOStorageObject &object)
{
    // Invalid links are dropped, so shareLinkReceived only carries a usable URL.
    if (link.isValid())
        emit shareLinkReceived(link, object);
}

void MCFileActions::copyNodes(const MCNodeList &nodes)
{
    const QStringList paths = pathsOf(nodes);
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setMimeData(MCPasteboard::mimeDataForRemotePaths(paths));
}

void MCFileActions::paste()
{
    pasteMimeData(QGuiApplication::clipboard()->mimeData(), shownFolder());
}

void MCFileActions::pasteMimeData(const QMimeData *data, const QString &destination)
{
    if (!data || destination.isEmpty())
        return;
    // Local files take precedence: when the clipboard holds any, only they are uploaded, under
    // their own names, and remote paths in the same data are ignored.
    const QStringList localFiles = MCPasteboard::localFilePaths(data);
    if (!localFiles.isEmpty()) {
        for (const QString &path : localFiles) {
            const QString name = QFileInfo(path).fileName();
            if (!name.isEmpty())
                MCHub::sharedHub()->transfers()->uploadFileAtPath(
                    path, MCRemotePath::joined(destination, name), false);
        }
        return;
    }
    for (const QString &source : MCPasteboard::remotePaths(data)) {
        // An empty target means the item is refused, already reported by pasteDestination.
        const QString target = pasteDestination(source, destination);
        if (!target.isEmpty())
            MOObjectsManager::sharedInstance()->doCopyObjectAtPath(source, target, QVariant());
    }
}

QString MCFileActions::pasteDestination(const QString &source, const QString &destination) const
{
    const QString name = MCRemotePath::lastComponent(source);
    // The root, a nameless path, or a destination at or inside the source would copy a folder into
    // itself.
    if (source == QLatin1String("/") || name.isEmpty() || isWithin(destination, source)) {
        qCWarning(lcActions) << "Not pasting a folder into itself";
        return QString();
    }
    MOObjectsManager *objects = MOObjectsManager::sharedInstance();
    if (MCRemotePath::parentOf(source) != destination) {
        // The name stays; a copy must never take the place of what already has it.
        const QString target = MCRemotePath::joined(destination, name);
        // A suggestion that differs from target means the name is taken there.
        if (objects->suggestedFilePathWithPath(target) != target) {
            if (m_alerts) {
                Alert alert;
                alert.style = Alert::Warning;
                alert.windowTitle = tr("Paste Warning");
                alert.messageText = tr("The name \u201C%1\u201D is already taken in this folder.")
                                        .arg(MCString::stringByIsolatingName(name));
                alert.informativeText = tr("The item was not pasted.");
                m_alerts->present(alert, m_window, [](const AlertAnswer &) {});
            }
            return QString();
        }
        return target;
    }
    // In its own folder: "name copy.ext", unless the name already says it is a copy; either
    // way numbered until free.
    const QFileInfo file(name);
    QString base = file.completeBaseName();
    QString extension = file.suffix();
    // For ".profile" the complete base name is empty, so the whole name is the base and the copy
    // becomes ".profile copy".
    if (base.isEmpty()) { // ".profile" has no extension
        base = name;
        extension.clear();
    }
    // The translated word is escaped because a translation may hold characters that regular
    // expressions treat specially.
    const QString word = QRegularExpression::escape(tr("copy"));
    // The first pattern takes names such as "report copy 2", the second "report copy"; both are
    // anchored to the whole base.
    static const QString patterns[] = {QStringLiteral(".+%1\\s\\d+"), QStringLiteral(".+%1")};
    bool alreadyCopy = false;
    for (const QString &pattern : patterns) {
        const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern.arg(word)));
        alreadyCopy = alreadyCopy || expression.match(base).hasMatch();
    }
    QString wanted = name;
    if (!alreadyCopy) {
        // "report.pdf" becomes "report copy.pdf"; "report copy 2.pdf" matches a pattern and is
        // passed on unchanged, leaving the free name to the manager.
        wanted = QStringLiteral("%1 %2").arg(base, tr("copy"));
        if (!extension.isEmpty())
            wanted += QLatin1Char('.') + extension;
    }
    return objects->suggestedFilePathWithPath(MCRemotePath::joined(destination, wanted));
}
