#pragma once
// EXPERIMENTAL: a measured powder pattern, its files checked for point
// order, overlap and range before use.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // After the base's set-up, each build names every phase drawn without a Lorentz-polarisation
    // factor: with neither Polarization nor MonochromatorTwoTheta no factor applies at all.
    void AllwaysAfterProcess() override;

    // The record of the report: the data part, the capillary's record as
    // Objects[1] and the excluded region's as Objects[2], the radiation lines
    // (with their line-shape terms as Children), profile terms, scattering
    // factors, the phases with their weight fractions (format "F2"), the
    // mixture's density and mass attenuation ("G5"), and the areas under the
    // peaks and the background ("G7"); stops where the run is found cancelled.
    void GetResults(Results::ResultsExperimental& record) override;

    // Each phase's calculated pattern, one curve per data file, and its name
    // (its label, else "Phase " and its 1-based position); none without phases.
    struct PhasesData {
        std::vector<Segments> Curves;
        std::vector<std::string> Names;
    };
    std::optional<PhasesData> GetPhasesData();
    // Each phase's chart ticks and its name; none without phases.
    struct ReflectionsData {
        std::vector<std::vector<std::optional<std::array<double, 2>>>> Positions;
        std::vector<std::vector<std::optional<std::array<std::int32_t, 3>>>> HKLs;
        std::vector<std::string> Names;
    };
    std::optional<ReflectionsData> GetReflectionsData() const;

    // The weight of a phase in the mixture, up to a common factor: its
    // scale, cell density and cell volume as s·ρ·V².
    static double CalculeAmountPhase(double scale, double density, double volume);
    // The uncertainty of that weight from those of the three inputs, by
    // forward differences of 1e-4 of each; 0 when none has one.
    static double CalculeAmountPhaseEsd(double amount, double scale, double scaleEsd, double density,
                                        double densityEsd, double volume, double volumeEsd);
};

}  // namespace Dovrakel::Objects::Data
