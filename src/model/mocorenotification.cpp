/*
 * Reads a posted notification's core message, stored under MOInnerNotificationObjectKey in its
 * userInfo. The constructor keeps that value only if it converts to MNotification. Every accessor
 * goes through attribute(), which returns an invalid value when no message is held, so each reads
 * as empty, zero or none. Storage objects and transfer requests are turned into model types by
 * MOCoreValues.
 */
#include "mocorenotification.h"

#include "mnotification.h"
#include "mobjecttransfer.h"
#include "mobjecttransferrequest.h"
#include "moconstants.h"
#include "mocorevalues_p.h"
#include "mostrongnsobjectcontainer.h"
#include "mstorageobject.h"

MOCoreNotification::MOCoreNotification(const MOPostedNotification &notification)
    : m_inner(notification.userInfo.value(MOInnerNotificationObjectKey))
{
    // An invalid value then stands for "no core message" in every accessor below.
    if (!m_inner.canConvert<MNotification>())
        m_inner = QVariant();
}

QVariant MOCoreNotification::attribute(int attribute) const
{
    if (!m_inner.isValid())
        return QVariant();
    // The int is cast straight to the core's attribute enum, so callers must pass one of its
    // values.
    return m_inner.value<MNotification>().attribute(MNotification::Attribute(attribute));
}

QString MOCoreNotification::message() const
{
    return m_inner.isValid() ? m_inner.value<MNotification>().message() : QString();
}

QString MOCoreNotification::details() const
{
    return attribute(MNotification::Details).toString();
}

quint64 MOCoreNotification::type() const
{
    // A missing message gives 0, which is outside the Type values 1 to 3.
    return m_inner.isValid() ? quint64(m_inner.value<MNotification>().type()) : 0;
}

std::optional<MOStorageObject> MOCoreNotification::storageObject() const
{
    const MStorageObject object = attribute(MNotification::StorageObject).value<MStorageObject>();
    // A missing attribute converts to an invalid object and so gives none.
    if (!object.isValid())
        return std::nullopt;
    return MOCoreValues::storageObjectWithCXXStorageObject(object);
}

QString MOCoreNotification::path() const
{
    const QVariant path = attribute(MNotification::Path);
    return path.isValid() ? path.toString() : QString();
}

QString MOCoreNotification::additionalPath() const
{
    const QVariant path = attribute(MNotification::AdditionalPath);
    return path.isValid() ? path.toString() : QString();
}

MOObjectTransferRequest MOCoreNotification::transferRequest() const
{
    MObjectTransferRequest request =
        attribute(MNotification::TransferRequest).value<MObjectTransferRequest>();
    // With no request of its own, the request is taken from the named transfer; if neither exists,
    // the null request is converted as it is.
    if (request.isNull())
        request = attribute(MNotification::Transfer).value<MObjectTransfer>().transferRequest();
    return MOCoreValues::objectTransferRequestWithCXXObjectTransferRequest(request);
}

qint64 MOCoreNotification::action() const
{
    return attribute(MNotification::Action).toInt();
}

quint64 MOCoreNotification::errorCode() const
{
    // Goes through uint so a negative int becomes its 32-bit unsigned value. For example, -1 gives
    // 4294967295, not a 64-bit all-ones value.
    return quint64(uint(attribute(MNotification::ErrorCode).toInt()));
}

bool MOCoreNotification::keepsTrying() const
{
    return attribute(MNotification::KeepsTrying).toBool();
}

bool MOCoreNotification::failureEnded() const
{
    return attribute(MNotification::FailureEnded).toBool();
}

QVariant MOCoreNotification::userDataAttribute() const
{
    // The user data is unwrapped from its container before being returned.
    return MOStrongNSObjectContainer::unwrap(attribute(MNotification::UserData));
}
