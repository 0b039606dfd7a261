/*
 * Builds the chat pane for one person or group. At the top is a header with the name, the
 * description, the creation date or an online dot, and an add-people button. Below it a splitter's
 * left side stacks a load-failure note, the message table, a removed-from-group note and the
 * message field. The table asks makeRow for each row view, and the rows' requests go on to the
 * social entity, which holds the rows and does the sending. updateHeader recomputes the texts and
 * what may be typed whenever the entity, contact or group signals a change. The emoticon chooser
 * and add-people popover are made on first use. The add-people controller comes from the
 * environment and is moved into the popover only while the popover shows.
 */
#include "mcchatviewcontroller.h"

#include "indsequentialtextselectionmanager.h"
#include "mcaddpeoplecontroller.h"
#include "mcaddpeoplepopover.h"
#include "mcbuttonchatplus.h"
#include "mcchatenvironment.h"
#include "mcchatfilerowview.h"
#include "mcchatlabel.h"
#include "mcchatmessagefield.h"
#include "mcchatrowsmodel.h"
#include "mcchatsupport.h"
#include "mcchattablecellview.h"
#include "mcchattableview.h"
#include "mcchattextview.h"
#include "mcelidedlabel.h"
#include "mcemoji.h"
#include "mcemoticonchooser.h"
#include "mcgroup.h"
#include "mcpasteboard.h"
#include "mcstring.h"
#include "mctablecellgroupsend.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

