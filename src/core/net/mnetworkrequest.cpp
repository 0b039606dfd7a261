/*
 * Keeps each request setting that QNetworkRequest has no field for in its own user attribute slot,
 * so the values travel with the request into its reply and back. Method, body, flags, identifier
 * and deadline use these slots; user agent and content type use standard headers. The upload
 * device and multipart object are stored as untyped pointers, and no ownership is taken.
 */
#include "mnetworkrequest.h"

namespace {
// Each setting needs its own slot number: two settings sharing one would overwrite each other.
constexpr auto BodyAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
constexpr auto UploadDeviceAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 2);
constexpr auto MultiPartAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 3);
constexpr auto MethodAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 4);
constexpr auto UserInfoAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 5);
constexpr auto RequestIdAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 6);
constexpr auto ReadByCallerAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 7);
constexpr auto JsonObjectReplyAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 8);
constexpr auto AnswerDeadlineAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 9);
constexpr auto OwnConnectionAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 10);
} // namespace

MNetworkRequest::MNetworkRequest(const QUrl &url, RequestMethod method)
    : QNetworkRequest(url)
{
    // Only POST gets a default type; the other methods start with no Content-Type.
    if (method == Post)
        setContentType(QStringLiteral("application/x-www-form-urlencoded"));
    setMethod(method);
}

MNetworkRequest::MNetworkRequest(const QNetworkRequest &other)
    : QNetworkRequest(other)
{}

MNetworkRequest::RequestMethod MNetworkRequest::method() const
{
    // An unset attribute converts to 0, which matches no enumerator, so a request built from a
    // plain QNetworkRequest reports no method.
    return attribute(MethodAttribute).value<RequestMethod>();
}

void MNetworkRequest::setMethod(RequestMethod method)
{
    setAttribute(MethodAttribute, QVariant::fromValue(method));
}

QString MNetworkRequest::userAgent() const
{
    return header(UserAgentHeader).toString();
}

void MNetworkRequest::setUserAgent(const QString &userAgent)
{
    setHeader(UserAgentHeader, userAgent);
}

QString MNetworkRequest::contentType() const
{
    return header(ContentTypeHeader).toString();
}

void MNetworkRequest::setContentType(const QString &contentType)
{
    setHeader(ContentTypeHeader, contentType);
}

void MNetworkRequest::setBody(const QByteArray &body)
{
    setAttribute(BodyAttribute, body);
    // Content-Length follows the byte count, so a 5-byte body sets 5. A later setBody overwrites
    // both the body and the length.
    setHeader(ContentLengthHeader, body.size());
}

QByteArray MNetworkRequest::body() const
{
    return attribute(BodyAttribute).toByteArray();
}

bool MNetworkRequest::hasBody() const
{
    return !body().isEmpty();
}

void MNetworkRequest::setUploadDevice(QIODevice *device)
{
    // Stored as void* so QVariant can hold it without registering QIODevice*. uploadDevice() casts
    // it straight back, so only a QIODevice pointer may be stored here.
    setAttribute(UploadDeviceAttribute, QVariant::fromValue(static_cast<void *>(device)));
}

QIODevice *MNetworkRequest::uploadDevice() const
{
    return static_cast<QIODevice *>(attribute(UploadDeviceAttribute).value<void *>());
}

bool MNetworkRequest::hasUploadDevice() const
{
    return uploadDevice() != nullptr;
}

void MNetworkRequest::setMultiPart(QHttpMultiPart *multiPart)
{
    setAttribute(MultiPartAttribute, QVariant::fromValue(static_cast<void *>(multiPart)));
}

QHttpMultiPart *MNetworkRequest::multiPart() const
{
    return static_cast<QHttpMultiPart *>(attribute(MultiPartAttribute).value<void *>());
}

bool MNetworkRequest::hasMultiPart() const
{
    return multiPart() != nullptr;
}

void MNetworkRequest::setUserInfo(const QVariant &userInfo)
{
    setAttribute(UserInfoAttribute, userInfo);
}

QVariant MNetworkRequest::userInfo() const
{
    return attribute(UserInfoAttribute);
}

void MNetworkRequest::setRequestId(const QString &requestId)
{
    setAttribute(RequestIdAttribute, requestId);
}

QString MNetworkRequest::requestId() const
{
    return attribute(RequestIdAttribute).toString();
}

void MNetworkRequest::setBodyReadByCaller(bool byCaller)
{
    // A null QVariant rather than false, so turning the flag off leaves the attribute as if it had
    // never been set.
    setAttribute(ReadByCallerAttribute, byCaller ? QVariant(true) : QVariant());
}

bool MNetworkRequest::bodyReadByCaller() const
{
    return attribute(ReadByCallerAttribute).toBool();
}

void MNetworkRequest::setRepliesAsJsonObject(bool asJsonObject)
{
    setAttribute(JsonObjectReplyAttribute, asJsonObject ? QVariant(true) : QVariant());
}

bool MNetworkRequest::repliesAsJsonObject() const
{
    return attribute(JsonObjectReplyAttribute).toBool();
}

void MNetworkRequest::setAnswerDeadline(int milliseconds)
{
    // Zero or negative clears the attribute, so answerDeadline() reads 0, meaning no deadline. For
    // example, -5 reads back as 0 and 1500 reads back as 1500.
    setAttribute(AnswerDeadlineAttribute, milliseconds > 0 ? QVariant(milliseconds) : QVariant());
}

int MNetworkRequest::answerDeadline() const
{
    return attribute(AnswerDeadlineAttribute).toInt();
}

void MNetworkRequest::setOwnConnection(bool own)
{
    setAttribute(OwnConnectionAttribute, own ? QVariant(true) : QVariant());
}

bool MNetworkRequest::ownConnection() const
{
    return attribute(OwnConnectionAttribute).toBool();
}
