// Which shift terms a reflection takes, with which values and in which
// order, and when the two instrument factors of its intensity are left out.
#include <gtest/gtest.h>

#include <functional>

#include "crystal/ReflectionHKL.h"
#include "crystal/ReflectionHKLUser.h"
#include "diffraction/ReflectionXI.h"
#include "diffraction/ReflectionXIUser.h"
#include "foundation/NumberFormat.h"
#include "language/CarrierExperimental.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Number.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using Dovrakel::Math::DiffractionMethods;
using Dovrakel::Objects::ObjectBase;
using Dovrakel::Objects::AllCarriers::CarrierExperimental;
using Dovrakel::Objects::AllCarriers::CarrierRadiation;
using Dovrakel::Objects::Crystallography::ReflectionHKL;
using Dovrakel::Objects::Crystallography::ReflectionHKLUser;
using Dovrakel::Objects::Diffraction::ReflectionXI;
using Dovrakel::Objects::Diffraction::ReflectionXIUser;
using Node = Dovrakel::Math::Nodes::Node;

// Checks the shift terms and instrument factors of a ReflectionXI against the DiffractionMethods
// formulas, on a hand-built carrier with two radiation lines. A test puts value nodes on the
// carrier, makes a reflection with At or Linked, which also works out its spacing and then its
// reference position, and compares what the reflection returns. The carrier keeps raw node
// pointers, so the fixture owns the nodes and the linked block for as long as a reflection may
// read them. Sources are read at the call, so one reflection can be asked again after the carrier
// has changed.
class ShiftAndFactors : public ::testing::Test {
public:
    // Declared before the nodes, so it is destroyed after them; they are built with its raw
    // pointer.
    std::unique_ptr<Dovrakel::Pools> pools = ObjectsTest::NewPools();
    CarrierExperimental e;
    std::vector<std::shared_ptr<Node>> nodes;

    ShiftAndFactors()
    {
        for (const auto& values : {std::array<double, 2>{1.5406, 1.0}, std::array<double, 2>{1.54443, 0.5}}) {
            auto line = std::make_shared<CarrierRadiation>();
            line->Values = values;
            e.Radiations.push_back(line);
        }
    }
    Node* N(double value)
    {
        // The list keeps the node alive. Its growth moves the shared pointers, not the nodes, so
        // pointers handed out earlier stay valid.
        nodes.push_back(
            std::make_shared<Dovrakel::Math::Nodes::Number>(Plinthos::Numbers::Format(value), 1, pools.get()));
        return nodes.back().get();
    }
    // A user reflection at x0 with its XPEAK set, as the shift step sees it.
    std::unique_ptr<ReflectionXI> At(double x0)
    {
        auto user = ObjectBase::Create<ReflectionXIUser>(
            ObjectsTest::ReadOne(*pools, "REFLECTIONXI " + Plinthos::Numbers::Format(x0) + " 1\n"), true);
        return Positioned(std::make_unique<ReflectionXI>(user, pools.get()));
    }
    // The cell reflection (1 1 0) whose line-0 peak lies at x, linked to the
    // REFLECTIONHKL block `text`.
    std::unique_ptr<ReflectionXI> Linked(double x, const std::string& text)
    {
        // The cell record takes only a raw pointer to the block, so the fixture holds it. A second
        // call replaces the block, so use one linked reflection at a time.
        link = std::make_shared<ReflectionHKLUser>(ObjectsTest::ReadOne(*pools, text));
        link->PreCalculeNode();
        auto cell = std::make_shared<ReflectionHKL>();
        cell->ownHKL = {1, 1, 0};
        cell->D = DiffractionMethods::CalculeDBragg(x, e.Radiations[0]->Values[0]);
        cell->F2 = 1.0;
        cell->link = link.get();
        return Positioned(std::make_unique<ReflectionXI>(cell, pools.get()));
    }

private:
    std::shared_ptr<ReflectionHKLUser> link;