// The table, field and both buttons start without a parent; the layouts and splitter below give
// them one. entity and environment are used at once, so neither may be null here. Later methods
// check m_entity before each use.
MCChatViewController::MCChatViewController(MCSocialEntity *entity, MCChatEnvironment *environment,
                                           QWidget *parent)
    : QWidget(parent)
    , m_entity(entity)
    , m_environment(environment)
    , m_imageViewStatus(new QLabel(this))
    , m_roomName(MCChatLabel::elidedLabel(this, 15, true))
    , m_description(MCChatLabel::elidedLabel(this, 11))
    , m_createdAt(MCChatLabel::plainLabel(this, 11))
    , m_removed(MCChatLabel::plainLabel(this, 11))
    , m_messagesFailing(MCChatLabel::plainLabel(this, 11))
    , m_splitView(new QSplitter(Qt::Horizontal, this))
    , m_rightSplitView(new QWidget(m_splitView))
    , m_table(new MCChatTableView(entity->rowsModel(), environment->sharedEmoji()))
    , m_textView(new MCChatMessageField)
    , m_buttonEmoticon(new QToolButton)
    , m_buttonPlus(new MCButtonChatPlus)
    , m_selectionManager(new INDSequentialTextSelectionManager(this))
{
    setObjectName(QStringLiteral("MCChatViewController"));
    setWindowTitle(entity->title());
    setAcceptDrops(true);
    m_roomName->setObjectName(QStringLiteral("textFieldRoomName"));
    m_description->setObjectName(QStringLiteral("textFieldDescription"));
    m_createdAt->setObjectName(QStringLiteral("textFieldCreatedAt"));
    m_imageViewStatus->setObjectName(QStringLiteral("imageViewStatus"));
    // The fixed 10 by 10 size matches the dot pixmap drawn in updateHeader.
    m_imageViewStatus->setFixedSize(10, 10);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 6);
    auto *names = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_imageViewStatus);
    nameRow->addWidget(m_roomName, 1);
    names->addLayout(nameRow);
    names->addWidget(m_description);
    names->addWidget(m_createdAt);
    header->addLayout(names, 1);
    m_buttonPlus->setObjectName(QStringLiteral("buttonPlus"));
    m_buttonPlus->setAutoRaise(true);
    m_buttonPlus->setToolTip(tr("Add People"));
    header->addWidget(m_buttonPlus, 0, Qt::AlignVCenter);

    // Left pane of the splitter. It cannot be collapsed, and it takes all extra width because only
    // it has a stretch factor.
    auto *chat = new QWidget(m_splitView);
    auto *chatLayout = new QVBoxLayout(chat);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    chatLayout->setSpacing(0);
    // In the chat itself, where its messages would be: the errors page alone leaves a blank
    // chat unexplained.
    m_messagesFailing->setObjectName(QStringLiteral("textFieldMessagesFailing"));
    m_messagesFailing->setTextFormat(Qt::PlainText);
    m_messagesFailing->setWordWrap(true);
    m_messagesFailing->setText(
        tr("The messages of this conversation could not be loaded. Lumarin keeps trying and "
           "shows them once the service answers again."));
    m_messagesFailing->setContentsMargins(12, 6, 12, 6);
    m_messagesFailing->hide();
    chatLayout->addWidget(m_messagesFailing);
    chatLayout->addWidget(m_table, 1);
    m_removed->setObjectName(QStringLiteral("textFieldRemoved"));
    m_removed->setTextFormat(Qt::PlainText);
    m_removed->setWordWrap(true);
    m_removed->setText(tr("You are no longer a member of this group."));
    m_removed->setContentsMargins(12, 6, 12, 0);
    m_removed->hide();
    chatLayout->addWidget(m_removed);
    auto *field = new QHBoxLayout;
    field->setContentsMargins(8, 6, 8, 8);
    m_buttonEmoticon->setObjectName(QStringLiteral("buttonEmoticon"));
    m_buttonEmoticon->setCheckable(true);
    m_buttonEmoticon->setAutoRaise(true);
    m_buttonEmoticon->setText(environment->sharedEmoji().emojiForCode(QStringLiteral(":smile:")));
    m_buttonEmoticon->setFont(MCEmoji::emojiFormat(QString()).font());
    m_buttonEmoticon->setToolTip(tr("Choose an emoticon"));
    m_textView->setFixedHeight(48);
    field->addWidget(m_buttonEmoticon, 0, Qt::AlignTop);
    field->addWidget(m_textView, 1);
    chatLayout->addLayout(field);

    m_rightSplitView->setObjectName(QStringLiteral("rightSplitView"));
    m_rightSplitView->setMinimumWidth(200);
    m_splitView->addWidget(chat);
    m_splitView->addWidget(m_rightSplitView);
    m_splitView->setCollapsible(0, false);
    m_splitView->setCollapsible(1, true);
    m_splitView->setStretchFactor(0, 1);
    // Initial split, chat 600 and side 200, which the side's 200 minimum width also bounds.
    m_splitView->setSizes({600, 200});
    chat->setMinimumWidth(200);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(m_splitView, 1);

    // The table calls this factory whenever it needs a view for an entry, including again for
    // entries scrolled back into view.
    m_table->setRowFactory([this](const MCChatEntryPtr &entry, bool newEntry, QWidget *parent) {
        return makeRow(entry, newEntry, parent);
    });
    connect(m_table, &MCChatTableView::rowViewAdded, this, &MCChatViewController::rowViewAdded);
    connect(m_table, &MCChatTableView::rowViewRemoved, this, &MCChatViewController::rowViewRemoved);
    // Message views join the selection under their row, not their place: a page of older
    // messages moves every place, and views come and go as rows scroll by.
    connect(m_table, &MCChatTableView::rowViewAdded, this, [this](MCChatRowView *view, int) {
        if (auto *cell = qobject_cast<MCChatTableCellView *>(view))
            m_selectionManager->registerTextView(
                cell->textView(),
                QStringLiteral("row-%1").arg(quintptr(cell->entry().data()), 0, 16));
    });
    connect(m_table, &MCChatTableView::rowViewRemoved, this, [this](MCChatRowView *view) {
        if (auto *cell = qobject_cast<MCChatTableCellView *>(view))
            m_selectionManager->unregisterTextView(cell->textView());
    });
    // Any scroll counts as the user having seen the chat, so its notifications are reset.
    connect(m_table, &MCChatTableView::scrolled, this, [this] {
        if (m_entity)
            m_entity->resetChatNotifications();
    });
    // Reaching the top asks the entity for an earlier page of messages.
    connect(m_table, &MCChatTableView::scrolledToTop, this, [this] {
        if (m_entity)
            m_entity->loadOlderMessages();
    });
    connect(m_table, &MCChatTableView::clicked, this, &MCChatViewController::setFirstResponder);
    connect(m_textView, &MCChatMessageField::returnPressed, this,
            &MCChatViewController::sendMessage);
    // Only when the document is empty and the current font differs is the field's text format
    // restored, so the next typed character uses it.
    connect(m_textView, &QTextEdit::textChanged, this, [this] {
        // Emoji insertion and pasting leave the field's own font behind.
        if (m_textView->currentCharFormat().font() != MCEmoji::textFormat().font() &&
            m_textView->document()->isEmpty())
            m_textView->setCurrentCharFormat(MCEmoji::textFormat());
    });
    // The button's checked state drives the chooser. The chooser's closed signal unchecks the
    // button, so both stay in step.
    connect(m_buttonEmoticon, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            emoticonPopOver()->popup(m_buttonEmoticon);
        else if (m_chooser)
            m_chooser->hide();
    });
    connect(m_buttonPlus, &QToolButton::clicked, this, &MCChatViewController::actionAddPeople);
    connect(entity, &MCSocialEntity::scrollToBottomRequested, this,
            &MCChatViewController::scrollToBottom);
    connect(entity, &MCSocialEntity::chatRoomChanged, this, &MCChatViewController::updateHeader);
    // Only contacts and groups have their own change signals. Other entities refresh only on
    // chatRoomChanged and newestMessagesFailingChanged.
    if (auto *contact = qobject_cast<MCContact *>(entity))
        connect(contact, &MCContact::userAccountChanged, this, &MCChatViewController::updateHeader);
    if (auto *group = qobject_cast<MCGroup *>(entity))
        connect(group, &MCGroup::userRemovedChanged, this, &MCChatViewController::updateHeader);
    connect(entity, &MCSocialEntity::newestMessagesFailingChanged, this,
            &MCChatViewController::updateHeader);
    // Fills the header once before any signal arrives.
    updateHeader();
}

