// The final fit statistics against numpy (tools/gen_fit_statistics_reference.py),
// the perfect fit, the degenerate counts and the statistics line.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/refinement/FitFactors.h"

namespace {

using Dovrakel::Objects::Refinement::CalculeFactors;
using Dovrakel::Objects::Refinement::FitFactors;
using Dovrakel::Objects::Refinement::TextFactors;

// The reference file: one "name values..." row per line, "#" comments.
std::map<std::string, std::string> Reference()
{
    std::ifstream in(std::string(DOVRAKEL_SOURCE_DIR) + "/tests/data/fit_statistics_reference.txt");
    std::map<std::string, std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        // The row splits at its first space, so "P 5" gives the key "P" and the text "5"; a
        // repeated name keeps its last row.
        rows[line.substr(0, space)] = line.substr(space + 1);
    }
    return rows;
}

// Text without words gives an empty vector, so at(0) in the caller throws for a name the reference
// does not hold.
std::vector<double> Numbers(const std::string& text)
{
    std::istringstream words(text);
    std::vector<double> values;
    std::string word;
    while (words >> word) values.push_back(std::stod(word));
    return values;
}

TEST(FitFactors, AgreeWithNumpy)
{
    auto ref = Reference();
    // A file that cannot be opened yields no rows; the test stops here instead of comparing empty
    // vectors.
    ASSERT_FALSE(ref.empty());
    const FitFactors f = CalculeFactors(Numbers(ref["yo"]), Numbers(ref["yc"]), Numbers(ref["w"]),
                                        static_cast<int32_t>(Numbers(ref["P"]).at(0)));
    const std::pair<const char*, double> expected[] = {{"ssr", f.ssr},   {"chi2", f.chi2}, {"rwp", f.rwp},
                                                       {"rexp", f.rexp}, {"r2", f.r2}};
    // The tolerance is relative, so large and small factors are held to about the same number of
    // digits.
    for (const auto& [name, value] : expected)
        EXPECT_NEAR(value, Numbers(ref[name]).at(0), 1e-14 * std::fabs(Numbers(ref[name]).at(0))) << name;
}

TEST(FitFactors, APerfectFitHasNoResidual)
{
    const std::vector<double> yo{4, 9, 16, 25}, w{1, 1, 1, 1};
    const FitFactors f = CalculeFactors(yo, yo, w, 1);
    EXPECT_EQ(f.ssr, 0.0);
    EXPECT_EQ(f.chi2, 0.0);
    EXPECT_EQ(f.rwp, 0.0);
    EXPECT_EQ(f.r2, 1.0);
    // Unit weights: Rexp = sqrt((N - P) / sum yo^2).
    EXPECT_DOUBLE_EQ(f.rexp, std::sqrt(3.0 / (16 + 81 + 256 + 625)));
    // With N - P = 3 and a sum of 978, Rexp is 0.05538..., printed as 0.0554.
    EXPECT_EQ(TextFactors(f), "Statistical factors: Chi2 0.000 | r2 1.00000 | Rexp 0.0554 | Rwp 0.0000 | ssr 0");
}

TEST(FitFactors, AsManyVariablesAsPoints)
{
    // The single misfit of 0.5 gives ssr 0.25. With N - P = 0, chi2 is 0.25 / 0, infinite, but 0 /
    // 0, NaN, for the perfect fit; three variables make the divisor -1.
    const std::vector<double> yo{1, 2}, yc{1.5, 2}, w{1, 1};
    const FitFactors misfit = CalculeFactors(yo, yc, w, 2);
    EXPECT_TRUE(std::isinf(misfit.chi2));
    EXPECT_EQ(misfit.rexp, 0.0);
    EXPECT_TRUE(std::isnan(CalculeFactors(yo, yo, w, 2).chi2));
    // More variables than points: a negative chi2 and an undefined Rexp.
    EXPECT_LT(CalculeFactors(yo, yc, w, 3).chi2, 0.0);
    EXPECT_TRUE(std::isnan(CalculeFactors(yo, yc, w, 3).rexp));
}

TEST(FitFactors, ANaNWeightMakesEveryFactorNaN)
{
    // The NaN weight sits on a point without residual: NaN times 0 is still NaN, so a perfect
    // point spoils the sums too.
    const std::vector<double> yo{1, 2, 3}, yc{1, 2, 2}, w{1, NAN, 1};
    const FitFactors f = CalculeFactors(yo, yc, w, 1);
    EXPECT_TRUE(std::isnan(f.ssr) && std::isnan(f.chi2) && std::isnan(f.rwp) && std::isnan(f.r2));
    // Rexp is checked only here, through its text.
    EXPECT_EQ(TextFactors(f), "Statistical factors: Chi2 NaN | r2 NaN | Rexp NaN | Rwp NaN | ssr NaN");
}

}  // namespace
