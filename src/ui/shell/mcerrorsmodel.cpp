/*
 * Collects the core's user messages posted to a notification center into a bounded table of dated
 * rows for a Qt view. The constructor subscribes addError to the center. Each message is dropped
 * if it reports that a failure ended; otherwise it is prefixed with its action name and storage
 * path, dated by the clock, appended as the last row, and trim then removes rows from the front
 * until at most m_maximumCount remain. data answers display text per column, plus tooltip, type
 * and date roles.
 */
#include "mcerrorsmodel.h"

#include "clock.h"
#include "mcstring.h"
#include "moconstants.h"
#include "mocorenotification.h"
#include "monotificationcenter.h"

#include <QLocale>

MCErrorsModel::MCErrorsModel(MONotificationCenter *center, Clock *clock, QObject *parent)
    : QAbstractTableModel(parent)
    , m_clock(clock)
{
    // Without a center no entries arrive by notification; rows then come only from direct addError
    // calls.
    if (center)
        center->addObserver(this, &MCErrorsModel::addError, MONotification);
}

int MCErrorsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children, so a valid parent always gets zero rows,
    // as views and proxies expect.
    return parent.isValid() ? 0 : int(m_errors.size());
}

int MCErrorsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MCErrorsModel::data(const QModelIndex &index, int role) const
{
    // Only the row is checked here; a column outside the enum reaches the default branch of the
    // column switch and gets an empty value.
    if (index.row() < 0 || index.row() >= int(m_errors.size()))
        return QVariant();
    const Entry &entry = m_errors[size_t(index.row())];
    // TypeRole and DateRole answer for every column of the row, the tooltip only for the Error
    // column, and roles not listed here return an empty value.
    switch (role) {
    case TypeRole:
        return entry.type;
    case DateRole:
        return entry.date;
    case Qt::ToolTipRole:
        // The tooltip joins text and details the same way as the display, but goes through
        // stringForToolTip instead of the name isolation.
        return index.column() == ErrorColumn
                   ? QVariant(MCString::stringForToolTip(
                         entry.details.isEmpty()
                             ? entry.text
                             : tr("%1 (the service said: %2)").arg(entry.text, entry.details)))
                   : QVariant();
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (index.column()) {
    case DateColumn:
        // The stored date is converted to local time only when shown, in the short format of the
        // current default locale.
        return QLocale().toString(entry.date.toLocalTime(), QLocale::ShortFormat);
    case TypeColumn:
        return typeName(entry.type);
    case ErrorColumn:
        // Core messages carry names: shown as text that keeps its order. The service's words
        // are isolated too: they turn nothing around them.
        if (entry.details.isEmpty())
            return MCString::stringForName(entry.text);
        // For example, text "UploadAction: timed out" with details "quota" shows as "UploadAction:
        // timed out (the service said: quota)".
        return tr("%1 (the service said: %2)")
            .arg(MCString::stringForName(entry.text),
                 MCString::stringByIsolatingName(entry.details));
    default:
        return QVariant();
    }
}

QVariant MCErrorsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display go to the base class, so they keep the default
    // behaviour.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case DateColumn:
        return tr("Date");
    case TypeColumn:
        return tr("Type");
    case ErrorColumn:
        return tr("Error");
    default:
        return QVariant();
    }
}

void MCErrorsModel::setMaximumCount(int count)
{
    // The floor is 1: setMaximumCount(0) or a negative count keeps one entry.
    m_maximumCount = qMax(1, count);
    trim();
}

void MCErrorsModel::trim()
{
    // For example, 5003 entries with a maximum of 5000 give excess 3, so rows 0 to 2 are removed
    // in one removal announced to views before the erase.
    const int excess = int(m_errors.size()) - m_maximumCount;
    if (excess <= 0)
        return;
    beginRemoveRows(QModelIndex(), 0, excess - 1);
    m_errors.erase(m_errors.begin(), m_errors.begin() + excess);
    endRemoveRows();
}

void MCErrorsModel::addError(const MOPostedNotification &notification)
{
    const MOCoreNotification message(notification);
    // The line that told the failure stays: the page keeps what happened.
    if (message.failureEnded())
        return;
    QString text = message.message();
    // Details are kept only for messages with a nonzero action; a message with action 0 shows its
    // text alone.
    const QString details = message.action() != 0 ? message.details() : QString();
    if (message.action() != 0)
        text = tr("%1: %2").arg(actionName(message.action()), text);
    if (const auto object = message.storageObject())
        text = tr("%1 - %2").arg(object->fullPath(), text);
    // The insertion is announced before trimming, so when the list is full the count briefly
    // exceeds the maximum by one, and the oldest row then goes in a separate removal.
    const int row = int(m_errors.size());
    beginInsertRows(QModelIndex(), row, row);
    m_errors.push_back(Entry{m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc(),
                             message.type(), text, details});
    endInsertRows();
    trim();
}

QString MCErrorsModel::typeName(quint64 type)
{
    // Any type other than these three shows as "Invalid".
    switch (type) {
    case MOCoreNotification::Info:
        return tr("Information");
    case MOCoreNotification::Warning:
        return tr("Warning");
    case MOCoreNotification::Error:
        return tr("Error");
    default:
        return tr("Invalid");
    }
}

QString MCErrorsModel::actionName(qint64 action)
{
    // These names are returned untranslated. Numbers without a case, such as 9, 16 or a negative
    // value, come back as their decimal text.
    switch (action) {
    case 0:
        return QStringLiteral("NoAction");
    case 1:
        return QStringLiteral("ListAction");
    case 2:
        return QStringLiteral("InfoAction");
    case 3:
        return QStringLiteral("DeleteAction");
    case 4:
        return QStringLiteral("CreateDirectoryAction");
    case 5:
        return QStringLiteral("RenameAction");
    case 6:
        return QStringLiteral("CopyAction");
    case 7:
        return QStringLiteral("ShareLinkAction");
    case 11:
        return QStringLiteral("ThumbnailAction");
    case 12:
        return QStringLiteral("UploadAction");
    case 13:
        return QStringLiteral("DownloadAction");
    case 14:
        return QStringLiteral("SyncAction");
    case 15:
        return QStringLiteral("CacheAction");
    default:
        return QString::number(action);
    }
}
