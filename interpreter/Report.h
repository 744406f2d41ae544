#pragma once
// The report of a run: after a run that calculated a pattern, the fit
// figures, one record per variable and one per DATA and EXPERIMENTAL object,
// gathered into one tree of results records for the report writers.

#include <memory>
#include <optional>
#include <string>

#include "data/PoolObjects.h"
#include "language/results/ResultsMain.h"

namespace Dovrakel {

class IPools;

class Report {
public:
    // `pools` is the run state of the interpreter; not owned, outlives the report.
    explicit Report(IPools* pools);

    // Builds Results. No pool, or a χ² that is NaN or exactly 0 (no pattern
    // calculated), leaves Results null. A recorded error stops the collection
    // where it stands; the records gathered so far stay, and the errors are
    // listed on the terminal.
    void GenerateResults(const Objects::PoolObjects* pool, const std::string& workName,
                         const std::optional<std::string>& scriptText);

    // The records of the last call; null when it found no fit.
    std::shared_ptr<Results::ResultsMain> Results;

private:
    void Collect(const Objects::PoolObjects& pool, const std::optional<std::string>& scriptText, const std::string& workName,
                 Results::ResultsMain& main) const;
    void CollectVariables(Results::ResultsMain& main) const;
    bool CollectDataObjects(const Objects::PoolObjects& pool, Results::ResultsMain& main) const;
    void WriteErrors() const;

    IPools* pools_;
};

}  // namespace Dovrakel
