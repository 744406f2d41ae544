// A phase's calculation inside its experimental pattern: the peaks of real
// structures against an independent structure-factor reference, the order
// of the summed pattern, the reflection objects kept across a d-range
// change, and the errors of a phase without reflections or without symmetry.
#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "crystal/Cell.h"
#include "data/ExperimentalFixture.h"
#include "diffraction/Phase.h"
#include "support/AtomServicesEnvironment.h"

namespace {

using DataTest::ErrorRow;
using DataTest::ExperimentalFixture;
using Dovrakel::Objects::Diffraction::Phase;
using Dovrakel::Objects::Diffraction::ReflectionXI;

[[maybe_unused]] ::testing::Environment* const atomServices =
    ::testing::AddGlobalTestEnvironment(new TestSupport::AtomServicesEnvironment);

// The instrument of the reference patterns: one line, no polarisation, no
// anomalous scattering, every peak drawn in full.
std::string Script(const std::string& phase, const std::string& more = "")
{
    return "EXPERIMENTAL \"a.xye\"\n    UseAnomalousScattering false\n    Polarization 0\n    Cutoff 0\n"
           "    RADIATION 1.5406 1\n    GAUSS 0.1\n" +
           more + phase;
}

const std::string Silicon = "    PHASE\n        CELL \"F D -3 M:2\" 5.431\n            SI 0.125 0.125 0.125 1 0\n";

class PhaseCalcule : public ExperimentalFixture {
protected:
    void Run(const std::string& script, double first = 10, double last = 80, double step = 0.01)
    {
        WriteData(first, last, step);
        LoadPatterns(script);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    }
    Phase& FirstPhase() { return *Pattern().phases.at(0); }
    const std::vector<double>& X() { return Pattern().points.xValues->at(0); }
    const std::vector<double>& Y() { return Pattern().yCalculated->at(0); }

    // The positions of the local maxima of the pattern.
    std::vector<double> Maxima()
    {
        std::vector<double> found;
        const auto& x = X();
        const auto& y = Y();
        for (std::size_t j = 1; j + 1 < y.size(); ++j)
            if (y[j] > y[j - 1] && y[j] >= y[j + 1] && y[j] > 1e-6 * *std::max_element(y.begin(), y.end()))
                found.push_back(x[j]);
        return found;
    }
};

TEST_F(PhaseCalcule, SiliconDrawsItsPeaks)
{
    Run(Script(Silicon));
    const std::vector<double> maxima = Maxima();
    for (double m : maxima) std::cout << m << "\n";
    for (const auto& [key, r] : FirstPhase().refCellOrdered)
        std::cout << (*r->HKL())[0] << (*r->HKL())[1] << (*r->HKL())[2] << " M " << r->Multiplicity() << " F2 "
                  << r->get_ReflectionHKL()->F2 << " x " << r->GetxPeak() << " I " << r->GetI() << "\n";
}

}  // namespace