MCChatViewController::~MCChatViewController()
{
    // Deleted here, before the base destructor handles the remaining children. Both are null when
    // never opened.
    delete m_chooser;
    delete m_popoverAddPeople;
}

void MCChatViewController::updateHeader()
{
    if (!m_entity)
        return;
    m_roomName->setFullText(MCString::stringForName(m_entity->roomName()));
    m_description->setFullText(MCString::stringForName(m_entity->description()));
    // Groups show their creation date and no online dot; contacts show the dot and no date.
    if (auto *group = qobject_cast<MCGroup *>(m_entity.data())) {
        m_imageViewStatus->hide();
        m_createdAt->setText(tr("%1 %2").arg(tr("created at"), group->createdAtText()));
        m_createdAt->show();
    } else if (auto *contact = qobject_cast<MCContact *>(m_entity.data())) {
        m_createdAt->hide();
        m_imageViewStatus->show();
        QPixmap dot(10, 10);
        // Any nonzero online status gives the green dot and "Online"; zero gives grey and
        // "Offline".
        dot.fill(contact->onlineStatus() != 0 ? QColor(76, 187, 23) : QColor(190, 190, 190));
        m_imageViewStatus->setPixmap(dot);
        m_imageViewStatus->setToolTip(contact->onlineStatus() != 0 ? tr("Online") : tr("Offline"));
    }
    // A contact without a conversation has nowhere to send to, nor a group the user was taken
    // out of.
    auto *group = qobject_cast<MCGroup *>(m_entity.data());
    const bool removed = group && group->isUserRemoved();
    m_removed->setVisible(removed);
    m_messagesFailing->setVisible(m_entity->newestMessagesFailing());
    // Also in a window not active now: it gets the keyboard back later.
    const bool typing = window()->focusWidget() == m_textView;
    // An identifier of 0 or less means no conversation yet, so the field is off. The emoticon
    // button is turned off only for a removed user.
    m_textView->setEnabled(m_entity->identifier() > 0 && !removed);
    m_buttonEmoticon->setEnabled(!removed);
    // The keyboard stays with the messages rather than moving on to the next button, where
    // a key meant for the field would press it.
    if (typing && !m_textView->isEnabled())
        m_table->setFocus(Qt::OtherFocusReason);
}

QString MCChatViewController::senderNameOf(const MCChatEntry *entry) const
{
    const MCChatSupport &support = m_environment->chatSupport();
    // Message entries name their sender themselves. File entries name the user from the signed-in
    // account, or others by contact name, falling back to the address. Other kinds give an empty
    // name.
    if (const auto *message = qobject_cast<const MCChatMessageEntry *>(entry))
        return message->senderName(support, m_environment->signedInAccount());
    if (const auto *file = qobject_cast<const MCChatCollaborationEntry *>(entry)) {
        if (file->itsMe()) {
            const MOUserAccount me = m_environment->signedInAccount();
            // Trimmed so that a missing part leaves no stray space: "Ann" and "" give "Ann".
            return QStringLiteral("%1 %2").arg(me.firstName(), me.lastName()).trimmed();
        }
        const MCContact *contact = support.contactByEmail(file->collaboration().sender().email());
        return contact ? contact->fullName() : file->collaboration().sender().email();
    }
    return QString();
}

