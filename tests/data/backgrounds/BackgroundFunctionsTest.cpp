// BACKGROUNDFILE, INTERPOLATION and FUNCTION as script objects: their
// parameters and errors, the files read again only after they were written,
// the points evaluated at every pre-calculation, and the expression of x.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/backgrounds/BackgroundFile.h"
#include "data/backgrounds/Function.h"
#include "data/backgrounds/Interpolation.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "support/TempFolder.h"
#include "tests/data/backgrounds/BgFixtures.h"
#include "tests/language/nodes/VariableHarness.h"

namespace BgFilesTest {
namespace {

using namespace Dovrakel::Objects::Functions;
using Dovrakel::Objects::ObjectBase;

// Builds background function objects from script text, runs them over a small grid of data points
// and compares the curve they add, and the errors they leave, with values worked out by hand. A
// test usually calls SetData, then Make, then Calculate, which runs both preparation steps before
// the curve is added. The pools object is shared by all these steps and collects their errors, so
// checking it after Make and again after Calculate shows which stage reported. File tests write
// into a temporary folder that serves as the work folder, and the parameterized suites reuse the
// same fixture.
class BackgroundFunctions : public VariablesTest::VariableHarness {
protected:
    // The folder member is constructed before this body runs, so its path exists here; relative
    // file names in scripts resolve against it.
    BackgroundFunctions() { pools.set_WorkFolder(folder.Path().string()); }

    // Reads the first record of the text and creates the object from it. Parameter errors go to
    // pools and are not checked here, so a test that needs a valid object must check ErrorRows
    // itself.
    template <class T>
    std::shared_ptr<T> Make(const std::string& text)
    {
        return ObjectBase::Create<T>(ReadOne(pools, text), true);
    }

    // Data points x (and y) in segments, with their steps.
    void SetData(const Grid& x, const Grid& y = {})
    {
        // Without y the ordinates stay as they were, which in a fresh fixture means unset.
        data.xValues = x;
        if (!y.empty()) data.yValues = y;
        // Starts a new list, so a second call does not append to the steps of the first.
        data.steps.emplace();
        // The step is the distance between the first two points only: {9, 11, 13, 14, 15} gives 2.
        // A segment of one point has no distance and gets NAN.
        for (const auto& segment : x)
            data.steps->push_back(segment.size() > 1 ? segment[1] - segment[0] : NAN);
    }

    // One pre-calculation and calculation of the function into a zero target.
    Grid Calculate(FunctionBase& function)
    {
        // SetData must have run before, since both the preparation and the target read data.
        // CalculeYc runs even if the preparation recorded an error, so a refused function shows up
        // as a curve of zeros.
        function.PreCalculeNode();
        function.PreCalcule(carrier, data);
        Grid target;
        for (const auto& segment : *data.xValues) target.emplace_back(segment.size(), 0.0);
        function.CalculeYc(target, carrier, data);
        return target;
    }

    // Reading does not clear the errors, so rows add up over a test until pools.ErrorsClear().
    std::vector<ErrorRow> ErrorRows() const { return BgFilesTest::Errors(pools); }

