#pragma once
// SIMULATION: a complete powder pattern calculated as for an EXPERIMENTAL
// object, but on the abscissae of its INTERVAL children (4 to 150 in steps of
// 0.01 without one), with each interval's noise added and written as an XYE
// file while the script is built.

#include "data/ExperimentalBase.h"

namespace Dovrakel::Objects::Data {

class Simulation final : public ExperimentalBase {
public:
    // Initialises the properties and processes the record; without a service
    // the shared container's element data service is taken.
    explicit Simulation(const Dovrakel::ObjectFields& record,
                        std::shared_ptr<Atoms::IAtomServices> atomServices = nullptr);

    std::string_view ClassWord() const override { return "SIMULATION"; }

    // Marks the object for simulation when the record differs from the stored one.
    void Update(const Dovrakel::ObjectFields& record) override;
    // The data object's reset and the extremes made ready for a search; the
    // intervals are kept and reprocessed by position.
    void ResetCounts() override;
    // Abscissae built by repeated addition of the step, each below its
    // interval's end; intervals must ascend and may only touch.
    void WriteXYInterval() override;
    // Checks, pattern, noise and files.
    void CalculeSymulation() override;
    // Every interval within 0..180 and consistent, each failure its own 2500.
    void verifyCondictionsSimulation() override;
};

}  // namespace Dovrakel::Objects::Data
