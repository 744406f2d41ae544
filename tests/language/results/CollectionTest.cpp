// The results collection over real script objects: parameters by kind with
// their identifiers (a repeated last identifier numbered), properties by kind
// with their names, numbers with their expression text, uncertainty and
// "G9"; the records of DATA and EXPERIMENTAL objects filled and filled again
// in place; and the report text of a data object through the writer graph.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/DataHarness.h"
#include "interpreter/Report.h"
#include "language/results/GetterResultsObjects.h"
#include "interpreter/text/ResultsTextCreator.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using Dovrakel::Results::GetterResultsObjects;
using Dovrakel::Results::ResultsData;
using Dovrakel::Results::ResultsExperimental;
using Dovrakel::Results::ResultsObjectsGeneral;
using Plinthos::Numbers::NumberESD;

std::string Describe(const NumberESD& n)
{
    return n.Text.value_or("<none>") + " " + n.Format.value_or("<none>") + " " + std::to_string(n.Value) + " " +
           std::to_string(n.ESD) + (n.HasValue ? "" : " empty");
}

TEST(Collection, ParametersAndPropertiesOfEveryKind)
{
    ObjectsTest::FixtureTable table;
    auto pools = ObjectsTest::NewPools();
    auto gadget = ObjectsTest::Build<ObjectsTest::Gadget>(*pools, "Gadget \"label\" 1.5 2 (1+2)\n"
                                                                  "    POINTS [4 5 6 7 8 9]\n"
                                                                  "    METHOD damping\n");
    ASSERT_EQ(ObjectsTest::Errors(*pools), std::vector<ObjectsTest::ErrorRow>{});
    gadget->PreCalculeNode();

    ResultsObjectsGeneral record;
    GetterResultsObjects::GetParameters(*gadget, record, {});
    GetterResultsObjects::GetProperties(*gadget, record, {});

    ASSERT_TRUE(record.ParametersString && record.ParametersDecimal);
    ASSERT_EQ(record.ParametersString->size(), 1u);
    EXPECT_EQ((*record.ParametersString)[0].Name, "label");
    EXPECT_EQ((*record.ParametersString)[0].Value, "label");
    EXPECT_EQ((*record.ParametersString)[0].Position, 0);
    // Every parameter from the last identifier on is numbered in turn.
    std::vector<std::string> names, numbers;
    for (const auto& entry : *record.ParametersDecimal) {
        names.push_back(entry.Name + "@" + std::to_string(entry.Position));
        numbers.push_back(Describe(entry.Value));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"value_0@1", "value_1@2", "value_2@3"}));
    EXPECT_EQ(numbers[0], "1.5 G9 1.500000 0.000000");
    EXPECT_EQ(numbers[2], "(1+2) G9 3.000000 0.000000");
    EXPECT_FALSE(record.ParametersInteger.has_value());  // no parameter of that kind: the list stays none

    ASSERT_TRUE(record.PropertiesDecimal && record.PropertiesInteger && record.PropertiesString &&
                record.PropertiesBoolean && record.PropertiesArrayDecimal && record.PropertiesArrayInteger);
    EXPECT_EQ((*record.PropertiesDecimal)[0].Name, "SCALE");
    EXPECT_EQ((*record.PropertiesDecimal)[0].Value.Value, 0.25);
    EXPECT_EQ((*record.PropertiesInteger)[0].Value, 5);
    ASSERT_EQ(record.PropertiesString->size(), 2u);
    EXPECT_EQ((*record.PropertiesString)[0].Value, "none");   // the text property
    EXPECT_EQ((*record.PropertiesString)[1].Name, "METHOD");  // the enumerator by its member name
    EXPECT_EQ((*record.PropertiesString)[1].Value, "Damping");
    EXPECT_FALSE((*record.PropertiesBoolean)[0].Value);
    const std::vector<NumberESD>& points = (*record.PropertiesArrayDecimal)[0].Value;
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[5].Value, 9.0);
    EXPECT_EQ(points[5].Format, "G9");
    EXPECT_EQ((*record.PropertiesArrayInteger)[0].Value, (std::vector<std::int32_t>{1, 0, 0}));

    // An object without parameters or properties sets those lists back to none.
    auto leaf = ObjectsTest::Build<ObjectsTest::Item>(*pools, "Item 3\n");
    GetterResultsObjects::GetProperties(*leaf, record, {});
    EXPECT_FALSE(record.PropertiesDecimal.has_value());
    EXPECT_FALSE(record.PropertiesString.has_value());
    ObjectsTest::Leaf bare;
    GetterResultsObjects::GetParameters(bare, record, {});
    EXPECT_FALSE(record.ParametersDecimal.has_value());
}

