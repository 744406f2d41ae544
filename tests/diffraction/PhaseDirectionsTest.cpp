// The directions a phase registers for its direction-dependent terms and
// models, the cosines each reflection receives from the cell, the symmetry
// handed to the orientation models, the phase carrier and the phase's mass
// attenuation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "crystal/AtomicWeight.h"
#include "crystal/Cell.h"
#include "data/ExperimentalFixture.h"
#include "diffraction/POSphericalHarmonic.h"
#include "diffraction/Phase.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using DataTest::ErrorRow;
using DataTest::ExperimentalFixture;
using Dovrakel::Objects::Diffraction::DirectionEntry;
using Dovrakel::Objects::Diffraction::Phase;
using Direction = std::array<std::int32_t, 3>;
using Entry = std::pair<Direction, std::optional<bool>>;

// A strain term with an ellipsoidal shape along `direction`, so that it needs that direction.
// `indent` is the depth of the term's own line: 4 puts it under an EXPERIMENTAL or an outermost
// PHASE, 8 under a nested PHASE, 16 under a REFLECTIONHKL of the cell.
std::string Strain(const std::string& direction, int indent)
{
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    return pad + "VOIGTIANSTRAIN 0.001 1\n" + pad + "    Shape Ellipsoidal\n" + pad + "    Direction " + direction +
           "\n" + pad + "    Tau 2\n";
}

// Silicon between 20 and 60°, with the experimental's terms and the phase's.
std::string Script(const std::string& experimentalTerms, const std::string& phaseChildren,
                   const std::string& cellChildren = "")
{
    // The pieces go in verbatim, so each must bring its own indentation and closing newline: 4
    // spaces for terms of the experimental, 8 for children of the phase, 12 for children of the
    // cell.
    return "EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    GAUSS 0.1\n" + experimentalTerms +
           "    PHASE\n" + phaseChildren +
           "        CELL \"F D -3 M:2\" 5.431\n            SI 0.125 0.125 0.125 1 0.005\n" + cellChildren;
}

class PhaseDirections : public ExperimentalFixture {
protected:
    // Returns void because gtest's fatal assertions require it. Errors are checked before the
    // calculation as well as after it, so a script that failed to load is not calculated.
    void Run(const std::string& script)
    {
        WriteData(20, 60, 0.02);
        LoadPatterns(script);
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
        Calculate();
        ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    }
    Phase& FirstPhase() { return *Pattern().phases.at(0); }
    // Direction and origin in stored order, so that comparing with a list tests the order as well
    // as the content.
    std::vector<Entry> Registry()
    {
        std::vector<Entry> entries;
        for (const DirectionEntry& e : FirstPhase().hklsProfiles) entries.emplace_back(e.Direction, e.Origin);
        return entries;
    }
};

