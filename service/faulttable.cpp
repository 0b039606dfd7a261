/*
 * Holds the injected faults behind one mutex in the order they were added. take hands out the
 * first matching fault and uses up one of its counts, add appends a fault, and clear empties the
 * list.
 */
#include "faulttable.h"

void FaultTable::add(const Fault &fault)
{
    std::lock_guard<std::mutex> lock(mutex);
    faults.push_back(fault);
}

std::optional<Fault> FaultTable::take(const std::string &method, const std::string &path,
                                      bool onReusedConnection)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (!it->matches(method, path, onReusedConnection))
            continue;
        const Fault fault = *it;
        // A count of -1 is never decremented, so such a fault stays. The returned copy carries the
        // count from before this use, and the erase is harmless because the loop returns at once.
        if (it->count > 0 && --it->count == 0)
            faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

void FaultTable::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    faults.clear();
}
