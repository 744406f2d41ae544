// The axial preferred-orientation models and the phase's combination of its
// models into one factor per reflection, with its uncertainty; reflections
// are hand-filled carriers with the cosines a phase would measure.
#include <gtest/gtest.h>

#include <cmath>

#include "diffraction/POSphericalHarmonic.h"
#include "diffraction/PreferredOrientation.h"
#include "language/CarrierReflection.h"
#include "language/nodes/Node.h"
#include "language/objects/PropertyDecimal.h"
#include "tests/objects/ObjectFixtures.h"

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
    r.HKL = std::array<std::int32_t, 3>{1, 1, 1};
    r.CosPhi = std::vector<DirectionCosines>{{direction, std::vector<double>{c, -c, c, -c}}};
    return r;
}

class PreferredOrientation : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();

    // The models of a phase block's child lines, pre-calculated at the phase level; T their fraction total.
    std::optional<POList> list;
    std::int32_t count = 0;
    double T = 0.0;

    void Build(const std::string& lines)
    {
        count = 0;
        for (const auto& record : Read(*pools, lines))
            ASSERT_TRUE(PreferredOrientationBase::ProcessPOrientation(record, list, count));
        list->resize(static_cast<std::size_t>(count));
        T = 0.0;
        for (const auto& model : *list) {
            model->PreCalcule(nullptr, nullptr);
            T += model->K;
        }
    }
    double Factor(const CarrierReflection& r) { return CalculatePOToReflection(list, T, nullptr, nullptr, &r); }
};

struct ValueCase {
    const char* name;
    double tau;
    double c2;
    double marchDollase;
    double ellipsoidal;
};

class AxialValues : public PreferredOrientation, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(AxialValues, MeanOverTheFamily)
{
    const ValueCase& v = GetParam();
    const std::string tau = std::to_string(v.tau);
    Build("MARCHDOLLASE [0 0 1] " + tau + " 1\nELLIPSOIDAL [0 0 1] " + tau + " 1\n");
    const CarrierReflection r = Reflection(std::sqrt(v.c2));
    EXPECT_NEAR((*list)[0]->CalculeIntensity(nullptr, nullptr, &r), v.marchDollase, 1e-14);
    EXPECT_NEAR((*list)[1]->CalculeIntensity(nullptr, nullptr, &r), v.ellipsoidal, 1e-14);
    EXPECT_TRUE(Errors(*pools).empty());
}

