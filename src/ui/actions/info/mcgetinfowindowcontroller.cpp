/*
 * Shows a window of facts about one remote item: a header with icon, name, size and date over five
 * sections (General, More Info, Name & Extension, Preview, Sharing) that fold open and shut inside
 * a scroll area. showGetInfo reuses the visible window of a path or makes one and fills it through
 * setCurrentNode. For a folder, the window follows its own copy of it through a tree updater fed
 * by the objects manager's notifications, so the item count follows listings. Previews come from
 * the preview generator, which the window joins as a delegate and leaves on close and on
 * destruction. Each section's title bar and content sit side by side in m_viewsArray, and opening
 * or shutting one grows or shrinks the window by the content's height.
 */
#include "mcgetinfowindowcontroller.h"

#include "mcclosekeys.h"
#include "mcdatetext.h"
#include "mcelidedlabel.h"
#include "mcfilesizeformatter.h"
#include "mcfunctions.h"
#include "mcpopupplacement.h"
#include "mcpreviewgenerator.h"
#include "mcremotepath.h"
#include "mcstring.h"
#include "moconstants.h"
#include "monotificationcenter.h"
#include "moobjectsmanager.h"
#include "moobjectsnotification.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The size asked of the preview generator; once a thumbnail shows, only later thumbnails of this
// size replace it.
constexpr int PreviewSize = 512;
// The window never grows wider than this; a new window starts at 300 px (MaximumWidth - 100).
constexpr int MaximumWidth = 400;
// Room kept for a title bar and borders the window manager adds, unknown before the window shows.
constexpr int FrameAllowance = 40;

// The name that stands for the root path "/" in the title, the header and the Where row.
QString homeName()
{
    return MCGetInfoWindowController::tr("Kerlo Home");
}

// Plain text, so that a file name never renders as rich text; selectable for copying.
QLabel *plainLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Medium date and short time, for the header and the Modified row alike.
QString dateText(const QDateTime &date)
{
    return MCDateText::text(date, MCDateText::Medium, MCDateText::Short);
}

// A copy of folder whose items are copies too, without theirs, and without placeholders (an
// upload's comes back with its next progress): what the window edits is its own, never a
// view's nodes.
MCNodePtr ownCopy(const MCNodePtr &folder)
{
    const MCNodePtr own = folder->copy();
    own->setHideHiddenFiles(folder->hideHiddenFiles());
    // Returned as copy() made it; followFolder lists a folder whose children are dirty.
    if (folder->childrenDirty() || !folder->hasChildren())
        return own;
    MCNodeList items;
    items.reserve(folder->children().size());
    for (const MCNodePtr &child : folder->children()) {
        if (child->isPlaceholder())
            continue;
        const MCNodePtr item = child->copy();
        // A subfolder's copy drops its items but keeps their count, and is marked dirty so it is
        // not taken for an empty folder.
        if (item->hasChildren()) {
            item->setChildren({});
            item->setChildrenDirty(true);
            item->setChildrenCount(child->childrenCount());
        }
        items.append(item);
    }
    own->setChildren(items);
    return own;
}

} // namespace