class DataCollection : public DataTest::DataHarness {
protected:
    const ResultsObjectsGeneral& Function(const ResultsData& record, std::size_t i)
    {
        return record.BackgroundFunctions.at(i);
    }
};

TEST_F(DataCollection, DataRecordFromTheObject)
{
    Write("in/a.xye", "10 1\r\n11 2\r\n12 3\r\n");
    Write("b.xye", "20 1\r\n21 2\r\n");
    Load("a = @1.5\n"
         "DATA \"mine\" \"in/a.xye\" \"b.xye\"\n"
         "    POLYNOMIAL \"bkg\" a (a*2)\n"
         "    WeightPoint Unit\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    Calculate();
    Find("a")->ESD = 0.25;

    auto& data = dynamic_cast<Dovrakel::Objects::Data::Data&>(*objects.at(0));
    ResultsData record;
    // A record filled before keeps its place: entries are overwritten by
    // position, the file list is cut to the files, nothing else is shortened.
    record.DataFiles = {"old 1", "old 2", "old 3"};
    record.PropertiesString = {{"stale 1", "x"}, {"stale 2", "y"}};
    data.GetResults(record);

    EXPECT_EQ(record.Label, "mine");
    EXPECT_EQ(record.DataFiles, (std::vector<std::string>{"a.xye", "b.xye"}));
    EXPECT_EQ(record.Points, 5);
    ASSERT_EQ(record.PropertiesString->size(), 2u);
    EXPECT_EQ((*record.PropertiesString)[0].Name, "WeightPoint");
    EXPECT_EQ((*record.PropertiesString)[0].Value, "Unit");
    EXPECT_EQ((*record.PropertiesString)[1].Name, "stale 2");

    ASSERT_EQ(record.BackgroundFunctions.size(), 1u);
    const ResultsObjectsGeneral& polynomial = Function(record, 0);
    EXPECT_EQ(polynomial.get_Name(), "POLYNOMIAL");
    ASSERT_EQ(polynomial.ParametersDecimal->size(), 2u);
    const NumberESD& first = (*polynomial.ParametersDecimal)[0].Value;
    const NumberESD& second = (*polynomial.ParametersDecimal)[1].Value;
    EXPECT_EQ(first.Text, "a");
    EXPECT_EQ(first.Value, 1.5);
    EXPECT_NEAR(first.ESD, 0.25, 1e-9);  // by numerical differentiation
    EXPECT_EQ(first.Format, "G9");
    EXPECT_EQ((*polynomial.ParametersDecimal)[1].Position, 2);  // the label stands at 0
    EXPECT_EQ(second.Value, 3.0);
    EXPECT_NEAR(second.ESD, 0.5, 1e-9);  // propagated through a*2
    EXPECT_EQ((*polynomial.PropertiesBoolean)[0].Name, "CenteredInMiddle");

    // The script changes: no label, no function.
    Load("a = @1.5\nDATA \"in/a.xye\" \"b.xye\"\n    WeightPoint Unit\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    data.GetResults(record);
    EXPECT_EQ(record.DataFiles, (std::vector<std::string>{"a.xye", "b.xye"}));
    EXPECT_TRUE(record.BackgroundFunctions.empty());
    EXPECT_EQ(record.Label, "mine");  // a label once given stays; the report labels blank ones
}

TEST_F(DataCollection, ACancelledRunFillsNothing)
{
    Write("a.xye", "10 1\r\n11 2\r\n");
    Load("DATA \"a.xye\"\n    POLYNOMIAL 1\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    pools.ErrorsWrite(1, 1, "DATA", "stop");
    ResultsData record;
    dynamic_cast<Dovrakel::Objects::Data::Data&>(*objects.at(0)).GetResults(record);
    EXPECT_TRUE(record.DataFiles.empty());
    EXPECT_TRUE(record.BackgroundFunctions.empty());
}

TEST_F(DataCollection, BackgroundAreaOfAnExperimentalPattern)
{
    // The background over x mapped onto x' in [-1, 1], less its lowest value,
    // by the trapezoid rule; b.xye has uneven steps, each interval its own width.
    Write("a.xye", "10 100\r\n11 100\r\n12 100\r\n");
    Write("b.xye", "10 100\r\n10.5 100\r\n11 100\r\n12 100\r\n");
    const struct {
        const char* file;
        const char* polynomial;
        double area;
    } cases[] = {
        {"a.xye", "1 2", 4.0},    // 1 + 2x' is 0, 2, 4 above its lowest: (0 + 2)/2 + (2 + 4)/2
        {"a.xye", "7", 0.0},      // a constant background has no area
        {"b.xye", "0 0 1", 0.875},  // x'² is 1, 0.25, 0, 1: (1 + 0.25)/2·0.5 + (0.25 + 0)/2·0.5 + (0 + 1)/2·1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.polynomial);
        objects.clear();
        Load(std::string("EXPERIMENTAL \"") + c.file + "\"\n    POLYNOMIAL " + c.polynomial + "\n");
        ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
        Calculate();
        ResultsExperimental record;
        dynamic_cast<Dovrakel::Objects::Data::Experimental&>(*objects.at(0)).GetResults(record);
        EXPECT_EQ(record.DataFiles, std::vector<std::string>{c.file});
        EXPECT_EQ(record.BackgroundArea.Format, "G7");
        EXPECT_DOUBLE_EQ(record.BackgroundArea.Value, c.area);
    }
}

// The children of an experimental pattern in their record fields: the
// capillary as Objects[1], each radiation line with its own terms as
// Children, the pattern's terms and the scattering factors.
TEST_F(DataCollection, ChildrenOfAnExperimentalPattern)
{
    Write("a.xye", DataTest::Ramp(10, 40));
    Load("EXPERIMENTAL \"a.xye\"\n"
         "    CAPILLARY 2.5\n"
         "    RADIATION 1.5406 1\n"
         "        LORENTZ 0.05\n"
         "    RADIATION 1.5444 0.5\n"
         "    GAUSS 0.1\n"
         "    SCATTERINGFACTOR \"Fe\" -1.1 3.2\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    Calculate();
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    ResultsExperimental record;
    dynamic_cast<Dovrakel::Objects::Data::Experimental&>(*objects.at(0)).GetResults(record);

    ASSERT_EQ(record.Objects.size(), 3u);
    EXPECT_EQ(record.Objects[0], nullptr);
    ASSERT_NE(record.Objects[1], nullptr);
    EXPECT_EQ(record.Objects[1]->ObjectClass, "CAPILLARY");
    EXPECT_EQ(record.Objects[2], nullptr);  // no excluded region
    ASSERT_EQ(record.RadiationLines.size(), 2u);
    ASSERT_EQ(record.RadiationLines[0].Children.size(), 1u);
    EXPECT_EQ(record.RadiationLines[0].Children[0].ObjectClass, "LORENTZ");
    EXPECT_TRUE(record.RadiationLines[1].Children.empty());
    ASSERT_EQ(record.Profiles.size(), 1u);
    EXPECT_EQ(record.Profiles[0].ObjectClass, "GAUSS");
    ASSERT_EQ(record.AnomalousScattering.size(), 1u);
    EXPECT_EQ(record.AnomalousScattering[0].ObjectClass, "SCATTERINGFACTOR");
    // No phase: no peaks area and no phase records.
    EXPECT_TRUE(record.Phases.empty());
    EXPECT_FALSE(record.PeaksArea.HasValue);
}

// The report over the real objects, written by the fixed writer graph: the
// section of a DATA object, with its excluded region, between the variables
// and the script text.
TEST_F(DataCollection, ReportTextOfADataObject)
{
    Write("a.xye", "10 1\r\n11 2\r\n12 3\r\n13 4\r\n");
    Load("a = @1.5\nDATA \"a.xye\"\n    POLYNOMIAL a 0.5\n    ExcludeRegion [10.5 11.5]\n");
    ASSERT_EQ(Errors(), std::vector<DataTest::ErrorRow>{});
    Calculate();

    Dovrakel::Objects::PoolObjects pool(&pools);
    pool.calculation->Chi2 = 1.25;
    pool.datas = objects;
    Dovrakel::Report report(&pools);
    report.GenerateResults(&pool, "w", std::string("a = @1.5\n"));
    ASSERT_NE(report.Results, nullptr);
    const std::string text =
        Dovrakel::Results::Text::ResultsTextCreator::ResultsMainText()->GetResultText(report.Results.get());
    const std::string dashes(30, '-');
    EXPECT_EQ(text, "Work name: w\r\n"
                    "Chi²: 1.25000, Rwp: NaN, Rexp: NaN, r²: NaN\r\n"
                    "Total Variables: 1 (1 fitted)\r\n"
                    "Explicites Variables: 1\r\n"
                    "\ta (fitted) line 1: 1.5\r\n"
                    "Implicit Variables: 0\r\n"
                    "Total experimental points: 3\r\n" +
                        dashes +
                        "\r\n"
                        "Label: Data 1\r\n"
                        "Experimental data files: a.xye\r\n"
                        "Background functions: 1\r\n"
                        "\tPOLYNOMIAL  1.5,  0.5\r\n"
                        "\t\tCentered In Middle: False\r\n"
                        "\r\n"
                        "ExcludeRegion range_0 [10.5 11.5]\r\n"  // its point at 11 is not counted
                        "\r\n" +
                        dashes +
                        "\r\n"
                        "Dovrakel text:\r\n"
                        "a = @1.5");
}

}  // namespace
