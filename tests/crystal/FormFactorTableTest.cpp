// The compiled-in form-factor table: rows against the published coefficients, key
// order against the syntax-help keywords, and form factors against reference values.
#include "crystal/AtomicWeight.h"
#include "crystal/XrayScattering.h"
#include "language/Atoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Dovrakel::Objects::Atoms {
// Failures name the row rather than print its bytes.
void PrintTo(const XrayScatteringInfo& row, std::ostream* os) { *os << row.Key; }
}  // namespace Dovrakel::Objects::Atoms

namespace {

using Dovrakel::Objects::Atoms::AtomicWeight;
using Dovrakel::Objects::Atoms::XrayScattering;
using Dovrakel::Objects::Atoms::XrayScatteringInfo;

// Searches for the exact key and gives null if there is none. The rows have to be bound by
// reference: with a local copy the returned pointer would dangle.
const XrayScatteringInfo* Find(std::string_view key)
{
    const auto& rows = XrayScattering::XrayScatteringInfos();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const XrayScatteringInfo& r) { return r.Key == key; });
    return it == rows.end() ? nullptr : &*it;
}

// f0(s) = C + sum A_i exp(-B_i s^2), the terms added to C in index order.
double F0(const XrayScatteringInfo& row, double s)
{
    double f = row.C;
    // At s = 0 each exponential is 1, so the sum is C plus all A. A negative B makes its term
    // grow: -0.019971 at s = 2 gives exp(0.079884), about 1.083.
    for (std::size_t i = 0; i < row.A.size(); ++i) f += row.A[i] * std::exp(-row.B[i] * s * s);
    return f;
}

std::string CaseName(std::string_view key)
{
    std::string name;
    // Test names can't contain signs, and dropping them could make two keys collide, so FE3+
    // becomes FE3plus and O2- becomes O2minus.
    for (char c : key) name += c == '+' ? std::string("plus") : c == '-' ? std::string("minus") : std::string(1, c);
    return name;
}

// Waasmaier & Kirfel (1995) rows as printed, the bonded-hydrogen fit "H" with its own digits.
const XrayScatteringInfo kPrinted[] = {
    {"H", {-0.117103661459, 0.00934859438867, 0.270068598623, 0.284341399492, 0.552871721265},
     {3.05984661463, 0.746557743911, 3.29178616951, 32.6456509125, 11.5463566492}, 0, 1, 0},
    {"HISO", {0.413048, 0.294953, 0.187491, 0.080701, 0.023736},
     {15.569946, 32.398468, 5.711404, 61.889874, 1.334118}, 0.000049, 1, 0},
    {"HE", {0.732354, 0.753896, 0.283819, 0.190003, 0.039139},
     {11.553918, 4.595831, 1.546299, 26.463964, 0.377523}, 0.000487, 2, 0},
    {"LI", {0.974637, 0.158472, 0.811855, 0.262416, 0.790108},
     {4.334946, 0.342451, 97.102966, 201.363831, 1.409234}, 0.002542, 3, 0},
    {"C", {2.657506, 1.078079, 1.490909, -4.24107, 0.713791},
     {14.780758, 0.776775, 42.086842, -0.000294, 0.239535}, 4.297983, 6, 0},
    {"N", {11.89378, 3.277479, 1.858092, 0.858927, 0.912985},
     {0.000158, 10.232723, 30.34469, 0.656065, 0.217287}, -11.804902, 7, 0},
    {"O", {2.960427, 2.508818, 0.637853, 0.722838, 1.142756},
     {14.182259, 5.936858, 0.112726, 34.958481, 0.39024}, 0.027014, 8, 0},
    {"FE", {12.311098, 1.876623, 3.066177, 2.070451, 6.975185},
     {5.009415, 0.014461, 18.74304, 82.767876, 0.346506}, -0.304931, 26, 0},
    {"CF", {33.794075, 25.467693, 16.048487, 3.657525, 16.008982},
     {0.550447, 3.581973, 14.357388, 96.064972, 0.05245}, 3.005326, 98, 0},
    {"H1-", {0.70226, 0.763666, 0.248678, 0.261323, 0.023017},
     {23.945604, 74.897919, 6.773289, 233.58345, 1.337531}, 0.000425, 1, -1},
    {"O2-", {3.990247, 2.300563, 0.6072, 1.907882, 1.16708},
     {16.639956, 5.636819, 0.108493, 47.299709, 0.379984}, 0.025429, 8, -2},
    {"FE3+", {9.721638, 63.403847, 2.141347, 2.629274, 7.033846},
     {4.869297, 0.000293, 4.867602, 13.539076, 0.33852}, -61.930725, 26, 3},
    {"Y3+", {46.660366, 10.369686, 4.623042, -62.170834, 17.471146},
     {-0.019971, 13.180257, 0.176398, -0.016727, 1.467348}, 19.023842, 39, 3},
    {"PU4+", {15.416219, 32.610569, 22.256662, 0.719495, 15.518152},
     {0.061456, 0.607938, 3.411848, 37.628792, 14.46436}, 3.480408, 94, 4},
};

class PrintedRow : public ::testing::TestWithParam<XrayScatteringInfo> {};