// The sections are added in the order of Section, which disclosureButton and sectionView rely on,
// since each addSection appends one title bar and one content to m_viewsArray.
MCGetInfoWindowController::MCGetInfoWindowController(MCPreviewGenerator *previews,
                                                     MOObjectsManager *objects, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_previews(previews)
    , m_objects(objects)
{
    setObjectName(QStringLiteral("getInfoWindow"));
    // Closing deletes the window; the destructor then stops following the folder copy.
    setAttribute(Qt::WA_DeleteOnClose);
    MCCloseKeys::install(this);
    if (m_previews)
        m_previews->addDelegate(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    m_imageNode = new QLabel(header);
    m_imageNode->setObjectName(QStringLiteral("imageNode"));
    // Fixed at 32x32, the size the icon pixmap is made at in setCurrentNode and one part of the
    // width reckoned there.
    m_imageNode->setFixedSize(32, 32);
    headerLayout->addWidget(m_imageNode, 0, Qt::AlignTop);
    auto *headerTexts = new QGridLayout;
    // A long name is cut with an ellipsis before the size, never mid-letter or into it.
    m_textFieldFilename = new MCElidedLabel(header);
    m_textFieldFilename->setObjectName(QStringLiteral("textFieldFilename"));
    m_textFieldFilename->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored horizontally, so a long name does not widen the window; the label cuts it to the
    // width it gets.
    m_textFieldFilename->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont bold = m_textFieldFilename->font();
    bold.setBold(true);
    m_textFieldFilename->setFont(bold);
    m_textFieldSize = plainLabel(QStringLiteral("textFieldSize"), header);
    m_textFieldModified = plainLabel(QStringLiteral("textFieldModified"), header);
    headerTexts->addWidget(m_textFieldFilename, 0, 0);
    headerTexts->addWidget(m_textFieldSize, 0, 1, Qt::AlignRight);
    headerTexts->addWidget(m_textFieldModified, 1, 0, 1, 2);
    headerTexts->setColumnStretch(0, 1);
    headerLayout->addLayout(headerTexts, 1);
    layout->addWidget(header);

    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *document = new QWidget(m_scrollView);
    m_sections = new QVBoxLayout(document);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(0);
    m_scrollView->setWidget(document);
    layout->addWidget(m_scrollView, 1);

    auto *general = new QWidget(document);
    m_textGeneralKind = addValueRow(general, tr("Kind:"), QStringLiteral("textGeneralKind"));
    m_textGeneralSize = addValueRow(general, tr("Size:"), QStringLiteral("textGeneralSize"));
    m_textGeneralWhere = addValueRow(general, tr("Where:"), QStringLiteral("textGeneralWhere"));
    m_textGeneralAdded = addValueRow(general, tr("Added:"), QStringLiteral("textGeneralAdded"));
    m_textGeneralModified =
        addValueRow(general, tr("Modified:"), QStringLiteral("textGeneralModified"));
    addSection(General, tr("General:"), general, true);

    auto *moreInfo = new QWidget(document);
    auto *moreInfoLayout = new QFormLayout(moreInfo);
    // Three title/value rows named textField1 to textField3; setCurrentNode finds the titles by
    // these names.
    for (int i = 1; i <= 3; ++i) {
        QLabel *title = plainLabel(QStringLiteral("textField%1Title").arg(i), moreInfo);
        QLabel *value = plainLabel(QStringLiteral("textField%1").arg(i), moreInfo);
        moreInfoLayout->addRow(title, value);
    }
    addSection(MoreInfo, tr("More Info:"), moreInfo, false);

    auto *nameExtension = new QWidget(document);
    auto *nameLayout = new QVBoxLayout(nameExtension);
    m_textFieldRename = new QLineEdit(nameExtension);
    m_textFieldRename->setObjectName(QStringLiteral("textFieldRename"));
    // Editing the name here renames nothing, so it is not offered.
    m_textFieldRename->setReadOnly(true);
    nameLayout->addWidget(m_textFieldRename);
    addSection(NameExtension, tr("Name && Extension:"), nameExtension, true);

    auto *preview = new QWidget(document);
    auto *previewLayout = new QVBoxLayout(preview);
    m_imagePreview = new QLabel(preview);
    m_imagePreview->setObjectName(QStringLiteral("imagePreview"));
    m_imagePreview->setAlignment(Qt::AlignCenter);
    m_imagePreview->setFixedHeight(220);
    // The picture follows the section's width rather than widening the section past the
    // window, where the scroll view would cut it off.
    m_imagePreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A resize of the preview label comes to eventFilter, which fits the picture to the new size.
    m_imagePreview->installEventFilter(this);
    previewLayout->addWidget(m_imagePreview);
    addSection(Preview, tr("Preview:"), preview, true);

    auto *sharing = new QWidget(document);
    sharing->setMinimumHeight(40);
    addSection(Sharing, tr("Sharing && Permissions:"), sharing, false);
    // Keeps the sections at the top when the window is taller than they are.
    m_sections->addStretch(1);

    setMinimumWidth(260);
    // Tall enough for every open section.
    m_currentWindowMaxHeight = header->sizeHint().height() + document->sizeHint().height();
    // No taller than the screen, or the window manager pushes the title bar or the last sections
    // off it; the sections scroll instead.
    const int room = screen()->availableGeometry().height() - FrameAllowance;
    // Example: header 60 px and sections 500 px on a screen with 800 px free give 300 x 560; with
    // 500 px free, 300 x 460 and the sections scroll. The maximum height is that of all open
    // sections, so the window never grows past them.
    resize(MaximumWidth - 100, qMin(m_currentWindowMaxHeight, room));
    setMaximumSize(MaximumWidth, m_currentWindowMaxHeight);
}

MCGetInfoWindowController::~MCGetInfoWindowController()
{
    // Also done in closeEvent; here for a window deleted without a close event.
    if (const MCNodePtr folder = m_folderTree.rootNode())
        folder->removeObserver(this);
    if (m_previews)
        m_previews->removeDelegate(this);
}

QList<MCGetInfoWindowController *>
MCGetInfoWindowController::showGetInfo(const MCNodeList &nodes, const MCNodePtr &fallback,
                                       MCPreviewGenerator *previews, MOObjectsManager *objects,
                                       const QWidget *over)
{
    // An empty list falls back to fallback, when there is one; null nodes are skipped. A path
    // already shown in a visible window reuses that window, neither refilled nor moved, only
    // shown, raised and activated again.
    const MCNodeList items = nodes.isEmpty() && fallback ? MCNodeList{fallback} : nodes;
    QList<MCGetInfoWindowController *> windows;
    for (const MCNodePtr &node : items) {
        if (!node)
            continue;
        MCGetInfoWindowController *window = windowForPath(node->filePath());
        if (!window) {
            window = new MCGetInfoWindowController(previews, objects);
            window->setCurrentNode(node);
            // Only new windows are placed; each opened window, new or reused, is in the returned
            // list.
            if (over)
                placeOver(window, over);
        }
        window->show();
        window->raise();
        window->activateWindow();
        windows.append(window);
    }
    return windows;
}

void MCGetInfoWindowController::placeOver(MCGetInfoWindowController *window, const QWidget *over)
{
    // Every Get Info window counts, hidden ones and the new window itself among them, as top-level
    // widgets include both.
    QList<QWidget *> others;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<MCGetInfoWindowController *>(widget))
            others.append(widget);
    }
    MCPopupPlacement::placeCascadedOver(window, over, others);
}

