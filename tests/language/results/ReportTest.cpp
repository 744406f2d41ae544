// The report: fit figures, variables in text order, DATA and EXPERIMENTAL
// records with their position labels and indexes, no-fit runs, and a recorded
// error stopping the collection with the errors listed on the terminal.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataXYE.h"
#include "interpreter/Report.h"
#include "language/results/IDataResults.h"
#include "tests/language/nodes/VariableHarness.h"

namespace {

using Dovrakel::Objects::PoolObjects;
using Dovrakel::Report;
using Dovrakel::Objects::Data::DataXYE;
using Dovrakel::Results::IDataResults;
using Dovrakel::Results::IExperimentalResults;
using Dovrakel::Results::ResultsData;
using Dovrakel::Results::ResultsExperimental;

// Top-level objects whose results filler runs a given action on its record.
class FakeSimulation : public DataXYE {
public:
    std::string_view ClassWord() const override { return "SIMULATION"; }
};

// The filler sets 10 points first and runs the given action afterwards, so an action can override
// what was written, record an error or throw in the middle of the collection.
class FakeData : public DataXYE, public IDataResults {
public:
    explicit FakeData(std::function<void(ResultsData&)> fill = {}) : fill_(std::move(fill)) {}
    std::string_view ClassWord() const override { return "Data"; }
    void GetResults(ResultsData& record) override
    {
        record.Points = 10;
        // Without an argument fill_ is an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (fill_) fill_(record);
    }

private:
    std::function<void(ResultsData&)> fill_;
};

// Works like FakeData but through the experimental interface and with 5 points, so each kind's
// share of a total can be told apart.
class FakeExperimental : public DataXYE, public IExperimentalResults {
public:
    explicit FakeExperimental(std::function<void(ResultsExperimental&)> fill = {})
        : fill_(std::move(fill))
    {
    }
    std::string_view ClassWord() const override { return "EXPERIMENTAL"; }
    void GetResults(ResultsExperimental& record) override
    {
        record.Points = 5;
        if (fill_) fill_(record);
    }

private:
    std::function<void(ResultsExperimental&)> fill_;
};

// An experimental object that cannot report yet: its record keeps only its label.
class SilentExperimental : public DataXYE {
public:
    std::string_view ClassWord() const override { return "EXPERIMENTAL"; }
};

// pools is inherited, so it is constructed before pool and report take its address.
class ReportTest : public VariablesTest::VariableHarness {
protected:
    ReportTest()
    {
        // Chi2 must be neither 0 nor NaN here: for those values GenerateResults leaves Results
        // null, as NoFitLeavesNoResults checks.
        pool.calculation->Chi2 = 1.5;
        pool.calculation->Rwp = 0.1;
        pool.calculation->Rexp = 0.08;
        pool.calculation->R2 = 0.99;
    }

    // An absent Datas is read as an empty list, so the comparison fails instead of throwing.
    // Results itself is dereferenced unchecked, so assert that it is not null before calling this.
    std::vector<std::string> DataLabels() const
    {
        std::vector<std::string> labels;
        for (const ResultsData& d : report.Results->Datas.value_or(std::vector<ResultsData>{}))
            labels.push_back(d.Label);
        return labels;
    }