TEST_P(PrintedRow, EqualsItsPublishedCoefficientsExactly)
{
    const XrayScatteringInfo* row = Find(GetParam().Key);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(row, nullptr);
    // Compares whole rows without a tolerance, so a single altered digit in a coefficient, the
    // atomic number or the charge fails the test.
    EXPECT_EQ(*row, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, PrintedRow, ::testing::ValuesIn(kPrinted),
                         [](const auto& info) { return CaseName(info.param.Key); });

TEST(XrayScattering, KeysAreTheSyntaxKeywordsWithoutTheSpeciesLeftOut)
{
    // These are keywords of the syntax for which the table has no row. A species that gains a row
    // has to leave this list, or the comparison below fails.
    const std::vector<std::string_view> leftOut{"D", "T", "D1-", "T1-", "CVAL", "SIVAL", "PU6+"};
    std::vector<std::string_view> expected;
    // Copies the keys in keyword order, so the final comparison checks the order of the table as
    // well as its contents.
    for (std::string_view key : Dovrakel::Basic::Atoms::ScatteringKeys())
        if (std::find(leftOut.begin(), leftOut.end(), key) == leftOut.end()) expected.push_back(key);

    std::vector<std::string_view> keys;
    for (const XrayScatteringInfo& row : XrayScattering::XrayScatteringInfos()) keys.push_back(row.Key);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(XrayScattering::XrayScatteringInfos()[0].Key, "H") << "the bonded-hydrogen fit comes first";
}

TEST(XrayScattering, EveryRowMatchesItsKeyAndCarriesItsElectrons)
{
    for (const XrayScatteringInfo& row : XrayScattering::XrayScatteringInfos()) {
        SCOPED_TRACE(std::string(row.Key));
        // The key is the element's symbol, "ISO" or a charge digit and sign.
        std::string_view symbol = row.Key;
        int charge = 0;
        // The length test keeps the access to the second-last character in range and leaves at
        // least one letter for the symbol.
        if (symbol.size() > 2 && (symbol.back() == '+' || symbol.back() == '-')) {
            // FE3+ gives 3 and O2- gives -2. The digit has to be read before the suffix is cut off
            // on the next line.
            charge = (symbol[symbol.size() - 2] - '0') * (symbol.back() == '+' ? 1 : -1);
            symbol.remove_suffix(2);
        } else if (symbol == "HISO") {
            // HISO carries no charge and isn't an element symbol, so it is mapped to H before the
            // lookup.
            symbol = "H";
        }
        EXPECT_EQ(AtomicWeight::FindZ(symbol), row.Z);
        EXPECT_EQ(row.Charge, charge);

        double electrons = row.C;
        for (double a : row.A) electrons += a;
        // C plus all A is the form factor at s = 0, which should equal the number of electrons.
        // For O2- the sum is 9.998401, against 8 - (-2) = 10. The tolerance allows for fits that
        // don't meet the integer exactly.
        EXPECT_NEAR(electrons, row.Z - row.Charge, 0.04);
    }
}

TEST(XrayScattering, NegativeTermsAreStoredAsPublished)
{
    int negativeA = 0;
    int negativeC = 0;
    std::vector<std::string_view> negativeB;
    for (const XrayScatteringInfo& row : XrayScattering::XrayScatteringInfos()) {
        // Adds one per row with at least one negative A, so the totals count rows and not
        // coefficients.
        negativeA += std::any_of(row.A.begin(), row.A.end(), [](double a) { return a < 0; });
        negativeC += row.C < 0;
        // A row enters the list once, however many negative B it has; Y3+ has two. The list
        // follows table order, so reordering the table changes it.
        if (std::any_of(row.B.begin(), row.B.end(), [](double b) { return b < 0; })) negativeB.push_back(row.Key);
    }
    EXPECT_EQ(negativeA, 30);
    EXPECT_EQ(negativeC, 92);
    EXPECT_EQ(negativeB, (std::vector<std::string_view>{"C", "CA2+", "Y3+", "ZR4+", "NB3+", "NB5+", "MO3+",
                                                        "MO5+", "RU3+", "RU4+", "CE4+", "PR4+", "EU3+", "TL3+"}));
}

struct F0Case {
    std::string_view key;
    double s;  // sin(theta)/lambda, 1/angstrom
    double f0;
};

// The value of s is printed along with the key because the result depends on both.
void PrintTo(const F0Case& c, std::ostream* os) { *os << c.key << " at s = " << c.s; }

class FormFactor : public ::testing::TestWithParam<F0Case> {};

TEST_P(FormFactor, AtSinThetaOverLambda)
{
    const XrayScatteringInfo* row = Find(GetParam().key);
    ASSERT_NE(row, nullptr);
    // The reference values have six decimals, so the tolerance is half a unit of the last one.
    EXPECT_NEAR(F0(*row, GetParam().s), GetParam().f0, 5e-7);
}

// "H" falls off more slowly than the free atom; Y3+ has terms that grow with s.
INSTANTIATE_TEST_SUITE_P(Values, FormFactor,
                         ::testing::Values(F0Case{"FE", 0.25, 18.359445}, F0Case{"O2-", 0.25, 4.895281},
                                           F0Case{"H", 0.25, 0.437679}, F0Case{"HISO", 0.25, 0.349806},
                                           F0Case{"Y3+", 2.0, 5.423956}),
                         [](const auto& info) { return CaseName(info.param.key); });

}  // namespace