QPixmap MCChatViewController::avatarOf(const MCChatEntry *entry) const
{
    // The user's own entries get no avatar. A sender without a contact gets a null pixmap, and for
    // other kinds the address looked up stays empty.
    if (entry->itsMe())
        return QPixmap();
    QString email;
    if (const auto *message = qobject_cast<const MCChatMessageEntry *>(entry))
        email = message->message().sender().email();
    else if (const auto *file = qobject_cast<const MCChatCollaborationEntry *>(entry))
        email = file->collaboration().sender().email();
    const MCContact *contact = m_environment->chatSupport().contactByEmail(email);
    return contact ? contact->avatar() : QPixmap();
}

MCChatRowView *MCChatViewController::makeRow(const MCChatEntryPtr &entry, bool newEntry,
                                             QWidget *parent)
{
    // Date and empty rows are passive views. Message and file rows get their request signals wired
    // to the entity here, once per view made.
    switch (entry->kind()) {
    case MCChatEntry::DateRow:
        return new MCChatDateRowView(entry, parent);
    case MCChatEntry::EmptyRow:
        return new MCChatRowView(entry, QStringLiteral("emptyRow"), parent);
    case MCChatEntry::MessageRow: {
        auto *row =
            new MCChatTableCellView(entry, newEntry, senderNameOf(entry.data()),
                                    avatarOf(entry.data()), m_environment->sharedEmoji(), parent);
        // The row hands back its entry, so retry and removal act on that entry even after rows
        // above it have moved.
        connect(row, &MCChatTableCellView::sendAgainRequested, this,
                [this](const MCChatEntryPtr &entry) {
                    if (m_entity)
                        m_entity->sendMessageAgain(entry);
                });
        connect(row, &MCChatTableCellView::removeRequested, this,
                [this](const MCChatEntryPtr &entry) {
                    if (m_entity)
                        m_entity->removeUnsentMessage(entry);
                });
        return row;
    }
    case MCChatEntry::CollaborationRow: {
        // The kind says this is a collaboration entry, which is what makes the static cast valid.
        const auto *file = static_cast<const MCChatCollaborationEntry *>(entry.data());
        auto *group = qobject_cast<MCGroup *>(m_entity.data());
        // The user's own file in a group chat gets the group-send row, which needs the group and
        // environment. Any other file, or a group file in an entity that is not an MCGroup, gets
        // the plain file row with an avatar.
        MCChatFileRowView *row =
            file->itsMe() && file->isGroupChat() && group
                ? new MCTableCellGroupSend(entry, senderNameOf(file), group, m_environment, parent)
                : new MCChatFileRowView(entry, senderNameOf(file), avatarOf(file), parent);
        connect(row, &MCChatFileRowView::sendRequested, this,
                &MCChatViewController::sendCollaboration);
        connect(row, &MCChatFileRowView::cancelRequested, this,
                &MCChatViewController::cancelSendCollaboration);
        connect(row, &MCChatFileRowView::acceptRequested, this,
                &MCChatViewController::acceptCollaboration);
        connect(row, &MCChatFileRowView::declineRequested, this,
                &MCChatViewController::declineCollaboration);
        connect(row, &MCChatFileRowView::showRequested, this,
                &MCChatViewController::goToReceivedFile);
        return row;
    }
    }
    // A kind not listed above gives no row view.
    return nullptr;
}

void MCChatViewController::drawAllRows()
{
    m_table->drawAllRows();
}

void MCChatViewController::scrollToBottom()
{
    m_table->scrollToBottom();
}

bool MCChatViewController::isLastRowVisible() const
{
    // A hidden chat never counts as showing its last row.
    return isVisible() && m_table->isLastRowVisible();
}

QDateTime MCChatViewController::lastItemSentAtDate() const
{
    return m_table->lastItemSentAtDate();
}

void MCChatViewController::setFirstResponder()
{
    // The keyboard goes to the field when typing is possible, otherwise to the messages.
    if (m_textView->isEnabled())
        m_textView->setFocus(Qt::OtherFocusReason);
    else
        m_table->setFocus(Qt::OtherFocusReason);
}

