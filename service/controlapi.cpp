/*
 * Registers the test control routes under "/__control". They add faults to faultTable, read or
 * clear the request log, and reset faults, transfer switches and the log in one call. The account,
 * object, transfer and social controls add their own routes under the same prefix. The /bytes
 * route streams a predictable byte pattern of any length; it builds nothing in memory beyond one
 * shared buffer, and it stops when the stop flag is raised.
 */
#include "controlapi.h"

#include "jsonbody.h"
#include "jsonreply.h"
#include "router.h"
#include "socialcontrol.h"
#include "stopflag.h"
#include "transferswitchtable.h"

#include <algorithm>

namespace {

const std::string prefix = "/__control";

// Byte n of /bytes is n % 251: cheap to check at any offset, and never aligned with the
// power-of-two chunk sizes of a transfer.
constexpr size_t patternPeriod = 251;
// The most the content provider writes in one call.
constexpr size_t chunkSize = 64 * 1024;

const std::string &bytePattern()
{
    // Built once, on first use; C++11 makes this static initialization thread-safe. The buffer
    // holds chunkSize + patternPeriod bytes, so a window starting at any offset % 251 (at most
    // 250) still has chunkSize bytes after it. For offset 1000 the window starts at index 247 and
    // ends at most at 65783, within the 65787 bytes.
    static const std::string pattern = [] {
        std::string bytes(chunkSize + patternPeriod, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % patternPeriod);
        return bytes;
    }();
    return pattern;
}

} // namespace

ControlApi::ControlApi(const StopFlag &stopFlag, AccountStore &accounts, ObjectStore &objects,
                       TransferSwitchTable &transferSwitches, UploadStore &uploads,
                       SocialControl &socialControl)
    : stopFlag(stopFlag)
    , accountControl(accounts)
    , objectControl(accounts, objects)
    , transferSwitches(transferSwitches)
    , transferControl(transferSwitches, uploads)
    , socialControl(socialControl)
{}

bool ControlApi::isControlPath(const std::string &path)
{
    // Matches the prefix only at a path-segment boundary: "/__control" and "/__control/fault"
    // match, but "/__controls" does not.
    return path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

std::string ControlApi::controlPrefix()
{
    return prefix;
}

void ControlApi::addRoutes(Router &router)
{
    router.add("POST", prefix + "/fault",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   const std::optional<QJsonObject> json = JsonBody::object(request, response);
                   // When the body is not a JSON object, the handler returns and leaves the
                   // response as JsonBody::object set it.
                   if (!json)
                       return;
                   QString error;
                   const std::optional<Fault> fault = Fault::fromJson(*json, &error);
                   if (!fault) {
                       JsonReply::sendErrors(response, 400, {error});
                       return;
                   }
                   // A fault that fails Fault::fromJson is rejected above with its error text, so
                   // only parsed faults reach the table.
                   faultTable.add(*fault);
                   JsonReply::send(response, 200, {});
               });

    router.add("GET", prefix + "/requests",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   // httplib returns an empty string for a missing "path" parameter, and the value
                   // goes to log.toJson as given.
                   const QByteArray path =
                       QByteArray::fromStdString(request.get_param_value("path"));
                   // Sent as a double, because QJsonValue stores every number as a double.
                   const double last = double(log.lastNumber());
                   JsonReply::send(response, 200,
                                   {{QStringLiteral("requests"), log.toJson(path)},
                                    {QStringLiteral("last"), last}});
               });
    router.add(
        "DELETE", prefix + "/requests",
        [this](const httplib::Request &, httplib::Response &response, const RouteCaptures &) {
            log.clear();
            JsonReply::send(response, 200, {});
        });

    router.add(
        "POST", prefix + "/reset",
        [this](const httplib::Request &, httplib::Response &response, const RouteCaptures &) {
            // Accounts and objects are not touched by the reset.
            faultTable.clear();
            transferSwitches.clear();
            log.clear();
            JsonReply::send(response, 200, {});
        });

    accountControl.addRoutes(router, prefix);
    objectControl.addRoutes(router, prefix);
    transferControl.addRoutes(router, prefix);
    socialControl.addRoutes(router, prefix);

    // Streamed, so that a large size never sits in memory.
    router.add("GET", prefix + "/bytes",
               [this](const httplib::Request &request, httplib::Response &response,
                      const RouteCaptures &) {
                   bool ok = false;
                   // toLongLong fails on empty or non-numeric text, so a missing size also gets
                   // the 400.
                   const qlonglong size =
                       QByteArray::fromStdString(request.get_param_value("size")).toLongLong(&ok);
                   if (!ok || size < 0) {
                       JsonReply::sendErrors(
                           response, 400, {QStringLiteral("size must be a non-negative integer")});
                       return;
                   }
                   response.status = 200;
                   if (size == 0) {
                       // A zero size is answered with an empty body directly, without a content
                       // provider.
                       response.set_content(std::string(), "application/octet-stream");
                       return;
                   }
                   // httplib calls the provider repeatedly with the current offset and the bytes
                   // still owed. Each call writes at most chunkSize bytes, and the next call
                   // resumes from the advanced offset. Returning false ends the transfer once the
                   // stop flag is raised.
                   response.set_content_provider(
                       size_t(size), "application/octet-stream",
                       [this](size_t offset, size_t length, httplib::DataSink &sink) {
                           if (stopFlag.isRaised())
                               return false;
                           const std::string &pattern = bytePattern();
                           // Starting at offset % 251 makes byte k of this write equal (offset +
                           // k) % 251, so the stream matches the pattern at every offset however
                           // the calls split it.
                           return sink.write(pattern.data() + offset % patternPeriod,
                                             std::min(length, chunkSize));
                       });
               });
}
