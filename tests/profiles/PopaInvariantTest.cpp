// The fourth-order invariants of the Laue classes: each sum is invariant
// under the rotations of its class in its axis setting (taken from an
// independent symmetry library, tools/gen_popa_rotations_reference.py), and
// its terms span every quartic form that the class leaves invariant.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "profiles/DislocationMethods.h"

namespace {

using Dovrakel::Objects::Profiles::DislocationMethods;
using Dovrakel::Objects::Profiles::MillerIndices;
using Matrix = std::array<int, 9>;

struct RotationSet {
    int laue = 0;
    int code = 0;
    std::vector<Matrix> rotations;
};

void PrintTo(const RotationSet& s, std::ostream* os) { *os << "Laue " << s.laue << " code " << s.code; }

std::vector<RotationSet> ReadSets()
{
    std::ifstream file(std::string(DOVRAKEL_SOURCE_DIR) + "/tests/profiles/popa_rotations_reference.txt");
    std::vector<RotationSet> sets;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        if (line.starts_with("set")) {
            std::string word;
            RotationSet set;
            in >> word >> word >> set.laue >> word >> set.code;
            sets.push_back(set);
            continue;
        }
        Matrix m{};
        for (int& x : m) in >> x;
        sets.back().rotations.push_back(m);
    }
    return sets;
}

const std::vector<RotationSet>& Sets()
{
    static const std::vector<RotationSet> sets = ReadSets();
    return sets;
}

MillerIndices Apply(const Matrix& m, const MillerIndices& h)
{
    return {m[0] * h[0] + m[1] * h[1] + m[2] * h[2], m[3] * h[0] + m[4] * h[1] + m[5] * h[2],
            m[6] * h[0] + m[7] * h[1] + m[8] * h[2]};
}

// The 15 quartic monomials h^a k^b l^c, a + b + c = 4, as exponent triples.
std::vector<std::array<int, 3>> Monomials()
{
    std::vector<std::array<int, 3>> m;
    for (int a = 4; a >= 0; --a)
        for (int b = 4 - a; b >= 0; --b) m.push_back({a, b, 4 - a - b});
    return m;
}

// A quartic form by its coefficients on Monomials().
using Quartic = Eigen::Matrix<double, 15, 1>;

// The monomial h^a k^b l^c of the rotated indices M·(h, k, l), expanded.
Quartic RotatedMonomial(const Matrix& m, const std::array<int, 3>& exponent)
{
    // A polynomial as coefficients over exponent triples, multiplied one linear form at a time.
    std::map<std::array<int, 3>, double> product{{{0, 0, 0}, 1.0}};
    for (int row = 0; row < 3; ++row) {
        for (int power = 0; power < exponent[static_cast<std::size_t>(row)]; ++power) {
            std::map<std::array<int, 3>, double> next;
            for (const auto& [e, c] : product) {
                for (int j = 0; j < 3; ++j) {
                    const int factor = m[static_cast<std::size_t>(3 * row + j)];
                    if (factor == 0) continue;
                    std::array<int, 3> raised = e;
                    ++raised[static_cast<std::size_t>(j)];
                    next[raised] += c * factor;
                }
            }
            product = std::move(next);
        }
    }
    Quartic q = Quartic::Zero();
    const auto all = Monomials();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto found = product.find(all[i]);
        if (found != product.end()) q(static_cast<Eigen::Index>(i)) = found->second;
    }
    return q;
}

int Rank(const Eigen::MatrixXd& m)
{
    Eigen::FullPivLU<Eigen::MatrixXd> lu(m);
    lu.setThreshold(1e-9);
    return static_cast<int>(lu.rank());
}

std::vector<MillerIndices> Box(int reach)
{
    std::vector<MillerIndices> points;
    for (int h = -reach; h <= reach; ++h)
        for (int k = -reach; k <= reach; ++k)
            for (int l = -reach; l <= reach; ++l) points.push_back({h, k, l});
    return points;
}

// The number of invariants of each Laue class.
constexpr int InvariantCount[] = {15, 9, 6, 5, 4, 5, 4, 3, 3, 2, 2};

TEST(PopaRotations, CoverEveryAxisCodeThatALatticeGives)
{
    std::set<std::pair<int, int>> found;
    for (const RotationSet& s : Sets()) found.insert({s.laue, s.code});
    const std::set<std::pair<int, int>> expected{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0},  {3, 0},  {4, 0}, {5, 0},
                                                 {5, 1}, {5, 2}, {6, 0}, {6, 1}, {6, 2}, {6, 11}, {6, 21}, {7, 0},
                                                 {7, 1}, {8, 0}, {8, 1}, {9, 0}, {10, 0}};
    EXPECT_EQ(found, expected);
}

class PopaInvariant : public ::testing::TestWithParam<RotationSet> {};

