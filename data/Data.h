#pragma once
// DATA: a measured x-y pattern, read from one or more XYE files and fitted
// with functions only. The builder makes it bare, then initialises its
// properties and processes its record; it makes DATASIMULATION from this
// header too.

#include "data/DataSimulation.h"
#include "data/DataXYE.h"
#include "language/results/IDataResults.h"

namespace Dovrakel::Objects::Data {

class Data final : public DataXYE, public Results::IDataResults {
public:
    std::string_view ClassWord() const override { return "DATA"; }

    // One or more texts: an optional label first, then file names (a text with an extension).
    const SignatureTable* ParametersType() const override;
    // A blank parameter: 2410.
    void VerifyProcess() override;

    // The record of the report: the data part, then the excluded region's
    // record as Objects[0]; stops where the run is found cancelled.
    void GetResults(Results::ResultsData& record) override;
};

}  // namespace Dovrakel::Objects::Data
