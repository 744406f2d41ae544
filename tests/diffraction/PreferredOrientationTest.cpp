// The axial preferred-orientation models and the phase's combination of its
// models into one factor per reflection, with its uncertainty; reflections
// are hand-filled carriers with the cosines a phase would measure. Then the
// models as surfaces over the directions, alone and combined.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "diffraction/POSphericalHarmonic.h"
#include "diffraction/PreferredOrientation.h"
#include "language/CarrierReflection.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"
#include "language/objects/PropertyDecimal.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using namespace Dovrakel::Objects::Diffraction;
using Dovrakel::Math::CarrierReflection;
using Dovrakel::Math::DirectionCosines;
using Dovrakel::Objects::ObjectBase;
using ObjectsTest::Errors;
using ObjectsTest::NewPools;
using ObjectsTest::Read;
using ObjectsTest::ReadOne;
using POList = PreferredOrientationBase::POList;

// A reflection whose family gives every member the cosine c to [0 0 1]
// (the array holds the members and their negations).
CarrierReflection Reflection(double c, std::array<std::int32_t, 3> direction = {0, 0, 1})
{
    CarrierReflection r;
    // The indices must be present: a reflection without them counts as a user reflection and gets
    // the factor 1.
    r.HKL = std::array<std::int32_t, 3>{1, 1, 1};
    // Two members and their two negations share one c², so the mean over the family equals the
    // model's value at c.
    r.CosPhi = std::vector<DirectionCosines>{{direction, std::vector<double>{c, -c, c, -c}}};
    return r;
}

// Build keeps the list between calls and updates its models by position; a test that needs new
// models resets the list first.
class PreferredOrientation : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();

    // The models of a phase block's child lines, pre-calculated at the phase level; T their fraction total.
    std::optional<POList> list;
    std::int32_t count = 0;
    double T = 0.0;

    void Build(const std::string& lines)
    {
        // The counter restarts while the list stays, so the first line meets the first model of
        // the previous Build, and so on.
        count = 0;
        for (const auto& record : Read(*pools, lines))
            ASSERT_TRUE(PreferredOrientationBase::ProcessPOrientation(record, list, count));
        // Cuts off models left from a longer earlier Build. The list must exist by now, so the
        // text needs at least one model line.
        list->resize(static_cast<std::size_t>(count));
        T = 0.0;
        for (const auto& model : *list) {
            model->PreCalcule(nullptr, nullptr);
            // Summed after the model's pre-calculation. The total decides how the models combine:
            // up to 1 the missing share counts as untextured, above 1 the sum is divided by T.
            T += model->K;
        }
    }
    double Factor(const CarrierReflection& r) { return CalculatePOToReflection(list, T, nullptr, nullptr, &r); }
};

// The ellipsoidal function's mean over the sphere, by which the model divides
// it: asin(s)/s with s = √(1 − τ²) below τ = 1, asinh(s)/s with s = √(τ² − 1) above.
const double EllipsoidalMean2 = std::asinh(std::sqrt(3.0)) / std::sqrt(3.0);
// Here s² = 1 − 0.25 = 0.75, so the mean is 1.0472 / 0.8660 = 1.2092. For tau 2 it is 1.3170 /
// 1.7321 = 0.7603.
const double EllipsoidalMeanHalf = std::asin(std::sqrt(0.75)) / std::sqrt(0.75);