// In the expected entries the origin is false for a direction that a profile term asked for, even
// if a model shares it, and true for one that only orientation models asked for.
struct RegistryCase {
    const char* name;
    std::string experimentalTerms;
    std::string phaseChildren;
    std::vector<Entry> registry;
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings gtest's Test base, so only the parameter interface is added here.
class Registration : public PhaseDirections, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(Registration, OneEntryPerDirectionInOrder)
{
    Run(Script(GetParam().experimentalTerms, GetParam().phaseChildren));
    EXPECT_EQ(Registry(), GetParam().registry);
}

// In the second case the experimental names [0 0 1] and [1 0 0], then the phase's own term names
// [0 0 1] again: the result is [1 0 0], [0 0 1]. In the third, three models with two distinct
// directions add two entries. The case names become test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, Registration,
    ::testing::Values(
        RegistryCase{"AProfileAndAModelShareOneEntryOfTheProfile", Strain("[0 0 1]", 4),
                     "        MARCHDOLLASE [0 0 1] 0.9 1\n", {{{0, 0, 1}, false}}},
        RegistryCase{"ARepeatedProfileDirectionMovesToTheEnd", Strain("[0 0 1]", 4) + Strain("[1 0 0]", 4),
                     Strain("[0 0 1]", 8), {{{1, 0, 0}, false}, {{0, 0, 1}, false}}},
        RegistryCase{"ModelsAfterTheProfilesEachOnce", Strain("[0 0 1]", 4),
                     "        MARCHDOLLASE [1 1 0] 0.9 0.5\n        ELLIPSOIDAL [1 1 1] 0.9 0.2\n"
                     "        MARCHDOLLASE [1 1 0] 0.8 0.1\n",
                     {{{0, 0, 1}, false}, {{1, 1, 0}, true}, {{1, 1, 1}, true}}},
        RegistryCase{"ASphereNeedsNoDirection", "    VOIGTIANSTRAIN 0.001 1\n", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhaseDirections, EachReflectionGetsTheCosinesOfItsFamily)
{
    Run(Script("", "        MARCHDOLLASE [0 0 1] 0.9 1\n        PEAKXI 30 1\n"));
    std::map<std::string, std::vector<double>> cosines;
    for (const auto& [key, r] : FirstPhase().refCellOrdered) {
        const auto& cosPhi = r->get_Carrier().CosPhi;
        ASSERT_TRUE(cosPhi && cosPhi->size() == 1u);
        EXPECT_EQ(cosPhi->front().Direction, (Direction{0, 0, 1}));
        // Sorted as a copy: the order of the equivalents is not part of the check, and the
        // reflection keeps its own.
        std::vector<double> values = *cosPhi->front().Cosines;
        std::sort(values.begin(), values.end());
        const auto hkl = *r->HKL();
        cosines[std::to_string(hkl[0]) + std::to_string(hkl[1]) + std::to_string(hkl[2])] = values;
    }
    // In a cubic cell the cosine between (h k l) and [0 0 1] is l / sqrt(h² + k² + l²). The eight
    // members of {1 1 1} have l = 1 or l = -1, four of each, which gives ±0.577; sorted, the
    // negative ones come first.
    const double c = 1 / std::sqrt(3.0);
    const std::vector<double> c111{-c, -c, -c, -c, c, c, c, c};
    ASSERT_EQ(cosines.count("111"), 1u);
    for (std::size_t i = 0; i < c111.size(); ++i) EXPECT_NEAR(cosines["111"][i], c111[i], 1e-12);
    // A user peak has no indices: its entry carries no cosines.
    const auto user = FirstPhase().refUser->Get(0);
    ASSERT_TRUE(user->get_Carrier().CosPhi);
    EXPECT_FALSE(user->get_Carrier().CosPhi->front().Cosines);
}

TEST_F(PhaseDirections, ATermOfACellReflectionGivesEveryReflectionItsCosinesAtOnce)
{
    // The first calculation already measures the direction of the (2 2 0) object's own term.
    Run(Script("", "", "            REFLECTIONHKL [2 2 0] 1\n" + Strain("[0 0 1]", 16)));
    EXPECT_EQ(Registry(), (std::vector<Entry>{{{0, 0, 1}, false}}));
    // With this cell and wavelength {1 1 1}, {2 2 0}, {3 1 1} and {2 2 2} lie between 20 and 60°.
    // The term hangs on one of them, yet all four must carry cosines.
    ASSERT_EQ(FirstPhase().refCellOrdered.size(), 4u);
    for (const auto& [key, r] : FirstPhase().refCellOrdered) {
        const auto& cosPhi = r->get_Carrier().CosPhi;
        ASSERT_TRUE(cosPhi && cosPhi->size() == 1u && cosPhi->front().Cosines);
        // The list holds one of each pair h and -h, while the cosines cover both: {1 1 1} has 4
        // listed equivalents and 8 cosines.
        EXPECT_EQ(cosPhi->front().Cosines->size(), 2 * r->EquivalentRelfections()->size());
    }
}

TEST_F(PhaseDirections, EightThreadsRegisteringAThousandTermsKeepEachDirectionOnce)
{
    std::string phase = "PHASE\n";
    std::set<Direction> distinct;
    for (int i = 0; i < 1000; ++i) {
        // 5, 7 and 3 have no common factor, so the triples repeat after 105 terms and the 1000
        // terms hold 105 distinct directions. The last index is at least 1, which keeps [0 0 0]
        // out. Parallel directions such as [0 0 1] and [0 0 3] count as different.
        const Direction d{i % 5, i % 7, 1 + i % 3};
        distinct.insert(d);
        phase += Strain("[" + std::to_string(d[0]) + " " + std::to_string(d[1]) + " " + std::to_string(d[2]) + "]", 4);
    }
    const auto made = std::make_shared<Phase>(ObjectsTest::ReadOne(pools, phase));
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    ASSERT_EQ(made->profiles->size(), 1000u);
    // Dealt out in turn, 125 terms to a slice. Steps of 8 run through all 105 remainders, so every
    // slice holds every direction and the threads compete for the same entries.
    std::vector<Dovrakel::Objects::Profiles::ProfileList> slices(8);
    for (std::size_t i = 0; i < made->profiles->size(); ++i) slices[i % 8].push_back((*made->profiles)[i]);
    for (int round = 0; round < 20; ++round) {
        // Each round starts from an empty registry; otherwise only the first would test concurrent
        // insertion.
        made->hklsProfiles.clear();
        std::vector<std::thread> threads;
        for (const auto& slice : slices)
            threads.emplace_back([&made, &slice] { made->VerifyHKLProfilesToCalculateAngles(&slice); });
        for (auto& t : threads) t.join();
        std::set<Direction> registered;
        for (const DirectionEntry& e : made->hklsProfiles) {
            EXPECT_TRUE(registered.insert(e.Direction).second) << "a direction twice";
            EXPECT_EQ(e.Origin, std::optional<bool>(false));
        }
        // Compared as sets, because the order of registration depends on how the threads were
        // scheduled.
        ASSERT_EQ(registered, distinct);
    }
}

TEST_F(PhaseDirections, SphericalHarmonicsTakeTheCellsSymmetryBeforeTheirFractionsAreSummed)
{
    Run(Script("", "        POSPHERICALHARMONIC 0.2\n            k 0.5\n        MARCHDOLLASE [0 0 1] 0.9 0.3\n"));
    const Phase& phase = FirstPhase();
    // The sum is the harmonic's 0.5 plus the 0.3 of the March-Dollase line; the 0.2 does not enter
    // it.
    EXPECT_DOUBLE_EQ(phase.totalPOFraction, 0.8);
    // The cast is unchecked, so the harmonic must stay the first model in the script.
    const auto& harmonic = static_cast<const Dovrakel::Objects::Diffraction::POSphericalHarmonic&>(
        *phase.preferredOrientations->front());
    EXPECT_EQ(harmonic.LaueCode, std::optional<std::uint8_t>(phase.carrierPhase->LaueIndex));
    // The carrier holds the cubic cell.
    EXPECT_EQ(phase.carrierPhase->LatticeParameters, (std::array<double, 6>{5.431, 5.431, 5.431, 90, 90, 90}));
    ASSERT_TRUE(phase.carrierPhase->GStar);
    // For a cubic cell the first element of the reciprocal metric is 1/a², here about 0.0339.
    EXPECT_NEAR((*phase.carrierPhase->GStar)(0, 0), 1 / (5.431 * 5.431), 1e-15);
    EXPECT_EQ(phase.carrierPhase->LatticeIndex, 6);
}

TEST_F(PhaseDirections, ASharedSizeTermExpandsEachPhaseInItsOwnHarmonics)
{
    // One harmonic coefficient fits both classes: K4 of m-3m, Y20 of -3m.
    const std::string pattern = "EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    GAUSS 0.1\n"
                                "    VOIGTIANSIZE 300 0.5\n        Shape Jarvinen\n        SHPARAMETERS 0.4\n";
    const std::string silicon = "    PHASE\n        CELL \"F D -3 M:2\" 5.431\n            SI 0.125 0.125 0.125 1 0\n";
    const std::string corundum = "    PHASE\n        CELL \"R -3 C:H\" 4.7589 12.991\n            AL 0 0 0.35216 1 0\n"
                                 "            O 0.30624 0 0.25 1 0\n";
    WriteData(20, 80, 0.02);
    // Pattern 0 holds both phases, pattern 1 silicon alone and pattern 2 corundum alone. The later
    // checks rely on this order.
    LoadPatterns(pattern + silicon + corundum + pattern + silicon + pattern + corundum);
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    for (const auto& object : objects) {
        object->PreCalculeNode();
        object->PreCalcule();
        object->CalculeYc(false);
    }
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const auto& both = Pattern(0).yCalculated->at(0);
    const auto& alone1 = Pattern(1).yCalculated->at(0);
    const auto& alone2 = Pattern(2).yCalculated->at(0);
    // The tolerance is taken from the highest point, since a relative one at each point would be
    // too strict where the intensity is close to zero. If the shared term kept the harmonics of
    // one phase for the other, the sum would no longer match.
    const double top = *std::max_element(both.begin(), both.end());
    for (std::size_t j = 0; j < both.size(); ++j) ASSERT_NEAR(both[j], alone1[j] + alone2[j], 1e-9 * top) << j;
}

TEST_F(PhaseDirections, MassAttenuationIsTheMassWeightedMeanOfTheElements)
{
    WriteData(20, 60, 0.02);
    LoadPatterns("EXPERIMENTAL \"a.xye\"\n    RADIATION 1.5406 1\n    GAUSS 0.1\n"
                 "    PHASE\n        CELL \"F M -3 M\" 5.64\n            NA 0 0 0 1 0.01\n"
                 "            CL 0.5 0.5 0.5 1 0.01\n"
                 "    PHASE\n        PEAKXI 30 1\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Calculate();
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    const auto& weights = Dovrakel::Objects::Atoms::AtomicWeight::AtomicWeightInfos();
    // The weight table starts at hydrogen with index 0, so sodium is 10 and chlorine 16, whereas
    // the lookups below take the atomic numbers 11 and 17. The cell holds four atoms of each.
    const double wNa = 4 * weights[10].Weight, wCl = 4 * weights[16].Weight;
    const double muNa = (*Carrier().AtomInfos.Find(11))->Absorption;
    const double muCl = (*Carrier().AtomInfos.Find(17))->Absorption;
    ASSERT_GT(muNa, 0.0);
    // The two coefficients must differ, or any weighting would give the same mean and the test
    // would prove nothing.
    ASSERT_GT(muCl, muNa);
    EXPECT_NEAR(Pattern().phases[0]->CalculeXRAbsorption(), (wNa * muNa + wCl * muCl) / (wNa + wCl), 1e-12 * muCl);
    // A phase of peaks alone has no atoms and so no mass to divide by; the result must be 0, not
    // NaN.
    EXPECT_EQ(Pattern().phases[1]->CalculeXRAbsorption(), 0.0);
}

}  // namespace