    std::unique_ptr<ReflectionXI> Positioned(std::unique_ptr<ReflectionXI> r)
    {
        // The spacing has to be known before the reference position that the shift step reads as
        // XPEAK.
        r->calculeD(e);
        r->ProcessCarrierRefPosition(e);
        return r;
    }
};

struct ShiftCase {
    const char* name;
    double x;
    std::function<void(ShiftAndFactors&, CarrierExperimental&)> set;
    std::function<double(double)> expected;  // of XPEAK
    // A cell reflection linked to this REFLECTIONHKL block, else a REFLECTIONXI at x.
    const char* link = nullptr;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name rather than
// the bytes of the struct.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class Shifts : public ShiftAndFactors, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(Shifts, TakeTheirSourcesInOrder)
{
    // The sources must be on the carrier before the shift is asked for; the setter gets the
    // fixture too, because the fixture owns the nodes.
    GetParam().set(*this, e);
    const auto r = GetParam().link != nullptr ? Linked(GetParam().x, GetParam().link) : At(GetParam().x);
    // XPeak must stay at the unshifted position even with shift sources set, since the expected
    // functions are evaluated there.
    EXPECT_NEAR(r->get_Carrier().XPeak, GetParam().x, 1e-12);
    EXPECT_NEAR(r->CalculeShiftAll(e), GetParam().expected(GetParam().x), 1e-12);
}

const std::vector<double> C{0.01, -0.02, 0.003};
double Polynomial(double x) { return DiffractionMethods::ShiftPolynomialTan(C, x); }
double Displace(double x) { return DiffractionMethods::Displacement(x, 0.1); }
double Mu(double x) { return DiffractionMethods::ShiftCapillaryMu(x, 1.5); }
// The formula works in radians both ways, so x is converted going in and the result is turned back
// into degrees by 180/π.
double Capillary(double x) { return DiffractionMethods::DisplacementCapillary(x * M_PI / 180.0, 0.002, 0.001) * 57.29577951308232; }

void SetPolynomial(ShiftAndFactors& t, CarrierExperimental& e)
{
    // Starts a fresh list, so the coefficients stand in the order of C with nothing before them.
    e.nShiftTan.emplace();
    for (double c : C) e.nShiftTan->push_back(t.N(c));
}
// The flag governs the μR term alone: when it is false the capillary displacement still counts.
void SetCapillary(ShiftAndFactors& t, CarrierExperimental& e, bool shift)
{
    e.nMuR = t.N(1.5);
    e.nDispL = t.N(0.002);
    e.nDispV = t.N(0.001);
    e.IsShiftCorrect = shift;
}

// The single-source rows pin one term each, for example 0.001 · 30 = 0.03 for the linked block;
// the combined rows pin which terms add up and which give way.
INSTANTIATE_TEST_SUITE_P(
    Sources, Shifts,
    ::testing::Values(
        ShiftCase{"None", 30, [](ShiftAndFactors&, CarrierExperimental&) {}, [](double) { return 0.0; }},
        ShiftCase{"Polynomial", 30, SetPolynomial, Polynomial},
        ShiftCase{"ReflectionHKL", 30, [](ShiftAndFactors&, CarrierExperimental&) {},
                  [](double x) { return 0.001 * x; }, "REFLECTIONHKL [1 1 0] 1\n    Shift (0.001*XPEAK)\n"},
        ShiftCase{"Zero", 30, [](ShiftAndFactors& t, CarrierExperimental& e) { e.nZero = t.N(0.05); },
                  [](double) { return 0.05; }},
        ShiftCase{"Displacement", 30, [](ShiftAndFactors& t, CarrierExperimental& e) { e.nDisplacement = t.N(0.1); },
                  Displace},
        ShiftCase{"CapillaryDisplacementAndMu", 30,
                  [](ShiftAndFactors& t, CarrierExperimental& e) { SetCapillary(t, e, true); },
                  [](double x) { return Capillary(x) + Mu(x); }},
        ShiftCase{"EnableShiftOffDropsOnlyMu", 30,
                  [](ShiftAndFactors& t, CarrierExperimental& e) { SetCapillary(t, e, false); }, Capillary},
        ShiftCase{"DisplacementWinsOverTheCapillary", 30,
                  [](ShiftAndFactors& t, CarrierExperimental& e) {
                      // Both kinds of displacement are set and the μR term is off, so the expected
                      // value is nDisplacement's alone, not a sum.
                      SetCapillary(t, e, false);
                      e.nDisplacement = t.N(0.1);
                  },
                  Displace},
        ShiftCase{"CapillaryAt90", 90,
                  [](ShiftAndFactors& t, CarrierExperimental& e) {
                      // With nDispV at zero the shift at 90 reduces to asin(0.001), about 0.0573
                      // degrees.
                      e.nDispL = t.N(0.001);
                      e.nDispV = t.N(0.0);
                  },
                  [](double) { return std::asin(0.001) * 180.0 / M_PI; }},
        ShiftCase{"AllInOrder", 40,
                  [](ShiftAndFactors& t, CarrierExperimental& e) {
                      // The capillary displacement is set here as well but is missing from the
                      // sum, because nDisplacement replaces it; the μR term stays.
                      SetPolynomial(t, e);
                      e.nZero = t.N(0.05);
                      e.nDisplacement = t.N(0.1);
                      SetCapillary(t, e, true);
                  },
                  [](double x) { return ((0.02 + Polynomial(x)) + 0.05) + (Displace(x) + Mu(x)); },
                  "REFLECTIONHKL [1 1 0] 1\n    Shift 0.02\n"}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.name); });