TEST_P(PopaInvariant, IsInvariantUnderTheRotationsOfItsClass)
{
    const RotationSet& s = GetParam();
    std::vector<double> e(15);
    for (std::size_t i = 0; i < e.size(); ++i) e[i] = std::sqrt(static_cast<double>(i) + 2.0) - 1.3;
    const auto laue = static_cast<std::uint8_t>(s.laue);
    const auto code = static_cast<std::uint8_t>(s.code);
    for (const MillerIndices& h : Box(3)) {
        const double value = DislocationMethods::InvariantPopa(h, e, laue, code);
        ASSERT_FALSE(std::isnan(value));
        for (const Matrix& m : s.rotations) {
            const double rotated = DislocationMethods::InvariantPopa(Apply(m, h), e, laue, code);
            ASSERT_NEAR(rotated, value, 1e-10 * (1.0 + std::fabs(value)))
                << "hkl " << h[0] << " " << h[1] << " " << h[2];
        }
    }
}

TEST_P(PopaInvariant, ItsTermsSpanTheInvariantQuartics)
{
    const RotationSet& s = GetParam();
    const int n = InvariantCount[s.laue];
    const auto all = Monomials();

    // The group average of each monomial: their span is the space of invariant quartics.
    Eigen::MatrixXd averaged(15, 15);
    for (std::size_t i = 0; i < all.size(); ++i) {
        Quartic sum = Quartic::Zero();
        for (const Matrix& m : s.rotations) sum += RotatedMonomial(m, all[i]);
        averaged.col(static_cast<Eigen::Index>(i)) = sum / static_cast<double>(s.rotations.size());
    }
    EXPECT_EQ(Rank(averaged), n);

    // The n terms of the sum, one unit coefficient at a time, are independent;
    // being invariant, they then span that space.
    const std::vector<MillerIndices> points = Box(2);
    Eigen::MatrixXd terms(static_cast<Eigen::Index>(points.size()), n);
    for (int j = 0; j < n; ++j) {
        std::vector<double> unit(static_cast<std::size_t>(n), 0.0);
        unit[static_cast<std::size_t>(j)] = 1.0;
        for (std::size_t p = 0; p < points.size(); ++p)
            terms(static_cast<Eigen::Index>(p), j) = DislocationMethods::InvariantPopa(
                points[p], unit, static_cast<std::uint8_t>(s.laue), static_cast<std::uint8_t>(s.code));
    }
    EXPECT_EQ(Rank(terms), n);
}

INSTANTIATE_TEST_SUITE_P(EveryClassAndCode, PopaInvariant, ::testing::ValuesIn(Sets()), [](const auto& info) {
    return "Laue" + std::to_string(info.param.laue) + "Code" + std::to_string(info.param.code);
});

TEST(PopaInvariantValues, KnownReflections)
{
    const std::vector<double> e{0.3, 0.2, 0.7};
    // Cubic 111: 3E0 + 6E1; 6/mmm on γ = 120° axes, 110: S₊ = 3, so 9E0.
    EXPECT_DOUBLE_EQ(DislocationMethods::InvariantPopa({1, 1, 1}, e, 10, 0), 3.0 * 0.3 + 6.0 * 0.2);
    EXPECT_DOUBLE_EQ(DislocationMethods::InvariantPopa({1, 0, 0}, e, 9, 0), 0.3);
    EXPECT_DOUBLE_EQ(DislocationMethods::InvariantPopa({1, 1, 0}, e, 8, 0), 9.0 * 0.3);
    EXPECT_DOUBLE_EQ(DislocationMethods::InvariantPopa({1, 1, 0}, e, 8, 1), 0.3);
    // The codes 10 and 20 take the set of 0, 22 that of 2.
    const std::vector<double> four{0.3, 0.2, 0.7, 0.5};
    for (const MillerIndices& h : Box(2)) {
        EXPECT_EQ(DislocationMethods::InvariantPopa(h, four, 6, 10), DislocationMethods::InvariantPopa(h, four, 6, 0));
        EXPECT_EQ(DislocationMethods::InvariantPopa(h, four, 6, 20), DislocationMethods::InvariantPopa(h, four, 6, 0));
        EXPECT_EQ(DislocationMethods::InvariantPopa(h, four, 6, 22), DislocationMethods::InvariantPopa(h, four, 6, 2));
    }
}

TEST(PopaInvariantValues, UnknownClassOrCodeIsNaN)
{
    const std::vector<double> e(15, 1.0);
    const std::pair<std::uint8_t, std::uint8_t> unknown[] = {{1, 10}, {1, 3}, {5, 11}, {6, 3}, {7, 2}, {8, 11}, {11, 0}, {255, 0}};
    for (const auto& [laue, code] : unknown)
        EXPECT_TRUE(std::isnan(DislocationMethods::InvariantPopa({1, 2, 3}, e, laue, code)))
            << int(laue) << " " << int(code);
    // A class reads only its own coefficients; a missing one counts as NaN.
    EXPECT_TRUE(std::isnan(DislocationMethods::InvariantPopa({1, 2, 3}, std::vector<double>{1.0}, 10, 0)));
}

TEST(PopaInvariantValues, CoefficientCounts)
{
    for (std::uint8_t laue = 0; laue <= 10; ++laue)
        EXPECT_EQ(DislocationMethods::AmountParameterPopa(laue), InvariantCount[laue]);
    EXPECT_EQ(DislocationMethods::AmountParameterPopa(11), 255);
    EXPECT_EQ(DislocationMethods::AmountParameterPopa(255), 255);
}

}  // namespace