    PoolObjects pool{&pools};
    Report report{&pools};
};

TEST_F(ReportTest, DataAndExperimentalRecordsAreLabelledByPosition)
{
    // Positions count from 1 over all six objects, whatever their kind: data at 1 and 3,
    // experimentals at 2, 5 and 6, the simulation at 4. The fifth names its own record.
    pool.datas = {std::make_shared<FakeData>(), std::make_shared<FakeExperimental>(),
                        std::make_shared<FakeData>(), std::make_shared<FakeSimulation>(),
                        std::make_shared<FakeExperimental>([](auto& r) { r.Label = "mine"; }),
                        std::make_shared<SilentExperimental>()};
    report.GenerateResults(&pool, "quartz", std::string("a = 1\r\n"));
    ASSERT_NE(report.Results, nullptr);
    const auto& main = *report.Results;

    EXPECT_EQ(DataLabels(), (std::vector<std::string>{"Data 1", "Data 3"}));
    ASSERT_TRUE(main.Experimentals.has_value());
    ASSERT_EQ(main.Experimentals->size(), 3u);
    const auto& experimentals = *main.Experimentals;
    EXPECT_EQ(experimentals[0].Label, "Experimental 2");
    // Labels count from 1 but indexes from 0, so the object labelled 2 has index 1.
    EXPECT_EQ(experimentals[0].Indexes[0], 1);
    // A label set by the filler is kept instead of the positional "Experimental 5", while the
    // index 4 is still filled in.
    EXPECT_EQ(experimentals[1].Label, "mine");
    EXPECT_EQ(experimentals[1].Indexes[0], 4);
    // The simulation before it still counts in the numbering.
    EXPECT_EQ(experimentals[2].Label, "Experimental 6");
    EXPECT_EQ(experimentals[2].get_Name(), "");

    EXPECT_EQ(main.WorkName, "quartz");
    EXPECT_EQ(main.Chi2, 1.5);
    EXPECT_EQ(main.Rwp, 0.1);
    EXPECT_EQ(main.Rexp, 0.08);
    EXPECT_EQ(main.R2, 0.99);
    // This is 20 + 10 = 30: the silent experimental has a record but adds no points.
    EXPECT_EQ(main.TotalPoints(), 2 * 10 + 2 * 5);
    EXPECT_EQ(main.ScriptText, "a = 1\r\n");
    EXPECT_TRUE(pools.get_TerminalText().empty());
}

TEST_F(ReportTest, NoFitLeavesNoResults)
{
    const double noFit[] = {VariablesTest::NaN, 0.0};
    for (double chi2 : noFit) {
        // Results starts out filled, so a null afterwards shows that the call dropped the earlier
        // report and did not merely skip its work.
        report.Results = std::make_shared<Dovrakel::Results::ResultsMain>();
        pool.calculation->Chi2 = chi2;
        report.GenerateResults(&pool, "x", std::nullopt);
        EXPECT_EQ(report.Results, nullptr) << chi2;
    }
    report.Results = std::make_shared<Dovrakel::Results::ResultsMain>();
    // Chi2 is still 0 from the loop, so this call combines a missing pool with a run that has no
    // fit.
    report.GenerateResults(nullptr, "x", std::nullopt);
    EXPECT_EQ(report.Results, nullptr);
}

TEST_F(ReportTest, WithoutDataObjectsOrScriptTextTheListsStayAbsent)
{
    report.GenerateResults(&pool, "x", std::string());
    ASSERT_NE(report.Results, nullptr);
    // With no data objects the optional lists have no value at all, which differs from holding an
    // empty vector; a reader must test has_value first.
    EXPECT_FALSE(report.Results->Datas.has_value());
    EXPECT_FALSE(report.Results->Experimentals.has_value());
    EXPECT_FALSE(report.Results->ScriptText.has_value());
    EXPECT_EQ(report.Results->TotalPoints(), 0);
}

TEST_F(ReportTest, VariablesInTextOrder)
{
    // The hidden variable is declared first in the text but enters the table last.
    Run("CELL $1{5.43±0.01}\nb = 2\na = b*3\n");
    // A recorded error would stop the collection, so the order below means something only if the
    // text was processed without one.
    ASSERT_TRUE(pools.ErrorsRead().empty());
    report.GenerateResults(&pool, "x", std::nullopt);
    ASSERT_NE(report.Results, nullptr);
    std::vector<std::string> names;
    for (const auto& v : report.Results->Variables) names.push_back(v.StoredIdentifier());
    EXPECT_EQ(names, (std::vector<std::string>{"$1", "b", "a"}));
    // Entry 2 is a, evaluated from b as 2 * 3 = 6.
    EXPECT_EQ(report.Results->Variables[2].Value.Value, 6.0);
}

TEST_F(ReportTest, ARecordedErrorStopsTheCollectionAndIsListed)
{
    Run("a = 1\n");
    // The first object reports normally, the second records an error from inside its filler, and
    // the third must never be reached, so only "first" appears among the data labels.
    pool.datas = {std::make_shared<FakeData>([](auto& r) { r.Label = "first"; }),
                        std::make_shared<FakeExperimental>([this](auto&) {
                            pools.ErrorsWrite(4, 1, "PHASE", "no cell");
                        }),
                        std::make_shared<FakeData>()};
    report.GenerateResults(&pool, "x", std::string("a = 1\n"));
    ASSERT_NE(report.Results, nullptr);
    EXPECT_EQ(DataLabels(), (std::vector<std::string>{"first"}));
    ASSERT_EQ(report.Results->Experimentals->size(), 1u);
    EXPECT_EQ((*report.Results->Experimentals)[0].Label, "");  // stopped before labelling
    // The variable a is present although the collection stopped, while the script text passed to
    // the same call is absent.
    EXPECT_EQ(report.Results->Variables.size(), 1u);
    EXPECT_FALSE(report.Results->ScriptText.has_value());

    const Dovrakel::Error error = pools.ErrorsRead().at(0);
    // The expected listing has a heading and then the error numbered from 1, in the wording of its
    // own ErrorToString.
    EXPECT_EQ(pools.get_TerminalText(),
              "\r\n    Some errors were returned trying get results:\r\n    1) " + error.ErrorToString());

    // Cancelled from the start: not even the variables are collected.
    report.GenerateResults(&pool, "x", std::nullopt);
    // The error from the first call is still in pools, and it alone is enough to keep this second
    // call from collecting, though pool still holds its objects.
    EXPECT_TRUE(report.Results->Variables.empty());
    EXPECT_FALSE(report.Results->Datas.has_value());
}

TEST_F(ReportTest, AnExceptionOfAFillerStillListsTheErrors)
{
    // The filler records an error before it throws, so there is something to list while the
    // exception is on its way out.
    pool.datas = {std::make_shared<FakeData>([this](auto&) {
        pools.ErrorsWrite(2, 1, "DATA", "broken");
        throw std::runtime_error("filler fault");
    })};
    EXPECT_THROW(report.GenerateResults(&pool, "x", std::nullopt), std::runtime_error);
    EXPECT_NE(pools.get_TerminalText().find("1) "), std::string::npos);
    // The exception reaches the caller, yet the report object stays in place, so code that catches
    // it can find a partly filled Results.
    EXPECT_NE(report.Results, nullptr);
}

}  // namespace