struct ValueCase {
    const char* name;
    double tau;
    // The squared cosine; the test takes its root before it fills the reflection.
    double c2;
    // Expected (τ²c² + (1 − c²)/τ)^−1.5. For tau 2 and c² 0.5 the base is 2 + 0.25 = 2.25, which
    // gives 0.2963.
    double marchDollase;
    // Expected 1/√(1 + (τ² − 1)c²) divided by the mean over the sphere. For tau 2 and c² 0.5 that
    // is 0.6325 / 0.7603 = 0.8318.
    double ellipsoidal;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class AxialValues : public PreferredOrientation, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(AxialValues, MeanOverTheFamily)
{
    const ValueCase& v = GetParam();
    // to_string writes six decimals, so a tau with more digits would no longer match its expected
    // values.
    const std::string tau = std::to_string(v.tau);
    // Both fractions are 1 because CalculeIntensity returns the value already multiplied by k.
    Build("MARCHDOLLASE [0 0 1] " + tau + " 1\nELLIPSOIDAL [0 0 1] " + tau + " 1\n");
    const CarrierReflection r = Reflection(std::sqrt(v.c2));
    EXPECT_NEAR((*list)[0]->CalculeIntensity(nullptr, nullptr, &r), v.marchDollase, 1e-14);
    EXPECT_NEAR((*list)[1]->CalculeIntensity(nullptr, nullptr, &r), v.ellipsoidal, 1e-14);
    EXPECT_TRUE(Errors(*pools).empty());
}

// At tau 1 both models give 1 at all three angles. The two long literals belong to tau 0.5 at c²
// 0.5: 1.125^−1.5 and 1/√0.625.
INSTANTIATE_TEST_SUITE_P(
    TauAndAngle, AxialValues,
    ::testing::Values(ValueCase{"tau1_c0", 1, 0, 1, 1}, ValueCase{"tau1_half", 1, 0.5, 1, 1},
                      ValueCase{"tau1_c1", 1, 1, 1, 1},
                      ValueCase{"tau2_c0", 2, 0, std::pow(2.0, 1.5), 1 / EllipsoidalMean2},
                      ValueCase{"tau2_half", 2, 0.5, std::pow(2.25, -1.5), 1 / std::sqrt(2.5) / EllipsoidalMean2},
                      ValueCase{"tau2_c1", 2, 1, 0.125, 0.5 / EllipsoidalMean2},
                      ValueCase{"tauHalf_c0", 0.5, 0, std::pow(0.5, 1.5), 1 / EllipsoidalMeanHalf},
                      ValueCase{"tauHalf_half", 0.5, 0.5, 0.838052481406279, 1.26491106406735 / EllipsoidalMeanHalf},
                      ValueCase{"tauHalf_c1", 0.5, 1, 8, 2 / EllipsoidalMeanHalf}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferredOrientation, CombinationOfTheModels)
{
    const CarrierReflection r = Reflection(std::sqrt(0.5));
    const double p1 = std::pow(1.125, -1.5);   // March–Dollase, tau 0.5
    const double p2 = 1 / std::sqrt(0.625) / EllipsoidalMeanHalf;  // ellipsoidal, tau 0.5
    struct Case {
        const char* lines;
        double factor;
    } const cases[] = {
        {"MARCHDOLLASE [0 0 1] 1 1\n", 1.0},
        {"MARCHDOLLASE [0 0 1] 0.5 0.3\nELLIPSOIDAL [0 0 1] 0.5 0.5\n", 0.3 * p1 + 0.5 * p2 + 0.2},
        {"MARCHDOLLASE [0 0 1] 0.5 1\nELLIPSOIDAL [0 0 1] 0.5 1\n", (p1 + p2) / 2},
        {"MARCHDOLLASE [0 0 1] 0.5 0.9\nELLIPSOIDAL [0 0 1] 0.5 0.6\n", (0.9 * p1 + 0.6 * p2) / 1.5},
        // A model whose direction the reflection has no cosines for leaves it untextured.
        {"MARCHDOLLASE [1 0 0] 0.5 0.4\n", 1.0},
    };
    for (const Case& c : cases) {
        // Without this the models of the previous row would be reused by position.
        list.reset();
        Build(c.lines);
        EXPECT_NEAR(Factor(r), c.factor, 1e-14) << c.lines;
    }
    EXPECT_TRUE(Errors(*pools).empty());

    list.reset();
    // T still holds the 0.4 of the last row here; an absent list gives exactly 1 regardless.
    EXPECT_EQ(Factor(r), 1.0);  // no model
    EXPECT_EQ(CalculePOEsd(list, nullptr, nullptr, &r), 0.0);
    Build("MARCHDOLLASE [0 0 1] 0.5 1\n");
    CarrierReflection user;  // a user reflection has no indices
    EXPECT_EQ(Factor(user), 1.0);
}

TEST_F(PreferredOrientation, DirectionsAreListedOnce)
{
    Build("MARCHDOLLASE [0 0 1] 0.5 0.3\nELLIPSOIDAL [1 1 0] 2 0.3\nELLIPSOIDAL [0 0 1] 2 0.3\n");
    // [0 0 1] belongs to the first and third models but is listed once, and the order is that of
    // first appearance.
    const auto directions = DirectionsOfModels(list);
    ASSERT_EQ(directions.size(), 2u);
    EXPECT_EQ(directions[0], (std::array<std::int32_t, 3>{0, 0, 1}));
    EXPECT_EQ(directions[1], (std::array<std::int32_t, 3>{1, 1, 0}));
    // Both models of [0 0 1] read the same entry among several.
    CarrierReflection r = Reflection(0.0);
    // Put in front on purpose: a model that took the first entry instead of matching its own
    // direction would read cosines of ±1 where 0 is expected.
    r.CosPhi->insert(r.CosPhi->begin(), DirectionCosines{{1, 1, 0}, std::vector<double>{1, -1}});
    EXPECT_NEAR((*list)[0]->CalculeIntensity(nullptr, nullptr, &r), 0.3 * std::pow(0.5, 1.5), 1e-15);
    // The [1 1 0] model has c² = 1 and tau 2, so its function is 0.5; the third model has c = 0
    // and its function is 1 before the division by the mean.
    EXPECT_NEAR((*list)[1]->CalculeIntensity(nullptr, nullptr, &r), 0.3 * 0.5 / EllipsoidalMean2, 1e-15);
    EXPECT_NEAR((*list)[2]->CalculeIntensity(nullptr, nullptr, &r), 0.3 / EllipsoidalMean2, 1e-15);
}

TEST_F(PreferredOrientation, ModelsAreReusedByPositionAndReplacedWhenTheirClassChanges)
{
    Build("MARCHDOLLASE [0 0 1] 0.5 0.3\nELLIPSOIDAL [0 0 1] 2 0.3\n");
    // Copies of the shared pointers keep the old models alive, so a replacement cannot land on the
    // same address and look like the old object.
    const auto first = (*list)[0];
    const auto second = (*list)[1];
    Build("ELLIPSOIDAL [0 0 1] 0.5 0.3\nELLIPSOIDAL [0 0 1] 3 0.3\n");
    EXPECT_NE((*list)[0], first);
    EXPECT_NE(dynamic_cast<Ellipsoidal*>((*list)[0].get()), nullptr);
    EXPECT_EQ((*list)[1], second);
    // The kept object must carry the tau of the new line, not the 2 it was built with.
    EXPECT_EQ(dynamic_cast<AxialPreferredOrientation&>(*second).Tau, 3.0);

    // A new harmonic model starts with an empty harmonic set.
    Build("ELLIPSOIDAL [0 0 1] 0.5 0.3\nPOSPHERICALHARMONIC 0.1\n");
    // This position held an ellipsoidal model a moment ago, so the class change forces a new
    // object here as well.
    ASSERT_NE(dynamic_cast<POSphericalHarmonic*>((*list)[1].get()), nullptr);
    ASSERT_TRUE((*list)[1]->HarmonicSet);
    EXPECT_EQ((*list)[1]->HarmonicSet->Order, Dovrakel::Math::SHJarvinen::NoOrder);
    EXPECT_TRUE((*list)[1]->HarmonicSet->Indexes.empty());

    // Another child kind is not taken and leaves the counter alone.
    std::int32_t n = 1;
    EXPECT_FALSE(PreferredOrientationBase::ProcessPOrientation(ReadOne(*pools, "LORENTZ 0.1\n"), list, n));
    EXPECT_EQ(n, 1);
}

TEST_F(PreferredOrientation, TauWrittenWithTheIndicesIsEvaluatedPerReflection)
{
    Build("MARCHDOLLASE [0 0 1] (HKL[0]) 1\n");
    const auto& model = dynamic_cast<AxialPreferredOrientation&>(*(*list)[0]);
    // HKL[0] has no value while no reflection is given, so tau stays NaN after the
    // pre-calculation, and that must not be recorded as an error.
    EXPECT_TRUE(std::isnan(model.Tau));
    EXPECT_TRUE(Errors(*pools).empty());
    for (auto& e : Errors(*pools)) ADD_FAILURE() << std::get<3>(e);
    CarrierReflection r = Reflection(1.0);
    r.HKL = std::array<std::int32_t, 3>{2, 0, 0};
    EXPECT_NEAR(Factor(r), 0.125, 1e-15);  // tau 2 at c² = 1
    // The same model now sees h = 1, so tau is 1 and the factor 1: nothing of the previous
    // reflection's tau may remain.
    r.HKL = std::array<std::int32_t, 3>{1, 0, 0};
    EXPECT_NEAR(Factor(r), 1.0, 1e-15);
}

TEST_F(PreferredOrientation, Refusals)
{
    struct Case {
        const char* line;
        int code;
        std::string detail;
    } const cases[] = {
        {"MARCHDOLLASE [0 1] 1 1\n", 2310, "must be array of length 3"},
        {"ELLIPSOIDAL [0 0 1 1] 1 1\n", 2310, "must be array of length 3"},
        {"MARCHDOLLASE [0 0 1] 0 1\n", 2220, "must be more than 0 (excluding): Current 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row gets new pools, so errors[0] belongs to it and an earlier cancel cannot skip
        // its pre-calculation. The model lives only within one pass and is gone before its pools
        // are replaced.
        pools = NewPools();
        auto model = ObjectBase::Create<MarchDollase>(ReadOne(*pools, c.line), false);
        // A model refused on creation is not pre-calculated; an error from either step ends up in
        // the same list.
        if (!pools->get_IsCancel()) model->PreCalcule(nullptr, nullptr);
        const auto errors = Errors(*pools);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(std::get<1>(errors[0]), c.code);
        // Only a part of the message is compared, so the wording around it may change.
        EXPECT_NE(std::get<3>(errors[0]).find(c.detail), std::string::npos) << std::get<3>(errors[0]);
    }
}

TEST_F(PreferredOrientation, UncertaintyOfTheFactor)
{
    const CarrierReflection r = Reflection(std::sqrt(0.5));
    // A refined tau with a fixed k: σ_τ·|∂(k·P)/∂τ|, with P the March–Dollase value.
    Build("MARCHDOLLASE [0 0 1] 0.5 0.4\n");
    // The second parameter is tau. Its node is given an uncertainty by hand, as no refinement runs
    // here.
    Node* tau = dynamic_cast<Dovrakel::Objects::PropertyDecimal&>(*(*(*list)[0]->Parameters)[1]).get_Value();
    tau->set_ESD(0.01);
    const auto p = [](double t) { return std::pow(t * t * 0.5 + 0.5 / t, -1.5); };
    // A central difference times the fixed k. The slope of P at 0.5 is about 1.676, so the result
    // is 0.4 · 1.676 = 0.670 and the expected uncertainty about 0.0067.
    const double slope = 0.4 * (p(0.5 + 1e-6) - p(0.5 - 1e-6)) / 2e-6;
    EXPECT_NEAR(CalculePOEsd(list, nullptr, nullptr, &r), 0.01 * std::fabs(slope), 1e-9);
    EXPECT_EQ(dynamic_cast<AxialPreferredOrientation&>(*(*list)[0]).Tau, 0.5);  // restored

    // τ = 1 and T ≤ 1: the factor is 1 whatever k, so a refined k adds nothing.
    list.reset();
    Build("ELLIPSOIDAL [0 0 1] 1 0.7\n");
    (*list)[0]->get_nK()->set_ESD(0.05);
    // k · 1 + (1 − k) stays 1 when k moves, so the uncertainty of 0.05 has no slope to act on.
    EXPECT_NEAR(CalculePOEsd(list, nullptr, nullptr, &r), 0.0, 1e-12);
    EXPECT_EQ((*list)[0]->K, 0.7);
}

}  // namespace

// ---- surfaces ----

namespace {

// An orthorhombic cell of 4 × 5 × 6 Å.
const Eigen::Matrix3d G = Eigen::Vector3d(16.0, 25.0, 36.0).asDiagonal();
// The inverse of the direct metric, whose diagonal holds the squared edges.
const Eigen::Matrix3d GStar = G.inverse();
constexpr std::uint8_t Orthorhombic = 2;

struct DescriptionCase {
    const char* name;
    const char* line;
    const char* description;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.name; }

class SurfaceDescriptions : public PreferredOrientation, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(SurfaceDescriptions, OneModelGivesItsOwnRecord)
{
    Build(GetParam().line);
    const auto records = POSurfaces(list, nullptr, G, GStar, Orthorhombic, 0, Orthorhombic);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Title, "Preferred Orientation");
    EXPECT_EQ(records[0].Caption, GetParam().description);
    EXPECT_EQ(records[0].Kind, 0);
    // The square of the 6 Å edge, which shows that the record carries the direct metric and not
    // its inverse.
    EXPECT_EQ(records[0].Lattice()[2][2], 36.0);
    EXPECT_TRUE(Errors(*pools).empty());
}

// The caption rounds to three digits and drops trailing zeros: 0.45678 is shown as 0.457 and 1 as
// 1.
INSTANTIATE_TEST_SUITE_P(
    Models, SurfaceDescriptions,
    ::testing::Values(
        DescriptionCase{"MarchDollase", "MARCHDOLLASE [1 0 4] 0.85 1\n", "March-Dollase PO [1 0 4] tau=0.85 k=1"},
        DescriptionCase{"ThreeDigits", "MARCHDOLLASE [1 0 4] 0.123456 0.45678\n",
                        "March-Dollase PO [1 0 4] tau=0.123 k=0.457"},
        DescriptionCase{"Ellipsoidal", "ELLIPSOIDAL [0 -1 2] 2 0.5\n", "Ellipsoidal PO [0 -1 2] tau=2 k=0.5"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

TEST_F(PreferredOrientation, AnAxialSurfaceFollowsTheAngleToItsDirection)
{
    Build("MARCHDOLLASE [0 0 1] 0.8 0.7\n");
    const auto records = POSurfaces(list, nullptr, G, GStar, Orthorhombic, 0, Orthorhombic);
    ASSERT_EQ(records.size(), 1u);
    const auto& f = records[0].Function();
    for (const double phi : {0.0, 1.0, 2.5, 5.0}) {
        // A single model is drawn as k · P, without the untextured 1 − k that the combined surface
        // adds: 0.7 · 0.8^−3 is about 1.367 on the axis, and 0.7 · 0.8^1.5 about 0.501 at right
        // angles to it. The azimuth must not matter.
        EXPECT_NEAR(f(0.0, phi), 0.7 * std::pow(0.8, -3.0), 1e-12) << phi;
        EXPECT_NEAR(f(std::numbers::pi / 2.0, phi), 0.7 * std::pow(0.8, 1.5), 1e-12) << phi;
    }
    // The function reads the live model.
    (*list)[0]->K = 0.35;
    // K was changed without a new pre-calculation or a new record, and the function obtained
    // earlier already follows it.
    EXPECT_NEAR(f(0.0, 0.0), 0.35 * std::pow(0.8, -3.0), 1e-12);
}

struct CombinedCase {
    const char* name;
    // Fractions of the March–Dollase and the harmonic model. Their sum picks the branch: 0.8
    // leaves a rest of 0.2, while 1.25 and 2 are divided out.
    double k1, k2;
};

void PrintTo(const CombinedCase& c, std::ostream* os) { *os << c.name; }

class CombinedSurface : public PreferredOrientation, public ::testing::WithParamInterface<CombinedCase> {};

// The combined surface is the factor a reflection along that direction receives.
TEST_P(CombinedSurface, IsTheFactorOfTheIntensities)
{
    const CombinedCase& c = GetParam();
    // The harmonic's fraction goes on an indented line of its own, because the numbers after the
    // keyword are its coefficients.
    Build("MARCHDOLLASE [0 0 1] 0.8 " + std::to_string(c.k1) + "\nPOSPHERICALHARMONIC 0.1 0.05\n    k " +
          std::to_string(c.k2) + "\n");
    auto& harmonic = static_cast<POSphericalHarmonic&>(*(*list)[1]);
    // A new harmonic model starts with an empty set, so its symmetry is set before a surface is
    // asked for.
    harmonic.SetSymmetry(Orthorhombic, Orthorhombic, 0);
    ASSERT_TRUE(Errors(*pools).empty());
    const auto records = POSurfaces(list, nullptr, G, GStar, Orthorhombic, 0, Orthorhombic);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Caption, "Overal result of Preferred Orientation");
    EXPECT_EQ(records[0].Title, "Preferred Orientation");
    // The leading 1.0 is not written in the block; the two coefficients of the block follow it.
    const std::vector<double> coefficients{1.0, 0.1, 0.05};
    for (const auto& [theta, phi] : {std::pair{0.0, 0.0}, {0.7, 0.3}, {1.2, 2.0}}) {
        const double p1 = Dovrakel::Math::DiffractionMethods::MarchDollaseEquation(std::cos(theta), 0.8);
        const double p2 = harmonic.HarmonicSet->CalculeSHFromAngles(coefficients, std::cos(theta), phi, 0.0);
        const double T = c.k1 + c.k2;
        // Same rule as for a reflection's factor: for 0.75 and 0.5 the weighted sum is divided by
        // 1.25 and no rest is added.
        const double expected = T <= 1.0 ? c.k1 * p1 + c.k2 * p2 + (1.0 - T) : (c.k1 * p1 + c.k2 * p2) / T;
        EXPECT_NEAR(records[0].Function()(theta, phi), expected, 1e-12) << theta << " " << phi;
    }
}

INSTANTIATE_TEST_SUITE_P(Fractions, CombinedSurface,
                         ::testing::Values(CombinedCase{"TheMeanOfTwoWhole", 1.0, 1.0},
                                           CombinedCase{"WithTheUntexturedRest", 0.3, 0.5},
                                           CombinedCase{"OverOne", 0.75, 0.5}),
                         [](const ::testing::TestParamInfo<CombinedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PreferredOrientation, AHarmonicModelWithoutAPositiveKGivesNoSurface)
{
    Build("POSPHERICALHARMONIC 0.1 0.05\n");
    (*list)[0]->K = 0.0;
    // A refused model yields an empty result and one error rather than a flat surface.
    EXPECT_TRUE(POSurfaces(list, nullptr, G, GStar, Orthorhombic, 0, Orthorhombic).empty());
    EXPECT_EQ(Errors(*pools).size(), 1u);
    EXPECT_TRUE(POSurfaces(std::nullopt, nullptr, G, GStar, Orthorhombic, 0, Orthorhombic).empty());
}

}  // namespace
