#pragma once
// SEAM: what the results report needs of a profile term. The profile terms of
// the peak-profile work implement IProfileResults; the experiment and phase
// results steps gather their terms' records with GetProfileResults.
//
// IProfileResults::GetResults fills a general record with the term's class
// word, its construction parameters and properties (numbers with their
// uncertainties) and, as its child, the record of the term's split part
// when it has one.

#include <memory>
#include <vector>

#include "language/results/ResultsObjectsGeneral.h"

namespace Dovrakel::Objects::Profiles {

class IProfileResults {
public:
    virtual ~IProfileResults() = default;
    virtual void GetResults(Results::ResultsObjectsGeneral& results) = 0;
};

// One record per term, in order, into `records` (cleared first): each made
// with the empty name and filled by its term. Absent terms are passed over.
inline void GetProfileResults(const std::vector<std::shared_ptr<IProfileResults>>& terms,
                              std::vector<Results::ResultsObjectsGeneral>& records)
{
    records.clear();
    for (const std::shared_ptr<IProfileResults>& term : terms) {
        if (!term) continue;
        Results::ResultsObjectsGeneral record;
        record.set_Name(std::string());
        term->GetResults(record);
        records.push_back(std::move(record));
    }
}

}  // namespace Dovrakel::Objects::Profiles
