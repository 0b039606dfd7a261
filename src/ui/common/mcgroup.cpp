/*
 * Implements a group conversation as a social entity. It keeps its own copy of the service's
 * conversation record and derives the header texts from that copy. setChatRoom and setUserRemoved
 * work together. A new record that lists the signed-in user clears the removed mark. Marking the
 * user removed drops the user from the record through setChatRoom, which leaves the mark alone
 * because the user is no longer listed.
 */
#include "mcgroup.h"

#include "mcchatenvironment.h"
#include "mcchatsupport.h"
#include "mcdateformatter.h"
#include "mcstring.h"

#include <QIcon>

#include <algorithm>

MCGroup::MCGroup(const MOConversation &room, QObject *parent)
    : MCSocialEntity(parent)
    , m_chatRoom(room)
{
    // Every group starts with the icon theme's users picture at 32 pixels until setRoomImage is
    // called again.
    setRoomImage(QIcon::fromTheme(QStringLiteral("system-users")).pixmap(32));
}

void MCGroup::setChatRoom(const MOConversation &room)
{
    m_chatRoom = room;
    // Emitted before the removed mark is checked, so listeners see the new people first and
    // userRemovedChanged, if it comes, afterwards.
    emit chatRoomChanged();
    // Whatever answer brings the group's people, one that lists the user says the user was
    // added back: a chat left open must take messages again.
    const QString me = myEmail();
    const QList<MOUserAccount> people = room.participants();
    const auto isMe = [&me](const MOUserAccount &person) {
        return person.email().compare(me, Qt::CaseInsensitive) == 0;
    };
    if (m_userRemoved && !me.isEmpty() && std::any_of(people.begin(), people.end(), isMe))
        setUserRemoved(false);
}

void MCGroup::setUserRemoved(bool removed)
{
    if (removed) {
        // The user is taken out of a copy, so the stored record changes only through setChatRoom,
        // which emits chatRoomChanged.
        MOConversation room = m_chatRoom;
        const int before = room.participants().size();
        room.removeParticipantWithEmail(myEmail());
        // A changed count means the user was listed; an unchanged record is not set again, which
        // avoids an extra chatRoomChanged.
        if (room.participants().size() != before)
            setChatRoom(room);
    }
    if (m_userRemoved == removed)
        return;
    m_userRemoved = removed;
    emit userRemovedChanged();
}

QString MCGroup::title() const
{
    // The name goes in raw, so an empty name with identifier 42 gives "://42".
    return QStringLiteral("%1://%2").arg(m_chatRoom.name()).arg(identifier());
}

QString MCGroup::roomName() const
{
    const QString name = m_chatRoom.name();
    // A name of spaces only counts as no name.
    return name.trimmed().isEmpty() ? tr("NO NAME") : MCString::stringByBoundingName(name);
}

QString MCGroup::description() const
{
    const int count = m_chatRoom.participants().size();
    // No members at all gives "0 people".
    return count == 1 ? tr("1 person") : tr("%1 %2").arg(count).arg(tr("people"));
}

QString MCGroup::createdAtAsString() const
{
    return tr("%1 %2").arg(tr("Created at"), createdAtText());
}

QString MCGroup::createdAtText() const
{
    MCDateFormatter dates;
    dates.setDateStyle(MCDateFormatter::MediumStyle);
    dates.setTimeStyle(MCDateFormatter::ShortStyle);
    dates.setDoesRelativeDateFormatting(true);
    return dates.stringFromDate(createdAt());
}

QString MCGroup::usersNames(const QString &separator) const
{
    MCChatEnvironment *env = environment();
    if (!env)
        return QString();
    const QString me = env->signedInAccount().email();
    QStringList emails;
    // Members with the signed-in address, in any case, are left out. Without an environment the
    // result is empty.
    for (const MOUserAccount &member : rcptAccounts()) {
        if (member.email().compare(me, Qt::CaseInsensitive) != 0)
            emails.append(member.email());
    }
    QStringList names;
    for (const QString &email : qAsConst(emails)) {
        // Addresses with no known contact are skipped, so fewer names than other members may be
        // listed.
        if (const MCContact *contact = env->chatSupport().contactByEmail(email))
            names.append(contact->fullName());
    }
    return names.join(separator);
}