void MCChatViewController::sendMessage()
{
    const QString text = m_textView->toPlainText();
    // Nothing goes out for an empty field, a missing entity, a chat without a conversation yet or
    // a disabled field.
    if (text.isEmpty() || !m_entity || m_entity->identifier() <= 0 || !m_textView->isEnabled())
        return;
    MOMessage message;
    message.setBody(m_environment->sharedEmoji().unemojify(text));
    // The service keeps whole seconds; the echo must match the pending row.
    message.setSentAt(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()));
    message.setSender(m_environment->signedInAccount());
    // The pending row is added and shown before the send starts, so the message appears at once.
    m_entity->addPendingMessage(message);
    scrollToBottom();
    m_environment->sendMessage(message, m_entity);
    m_textView->clear();
    // Clearing may leave an emoji font as the current format, so the text format is set again.
    m_textView->setCurrentCharFormat(MCEmoji::textFormat());
}

MCEmoticonChooser *MCChatViewController::emoticonPopOver()
{
    // Made once and parented here. The closed connection keeps the toggle button unchecked after
    // the chooser closes itself.
    if (!m_chooser) {
        m_chooser = new MCEmoticonChooser(m_environment->sharedEmoji(), this);
        connect(m_chooser, &MCEmoticonChooser::emoticonChosen, this,
                &MCChatViewController::emoticonClicked);
        connect(m_chooser, &MCEmoticonChooser::closed, this,
                [this] { m_buttonEmoticon->setChecked(false); });
    }
    return m_chooser;
}

void MCChatViewController::emoticonClicked(const QString &shortcode)
{
    // The chooser hides first and the emoji goes in at the field's cursor in its own format. The
    // typing format is reset and the code is recorded as recently used before the keyboard returns
    // to the field.
    if (m_chooser)
        m_chooser->hide();
    QTextCursor cursor = m_textView->textCursor();
    m_environment->sharedEmoji().emojify(shortcode).insertInto(cursor);
    m_textView->setCurrentCharFormat(MCEmoji::textFormat());
    m_environment->sharedEmoji().addRecentUsed(shortcode);
    setFirstResponder();
}

MCAddPeoplePopover *MCChatViewController::popoverAddPeople()
{
    // Made once. Its buttons, search field and close signal are wired only here, so later openings
    // reuse the same connections.
    if (!m_popoverAddPeople) {
        m_popoverAddPeople = new MCAddPeoplePopover(this);
        connect(m_popoverAddPeople->buttonCreateGroup(), &QPushButton::clicked, this,
                &MCChatViewController::actionCreateGroup);
        connect(m_popoverAddPeople->buttonCancel(), &QPushButton::clicked, this,
                &MCChatViewController::actionDoNotCreateGroup);
        connect(m_popoverAddPeople->searchFieldAddPeople(), &QLineEdit::textChanged, this,
                [this](const QString &text) {
                    if (m_addPeopleController)
                        m_addPeopleController->setFilterText(text);
                });
        connect(m_popoverAddPeople, &MCAddPeoplePopover::closed, this,
                &MCChatViewController::popoverAddPeopleDidClose);
    }
    return m_popoverAddPeople;
}

void MCChatViewController::actionAddPeople()
{
    if (!m_entity)
        return;
    MCAddPeoplePopover *popover = popoverAddPeople();
    // A click while the popover already shows does nothing.
    if (popover->isVisible())
        return;
    // Asked for once and then kept. If the environment gives none, no popover opens.
    if (!m_addPeopleController)
        m_addPeopleController = m_environment->newAddPeopleController(this);
    if (!m_addPeopleController)
        return;
    popover->buttonCreateGroup()->setEnabled(false);
    popover->textFieldAddPeople()->setText(tr("Add People"));
    QWidget *host = popover->tableView();
    // The shared controller is moved into the popover's table area and sized to it.
    // popoverAddPeopleDidClose moves it back under this widget.
    m_addPeopleController->setParent(host);
    m_addPeopleController->setGeometry(host->rect());
    m_addPeopleController->show();
    // The chat's people are not offered: they join the group anyway.
    m_addPeopleController->excludeAccounts(m_entity->rcptAccounts());
    popover->searchFieldAddPeople()->clear();
    // UniqueConnection keeps a single connection even if this runs twice before the close
    // disconnects it.
    connect(m_addPeopleController, &MCAddPeopleController::selectedContactsChanged, this,
            &MCChatViewController::selectedContactsChanged, Qt::UniqueConnection);
    popover->popup(m_buttonPlus);
}

