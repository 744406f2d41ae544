#pragma once
// STAND-IN for the report of the results command until the report records
// land: it is created and called as the report will be, and finds no
// results (Results stays empty), so the post-run step says that no results
// were found. The report replaces this header with its own class.

#include <memory>
#include <optional>
#include <string>

namespace Dovrakel {

class IPools;
namespace Objects {
class PoolObjects;
}

class PendingReport {
public:
    explicit PendingReport(IPools* pools) : Pools(pools) {}

    void GenerateResults(const Objects::PoolObjects*, const std::string&, const std::optional<std::string>&)
    {
        Results.reset();
    }

    IPools* Pools;
    // The records of the last call; empty when there are none.
    std::shared_ptr<const void> Results;
};

}  // namespace Dovrakel
