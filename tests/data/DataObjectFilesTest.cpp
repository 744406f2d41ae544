// DATA and EXPERIMENTAL over temporary files: the file parameters and their
// errors, the weighting default, DATA files used as read, and the order,
// overlap and range checks that only EXPERIMENTAL makes.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "DataHarness.h"

namespace DataTest {
namespace {

// One script and the exact list of errors it must record, in order; an empty list means that the
// script loads without any.
struct ParameterCase {
    const char* name;
    const char* script;
    std::vector<ErrorRow> errors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParameterCase. Failures then print the name instead of the raw bytes.
void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.name; }

// Each case gets a fresh fixture, so folder, pools and recorded errors do not carry over from one
// script to the next.
class DataParameters : public DataHarness, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(DataParameters, RecordTheirErrors)
{
    // The scripts draw on these entries: a.xye with two points, one.xye with a single one, and two
    // folders, one of them named like a data file.
    Write("a.xye", "10 1\r\n11 2\r\n");
    Write("one.xye", "10 1\r\n");
    std::filesystem::create_directory(folder.Path() / "sub");
    std::filesystem::create_directory(folder.Path() / "sub.xye");
    Load(GetParam().script);
    EXPECT_EQ(Errors(), GetParam().errors);
}

// A parameter with an extension is a file name; one without can only be the label, and that has to
// come first. The index in the messages counts from 0, so "silicon" after "a.xye" is index 1. The
// folder "sub" has no extension and leaves the object without a file name, so it gets code 1143,
// while "sub.xye" passes as a name and fails on reading with 130. The source keeps the spelling of
// the script, as in "Data".
const std::vector<ParameterCase> ParameterCases{
    {"LabelOnly", "DATA \"silicon\"\n", {{1, 1143, "DATA", "No file name was passed as a parameter"}}},
    {"LabelAfterFile", "Data \"a.xye\" \"silicon\"\n",
     {{1, 2410, "Data",
       "Parameter (index 1) don't have file name format, must have a extension (exemple \".xye\")"}}},
    // The first error stops the walk: no 2410 for the second label.
    {"TwoLabels", "DATA \"one\" \"two\" \"a.xye\"\n", {{1, 1132, "DATA", "Only one parameter type label"}}},
    {"BlankParameter", "DATA \"a.xye\" \"  \"\n", {{1, 2410, "DATA", "Parameter (index 1) is empty"}}},
    // A missing file is named as written, on the line of the object that names it.
    {"MissingFile", "DATA \"silicon\" \"b.xye\"\n", {{1, 110, "DATA", "The file \"b.xye\" din't find in the path"}}},
    {"MissingInAnotherFolder", "\nDATA \"elsewhere/a.xye\"\n",
     {{2, 110, "DATA", "The file \"elsewhere/a.xye\" din't find in the path"}}},
    {"FolderAsTheOnlyName", "DATA \"sub\"\n", {{1, 1143, "DATA", "\"sub\" is a folder, not a data file"}}},
    {"FolderWithAnExtension", "DATA \"sub.xye\"\n", {{1, 130, "DATA", "The file \"sub.xye\" is a folder"}}},
    {"OnePointFile", "DATA \"one.xye\"\n", {{1, 150, "DATA", "The file \"one.xye\" has only one point"}}},
    {"LabelAndFile", "DATA \"silicon\" \"a.xye\"\n", {}},
};

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, DataParameters, ::testing::ValuesIn(ParameterCases),
                         [](const auto& info) { return std::string(info.param.name); });

class DataFiles : public DataHarness {};

// No points and one point share code 150 but differ in wording.
TEST_F(DataFiles, AnEmptyFileIsNamed)
{
    Write("empty.xye", "");
    Load("DATA \"empty.xye\"\n");
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{{1, 150, "DATA", "The file \"empty.xye\" has no points"}}));
}

