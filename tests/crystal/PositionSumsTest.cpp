// The position sums of a displaced atom, formed with the program's own sine and cosine,
// against the library's: small and large indices, phases on and beside multiples of π/2,
// phases beyond the range the own reduction covers, and NaN.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "crystal/CellMethods.h"

namespace {

using Dovrakel::Crystallography::Position;
using Dovrakel::Objects::Crystallography::CellMethods;
using Dovrakel::Objects::Crystallography::HKLTriple;

Position At(double x, double y, double z)
{
    Position p;
    p << x, y, z, 1.0;
    return p;
}

struct SumsCase {
    const char* name;
    HKLTriple hkl;
    std::vector<Position> positions;
};

void PrintTo(const SumsCase& c, std::ostream* os) { *os << c.name; }

std::vector<Position> Random(std::uint64_t seed, int count)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-0.2, 1.2);
    std::vector<Position> positions;
    for (int i = 0; i < count; ++i) positions.push_back(At(unit(random), unit(random), unit(random)));
    return positions;
}

class FastPositionSums : public ::testing::TestWithParam<SumsCase> {};

// Each sine and cosine within two ulps of 1 of the library's: the sums within that per position.
TEST_P(FastPositionSums, AgreeWithTheLibrarysSums)
{
    const SumsCase& c = GetParam();
    double cLibrary = 0.0, sLibrary = 0.0, cOwn = 0.0, sOwn = 0.0;
    CellMethods::PositionSums(c.hkl, c.positions, cLibrary, sLibrary);
    CellMethods::FastPositionSums(c.hkl, c.positions, cOwn, sOwn);
    const double tolerance = 2.0 * std::numeric_limits<double>::epsilon() * static_cast<double>(c.positions.size());
    EXPECT_NEAR(cOwn, cLibrary, tolerance);
    EXPECT_NEAR(sOwn, sLibrary, tolerance);
    // One position at a time, so that no error hides in a sum.
    for (const Position& p : c.positions) {
        CellMethods::PositionSums(c.hkl, {p}, cLibrary, sLibrary);
        CellMethods::FastPositionSums(c.hkl, {p}, cOwn, sOwn);
        ASSERT_NEAR(cOwn, cLibrary, 2.0 * std::numeric_limits<double>::epsilon()) << p.transpose();
        ASSERT_NEAR(sOwn, sLibrary, 2.0 * std::numeric_limits<double>::epsilon()) << p.transpose();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FastPositionSums,
    ::testing::Values(SumsCase{"SmallIndices", {1, -2, 3}, Random(1, 500)},
                      SumsCase{"LargeIndices", {47, -83, 61}, Random(2, 500)},
                      // Quarter, half and whole turns and their neighbours one ulp away.
                      SumsCase{"OnAndBesideQuarterTurns",
                               {1, 0, 0},
                               {At(0.25, 0, 0), At(0.5, 0, 0), At(0.75, 0, 0), At(1.0, 0, 0), At(-0.25, 0, 0),
                                At(std::nextafter(0.25, 1.0), 0, 0), At(std::nextafter(0.75, 0.0), 0, 0),
                                At(0.0, 0, 0), At(-0.0, 0, 0)}},
                      SumsCase{"ManyTurns", {40000, 0, 0}, {At(0.25, 0, 0), At(0.125, 0, 0), At(0.3, 0, 0)}},
                      // 2π × 30000 × 1.2 exceeds the own reduction's range: the library's there.
                      SumsCase{"BeyondTheReducedRange", {30000, 0, 0}, Random(3, 50)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FastPositionSumsOfNaN, AreNaN)
{
    double c = 0.0, s = 0.0;
    CellMethods::FastPositionSums({1, 2, 3}, {At(std::nan(""), 0.1, 0.2)}, c, s);
    EXPECT_TRUE(std::isnan(c));
    EXPECT_TRUE(std::isnan(s));
}

}  // namespace
