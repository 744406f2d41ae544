#pragma once
// EXPERIMENTAL: a measured powder pattern, its files checked for point
// order, overlap and range before use.

#include "data/ExperimentalBase.h"
#include "language/results/IDataResults.h"

namespace Dovrakel::Objects::Data {

class Experimental final : public ExperimentalBase, public Results::IExperimentalResults {
public:
    // Initialises the properties and processes the record; without a service
    // the shared container's element data service is taken.
    explicit Experimental(const Dovrakel::ObjectFields& record,
                          std::shared_ptr<Atoms::IAtomServices> atomServices = nullptr);

    std::string_view ClassWord() const override { return "EXPERIMENTAL"; }
    // One or more texts: an optional label first, then file names.
    const SignatureTable* ParametersType() const override;

    // The record of the report: the data part, the excluded region's record
    // as Objects[2], and the area under the background (format "G7"); stops
    // where the run is found cancelled.
    void GetResults(Results::ResultsExperimental& record) override;
};

}  // namespace Dovrakel::Objects::Data