// No object here names a weighting, so the data decide. Usable errors in a third column give
// InverseE. Without them DATA falls back to Unit and EXPERIMENTAL to InverseY.
TEST_F(DataFiles, WeightingDefaultFollowsTheFirstFile)
{
    Write("e.xye", "10 4 0.5\r\n11 9 2\r\n");
    Write("xy.xye", "10 4\r\n11 9\r\n");
    // One error of 0 is enough to give up InverseE for the whole object, since 1/e² has no finite
    // value there.
    Write("zero.xye", "10 4 0\r\n11 9 2\r\n");
    Load("DATA \"e.xye\"\nDATA \"xy.xye\"\nDATA \"zero.xye\"\nEXPERIMENTAL \"xy.xye\"\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    EXPECT_EQ(objects[0]->WeigthPoint(), EP::InverseE);
    // Errors 0.5 and 2 give 1/0.25 = 4 and 1/4 = 0.25.
    EXPECT_EQ(objects[0]->weights, (Segments{{4.0, 0.25}}));  // 1/e²
    EXPECT_EQ(objects[1]->WeigthPoint(), EP::Unit);
    EXPECT_EQ(objects[1]->weights, (Segments{{1.0, 1.0}}));
    EXPECT_EQ(objects[2]->WeigthPoint(), EP::Unit);
    EXPECT_EQ(objects[3]->WeigthPoint(), EP::InverseY);
}

// Every file breaks a rule that EXPERIMENTAL enforces: a repeated x of 11, an x of 200 with a y of
// -5, and a range starting at 20 after one starting at 30. DATA must neither complain nor sort,
// trim or drop a point.
TEST_F(DataFiles, DataUsesItsFilesAsRead)
{
    Write("order.xye", "10 1\r\n11 2\r\n11 3\r\n12 4\r\n");
    Write("late.xye", "30 1\r\n200 -5\r\n");
    Write("early.xye", "20 1\r\n40 2\r\n");
    Load("DATA \"order.xye\" \"late.xye\" \"early.xye\"\n");
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
    const DataXYE& data = *objects[0];
    // One segment per file, in the order of the script.
    EXPECT_EQ(data.points.xValues, (Segments{{10, 11, 11, 12}, {30, 200}, {20, 40}}));
    EXPECT_EQ(data.points.yValues, (Segments{{1, 2, 3, 4}, {1, -5}, {1, 2}}));
    EXPECT_FALSE(data.outOfOrder);
    EXPECT_EQ(data.pointCount, 8);
    // The limits span all the files: 200 and -5 both come from late.xye, not from the first or
    // last file.
    EXPECT_EQ(data.carrier.CarrierToCalcule.XMax.X, 200);
    EXPECT_EQ(data.carrier.CarrierToCalcule.YMin.Y, -5);
    // There is one step per file, and NaN marks uneven spacing. The second file has only the step
    // 200 - 30 = 170.
    ASSERT_TRUE(data.points.steps);
    EXPECT_TRUE(std::isnan((*data.points.steps)[0]));  // 10, 11, 11: uneven
    EXPECT_EQ((*data.points.steps)[1], 170);
    EXPECT_EQ(pools.get_TerminalText(), "");
}

// The second Load finds the same class at the same position and updates that object instead of
// making a new one, so its arrays can survive.
TEST_F(DataFiles, ASecondLoadOfUnchangedFilesKeepsTheArrays)
{
    Write("a.xye", "10 1\r\n11 2\r\n");
    Load("DATA \"a.xye\"\n");
    // DATA without errors has weights of 1, so a 7 still present after the second Load proves that
    // nothing was recomputed.
    objects[0]->weights->at(0).at(0) = 7;  // would be recomputed if the data were rebuilt
    Load("DATA \"a.xye\"\n");
    EXPECT_FALSE(objects[0]->XYEChanged());
    EXPECT_EQ(objects[0]->weights->at(0).at(0), 7);
}

TEST_F(DataFiles, AChangedFileIsReadWithTheUnchangedOnesAgain)
{
    // An object keeps its points, not its files' text: when one file changes,
    // the other is read from its file again.
    Write("a.xye", "10 1\r\n11 2\r\n");
    const std::string b = Write("b.xye", "20 1\r\n21 2\r\n");
    Load("DATA \"a.xye\" \"b.xye\"\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    // Taken before the rewrite. The file is read again only if its write time differs, and two
    // quick writes may share one, so the time is moved on by a second explicitly.
    const auto written = std::filesystem::last_write_time(b);
    Write("b.xye", "20 5\r\n21 6\r\n22 7\r\n");
    std::filesystem::last_write_time(b, written + std::chrono::seconds(1));
    Load("DATA \"a.xye\" \"b.xye\"\n");
    EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
    // The points of a.xye must be there as well, although only b.xye has changed.
    EXPECT_EQ(objects[0]->points.xValues, (Segments{{10, 11}, {20, 21, 22}}));
    EXPECT_EQ(objects[0]->points.yValues, (Segments{{1, 2}, {5, 6, 7}}));
}

// The chart shows the last calculated pattern, not the last loaded points, so its curves keep
// matching one another in length between a load and the next calculation.
TEST_F(DataFiles, ChartCurvesStayThoseOfTheLastPattern)
{
    const std::string a = Write("a.xye", "10 1\r\n11 2\r\n");
    Load("DATA \"a.xye\"\n    POLYNOMIAL 3\n");
    ASSERT_EQ(Errors(), std::vector<ErrorRow>{});
    Calculate();
    // Asks for the curves anew on each call, so the same expectations can be tested before and
    // after the load. The background is a constant 3 and there are no peaks, so Yc equals Yb, and
    // Re is 3 - 1 = 2 and 3 - 2 = 1.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto curves = objects[0]->GetChartCurves();
        EXPECT_EQ(*curves.X, (Segments{{10, 11}}));
        EXPECT_EQ(*curves.Y, (Segments{{1, 2}}));
        EXPECT_EQ(*curves.Yc, (Segments{{3, 3}}));
        EXPECT_EQ(*curves.Yb, (Segments{{3, 3}}));
        EXPECT_EQ(*curves.Re, (Segments{{2, 1}}));
    };
    check("after the pattern");
    // New points loaded, no pattern calculated of them yet.
    const auto written = std::filesystem::last_write_time(a);
    Write("a.xye", "10 1\r\n11 2\r\n12 4\r\n");
    std::filesystem::last_write_time(a, written + std::chrono::seconds(1));
    Load("DATA \"a.xye\"\n    POLYNOMIAL 3\n");
    // Makes sure the third point really arrived; otherwise the unchanged curves below would prove
    // nothing.
    ASSERT_EQ(objects[0]->points.xValues, (Segments{{10, 11, 12}}));
    check("after a new load");
}

// The files become 1.xye, 2.xye and so on, named in that order in one EXPERIMENTAL line. x is
// compared only when no error is expected, the terminal text in every case.
struct ExperimentalCase {
    const char* name;
    std::vector<std::string> files;  // contents of 1.xye, 2.xye, ...
    std::vector<ErrorRow> errors;
    Segments x;         // the loaded x after the checks (when no error)
    std::string terminal;
};

void PrintTo(const ExperimentalCase& c, std::ostream* os) { *os << c.name; }

class ExperimentalChecks : public DataHarness, public ::testing::WithParamInterface<ExperimentalCase> {};

// EXPERIMENTAL checks what DATA lets pass: x must rise strictly within a file, files are ordered
// by range and overlaps cut, x must lie within 0 to 180 and y must not be negative.
TEST_P(ExperimentalChecks, OrderOverlapAndRange)
{
    const ExperimentalCase& c = GetParam();
    std::string script = "EXPERIMENTAL";
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        const std::string name = std::to_string(i + 1) + ".xye";
        Write(name, c.files[i]);
        script += " \"" + name + "\"";
    }
    Load(script + "\n");
    EXPECT_EQ(Errors(), c.errors);
    if (c.errors.empty()) {
        EXPECT_EQ(objects[0]->points.xValues, c.x);
    }
    EXPECT_EQ(pools.get_TerminalText(), c.terminal);
}