MCGetInfoWindowController *MCGetInfoWindowController::windowForPath(const QString &path)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        auto *window = qobject_cast<MCGetInfoWindowController *>(widget);
        // Hidden windows are passed over, so a path gets a fresh window once its old one is
        // hidden.
        if (window && window->isVisible() && window->identifier() == path)
            return window;
    }
    return nullptr;
}

QToolButton *MCGetInfoWindowController::disclosureButton(Section section) const
{
    // The title bar sits at 2 * section and holds the section's only tool button.
    return m_viewsArray.value(2 * section)->findChild<QToolButton *>();
}

QWidget *MCGetInfoWindowController::sectionView(Section section) const
{
    // The content sits next to its title bar; value() gives null for a section past the list.
    return m_viewsArray.value(2 * section + 1);
}

QLabel *MCGetInfoWindowController::addValueRow(QWidget *section, const QString &title,
                                               const QString &name)
{
    // The form layout is made with the section's first row and reused for the next ones.
    auto *form = qobject_cast<QFormLayout *>(section->layout());
    if (!form)
        form = new QFormLayout(section);
    QLabel *value = plainLabel(name, section);
    // Wraps long values such as the parent path in Where.
    value->setWordWrap(true);
    form->addRow(title, value);
    return value;
}

void MCGetInfoWindowController::addSection(Section section, const QString &title, QWidget *content,
                                           bool open)
{
    // Indexed by Section; they make object names such as "titleGeneral", "viewGeneral" and
    // "disclosure0".
    static const char *const names[SectionCount] = {"General", "MoreInfo", "NameExtension",
                                                    "Preview", "Sharing"};
    const QString name = QLatin1String(names[section]);
    // The title bar goes into the same scrolled document as the content.
    auto *titleBar = new QWidget(content->parentWidget());
    titleBar->setObjectName(QStringLiteral("title") + name);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(6, 2, 6, 2);
    auto *button = new QToolButton(titleBar);
    button->setObjectName(QStringLiteral("disclosure%1").arg(int(section)));
    button->setCheckable(true);
    button->setChecked(open);
    button->setAutoRaise(true);
    // A disclosure triangle, not a pressed button, when open.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(title);
    titleLayout->addWidget(button);
    titleLayout->addStretch(1);
    content->setObjectName(QStringLiteral("view") + name);
    content->setVisible(open);
    m_sections->addWidget(titleBar);
    m_sections->addWidget(content);
    // Appended as a pair, title bar first: this order gives the 2 * section indices.
    m_viewsArray << titleBar << content;
    // toggled also fires for setChecked from code, which then resizes the window as a click would.
    connect(button, &QToolButton::toggled, this, [this, button] { disclosureAction(button); });
}