TEST_F(ShiftAndFactors, ZeroMovesEveryPeakOfEveryReflection)
{
    std::vector<std::vector<double>> before;
    for (double x0 : {30.0, 55.0}) {
        auto r = At(x0);
        r->calculeXs(e);
        before.push_back({r->Peaks()[0]->get_Position(), r->Peaks()[1]->get_Position()});
    }
    // Set only after the unshifted positions are recorded, because the zero then stays on the
    // carrier for the second pass.
    e.nZero = N(0.05);
    std::size_t k = 0;
    for (double x0 : {30.0, 55.0}) {
        auto r = At(x0);
        r->calculeXs(e);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(r->Peaks()[i]->get_Position(), before[k][i] + 0.05, 1e-12);
        ++k;
    }
}

TEST_F(ShiftAndFactors, TheInstrumentFactorsAreOneWithoutTheirSources)
{
    const auto r = At(30);
    for (double x : {20.0, 45.0, 120.0}) {
        EXPECT_EQ(r->CalculePolarization(e, x), 1.0);
        EXPECT_EQ(r->CalculeAbsorption(e, x), 1.0);
    }
    e.nPK = N(0.3);
    EXPECT_EQ(r->CalculePolarization(e, 45.0), DiffractionMethods::LPFactor(45.0, 0.0, 0.3));
    // Until this node is set, the second argument of the factor is 0; the 0.3 of nPK stays in
    // force.
    e.nTwoThetaMono = N(26.6);
    EXPECT_EQ(r->CalculePolarization(e, 45.0), DiffractionMethods::LPFactor(45.0, 26.6, 0.3));

    // The capillary's Sabine factors only while its intensity correction is on.
    e.nMuR = N(1.5);
    e.IsIntensityCorrect = true;
    // NAN stands for an argument that has no source; the two Sabine values come from the μR of
    // 1.5.
    EXPECT_EQ(r->CalculeAbsorption(e, 45.0),
              DiffractionMethods::Absorption(false, 45.0, NAN, NAN, DiffractionMethods::SabineAL(1.5),
                                             DiffractionMethods::SabineAB(1.5)));
    e.IsIntensityCorrect = false;
    // nMuR is still set, yet with the correction off both Sabine arguments are NAN, and the 0.8
    // simply multiplies the result.
    e.nAbsFunction = N(0.8);
    EXPECT_EQ(r->CalculeAbsorption(e, 45.0), DiffractionMethods::Absorption(false, 45.0, NAN, NAN, NAN, NAN) * 0.8);
}

}  // namespace