    // Writes a file and moves its last-write time on by `seconds`, so that a
    // rewrite within the clock's resolution still reads as a new time.
    void WriteFile(const std::string& name, const std::string& text, int seconds = 0)
    {
        const std::string path = folder.Write(name, text);
        std::filesystem::last_write_time(
            path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
    }

    // These live for one test; data keeps its grid between Calculate calls, so repeated
    // calculations differ only by what the test changed.
    TestSupport::TempFolder folder;
    Dovrakel::Objects::Data::DataPoints data;
    DataCarrier carrier;
};

// ---------------------------------------------------------------- INTERPOLATION

TEST_F(BackgroundFunctions, InterpolationAddsTheLinesThroughItsPoints)
{
    // The slope is 10 per unit of x, so 5 gives 100 - 50 = 50 and 15 gives 150. The point after
    // the last one sits in a segment of its own, which also covers a NAN step.
    SetData({{5, 15}, {25}});
    auto line = Make<Interpolation>("INTERPOLATION [10 100] [20 200]");
    ASSERT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    EXPECT_EQ(Calculate(*line), (Grid{{50, 150}, {0}}));  // the first line extended before 10, nothing after 20
    EXPECT_FALSE(line->values);                           // arrays are no coefficients
}

TEST_F(BackgroundFunctions, InterpolationTakesAMissingOrdinateFromTheData)
{
    // At x = 10, halfway between 40 and 60, the data give 50. The line then yields 50 - 15 = 35 at
    // 9, 65 at 11 and 95 at 13.
    SetData({{9, 11, 13}}, {{40, 60, 80}});
    auto line = Make<Interpolation>("INTERPOLATION [10] [20 200]");
    ASSERT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    // (10, 50) from the data between 9 and 11, then to (20, 200): 15 per unit of x.
    EXPECT_EQ(Calculate(*line), (Grid{{35, 65, 95}}));
}

TEST_F(BackgroundFunctions, InterpolationRefusesArraysOfOtherLengths)
{
    // No data and no calculation are needed: the length of an array is checked while the object is
    // created.
    Make<Interpolation>("INTERPOLATION [10 100] [20 1 2]");
    EXPECT_EQ(ErrorRows(),
              (std::vector<ErrorRow>{{1, 2310, "INTERPOLATION", "ArrayDecimal parameters must have one or two decimal"}}));
}

TEST_F(BackgroundFunctions, InterpolationPointsMustIncreaseInX)
{
    SetData({{10, 12, 14}});
    // The order of the points is not checked at creation, so the error list is still empty after
    // Make and fills only in Calculate.
    auto line = Make<Interpolation>("INTERPOLATION [10 100] [13 200] [12 300]");
    ASSERT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    // One bad point cancels the whole curve: even 10 and 12, which lie on the valid piece from 10
    // to 13, get nothing.
    EXPECT_EQ(Calculate(*line), (Grid{{0, 0, 0}}));
    EXPECT_EQ(ErrorRows(), (std::vector<ErrorRow>{{1, 2500, "INTERPOLATION",
                                                   "The x (12) of point (index 2) must be more than the x (13) of point (index 1)"}}));
}

TEST_F(BackgroundFunctions, InterpolationPointsCrossedByARefinementMakeAProblemVariable)
{
    // With a at 15 the line rises by 20 per unit of x, giving 100, 140 and 180 at 10, 12 and 14.
    Run("a = @15\n");
    SetData({{10, 12, 14}});
    auto line = Make<Interpolation>("INTERPOLATION [10 100] [20 200]");
    // The second point's x follows the refined variable (an array written with a
    // leading variable is not taken as a parameter by the line syntax).
    auto& second = dynamic_cast<Dovrakel::Objects::PropertyArrayDecimal&>(*line->Parameters->at(1));
    // The new text replaces [20 200] inside the existing parameter, so later calculations read the
    // current value of a instead of 20.
    second.Value->Process("[a 200]", 1);
    second.Value->ProcessDependence();
    ASSERT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    EXPECT_EQ(Calculate(*line), (Grid{{100, 140, 180}}));  // (10, 100) to (15, 200)

    // The points are now (10, 100) and (9, 200), the same disorder that gives error 2500 above.
    // During an optimization it must not become an error; the variable is recorded as a problem
    // instead, and the curve is again zero.
    Find("a")->Value = 9;  // a step past the first point
    pools.set_IsOptimizing(true);
    EXPECT_EQ(Calculate(*line), (Grid{{0, 0, 0}}));
    EXPECT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    ASSERT_EQ(pools.VariablesProblemCount(), 1);
    EXPECT_EQ(pools.VariablesProblemRead(0), Find("a"));
    pools.set_IsOptimizing(false);
}

// ---------------------------------------------------------------- FUNCTION

TEST_F(BackgroundFunctions, FunctionAddsItsExpressionOfX)
{
    // Each x is put into the expression: 2*10 + 1 = 21, 2*20 + 1 = 41 and 2*0.5 + 1 = 2.
    SetData({{10, 20}, {0.5}});
    auto f = Make<Function>("FUNCTION (2*x + 1)");
    ASSERT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    EXPECT_EQ(Calculate(*f), (Grid{{21, 41}, {2}}));
}

TEST_F(BackgroundFunctions, FunctionRefusesPeakQuantities)
{
    // The refusal comes at creation, before any data exist. The code and the source are compared,
    // the detail text is left open.
    Make<Function>("FUNCTION (xpeak + 1)");
    const auto rows = ErrorRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<1>(rows[0]), 2100);
    EXPECT_EQ(std::get<2>(rows[0]), "FUNCTION");
}

// ---------------------------------------------------------------- BACKGROUNDFILE

struct FileCase {
    const char* name;
    const char* script;
    Grid data;
    Grid added;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface is used because the fixture already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class BackgroundFiles : public BackgroundFunctions, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BackgroundFiles, AddTheCurveOfTheirFiles)
{
    const FileCase& c = GetParam();
    // All four files are written for each case, and the script picks the ones it needs. They mix
    // two and three columns, a comment line, and both kinds of line ends.
    WriteFile("same.xye", "10 1\r\n10.5 2 0.1\r\n11 3\r\n");
    WriteFile("coarse.xye", "// every 2 degrees\r\n10 100\r\n12 120\r\n14 160\r\n");
    WriteFile("low.xye", "10 1\n20 2\n30 3\n");
    WriteFile("high.xye", "40 7\n50 8\n60 9\n");
    SetData(c.data);
    auto bg = Make<BackgroundFile>(c.script);
    const Grid added = Calculate(*bg);
    EXPECT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    EXPECT_EQ(added, c.added);
}

// Unlike INTERPOLATION, a file's curve is not extended before its first point: in by_x, 9 and 15
// both get 0, while 11 gets 110, halfway between 100 and 120. In the gap, 35 gets 3 + 5 * 0.4 = 5.
INSTANTIATE_TEST_SUITE_P(
    Files, BackgroundFiles,
    ::testing::Values(
        FileCase{"by_position", "BACKGROUNDFILE \"same.xye\"", {{10, 10.5}, {11}}, {{1, 2}, {3}}},
        FileCase{"by_x", "BACKGROUNDFILE \"coarse.xye\"", {{9, 11, 13, 14, 15}}, {{0, 110, 140, 160, 0}}},
        // Given high first: ordered, then the gap 30..40 bridged by the line from (30, 3) to (40, 7).
        FileCase{"across_the_gap", "BACKGROUNDFILE \"high.xye\" \"low.xye\"", {{20, 35, 40, 60}},
                 {{2, 5, 7, 9}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileErrorCase {
    const char* name;
    const char* script;
    std::vector<ErrorRow> errors;
};

void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }

class BackgroundFileErrors : public BackgroundFunctions, public ::testing::WithParamInterface<FileErrorCase> {};

// The parameters pass at creation, and the errors appear only once Calculate has prepared the
// function.
TEST_P(BackgroundFileErrors, AreRecordedAtThePreCalculation)
{
    WriteFile("a.xye", "10 1\r\n11 2\r\n");
    WriteFile("empty.xye", "// no point\r\n");
    SetData({{10, 11}});
    auto bg = Make<BackgroundFile>(GetParam().script);
    ASSERT_EQ(ErrorRows(), std::vector<ErrorRow>{});
    Calculate(*bg);
    EXPECT_EQ(ErrorRows(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BackgroundFileErrors,
    ::testing::Values(
        FileErrorCase{"no_file_name", "BACKGROUNDFILE \"bg\"",
                      {{1, 1143, "BACKGROUNDFILE", "No xye file name was passed as a parameter"}}},
        FileErrorCase{"name_without_extension", "BACKGROUNDFILE \"bg\" \"a.xye\"",
                      {{1, 2410, "BACKGROUNDFILE",
                        "Parameter (index 0) don't have file name format, must have a extension (exemple \".xye\")"}}},
        FileErrorCase{"missing_file", "BACKGROUNDFILE \"a.xye\" \"missing.xye\"",
                      {{0, 110, "The file \"missing.xye\" din't find in the path", ""}}},
        FileErrorCase{"file_without_points", "BACKGROUNDFILE \"empty.xye\"",
                      {{1, 110, "BACKGROUNDFILE", "The file \"empty.xye\" has no point"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundFunctions, AParameterWithoutExtensionIsReportedAndTheFileStillTaken)
{
    // The file a.xye is not written here: ProcessParameters builds the readers from the names
    // without needing the files.
    auto bg = Make<BackgroundFile>("BACKGROUNDFILE \"bg\" \"a.xye\"");
    bg->ProcessParameters();
    ASSERT_EQ(bg->readers.size(), 1u);
    EXPECT_EQ(bg->readers[0].PathFile, folder / "a.xye");
    EXPECT_EQ(std::get<1>(ErrorRows().at(0)), 2410);

    pools.ErrorsClear();
    auto absolute = Make<BackgroundFile>("BACKGROUNDFILE \"/elsewhere/b.xye\"");
    absolute->ProcessParameters();
    ASSERT_EQ(absolute->readers.size(), 1u);
    EXPECT_EQ(absolute->readers[0].PathFile, "/elsewhere/b.xye");  // an absolute name stands for itself
}

TEST_F(BackgroundFunctions, AFileIsParsedAgainOnlyAfterItWasWrittenAgain)
{
    WriteFile("a.xye", "10 1\r\n11 2\r\n");
    SetData({{10, 11}});
    auto bg = Make<BackgroundFile>("BACKGROUNDFILE \"a.xye\"");
    EXPECT_EQ(Calculate(*bg), (Grid{{1, 2}}));

    // Unchanged on disk: neither read nor parsed, the arrays in memory stand.
    (*bg->fileY)[0][0] = 5;
    EXPECT_EQ(Calculate(*bg), (Grid{{5, 2}}));
    EXPECT_FALSE(bg->get_XYEChanged());

    // The ten seconds make the new time differ from the old one even if both writes fall within
    // one clock tick.
    WriteFile("a.xye", "10 3\r\n11 4\r\n", 10);
    EXPECT_EQ(Calculate(*bg), (Grid{{3, 4}}));
    // The flag describes the latest pre-calculation: false after the one that kept the arrays,
    // true after this one.
    EXPECT_TRUE(bg->get_XYEChanged());
    EXPECT_EQ(ErrorRows(), std::vector<ErrorRow>{});
}

TEST_F(BackgroundFunctions, AFileWithoutPointsIsReportedAtEveryPreCalculation)
{
    WriteFile("empty.xye", "// no point\r\n");
    SetData({{10, 11}});
    auto bg = Make<BackgroundFile>("BACKGROUNDFILE \"empty.xye\"");
    // The same row is expected twice. As an unchanged file is not parsed again, the report cannot
    // depend on parsing, or the second command would silently add nothing.
    const std::vector<ErrorRow> reported{{1, 110, "BACKGROUNDFILE", "The file \"empty.xye\" has no point"}};
    EXPECT_EQ(Calculate(*bg), (Grid{{0, 0}}));
    EXPECT_EQ(ErrorRows(), reported);
    pools.ErrorsClear();  // the next command: the file is unchanged and not parsed again
    EXPECT_EQ(Calculate(*bg), (Grid{{0, 0}}));
    EXPECT_EQ(ErrorRows(), reported);
}

TEST_F(BackgroundFunctions, OverlappingFilesAreTrimmedOnceWithANote)
{
    WriteFile("wide.xye", "10 1\r\n20 2\r\n30 3\r\n");
    WriteFile("inner.xye", "10 5\r\n15 6\r\n");  // starts with wide and ends first: dropped
    // Both files have a point at 10, with 1 in wide and 5 in inner, so the value there shows which
    // one was kept; 25 gives 2.5 from wide.
    SetData({{10, 25}});
    auto bg = Make<BackgroundFile>("BACKGROUNDFILE \"wide.xye\" \"inner.xye\"");
    EXPECT_EQ(Calculate(*bg), (Grid{{1, 2.5}}));
    // Both points of inner are counted. The overlap is a terminal note and not an error, so the
    // error list stays empty.
    EXPECT_EQ(pools.get_TerminalText(), "\r\n            Different data files with overlapped x range. 2 points were removed");
    EXPECT_EQ(Calculate(*bg), (Grid{{1, 2.5}}));  // kept as corrected, not trimmed again
    EXPECT_EQ(ErrorRows(), std::vector<ErrorRow>{});
}

TEST_F(BackgroundFunctions, DroppingAFileParameterDropsItsCurve)
{
    WriteFile("a.xye", "10 1\r\n11 2\r\n");
    WriteFile("b.xye", "12 3\r\n13 4\r\n");
    SetData({{10, 11, 12, 13}});
    auto bg = Make<BackgroundFile>("BACKGROUNDFILE \"a.xye\" \"b.xye\"");
    EXPECT_EQ(Calculate(*bg), (Grid{{1, 2, 3, 4}}));
    // Neither file is written again, yet the curve must follow the parameters.
    bg->Process(ReadOne(pools, "BACKGROUNDFILE \"a.xye\""));
    // The same object now has one file ending at 11, so 12 and 13 fall after its last point and
    // get 0.
    EXPECT_EQ(Calculate(*bg), (Grid{{1, 2, 0, 0}}));
    EXPECT_EQ(ErrorRows(), std::vector<ErrorRow>{});
}

}  // namespace
}  // namespace BgFilesTest
