#include "mlistingdeadline.h"

#include <QtGlobal>

namespace {

constexpr int DefaultListingDeadline = 120000;

} // namespace

int mListingDeadline()
{
    // Read at each listing, so that a test may shorten it for the one listing it lets trickle.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("LUMARIN_LISTING_DEADLINE_MS", &ok);
    return ok && value > 0 ? value : DefaultListingDeadline;
}