void MCGetInfoWindowController::disclosureAction(QToolButton *sender)
{
    // The title bar found, its content is the next entry; an unknown sender changes nothing.
    const int index = m_viewsArray.indexOf(sender->parentWidget());
    QWidget *content = m_viewsArray.value(index + 1);
    if (index < 0 || !content)
        return;
    const bool open = sender->isChecked();
    sender->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // Measured before the content hides or shows, with the spacing it takes in the column.
    const int h = content->sizeHint().height() + m_sections->spacing();
    content->setVisible(open);
    // Example: a 100 px section with spacing 0 opening in a 400 px window gives d = -100, a 500 px
    // window and a maximum 100 px higher; shutting gives the reverse.
    const int d = open ? -h : h;
    const int newHeight = height() - d;
    m_currentWindowMaxHeight -= d;
    // The window keeps its top edge: a resize moves only the bottom one.
    if (open)
        setMaximumSize(MaximumWidth, m_currentWindowMaxHeight);
    resize(width(), newHeight);
    setMaximumSize(MaximumWidth, m_currentWindowMaxHeight);
}

void MCGetInfoWindowController::setCurrentNode(const MCNodePtr &node)
{
    // A null node leaves the window as it is.
    if (!node)
        return;
    const QString path = node->filePath();
    // The root path shows the home name and icon rather than its own.
    const bool root = path == QLatin1String("/");
    setWindowTitleWithIcon(path, root ? MCFunctions::getHomeIcon() : node->fileIcon());
    m_infoForFile = path;

    if (node->isDir()) {
        // A folder has no size in the header; its General Size row shows its item count instead.
        m_textFieldSize->setText(QStringLiteral("--"));
    } else {
        MCFileSizeFormatter formatter;
        // Base-ten units with one decimal digit.
        formatter.setUseBaseTenUnits(true);
        formatter.setMaximumFractionDigits(1);
        m_textFieldSize->setText(formatter.stringFromNumber(double(node->fileSize())));
    }
    const QString name = root ? homeName() : node->fileName();
    m_textFieldFilename->setFullText(MCString::stringForName(name));
    m_textFieldModified->setText(tr("Modified: %1").arg(dateText(node->fileDateModified())));
    // Wide enough for the header's date and size at the font in use; a long name is cut.
    if (!isVisible()) {
        const QLayout *row = m_imageNode->parentWidget()->layout();
        const QMargins margins = row->contentsMargins();
        const int texts = qMax(m_textFieldModified->minimumSizeHint().width(),
                               m_textFieldFilename->minimumSizeHint().width() + row->spacing() +
                                   m_textFieldSize->minimumSizeHint().width());
        const int wanted =
            margins.left() + m_imageNode->width() + row->spacing() + texts + margins.right();
        resize(qBound(width(), wanted, MaximumWidth), height());
    }
    m_imageNode->setPixmap(
        (root ? MCFunctions::getHomeIcon() : node->fileIcon()).pixmap(m_imageNode->size()));

    setGeneral(node);
    m_textFieldRename->setText(name);
    // A long name shows from its start, as in the header.
    m_textFieldRename->setCursorPosition(0);
    // The three More Info titles read "---"; their values are left untouched.
    for (int i = 1; i <= 3; ++i)
        findChild<QLabel *>(QStringLiteral("textField%1Title").arg(i))
            ->setText(QStringLiteral("---"));
    // The best image at hand now; a better one may follow.
    if (m_previews)
        setPreviewImage(m_previews->previewForNode(node.data(), PreviewSize, &m_showsThumbnail));
    else
        setPreviewImage(node->fileIcon().pixmap(128));
    // Nothing is being edited when the window opens.
    setFocus(Qt::OtherFocusReason);
}

void MCGetInfoWindowController::setWindowTitleWithIcon(const QString &path, const QIcon &icon)
{
    // The title carries only the path's last component, or the home name for the root.
    const QString name =
        path == QLatin1String("/") ? homeName() : MCRemotePath::lastComponent(path);
    setWindowTitle(tr("%1 Info").arg(MCString::stringByIsolatingName(name)));
    setWindowIcon(icon);
}

