/*
 * Checks the way from calculated curves to chart files. The builder turns the five curves of a
 * data object into tab-separated text and, on request, into four JSON arrays with the residual
 * moved down. The exporter writes that text to the work folder and, when code output is on, puts
 * the arrays in place of the tokens of a template. The builder tests pin the text with literals,
 * so the exporter tests can take the builder's output as their expected file content. Curves are
 * handed over as pointers, so the objects must outlive each call that reads them.
 */
#include "foundation/Constants.h"
#include "foundation/StringTextWriter.h"
#include "shell/DovrakelChartsBuilder.h"
#include "shell/DovrakelChartsExporter.h"

#include "Json5Reader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <set>

#include <sys/resource.h>

namespace {

using Dovrakel::Execution::DovrakelChartData;
using Dovrakel::Execution::DovrakelChartsBuilder;
using Dovrakel::Execution::DovrakelChartsCurves;
using Dovrakel::Execution::DovrakelChartSegments;
using Dovrakel::Execution::DovrakelChartsExporter;
using Dovrakel::Execution::DovrakelExecutionContext;
using TestSupport::Json5Reader;
using TestSupport::Json5Value;

// The UTF-8 byte order mark, which both kinds of chart file start with.
const std::string Bom = "\xEF\xBB\xBF";
using Plinthos::NaN;

// The five curves of one data object.
struct Curves
{
    // The outer list holds segments, the inner ones points. The shape of x is the one the other
    // four must match, segment by segment.
    DovrakelChartSegments x, y, yc, yb, re;
};

// The lists the interpreter hands over, pointing into the objects' curves.
DovrakelChartsCurves Lists(const std::vector<Curves>& objects)
{
    // Stores addresses only: the vector must neither be destroyed nor grow while the lists are in
    // use. A temporary passed straight to a call lives until that call has returned.
    DovrakelChartsCurves lists;
    for (const Curves& c : objects) {
        lists.x.push_back(&c.x);
        lists.y.push_back(&c.y);
        lists.yc.push_back(&c.yc);
        lists.yb.push_back(&c.yb);
        lists.re.push_back(&c.re);
    }
    return lists;
}

DovrakelChartData Build(const Curves& c, bool withJson)
{
    // Passes one object's curves directly, without the lists, and so gives the reference result
    // for the file checks.
    return DovrakelChartsBuilder().BuildSingle(&c.x, &c.y, &c.yc, &c.yb, &c.re, withJson);
}

// Two segments; the numbers show F4 rounding and negative zero and the G4
// switch between fixed and scientific text.
const Curves TwoSegments{
    {{10.0, 10.02}, {30.5}},
    {{100.0, 12345.67891}, {-0.00004}},
    {{98.76543, 0.0}, {1.5}},
    {{2.5, 3.0}, {0.125}},
    {{0.0000123456, 12345.6}, {-3.5}},
};

TEST(DovrakelChartsBuilder, TsvTextHasTheHeaderAndOneLinePerPointOfEverySegment)
{
    // -0.00004 rounds to zero but keeps its sign as "-0.0000". In the residual column 0.0000123456
    // and 12345.6 both turn to scientific text with four significant digits.
    DovrakelChartData chart = Build(TwoSegments, false);
    EXPECT_EQ(chart.TsvText, "x\ty\tyc\tyb\tre\r\n"
                             "10.0000\t100.0000\t98.7654\t2.5000\t1.235E-05\r\n"
                             "10.0200\t12345.6789\t0.0000\t3.0000\t1.235E+04\r\n"
                             "30.5000\t-0.0000\t1.5000\t0.1250\t-3.5\r\n");
    // Without JSON the arrays are unset, which is not the same as the "[]" of a chart without
    // points.
    EXPECT_FALSE(chart.ExperimentalJson);
    EXPECT_FALSE(chart.CalculatedJson);
    EXPECT_FALSE(chart.BackgroundJson);
    EXPECT_FALSE(chart.ResidualJson);
}

TEST(DovrakelChartsBuilder, TsvResidualsUseFourSignificantDigits)
{
    struct Case { double re; const char* text; };
    // The switch depends on the rounded value: 9999.6 becomes 10000, which needs five digits, so
    // it turns scientific, while 1234 stays fixed. At the small end 0.00012344 is still fixed and
    // 0.0000123456 no longer is. 1234.5 is an exact tie and rounds away from zero.
    for (Case c : {Case{0.0, "0"}, Case{0.5, "0.5"}, Case{1234.0, "1234"}, Case{1234.5, "1235"},
                   Case{9999.6, "1E+04"}, Case{0.00012344, "0.0001234"}, Case{-0.0000123456, "-1.235E-05"},
                   Case{NaN, "NaN"}}) {
        std::string line;
        DovrakelChartsBuilder::AppendTsvLine(line, 1.0, 2.0, 3.0, 4.0, c.re);
        EXPECT_EQ(line, std::string("1.0000\t2.0000\t3.0000\t4.0000\t") + c.text + "\r\n") << c.text;
    }
}

TEST(DovrakelChartsBuilder, JsonArraysHoldAllSegmentsAndShiftTheResidualBelowThePattern)
{
    // Largest residual 3, smallest observed or background value -2: the
    // residuals move down by 1.1 * 3 + 2 = 5.3.
    Curves c{
        {{10.0, 20.0}, {30.0}},
        {{5.0, -2.0}, {8.0}},
        {{4.0, 1.0}, {7.0}},
        {{1.0, 0.5}, {-1.0}},
        {{3.0, -1.0}, {0.25}},
    };
    DovrakelChartData chart = Build(c, true);
    EXPECT_EQ(chart.ExperimentalJson, "[{x: 10.0000, y: 5.0000}, {x: 20.0000, y: -2.0000}, {x: 30.0000, y: 8.0000}]");
    EXPECT_EQ(chart.CalculatedJson, "[{x: 10.0000, y: 4.0000}, {x: 20.0000, y: 1.0000}, {x: 30.0000, y: 7.0000}]");
    EXPECT_EQ(chart.BackgroundJson, "[{x: 10.0000, y: 1.0000}, {x: 20.0000, y: 0.5000}, {x: 30.0000, y: -1.0000}]");
    // 3 - 5.3 = -2.3, -1 - 5.3 = -6.3 and 0.25 - 5.3 = -5.05. The highest residual thus ends 0.3
    // below the smallest value -2, a gap of a tenth of the largest residual.
    EXPECT_EQ(chart.ResidualJson, "[{x: 10.0000, y: -2.3000}, {x: 20.0000, y: -6.3000}, {x: 30.0000, y: -5.0500}]");
    // The chart text is the same with or without JSON, residuals unshifted.
    EXPECT_EQ(chart.TsvText, "x\ty\tyc\tyb\tre\r\n"
                             "10.0000\t5.0000\t4.0000\t1.0000\t3\r\n"
                             "20.0000\t-2.0000\t1.0000\t0.5000\t-1\r\n"
                             "30.0000\t8.0000\t7.0000\t-1.0000\t0.25\r\n");
}

TEST(DovrakelChartsBuilder, ResidualStaysUnshiftedWhenAllResidualsAreNegativeAndAllValuesPositive)
{
    // Both bounds start from zero and nothing here passes them, so the offset is 1.1 * 0 - 0 = 0.
    Curves c{{{1.0, 2.0}}, {{4.0, 6.0}}, {{3.0, 5.0}}, {{0.5, 0.5}}, {{-1.5, -0.25}}};
    EXPECT_EQ(Build(c, true).ResidualJson, "[{x: 1.0000, y: -1.5000}, {x: 2.0000, y: -0.2500}]");
}

TEST(DovrakelChartsBuilder, JsonBoundsSearchFromZeroOverAllSegmentsAndSkipNaN)
{
    struct Case { const char* name; DovrakelChartSegments y, yb, re; double largest, smallest; };
    // In the NaN row the observed curve begins with NaN; a search that took its first point as the
    // starting value would never leave it. Starting from zero, it reaches -3 and 2. The same start
    // gives 0 and 0 when there are no points.
    const Case cases[] = {
        {"all residuals negative, values positive", {{1, 2}}, {{0.5}}, {{-1, -2}}, 0.0, 0.0},
        {"largest residual in a later segment", {{1}, {2}}, {{1}, {1}}, {{1}, {7}}, 7.0, 0.0},
        {"smallest value from the background", {{1, 2}}, {{-4, 0}}, {{0.5}}, 0.5, -4.0},
        {"smallest value from the observed curve", {{1}, {-6}}, {{-4}, {0}}, {{2}}, 2.0, -6.0},
        {"NaN passed over", {{NaN, -3}}, {{-1, NaN}}, {{NaN, 2}}, 2.0, -3.0},
        {"no points", {}, {}, {}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // The observed and background curves decide the smallest value and the residuals the
        // largest; the calculated curve takes no part.
        DovrakelChartsBuilder::JsonBounds b = DovrakelChartsBuilder::ComputeJsonBounds(c.y, c.yb, c.re);
        EXPECT_EQ(b.LargestResidual, c.largest) << c.name;
        EXPECT_EQ(b.SmallestValue, c.smallest) << c.name;
    }
}

TEST(DovrakelChartsBuilder, LastPointOfAllSegmentsEndsTheArraysEvenBeforeAnEmptySegment)
{
    // The last segment is empty, so the final point sits in the middle one. Closing the array by
    // the last segment instead of the last point would leave a trailing separator after it.
    Curves c{{{1.0}, {2.0}, {}}, {{1.0}, {2.0}, {}}, {{1.0}, {2.0}, {}}, {{0.0}, {0.0}, {}}, {{0.0}, {0.0}, {}}};
    DovrakelChartData chart = Build(c, true);
    EXPECT_EQ(chart.ExperimentalJson, "[{x: 1.0000, y: 1.0000}, {x: 2.0000, y: 2.0000}]");
    EXPECT_EQ(chart.ResidualJson, "[{x: 1.0000, y: 0.0000}, {x: 2.0000, y: 0.0000}]");

    // With no points at all, the arrays are still closed and the text still has its header line.
    Curves none{{{}}, {{}}, {{}}, {{}}, {{}}};
    EXPECT_EQ(Build(none, true).ExperimentalJson, "[]");
    EXPECT_EQ(Build(none, true).TsvText, "x\ty\tyc\tyb\tre\r\n");
}

TEST(DovrakelChartsBuilder, CurvesThatDoNotMatchTheShapeOfXThrow)
{
    const Curves good{{{1, 2}, {3}}, {{1, 2}, {3}}, {{1, 2}, {3}}, {{1, 2}, {3}}, {{1, 2}, {3}}};
    struct Case { const char* name; Curves curves; };
    Curves fewerSegments = good, shorterSegment = good;
    // Two ways to break the shape: yc lacks the whole second segment, while re keeps two segments
    // but has no point in the second.
    fewerSegments.yc = {{1, 2}};
    shorterSegment.re = {{1, 2}, {}};
    for (const Case& c : {Case{"fewer segments", fewerSegments}, Case{"shorter segment", shorterSegment}}) {
        EXPECT_THROW(Build(c.curves, false), std::out_of_range) << c.name;
        EXPECT_THROW(Build(c.curves, true), std::out_of_range) << c.name;
    }
    // A missing curve is told apart from a misshapen one by the exception type.
    EXPECT_THROW(DovrakelChartsBuilder().BuildSingle(&good.x, &good.y, &good.yc, nullptr, &good.re, false),
                 std::invalid_argument);

    std::vector<Curves> two{good, good};
    DovrakelChartsCurves lists = Lists(two);
    EXPECT_EQ(DovrakelChartsBuilder().BuildCharts(lists, false).size(), 2u);
    // Now there are two objects but only one background, so the lists themselves differ in length.
    // Lists that are all empty are valid and give no charts.
    lists.yb.pop_back();
    EXPECT_THROW(DovrakelChartsBuilder().BuildCharts(lists, false), std::out_of_range);
    EXPECT_TRUE(DovrakelChartsBuilder().BuildCharts(DovrakelChartsCurves{}, true).empty());
}

// The reader behind the JSON5 checks accepts what JSON5 allows and rejects
// what a broken chart would hold.
TEST(Json5Reader, AcceptsJson5AndRejectsMalformedText)
{
    // Packs the JSON5 extras into one text: byte order mark, both comment styles, unquoted and
    // single-quoted names, signs, bare decimal points, hexadecimal, and trailing commas. The
    // escape must come back as the two UTF-8 bytes of θ.
    Json5Value v = Json5Reader::Parse("\xEF\xBB\xBF// c\r\n{a: [+1, .5, 5., 0x1F, -Infinity, NaN,], 'b': \"\\u03b8\", /* c */ c: null,}");
    EXPECT_EQ(v["a"].items.size(), 6u);
    EXPECT_EQ(v["a"].items[3].number, 31.0);
    EXPECT_TRUE(std::isnan(v["a"].items[5].number));
    EXPECT_EQ(v["b"].text, "\xCE\xB8");
    // Among these are a point without its value and a template token left in place, the faults a
    // badly filled template would have.
    for (const char* bad : {"[1,,2]", "[{x: 1.0000, y: }]", "[{x: 1} {x: 2}]", "{points: ##exp}", "[1, 2",
                            "{x 1}", "[01]", "{a: 'b}", "[1] 2", "[1.0000e]"})
        EXPECT_THROW(Json5Reader::Parse(bad), std::runtime_error) << bad;
}

// A work folder, a program folder without the template and a console.
struct ExportFixture
{
    TestSupport::TempFolder work, program;
    // Shared with each exporter, so the console text can be read after the export has returned.
    std::shared_ptr<Plinthos::StringTextWriter> out = std::make_shared<Plinthos::StringTextWriter>();
    DovrakelExecutionContext context;

    ExportFixture()
    {
        context.WorkFolder = work.Path().string();
        // Gives the files their names: "x - Chart.txt" for one object, "x 1 - Chart.txt" and so on
        // for several.
        context.FileName = "x";
        context.DovrakelFolder = program.Path().string() + "/";
    }

    // Takes the template from the source tree through a macro that the build must define. Call it
    // before exporting, since the folder is read from the context.
    void UseShippedTemplate() { context.DovrakelFolder = std::string(DOVRAKEL_SOURCE_DIR) + "/resources/"; }

    Plinthos::VuskResult Export(const std::vector<Curves>& objects)
    {
        // The lists point into the caller's objects, which stay alive for the whole call.
        return DovrakelChartsExporter(out).Export(context, Lists(objects));
    }

    std::set<std::string> Files() const
    {
        // A directory is listed in no fixed order, so the names go into a set. Folders are listed
        // as well, and the test with blocked files counts on that.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// The largest residual is 2 * scale, and the observed and background values are positive for a
// positive scale. The residual offset is then simply 1.1 * 2 * scale.
Curves Pattern(double scale)
{
    return Curves{
        {{10.0, 10.5}, {40.0}},
        {{scale * 10, scale * 50}, {scale * 20}},
        {{scale * 11, scale * 48}, {scale * 19}},
        {{scale * 2, scale * 2}, {scale * 3}},
        {{-scale, scale * 2}, {scale}},
    };
}

TEST(DovrakelChartsExporter, OneDataObjectWritesTheChartTextNamedAfterTheScript)
{
    ExportFixture f;
    f.UseShippedTemplate(); // present, but not asked for without --code
    Plinthos::VuskResult r = f.Export({TwoSegments});
    EXPECT_TRUE(r.IsSuccess);
    EXPECT_FALSE(r.Message);
    EXPECT_EQ(f.out->Text(), "Get and write experimental and calculated datas in file(s):\n"
                             "    x - Chart.txt\n");
    EXPECT_EQ(f.Files(), std::set<std::string>{"x - Chart.txt"});
    // The file must equal the mark plus the builder's text byte for byte, line ends included.
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x - Chart.txt"), Bom + Build(TwoSegments, false).TsvText);
}

TEST(DovrakelChartsExporter, ThreeDataObjectsWithCodeWriteNumberedChartsAndJson5FromTheTemplate)
{
    ExportFixture f;
    f.UseShippedTemplate();
    // Asks for the JSON5 charts in addition to the texts; a template must be found as well.
    f.context.Code = true;
    const std::vector<Curves> objects{Pattern(1), Pattern(2), Pattern(3)};
    ASSERT_TRUE(f.Export(objects).IsSuccess);

    EXPECT_EQ(f.out->Text(), "Get and write experimental and calculated datas in file(s):\n"
                             "    x 1 - Chart.txt\n"
                             "    x 1 - Chart.chart.json5\n"
                             "    x 2 - Chart.txt\n"
                             "    x 2 - Chart.chart.json5\n"
                             "    x 3 - Chart.txt\n"
                             "    x 3 - Chart.chart.json5\n");
    EXPECT_EQ(f.Files(), (std::set<std::string>{"x 1 - Chart.txt", "x 1 - Chart.chart.json5", "x 2 - Chart.txt",
                                                "x 2 - Chart.chart.json5", "x 3 - Chart.txt",
                                                "x 3 - Chart.chart.json5"}));

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const Curves& c = objects[n - 1];
        // Compared with a build without JSON: the shift applies to the JSON residuals and must not
        // reach the text file.
        EXPECT_EQ(TestSupport::ReadBytes(f.work / ("x " + std::to_string(n) + " - Chart.txt")),
                  Bom + Build(c, false).TsvText);

        std::string json = TestSupport::ReadBytes(f.work / ("x " + std::to_string(n) + " - Chart.chart.json5"));
        EXPECT_EQ(json.rfind(Bom, 0), 0u);
        // A remaining "##" would mean that a token of the template was not replaced.
        EXPECT_EQ(json.find("##"), std::string::npos);
        Json5Value chart;
        ASSERT_NO_THROW(chart = Json5Reader::Parse(json));

        // Observed, calculated, background and shifted residual, in that order;
        // residual offset 1.1 * 2n - 0 over the largest residual 2n.
        const Json5Value& series = chart["series"];
        ASSERT_EQ(series.items.size(), 4u);
        const DovrakelChartSegments* expected[] = {&c.y, &c.yc, &c.yb, &c.re};
        // For n = 2 the largest residual is 4 and the offset 4.4, so the first residual -2 is
        // expected at -6.4.
        double offsets[] = {0.0, 0.0, 0.0, 1.1 * 2 * n};
        for (std::size_t k = 0; k < 4; ++k) {
            const Json5Value& points = series.items[k]["points"];
            std::vector<double> xs{10.0, 10.5, 40.0};
            // The two segments run on into one list of three points, as in the JSON arrays.
            std::vector<double> ys{(*expected[k])[0][0], (*expected[k])[0][1], (*expected[k])[1][0]};
            ASSERT_EQ(points.items.size(), 3u) << k;
            for (std::size_t j = 0; j < 3; ++j) {
                EXPECT_EQ(points.items[j]["x"].number, xs[j]);
                // The values are written with four decimals, so rounding can move them by up to
                // half of the last one, 5e-5.
                EXPECT_NEAR(points.items[j]["y"].number, ys[j] - offsets[k], 5e-5) << k << " " << j;
            }
        }
    }
}

TEST(DovrakelChartsExporter, CodeWithoutATemplateWritesOnlyTheChartTexts)
{
    // A folder without the template and an empty folder name must behave alike: the export
    // succeeds and neither writes nor announces a JSON5 file.
    for (bool blankProgramFolder : {false, true}) {
        SCOPED_TRACE(blankProgramFolder ? "blank program folder" : "program folder given");
        ExportFixture f;
        f.context.Code = true;
        if (blankProgramFolder)
            f.context.DovrakelFolder.clear();
        ASSERT_TRUE(f.Export({Pattern(1), Pattern(2)}).IsSuccess);
        EXPECT_EQ(f.Files(), (std::set<std::string>{"x 1 - Chart.txt", "x 2 - Chart.txt"}));
        EXPECT_EQ(f.out->Text(), "Get and write experimental and calculated datas in file(s):\n"
                                 "    x 1 - Chart.txt\n"
                                 "    x 2 - Chart.txt\n");
    }
}

TEST(DovrakelChartsExporter, TryLoadTemplateReadsOnlyAReadableTemplate)
{
    ExportFixture f;
    EXPECT_FALSE(DovrakelChartsExporter::TryLoadTemplate(f.context)); // missing
    // Writing a file below that name makes the template's path a folder: it exists but cannot be
    // read as text.
    f.program.Write("templateChartJSON5.txt/inside", "a folder in the way");
    EXPECT_FALSE(DovrakelChartsExporter::TryLoadTemplate(f.context));

    ExportFixture g;
    g.program.Write("templateChartJSON5.txt", Bom + "{points: ##exp}");
    // The byte order mark is taken off on reading; the exporter puts its own at the start of the
    // chart.
    EXPECT_EQ(DovrakelChartsExporter::TryLoadTemplate(g.context), "{points: ##exp}");
    // The template still lies in g's program folder, so the empty result comes from the blank
    // folder name alone.
    g.context.DovrakelFolder = " ";
    EXPECT_FALSE(DovrakelChartsExporter::TryLoadTemplate(g.context));
}

TEST(DovrakelChartsExporter, EveryTokenOccurrenceIsReplacedAndTheRestCopiedUnchanged)
{
    ExportFixture f;
    f.context.Code = true;
    // "##exp" stands here twice, so replacing only its first occurrence would fail. The closing
    // line end must survive as well.
    f.program.Write("templateChartJSON5.txt", "a ##exp b ##calc c ##back d ##res e ##exp\r\n");
    Curves one{{{1.0}}, {{2.0}}, {{3.0}}, {{4.0}}, {{0.5}}};
    ASSERT_TRUE(f.Export({one}).IsSuccess);
    // Residual offset 1.1 * 0.5 - 0 = 0.55.
    EXPECT_EQ(TestSupport::ReadBytes(f.work / "x - Chart.chart.json5"),
              Bom + "a [{x: 1.0000, y: 2.0000}] b [{x: 1.0000, y: 3.0000}] c [{x: 1.0000, y: 4.0000}] "
                    "d [{x: 1.0000, y: -0.0500}] e [{x: 1.0000, y: 2.0000}]\r\n");
}

TEST(DovrakelChartsExporter, NoUsableCurvesWriteNothing)
{
    // The second segment does have a point: an empty first segment is enough for the data to count
    // as missing.
    const std::vector<Curves> emptyFirstSegment{{{{}, {1.0}}, {{}, {1.0}}, {{}, {1.0}}, {{}, {1.0}}, {{}, {1.0}}}};
    // One object whose five curves exist but hold no segments, unlike the null pointers in the
    // case above it.
    const std::vector<Curves> noSegments(1);
    struct Case { const char* name; DovrakelChartsCurves lists; };
    const Case cases[] = {
        {"no data object", DovrakelChartsCurves{}},
        {"first object without curves", DovrakelChartsCurves{{nullptr}, {nullptr}, {nullptr}, {nullptr}, {nullptr}}},
        {"first object without segments", Lists(noSegments)},
        {"first segment without points", Lists(emptyFirstSegment)},
    };
    for (const Case& c : cases) {
        ExportFixture f;
        f.context.Code = true;
        // The template and code output are both present, so only the lack of curves can keep files
        // from being written.
        f.UseShippedTemplate();
        Plinthos::VuskResult r = DovrakelChartsExporter(f.out).Export(f.context, c.lists);
        EXPECT_TRUE(r.IsSuccess) << c.name;
        // Having nothing to draw counts as a success with a message. The heading is printed all
        // the same.
        EXPECT_EQ(r.MessageOrEmpty(), "No chart data available") << c.name;
        EXPECT_EQ(f.out->Text(), "Get and write experimental and calculated datas in file(s):\n") << c.name;
        EXPECT_TRUE(f.Files().empty()) << c.name;
    }
}

// A chart that cannot be written is not announced: the export stops with the
// file's path and the system's reason in place of its name.
TEST(DovrakelChartsExporter, AChartThatCannotBeWrittenIsSaidWithItsReason)
{
    struct Case {
        const char* name;
        std::string blocked; // a folder in the way of this file; empty: a file size limit
        std::string printedBefore;
        std::set<std::string> files;
        std::string reason;
    };
    // Files includes the blocking folder itself, hence its name in the expected sets. In the
    // second case the text of chart 1 is already written and announced when its JSON5 file fails.
    // In the third case no partial file may remain. Chart 2 is not started in any of them.
    const Case cases[] = {
        {"first chart text", "x 1 - Chart.txt", "", {"x 1 - Chart.txt"}, "Is a directory"},
        {"first json5 chart", "x 1 - Chart.chart.json5", "    x 1 - Chart.txt\n",
         {"x 1 - Chart.txt", "x 1 - Chart.chart.json5"}, "Is a directory"},
        {"file larger than the process may write", "", "", {}, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        f.UseShippedTemplate();
        f.context.Code = true;
        // Opening a folder for writing fails with "Is a directory", also for a user whom file
        // permissions would not stop.
        if (!c.blocked.empty())
            std::filesystem::create_directory(f.work / c.blocked);
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails
        // with an error that the exporter can report.
        void (*handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
        if (c.blocked.empty()) {
            rlimit small = before;
            // Only the soft limit goes down; the hard limit stays, so the old value can be set
            // again without privileges. Mark, header and first line take 3 + 14 + 35 = 52 bytes,
            // so the second line passes 64.
            small.rlim_cur = 64; // below the size of a chart text
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // The limit holds for the whole process, the test program's own files included. It and the
        // signal handler are therefore put back before any check runs.
        Plinthos::VuskResult r = f.Export({Pattern(1), Pattern(2)});
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, handler);

        // The message names the full path, whereas the announcements of written files give the
        // name only.
        const std::string failure = "Could not write the chart file \"" +
                                    (f.work / (c.blocked.empty() ? "x 1 - Chart.txt" : c.blocked)) + "\": " + c.reason;
        EXPECT_FALSE(r.IsSuccess);
        // A failed write is reported through the message alone, without an exception, unlike the
        // failures in the next test.
        EXPECT_EQ(r.Exception, nullptr);
        EXPECT_EQ(r.MessageOrEmpty(), failure);
        EXPECT_EQ(f.out->Text(),
                  "Get and write experimental and calculated datas in file(s):\n" + c.printedBefore + failure + "\n");
        EXPECT_EQ(f.Files(), c.files);
    }
}

TEST(DovrakelChartsExporter, MissingWorkFolderOrMismatchedCurvesFailWithoutWriting)
{
    Curves mismatched = Pattern(1);
    // One segment where x has two. The first object is sound, so the fault shows only at the
    // second.
    mismatched.yb = {{1.0, 2.0}};
    struct Case { const char* name; std::string folder; std::vector<Curves> objects; };
    // Lends an existing temporary folder, so that "gone" is a path whose parent exists. It must
    // live until the final check.
    ExportFixture probe;
    const Case cases[] = {
        {"missing work folder", probe.work / "gone", {Pattern(1)}},
        {"blank work folder", "", {Pattern(1)}},
        {"curves of the wrong shape", "", {Pattern(1), mismatched}},
    };
    for (const Case& c : cases) {
        ExportFixture f;
        // The choice hangs on the case's name, so renaming it means changing both places. That
        // case keeps its valid work folder, which leaves the curves as the only cause of failure.
        if (std::string(c.name) != "curves of the wrong shape")
            f.context.WorkFolder = c.folder;
        Plinthos::VuskResult r = f.Export(c.objects);
        EXPECT_FALSE(r.IsSuccess) << c.name;
        EXPECT_EQ(r.MessageOrEmpty(), "Failed to export charts") << c.name;
        EXPECT_NE(r.Exception, nullptr) << c.name;
        // Not even the chart of the sound first object is there: a mismatch in a later object must
        // stop the export before its first write.
        EXPECT_TRUE(f.Files().empty()) << c.name;
    }
    // A missing work folder is an error; the export must not create it.
    EXPECT_FALSE(std::filesystem::exists(probe.work / "gone"));
}

} // namespace