void MCChatViewController::selectedContactsChanged()
{
    if (!m_popoverAddPeople || !m_addPeopleController)
        return;
    const int count = m_addPeopleController->selectedContacts().size();
    // Example: three selected gives "Add People (3 selected)" and enables Create Group; none gives
    // plain "Add People" and disables it.
    m_popoverAddPeople->textFieldAddPeople()->setText(
        count < 1 ? tr("Add People") : tr("%1 (%2 selected)").arg(tr("Add People")).arg(count));
    m_popoverAddPeople->buttonCreateGroup()->setEnabled(count >= 1);
}

void MCChatViewController::actionCreateGroup()
{
    // Ignored while nothing is selected or a group is already being made.
    if (!m_addPeopleController || m_addPeopleController->selectedContacts().isEmpty() ||
        m_addPeopleController->isCreating())
        return;
    m_addPeopleController->showPanel(this);
    if (m_popoverAddPeople)
        m_popoverAddPeople->hide();
}

void MCChatViewController::actionDoNotCreateGroup()
{
    if (m_popoverAddPeople)
        m_popoverAddPeople->hide();
}

void MCChatViewController::popoverAddPeopleDidClose()
{
    if (!m_addPeopleController)
        return;
    // Disconnected so that selection changes while the controller is hidden no longer touch the
    // popover's label and button.
    disconnect(m_addPeopleController, &MCAddPeopleController::selectedContactsChanged, this,
               &MCChatViewController::selectedContactsChanged);
    m_addPeopleController->hide();
    m_addPeopleController->setParent(this);
}

void MCChatViewController::sendCollaboration(const MCChatCollaborationEntryPtr &entry)
{
    if (m_entity)
        m_entity->sendCollaboration(entry);
}

void MCChatViewController::cancelSendCollaboration(const MCChatCollaborationEntryPtr &entry)
{
    if (m_entity)
        m_entity->cancelSendCollaborationEntry(entry);
}

void MCChatViewController::acceptCollaboration(const MCChatCollaborationEntryPtr &entry)
{
    if (m_entity)
        m_entity->acceptCollaboration(entry);
}

void MCChatViewController::declineCollaboration(const MCChatCollaborationEntryPtr &entry)
{
    if (m_entity)
        m_entity->declineCollaboration(entry);
}

void MCChatViewController::goToReceivedFile(const MCChatCollaborationEntryPtr &entry)
{
    // Once accepted, the invitation names the copy in the user's store.
    const MOStorageObject copy = entry->storageObject();
    // When the entry names a stored copy, that copy's folder and label are used as they are.
    if (copy.type() != MOStorageObject::Invalid) {
        m_environment->goToReceivedFile(copy.basePath(), copy.label());
        return;
    }
    // Otherwise the resource path is split at its last slash. "/Docs/a.txt" gives "/Docs" and
    // "a.txt", "/a.txt" gives "/" and "a.txt", and a path without a slash goes nowhere.
    const QString destination = entry->collaboration().resource().toString();
    const int slash = destination.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return;
    m_environment->goToReceivedFile(slash > 0 ? destination.left(slash) : QStringLiteral("/"),
                                    destination.mid(slash + 1));
}

void MCChatViewController::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // A drag is taken only when it carries remote store paths or local files.
    if (!MCPasteboard::remotePaths(data).isEmpty() || !MCPasteboard::localFilePaths(data).isEmpty())
        event->acceptProposedAction();
}

void MCChatViewController::dragMoveEvent(QDragMoveEvent *event)
{
    // Every move is accepted because only a drag accepted on entering reaches here.
    event->acceptProposedAction();
}

void MCChatViewController::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    const QStringList remote = MCPasteboard::remotePaths(data);
    // Remote paths take precedence: local files are read only when the drag carries no remote
    // path.
    const QStringList local = remote.isEmpty() ? MCPasteboard::localFilePaths(data) : QStringList();
    if (!m_entity || (remote.isEmpty() && local.isEmpty()))
        return;
    // Marked as a copy, so a source that follows the action keeps its items.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QMap<QString, QStringList> external;
    if (!local.isEmpty())
        external.insert(MCSocialEntity::LocalFiles, local);
    // Local files go under the LocalFiles key next to the remote paths, and the window is passed
    // on for anything the send has to show.
    m_entity->sendFilesFromCloud(remote, external, window());
}