void MCGetInfoWindowController::setGeneral(const MCNodePtr &node)
{
    const QString parent = MCRemotePath::parentOf(node->filePath());
    // The root and items directly under it both show the home name, as their parent is "/" or
    // empty.
    m_textGeneralWhere->setText(parent == QLatin1String("/") || parent.isEmpty() ? homeName()
                                                                                 : parent);
    if (node->isDir()) {
        followFolder(node);
    } else {
        // Exact bytes with the locale's grouping; in an English locale 1234 gives "1,234 bytes"
        // and 1 gives "1 byte".
        const QString number = QLocale().toString(node->fileSize());
        m_textGeneralSize->setText(node->fileSize() == 1 ? tr("%1 byte").arg(number)
                                                         : tr("%1 bytes").arg(number));
    }
    m_textGeneralModified->setText(dateText(node->fileDateModified()));
    m_textGeneralKind->setText(node->fileKind());
    // Nothing is shown for Added.
    m_textGeneralAdded->clear();
}

void MCGetInfoWindowController::followFolder(const MCNodePtr &node)
{
    // A second folder replaces the first: the old copy is no longer observed.
    if (const MCNodePtr followed = m_folderTree.rootNode())
        followed->removeObserver(this);
    const MCNodePtr folder = ownCopy(node);
    m_folderTree = MCNodeTreeUpdater(folder);
    // Items listed, added or removed later change the count the window shows.
    folder->addObserver(this);
    showItemsCount();
    if (!m_objects)
        return;
    MONotificationCenter *center = m_objects->notificationCenter();
    // Removed first, so that following another folder does not subscribe the window twice to each
    // name.
    center->removeObserver(this);
    QStringList names = MCNodeTreeUpdater::updateNotifications();
    // Also the listing's arrival, which fills the copy of a folder that was not listed.
    names.append(MOObjectsListDidFetchNotification);
    for (const QString &name : qAsConst(names))
        center->addObserver(this, &MCGetInfoWindowController::objectsNotification, name);
    // Not listed where it was shown (a folder seen from its parent): listed for the window.
    if (folder->childrenDirty())
        m_objects->listObjectsAtPath(folder->filePath(), false, QVariant());
}

void MCGetInfoWindowController::objectsNotification(const MOPostedNotification &notification)
{
    // The updater brings the copy up to date first, so the count shown is the new one.
    m_folderTree.applyNotification(notification);
    showItemsCount();
}

void MCGetInfoWindowController::showItemsCount()
{
    // The count comes from the window's own copy, never from a view's folder.
    if (const MCNodePtr folder = m_folderTree.rootNode())
        m_textGeneralSize->setText(MCString::stringWithItemsCount(long(folder->childrenCount())));
}

void MCGetInfoWindowController::nodeChanged(MCAbstractObjectNode *node)
{
    // Only a change of the followed folder itself moves the count.
    if (node == m_folderTree.rootNode().data())
        showItemsCount();
}

void MCGetInfoWindowController::setPreviewImage(const QPixmap &image)
{
    // A null image keeps the picture already shown.
    if (image.isNull())
        return;
    m_previewSource = image;
    fitPreviewImage();
}

void MCGetInfoWindowController::fitPreviewImage()
{
    if (m_previewSource.isNull())
        return;
    // The room is empty before the layout has run; the label's Resize event calls this again then.
    const QSize room = m_imagePreview->contentsRect().size();
    if (room.isEmpty())
        return;
    const QSize size = m_previewSource.size();
    // A picture that fits keeps its own size; a larger one is scaled down inside the room.
    // Example: 512x512 into 280x220 gives 220x220.
    m_imagePreview->setPixmap(
        size.boundedTo(room) == size
            ? m_previewSource
            : m_previewSource.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool MCGetInfoWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_imagePreview && event->type() == QEvent::Resize)
        fitPreviewImage();
    return QWidget::eventFilter(watched, event);
}

void MCGetInfoWindowController::previewUpdatedForNodeWithThumbnailAndSize(const QString &path,
                                                                          const QPixmap &thumbnail,
                                                                          uint size)
{
    // The large thumbnail, or any thumbnail while the file's icon stands in for it.
    if (path != m_infoForFile || (size != PreviewSize && m_showsThumbnail))
        return;
    // Example: while the icon shows, a 128 px thumbnail is taken and the flag set; after that only
    // a 512 px one replaces it.
    m_showsThumbnail = true;
    setPreviewImage(thumbnail);
}

void MCGetInfoWindowController::closeEvent(QCloseEvent *event)
{
    // Once closed, the window takes no more previews; the accepted event lets WA_DeleteOnClose
    // delete it.
    if (m_previews)
        m_previews->removeDelegate(this);
    event->accept();
}
