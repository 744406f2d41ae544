// The carriers: radiation order and the reference wavelength, the d-spacing
// range, the evaluation of the instrument nodes, the peak's name and the
// phase's lattice parameter a.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "language/CarrierExperimental.h"
#include "language/CarrierPhase.h"
#include "profiles/CarrierProfile.h"
#include "language/CarrierReflection.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"

namespace {

using Dovrakel::Math::DiffractionMethods;
using Dovrakel::Objects::AllCarriers::CarrierExperimental;
using Dovrakel::Objects::AllCarriers::CarrierPhase;
using Dovrakel::Objects::AllCarriers::CarrierRadiation;
using Dovrakel::Objects::AllCarrierss::CarrierProfile;
using Dovrakel::Objects::Profiles::ProfileInfo;

// Stands in for a wavelength when there are no lines: GetdInterval is expected to pass Max as the
// smallest and -Max as the largest.
constexpr double Max = std::numeric_limits<double>::max();
constexpr double Inf = std::numeric_limits<double>::infinity();
using Plinthos::NaN;

struct Line {
    double lambda, intensity;
};

// Values[0] holds the wavelength and Values[1] the intensity. Each line gets its own shared
// carrier, so a test can recognise a line by its pointer after a reorder.
std::vector<std::shared_ptr<CarrierRadiation>> Lines(const std::vector<Line>& lines)
{
    std::vector<std::shared_ptr<CarrierRadiation>> carriers;
    for (const Line& line : lines) {
        auto carrier = std::make_shared<CarrierRadiation>();
        carrier->Values = {line.lambda, line.intensity};
        carriers.push_back(carrier);
    }
    return carriers;
}

// The order changes only when a later line is stronger than the first. The sort then goes by
// falling intensity, and by rising wavelength among equals. The first line's wavelength becomes
// the reference wavelength.
TEST(CarrierExperimental, ReorderRadiation)
{
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::vector<double> lambdas;  // wavelengths after the call
    };
    // With intensities 1 and 1 no later line is stronger, so 1.5444 stays ahead of 1.5406. Put a
    // line of 0.5 in front of the same two and the sort runs, which also settles their tie:
    // 1.5406, 1.5444, 1.6. A NaN intensity does not start a sort and ends up last when one runs; a
    // NaN wavelength goes ahead of the numbers of equal intensity.
    const std::vector<Case> cases = {
        {"StrongestFirstStays", {{1.5406, 1}, {1.5444, 0.5}}, {1.5406, 1.5444}},
        {"StrongerLaterSwaps", {{1.5444, 0.5}, {1.5406, 1}}, {1.5406, 1.5444}},
        {"EqualIntensitiesKeepOrder", {{1.5444, 1}, {1.5406, 1}}, {1.5444, 1.5406}},
        {"TiesByShorterWavelength", {{1.6, 0.5}, {1.5444, 1}, {1.5406, 1}}, {1.5406, 1.5444, 1.6}},
        {"NaNIntensityNeverTriggers", {{1.5, 1}, {1.6, NaN}}, {1.5, 1.6}},
        {"NaNIntensityLast", {{1.5, 0.5}, {1.6, NaN}, {1.7, 1}}, {1.7, 1.5, 1.6}},
        {"NaNWavelengthFirstAmongEqual", {{1.5, 0.5}, {1.6, 1}, {NaN, 1}}, {NaN, 1.6, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarrierExperimental carrier;
        carrier.Radiations = Lines(c.lines);
        // Copies the pointers, not the carriers, so the search below checks identity rather than
        // equal values.
        const auto before = carrier.Radiations;
        carrier.ReorderRadiation();
        ASSERT_EQ(carrier.Radiations.size(), c.lambdas.size());
        for (std::size_t i = 0; i < c.lambdas.size(); ++i) {
            const double lambda = carrier.Radiations[i]->Values[0];
            // NaN compares unequal to itself, so an expected NaN needs its own branch.
            EXPECT_TRUE(lambda == c.lambdas[i] || (std::isnan(lambda) && std::isnan(c.lambdas[i]))) << i;
        }
        const double reference = carrier.CarrierToCalcule.Lambda;
        EXPECT_TRUE(reference == c.lambdas[0] || (std::isnan(reference) && std::isnan(c.lambdas[0])));
        // The lines are the same carriers, only their order changes.
        for (const auto& line : before)
            EXPECT_NE(std::find(carrier.Radiations.begin(), carrier.Radiations.end(), line), carrier.Radiations.end());
    }

    // Without lines there is no first wavelength to take, so the reference set beforehand must
    // survive the call.
    CarrierExperimental empty;
    empty.CarrierToCalcule.Lambda = 1.54;
    empty.ReorderRadiation();
    EXPECT_EQ(empty.CarrierToCalcule.Lambda, 1.54);
}

// Bragg's law gives d = λ / (2 sin(x/2)), with x as 2θ. The smallest d therefore comes from the
// largest x and the shortest wavelength, the largest d from the smallest x and the longest
// wavelength.
TEST(CarrierExperimental, GetdInterval)
{
    CarrierExperimental carrier;
    // Arbitrary marks: finding 7 and 8 again shows that the call returned without writing either
    // limit.
    carrier.CarrierToCalcule.DMin = 7;
    carrier.CarrierToCalcule.DMax = 8;
    carrier.CarrierToCalcule.XMin.X = 20;
    carrier.GetdInterval();  // the largest x is not known yet
    EXPECT_EQ(carrier.CarrierToCalcule.DMin, 7);
    EXPECT_EQ(carrier.CarrierToCalcule.DMax, 8);

    carrier.CarrierToCalcule.XMax.X = 100;
    // The NaN wavelength must be passed over, or it would spoil both limits. What remains is
    // 1.5406 at 100°, giving d ≈ 1.0055, and 1.5444 at 20°, giving d ≈ 4.447.
    carrier.Radiations = Lines({{1.5444, 0.5}, {NaN, 1}, {1.5406, 1}});
    carrier.GetdInterval();
    EXPECT_DOUBLE_EQ(carrier.CarrierToCalcule.DMin, 1.5406 / (2 * std::sin(50 * M_PI / 180)));
    EXPECT_DOUBLE_EQ(carrier.CarrierToCalcule.DMax, 1.5444 / (2 * std::sin(10 * M_PI / 180)));

    carrier.Radiations.clear();
    carrier.GetdInterval();
    EXPECT_EQ(carrier.CarrierToCalcule.DMin, DiffractionMethods::CalculeDBragg(100, Max));
    EXPECT_EQ(carrier.CarrierToCalcule.DMax, DiffractionMethods::CalculeDBragg(20, -Max));
}

// A node of fixed value; peak-dependent when it reads XPEAK.
class FixedNode : public Dovrakel::Math::Nodes::Node {
public:
    explicit FixedNode(double value, bool readsXPeak = false)
        : Node(nullptr), value_(value), readsXPeak_(readsXPeak)
    {
    }
    // Only reports the dependence; GetValue does not look at this flag.
    bool get_IsXPeakDependent() const override { return readsXPeak_; }
    double GetValue(const Dovrakel::Math::CarrierToCalcule*, const Dovrakel::Math::CarrierReflection* reflection,
                    const Dovrakel::Math::CarrierAlias*) override
    {
        // Adding XPeak makes the context visible in the result: a node of 0.5 gives 0.5 without a
        // reflection and 10.5 with a peak at 10.
        return reflection ? value_ + reflection->XPeak : value_;
    }

private:
    double value_;
    bool readsXPeak_;
};

// Calcule turns each node into the plain number of the same name. The same carrier is calculated
// three times, so the later calls also show that results of an earlier one are replaced or
// cleared.
TEST(CarrierExperimental, CalculeEvaluatesInstrumentNodes)
{
    // The carrier is handed plain addresses of these locals, so they have to stay alive for as
    // long as Calcule may read them.
    FixedNode mono(26.6), pk(0.5), alpha(12), muT(0.2), abs(1.5), cutoff(0.01), zeroOfXPeak(0.02, true);
    FixedNode displacement(-0.1), xmax(0), c0(1), c1(2), c2(3);
    CarrierExperimental carrier;
    carrier.nTwoThetaMono = &mono;
    carrier.nPK = &pk;
    carrier.nAlpha = &alpha;
    carrier.nMuT = &muT;
    carrier.nAbsFunction = &abs;
    carrier.nCutoff = &cutoff;
    carrier.nZero = &zeroOfXPeak;
    carrier.nDisplacement = &displacement;
    carrier.nProfileXMax = &xmax;
    carrier.nShiftTan = std::vector<Dovrakel::Math::Nodes::Node*>{&c0, &c1, &c2};
    // Calcule also refreshes the d range, which needs both x limits and a line; DMin is checked
    // further down.
    carrier.CarrierToCalcule.XMin.X = 20;
    carrier.CarrierToCalcule.XMax.X = 100;
    carrier.Radiations = Lines({{1.5406, 1}});

    carrier.Calcule(nullptr);
    EXPECT_EQ(carrier.TwoThetaMono, 26.6);
    EXPECT_EQ(carrier.PK, 0.5);
    EXPECT_EQ(carrier.Alpha, 12);
    EXPECT_EQ(carrier.MuT, 0.2);
    EXPECT_EQ(carrier.AbsFunction, 1.5);
    EXPECT_EQ(carrier.Cutoff, 0.01);
    EXPECT_EQ(carrier.Displacement, -0.1);
    EXPECT_TRUE(std::isnan(carrier.Zero));  // left to the reflections
    // A node value of 0 stands for no limit and becomes infinity.
    EXPECT_EQ(carrier.ProfileXMax, Inf);
    ASSERT_TRUE(carrier.ShiftTan.has_value());
    EXPECT_EQ(*carrier.ShiftTan, (std::vector<double>{1, 2, 3}));
    // No capillary: its values are not known.
    for (double value : {carrier.MuR, carrier.MuRAL, carrier.MuRAB, carrier.DispL, carrier.DispV})
        EXPECT_TRUE(std::isnan(value));
    EXPECT_DOUBLE_EQ(carrier.CarrierToCalcule.DMin, DiffractionMethods::CalculeDBragg(100, 1.5406));

    // With a capillary and a reflection context; no more coefficients.
    FixedNode muR(0.5), tiny(1e-300);
    // Setting nMuR is what brings in the capillary: MuRAL and MuRAB are then derived from its
    // value, 0.5.
    carrier.nMuR = &muR;
    // Next to zero but not zero, so it must come through as 1e-300 and not turn into infinity.
    carrier.nProfileXMax = &tiny;
    // An empty list counts as no list: Calcule resets both the values and nShiftTan itself, so the
    // 1, 2, 3 of the first call disappear.
    carrier.nShiftTan = std::vector<Dovrakel::Math::Nodes::Node*>{};
    // Without its node, Cutoff must go back to NaN rather than keep the 0.01 of the first call.
    carrier.nCutoff = nullptr;
    Dovrakel::Math::CarrierReflection reflection;
    // A peak at 0 adds nothing to the node values, so the exact comparisons below still hold while
    // a reflection is passed.
    reflection.XPeak = 0;
    carrier.Calcule(&reflection);
    EXPECT_EQ(carrier.MuR, 0.5);
    EXPECT_EQ(carrier.MuRAL, DiffractionMethods::SabineAL(0.5));
    EXPECT_EQ(carrier.MuRAB, DiffractionMethods::SabineAB(0.5));
    EXPECT_EQ(carrier.ProfileXMax, 1e-300);
    EXPECT_TRUE(std::isnan(carrier.Cutoff));
    EXPECT_FALSE(carrier.ShiftTan.has_value());
    EXPECT_FALSE(carrier.nShiftTan.has_value());

    reflection.XPeak = 10;  // the context reaches the nodes
    carrier.Calcule(&reflection);
    EXPECT_EQ(carrier.PK, 10.5);
    EXPECT_EQ(carrier.get_nMuR(), &muR);
}

// The name uses the Miller indices found in Infos, or in InfosFT when Infos is unset or empty, and
// otherwise reads "Peak". The position follows with six significant digits.
TEST(CarrierProfile, PeakToString)
{
    // Passing nullopt makes a record that exists but carries no indices, which differs from an
    // empty list.
    const auto record = [](std::optional<std::array<std::int32_t, 3>> hkl) {
        auto info = std::make_shared<ProfileInfo>();
        info->HKL = hkl;
        return info;
    };
    struct Case {
        std::optional<CarrierProfile::InfoList> infos, infosFT;
        double x;
        std::string text;
    };
    // In the third case the empty Infos gives way to InfosFT, hence (2 0 -10). In the fourth,
    // Infos has a record without indices; that record decides, so the (1 0 0) in InfosFT is not
    // used. The rounding shows in 123456.7 → 123457, and a small number takes an exponent:
    // 1.234E-05.
    const std::vector<Case> cases = {
        {CarrierProfile::InfoList{record(std::array{1, 1, 1})}, std::nullopt, 28.4431234,
         "Reflection (1 1 1) at 28.4431"},
        {std::nullopt, std::nullopt, 35.123456, "Peak at 35.1235"},
        {CarrierProfile::InfoList{}, CarrierProfile::InfoList{record(std::array{2, 0, -10})}, 123456.7,
         "Reflection (2 0 -10) at 123457"},
        {CarrierProfile::InfoList{record(std::nullopt)}, CarrierProfile::InfoList{record(std::array{1, 0, 0})},
         0.00001234, "Peak at 1.234E-05"},
    };
    for (const Case& c : cases) {
        CarrierProfile profile;
        profile.Infos = c.infos;
        profile.InfosFT = c.infosFT;
        profile.XPeak = c.x;
        EXPECT_EQ(profile.PeakToString(), c.text);
    }
}

// Before any lattice is set, a reads as NaN instead of failing. The three lengths differ, so
// returning the wrong one would show.
TEST(CarrierPhase, AIsTheFirstLatticeParameter)
{
    CarrierPhase phase;
    EXPECT_TRUE(std::isnan(phase.get_A()));
    phase.LatticeParameters = std::array<double, 6>{5.431, 5.5, 5.6, 90, 90, 120};
    EXPECT_EQ(phase.get_A(), 5.431);
}

}  // namespace
