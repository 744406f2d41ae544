// The symmetrised spherical harmonics are invariant under the Laue class they
// are built for: in every setting of the space-group table, the longest index
// list of its class, with arbitrary coefficients, gives every member of every
// reflection family (the lattice's own equivalents, which the crystal tests
// hold to cctbx) the same value, so the family's factor is the mean over its
// members whichever member a phase keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "crystal/CrystalVocabulary.h"
#include "crystal/LatticeCodes.h"
#include "crystal/LatticeSystems.h"
#include "crystal/SpaceGroupLookup.h"
#include "foundation/NumberFormat.h"
#include "language/math/SHJarvinen.h"
#include "spacegroups/Symbols.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using Dovrakel::Crystallography::LatticeSystem;
using Dovrakel::Crystallography::LaueClass;
using Dovrakel::Crystallography::SpaceGroupInfo;
using Dovrakel::Math::SHJarvinen;
using Dovrakel::Math::Nodes::Node;
using Dovrakel::Objects::Crystallography::LatticeBase;
namespace SG = Dovrakel::Crystallography::SGMethods;

// Cell parameters that give each lattice system its most oblique axes.
std::vector<double> ParametersOf(LatticeSystem system)
{
    switch (system) {
    case LatticeSystem::Cubic: return {4.1};
    case LatticeSystem::Hexagonal: return {3.2, 5.2};
    case LatticeSystem::Tetragonal: return {3.9, 5.7};
    case LatticeSystem::Rhombohedral: return {4.0, 70};
    case LatticeSystem::Orthorhombic: return {3.9, 4.6, 5.3};
    case LatticeSystem::Monoclinic: return {3.9, 4.6, 5.3, 100};
    default: return {3.9, 4.6, 5.3, 80, 95, 105};
    }
}

class HarmonicSymmetry : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = ObjectsTest::NewPools();
    std::vector<std::unique_ptr<Node>> nodes;

    std::unique_ptr<LatticeBase> Lattice(const SpaceGroupInfo& row)
    {
        const auto system = static_cast<LatticeSystem>(row.LatticeSystem);
        auto lattice = LatticeBase::LatticeConstruct(row.LatticeSystem, *pools, 3, SG::AxisChoice(row));
        for (double value : ParametersOf(system)) {
            auto node = std::make_unique<Node>(pools.get());
            node->Process(Plinthos::Numbers::ShortestText(value), 3);
            node->PreCalculeNode();
            lattice->parameterNodes.push_back(node.get());
            nodes.push_back(std::move(node));
        }
        lattice->CalculeLatticeParameters();
        return lattice;
    }
};

// The longest list the class builds: order 6, or 8 for the cubic lattice.
int LongestList(SHJarvinen& set)
{
    for (int n = 40; n >= 2; --n)
        if (set.ProcessIndexFromLaue(n).IsSuccess) return n;
    return 0;
}

TEST_F(HarmonicSymmetry, EveryFamilyMemberHasTheFamilysFactor)
{
    // One check per (Laue index, lattice index, axis code) the table's settings give.
    std::map<std::tuple<int, int, int>, std::string> settings;
    std::mt19937 random(68);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    for (std::int32_t index = 0; index < Dovrakel::Crystallography::Symbols::Count; ++index) {
        const SpaceGroupInfo row = Dovrakel::Crystallography::Symbols::Row(index);
        const auto laue = SG::GetLaue(row.Number);
        ASSERT_TRUE(laue.has_value()) << row.HermannMauguin;
        const auto lattice = Lattice(row);
        ASSERT_TRUE(ObjectsTest::Errors(*pools).empty()) << row.HermannMauguin;
        SHJarvinen set;
        set.LaueIndex = SG::GetLaueIndex(*laue);
        set.LatticeIndex = static_cast<std::uint8_t>(SG::GetLatticeIndex(lattice.get()));
        set.AxisChoice = lattice->axisChoice;
        const auto key = std::make_tuple(int{set.LaueIndex}, int{set.LatticeIndex}, int{set.AxisChoice});
        if (settings.contains(key)) continue;
        settings[key] = std::string(row.HermannMauguin);
        SCOPED_TRACE(std::string(row.HermannMauguin));

        const int n = LongestList(set);
        ASSERT_GT(n, 1);
        std::vector<double> c(static_cast<std::size_t>(n), 1.0);
        for (std::size_t i = 1; i < c.size(); ++i) c[i] = coefficient(random);
        const auto factor = [&](const std::array<std::int32_t, 3>& t) {
            const std::array<int, 3> hkl{t[0], t[1], t[2]};
            return set.CalculeSH(hkl, c, lattice->MetricTensor, lattice->ReciprocalMetricTensor, set.AxisChoice, 0,
                                 std::nan(""));
        };
        for (int h = -3; h <= 3; ++h)
            for (int k = -3; k <= 3; ++k)
                for (int l = -3; l <= 3; ++l) {
                    if (h == 0 && k == 0 && l == 0) continue;
                    const auto family = lattice->LaueMultiplicity(laue, h, k, l);
                    std::vector<double> values;
                    for (const auto& t : family) {
                        values.push_back(factor(t));
                        values.push_back(factor({-t[0], -t[1], -t[2]}));
                    }
                    double mean = 0;
                    for (double v : values) mean += v / static_cast<double>(values.size());
                    for (std::size_t i = 0; i < values.size(); ++i)
                        ASSERT_NEAR(values[i], mean, 1e-9)
                            << "(" << h << " " << k << " " << l << ") member " << i / 2 << (i % 2 ? " negated" : "");
                }
    }
    // Triclinic, three monoclinic axes, orthorhombic, two tetragonal, two
    // trigonal on rhombohedral axes, -3, -3m1, -31m, 6/m, 6/mmm, two cubic.
    EXPECT_EQ(settings.size(), 16u);
}

}  // namespace