INSTANTIATE_TEST_SUITE_P(
    TauAndAngle, AxialValues,
    ::testing::Values(ValueCase{"tau1_c0", 1, 0, 1, 1}, ValueCase{"tau1_half", 1, 0.5, 1, 1},
                      ValueCase{"tau1_c1", 1, 1, 1, 1},
                      ValueCase{"tau2_c0", 2, 0, std::pow(2.0, 1.5), 1},
                      ValueCase{"tau2_half", 2, 0.5, std::pow(2.25, -1.5), 1 / std::sqrt(2.5)},
                      ValueCase{"tau2_c1", 2, 1, 0.125, 0.5},
                      ValueCase{"tauHalf_c0", 0.5, 0, std::pow(0.5, 1.5), 1},
                      ValueCase{"tauHalf_half", 0.5, 0.5, 0.838052481406279, 1.26491106406735},
                      ValueCase{"tauHalf_c1", 0.5, 1, 8, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferredOrientation, CombinationOfTheModels)
{
    const CarrierReflection r = Reflection(std::sqrt(0.5));
    const double p1 = std::pow(1.125, -1.5);   // March–Dollase, tau 0.5
    const double p2 = 1 / std::sqrt(0.625);    // ellipsoidal, tau 0.5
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
        list.reset();
        Build(c.lines);
        EXPECT_NEAR(Factor(r), c.factor, 1e-14) << c.lines;
    }
    EXPECT_TRUE(Errors(*pools).empty());

    list.reset();
    EXPECT_EQ(Factor(r), 1.0);  // no model
    EXPECT_EQ(CalculePOEsd(list, nullptr, nullptr, &r), 0.0);
    Build("MARCHDOLLASE [0 0 1] 0.5 1\n");
    CarrierReflection user;  // a user reflection has no indices
    EXPECT_EQ(Factor(user), 1.0);
}

TEST_F(PreferredOrientation, DirectionsAreListedOnce)
{
    Build("MARCHDOLLASE [0 0 1] 0.5 0.3\nELLIPSOIDAL [1 1 0] 2 0.3\nELLIPSOIDAL [0 0 1] 2 0.3\n");
    const auto directions = DirectionsOfModels(list);
    ASSERT_EQ(directions.size(), 2u);
    EXPECT_EQ(directions[0], (std::array<std::int32_t, 3>{0, 0, 1}));
    EXPECT_EQ(directions[1], (std::array<std::int32_t, 3>{1, 1, 0}));
    // Both models of [0 0 1] read the same entry among several.
    CarrierReflection r = Reflection(0.0);
    r.CosPhi->insert(r.CosPhi->begin(), DirectionCosines{{1, 1, 0}, std::vector<double>{1, -1}});
    EXPECT_NEAR((*list)[0]->CalculeIntensity(nullptr, nullptr, &r), 0.3 * std::pow(0.5, 1.5), 1e-15);
    EXPECT_NEAR((*list)[1]->CalculeIntensity(nullptr, nullptr, &r), 0.3 * 0.5, 1e-15);
    EXPECT_NEAR((*list)[2]->CalculeIntensity(nullptr, nullptr, &r), 0.3, 1e-15);
}

TEST_F(PreferredOrientation, ModelsAreReusedByPositionAndReplacedWhenTheirClassChanges)
{
    Build("MARCHDOLLASE [0 0 1] 0.5 0.3\nELLIPSOIDAL [0 0 1] 2 0.3\n");
    const auto first = (*list)[0];
    const auto second = (*list)[1];
    Build("ELLIPSOIDAL [0 0 1] 0.5 0.3\nELLIPSOIDAL [0 0 1] 3 0.3\n");
    EXPECT_NE((*list)[0], first);
    EXPECT_NE(dynamic_cast<Ellipsoidal*>((*list)[0].get()), nullptr);
    EXPECT_EQ((*list)[1], second);
    EXPECT_EQ(dynamic_cast<AxialPreferredOrientation&>(*second).Tau, 3.0);

    // A new harmonic model starts with an empty harmonic set.
    Build("ELLIPSOIDAL [0 0 1] 0.5 0.3\nPOSPHERICALHARMONIC 0.1\n");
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
    EXPECT_TRUE(std::isnan(model.Tau));
    EXPECT_TRUE(Errors(*pools).empty());
    for (auto& e : Errors(*pools)) ADD_FAILURE() << std::get<3>(e);
    CarrierReflection r = Reflection(1.0);
    r.HKL = std::array<std::int32_t, 3>{2, 0, 0};
    EXPECT_NEAR(Factor(r), 0.125, 1e-15);  // tau 2 at c² = 1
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
        pools = NewPools();
        auto model = ObjectBase::Create<MarchDollase>(ReadOne(*pools, c.line), false);
        if (!pools->get_IsCancel()) model->PreCalcule(nullptr, nullptr);
        const auto errors = Errors(*pools);
        ASSERT_FALSE(errors.empty()) << c.line;
        EXPECT_EQ(std::get<1>(errors[0]), c.code) << c.line;
        EXPECT_NE(std::get<3>(errors[0]).find(c.detail), std::string::npos) << std::get<3>(errors[0]);
    }
}

TEST_F(PreferredOrientation, UncertaintyOfTheFactor)
{
    const CarrierReflection r = Reflection(std::sqrt(0.5));
    // A refined tau with a fixed k: σ_τ·|∂(k·P)/∂τ|, with P the March–Dollase value.
    Build("MARCHDOLLASE [0 0 1] 0.5 0.4\n");
    Node* tau = dynamic_cast<Dovrakel::Objects::PropertyDecimal&>(*(*(*list)[0]->Parameters)[1]).get_Value();
    tau->set_ESD(0.01);
    const auto p = [](double t) { return std::pow(t * t * 0.5 + 0.5 / t, -1.5); };
    const double slope = 0.4 * (p(0.5 + 1e-6) - p(0.5 - 1e-6)) / 2e-6;
    EXPECT_NEAR(CalculePOEsd(list, nullptr, nullptr, &r), 0.01 * std::fabs(slope), 1e-9);
    EXPECT_EQ(dynamic_cast<AxialPreferredOrientation&>(*(*list)[0]).Tau, 0.5);  // restored

    // τ = 1 and T ≤ 1: the factor is 1 whatever k, so a refined k adds nothing.
    list.reset();
    Build("ELLIPSOIDAL [0 0 1] 1 0.7\n");
    (*list)[0]->get_nK()->set_ESD(0.05);
    EXPECT_NEAR(CalculePOEsd(list, nullptr, nullptr, &r), 0.0, 1e-12);
    EXPECT_EQ((*list)[0]->K, 0.7);
}

}  // namespace
