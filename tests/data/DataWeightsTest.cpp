// The weighting modes of a data object: weights 1, 1/|y|, 1/e² and |e|, the
// infinite-weight error with its hint, the zero-weight warning and the
// errors about a missing third column.

#include <gtest/gtest.h>

#include "DataHarness.h"

namespace DataTest {
namespace {

struct WeightCase {
    const char* name;
    const char* mode;
    std::string file;
    Segments weights;  // when no error stops the weighting
    std::vector<ErrorRow> errors;
    std::string terminal;
};

void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class WeightModes : public DataHarness, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(WeightModes, WeightThePoints)
{
    const WeightCase& c = GetParam();
    Write("w.xye", c.file);
    Load(std::string("DATA \"w.xye\"\n    WeightPoint ") + c.mode + "\n");
    EXPECT_EQ(Errors(), c.errors);
    if (!c.weights.empty()) {
        EXPECT_EQ(objects[0]->weights, c.weights);
    }
    EXPECT_EQ(pools.get_TerminalText(), c.terminal);
}

const std::string Infinity = "Some weight of experimental data is Infinity at x = ";

// Twelve points at x = 1 .. 12 with the count y and, when given, the third column e.
std::string TwelvePoints(const char* y, const char* e = nullptr)
{
    std::string text;
    for (int x = 1; x <= 12; ++x) text += std::to_string(x) + " " + y + (e ? std::string(" ") + e : "") + "\r\n";
    return text;
}
const std::string FirstTenOfTwelve = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more.";
const std::vector<WeightCase> WeightCases{
    {"Unit", "Unit", "10 4 2\r\n11 8 4\r\n", {{1, 1}}, {}, ""},
    {"InverseY", "InverseY", "10 4\r\n11 -8\r\n", {{0.25, 0.125}}, {}, ""},
    {"InverseYZero", "InverseY", "20 4\r\n20.5 0\r\n", {{0.25, 1e12}},
     {{1, 140, "DATA",
       Infinity + "20.5.\r\nThis can happen when y data is zero.\r\nVerify your data files."}},
     ""},
    // A count whose inverse overflows is refused as a zero one.
    {"InverseYSubnormalCount", "InverseY", "20 4\r\n20.5 1e-320\r\n", {{0.25, 1e12}},
     {{1, 140, "DATA",
       Infinity + "20.5.\r\nThis can happen when y data is zero.\r\nVerify your data files."}},
     ""},
    // Many points are named by the first ten and the count of the rest.
    {"InverseYManyZeroCounts", "InverseY", TwelvePoints("0"), {},
     {{1, 140, "DATA",
       Infinity + FirstTenOfTwelve + "\r\nThis can happen when y data is zero.\r\nVerify your data files."}},
     ""},
    {"InverseEOnTwoColumns", "InverseE", TwelvePoints("5"), {},
     {{2, 140, "WeightPoint", "Experimental data file don't have errors data"},
      {1, 140, "DATA",
       Infinity + FirstTenOfTwelve + "\r\nThis can happen when error data is zero.\r\nVerify your data files."}},
     ""},
    {"InverseE", "inversee", "10 4 2\r\n11 8 -0.5\r\n", {{0.25, 4}}, {}, ""},
    {"InverseEAllZero", "InverseE", "10 4\r\n11.123456789 8\r\n", {},
     {{2, 140, "WeightPoint", "Experimental data file don't have errors data"},
      {1, 140, "DATA",
       Infinity + "10, 11.123457.\r\nThis can happen when error data is zero.\r\nVerify your data files."}},
     ""},
    {"Weight", "Weight", "12 4 3\r\n12.25 8 0\r\n", {{3, 0}}, {},
     "\r\n    Some weight of experimental data is zero at x = 12.25. This can happen when weight data is zero. "
     "Verify your data files. This point(s) will not contribute to the calculation."},
    {"WeightAllZero", "Weight", "12 4 0\r\n13 8 0\r\n", {},
     {{2, 140, "WeightPoint", "Experimental data file don't have weights data"}},
     "\r\n    Some weight of experimental data is zero at x = 12, 13. This can happen when weight data is zero. "
     "Verify your data files. This point(s) will not contribute to the calculation."},
    // A file in the header form has no third column.
    {"InverseEWithoutErrors", "InverseE", "10 1 12\r\n5\r\n6\r\n7\r\n", {},
     {{2, 140, "WeightPoint", "Number of errors data is different from the number of x data"}}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WeightModes, ::testing::ValuesIn(WeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeightModes, ErrorsCheckLeavesTheWeightsPending)
{
    Write("h.xye", "10 1 12\r\n5\r\n6\r\n7\r\n");
    Load("DATA \"h.xye\"\n    WeightPoint Weight\n");
    EXPECT_TRUE(objects[0]->weightsPending);
    EXPECT_FALSE(objects[0]->weights);
}

}  // namespace
}  // namespace DataTest