// Three points do not exceed the one before: the second 2, the 1 after 3 and the second 4. Three
// of nine is reported as 33%. The string must be defined above the table, which copies it during
// static initialisation.
const std::string Nine = "1 1\r\n2 1\r\n2 1\r\n3 1\r\n1 1\r\n4 1\r\n4 1\r\n5 1\r\n6 1\r\n";
// An overlap is cut from the file that starts first: of 10 to 30 and 20 to 40, the first loses 20
// to 30, which is 11 points. Merely swapping files leaves no message. The range checks do not stop
// at the first failure, so a negative x and a negative y give two errors.
const std::vector<ExperimentalCase> ExperimentalCases{
    {"EqualXIsOutOfOrder",
     {"10 1\r\n11 1\r\n11 1\r\n12 1\r\n"},
     {{1, 150, "EXPERIMENTAL", "1 (25%) points of experimental data are not in ascending order"}}, {}, ""},
    {"ShareIsTruncated",
     {Nine},
     {{1, 150, "EXPERIMENTAL", "3 (33%) points of experimental data are not in ascending order"}}, {}, ""},
    {"OverlapIsTrimmed", {Ramp(10, 30), Ramp(20, 40)}, {},
     {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
      {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},
     "\r\n    Different data files with overlapped x range. 11 points were removed"},
    {"FilesSwappedByFirstX", {Ramp(50, 52), Ramp(10, 12)}, {}, {{10, 11, 12}, {50, 51, 52}}, ""},
    // The same first x: the shorter range first, which the longer one then
    // covers from its first point (a cut of 0): the shorter file goes.
    {"SameFirstXByLastX", {Ramp(10, 14), Ramp(10, 12)}, {}, {{10, 11, 12, 13, 14}},
     "\r\n    Different data files with overlapped x range. 3 points were removed"},
    {"XBeyond180", {"170 1\r\n190 1\r\n"},
     {{1, 150, "EXPERIMENTAL", "Experimental data with x outside of the limits 0 and 180 2Theta"}}, {}, ""},
    {"NegativeXAndY", {"-1 1\r\n2 -1\r\n"},
     {{1, 150, "EXPERIMENTAL", "Experimental data with x outside of the limits 0 and 180 2Theta"},
      {1, 150, "EXPERIMENTAL", "Experimental data with y less than 0"}},
     {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExperimentalChecks, ::testing::ValuesIn(ExperimentalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace DataTest
