// Computed fields of the results records, the surface record's arguments, the
// list form of the object results service and the variable record.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ContainerExceptions.h"
#include "language/results/GetterResultsObjects.h"
#include "language/results/Results3DData.h"
#include "language/results/ResultsAtom.h"
#include "language/results/ResultsCell.h"
#include "language/results/ResultsMain.h"
#include "language/results/ResultsVariable.h"
#include "tests/language/nodes/VariableHarness.h"

namespace {

using namespace Dovrakel::Results;
using Dovrakel::Math::Nodes::ResultsVariable;
using Plinthos::DependencyInjection::ArgumentException;

// Marks the number as filled and fixes its format, so that Num(0.25, 0.001) writes as "0.250(1)"
// and Num(0.5), without uncertainty, as "0.5".
NumberESD Num(double value, double esd = 0.0)
{
    NumberESD n;
    n.Value = value;
    n.ESD = esd;
    n.Format = "G9";
    n.HasValue = true;
    return n;
}

TEST(Records, ComputedFields)
{
    ResultsCell cell;
    // The case is wrong at both ends on purpose: the first letter is raised and the later one
    // lowered, giving "P 21/c".
    cell.SpaceGroupHM = "p 21/C";
    EXPECT_EQ(cell.SGHM(), "P 21/c");

    ResultsObjectsGeneral general;
    general.ObjectClass = "PHASE";
    EXPECT_EQ(general.get_Name(), "PHASE");
    // A name of white space alone counts as no name, so the class word is returned just as it is
    // before any name is set.
    general.set_Name(" \t");
    EXPECT_EQ(general.get_Name(), "PHASE");
    general.set_Name("quartz");
    EXPECT_EQ(general.get_Name(), "quartz");

    ResultsAtom atom;
    atom.Type = "FE";
    // Y is left unset. Its column stays empty between two tabs, so Z keeps its place in the row.
    atom.X = Num(0.25, 0.001);
    atom.Z = Num(0.5);
    EXPECT_EQ(atom.ToString(), "FE\t0.250(1)\t\t0.5");

    ResultsMain main;
    EXPECT_EQ(main.TotalPoints(), 0);
    EXPECT_EQ(main.ToString(), "General Results");
    // The record lists are optional and absent at first, which TotalPoints counts as 0. This
    // emplace creates a list of two default records that can then be indexed.
    main.Datas.emplace(2);
    (*main.Datas)[0].Points = 100;
    (*main.Datas)[1].Points = 50;
    main.Experimentals.emplace(1);
    (*main.Experimentals)[0].Points = 7;
    EXPECT_EQ(main.TotalPoints(), 157);  // data and experimental records alike
}

TEST(Records, SurfaceNeedsItsFunctionAndAlwaysHasHarmonics)
{
    try {
        // An empty function must be refused by the constructor itself, so the next line is reached
        // only if no error was thrown.
        Results3DData missing{Results3DData::SphericalFunction{}};
        ADD_FAILURE() << "no error";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "sphericalFunction");
    }

    Results3DData surface([](double polar, double azimuth) { return polar + 2 * azimuth; });
    // The arguments are weighted differently to fix their order: 1 + 2*2 is 5, while swapped
    // angles would give 2 + 2*1 = 4.
    EXPECT_EQ(surface.Function()(1.0, 2.0), 5.0);
    // Null harmonics are replaced by a set without indexes and with order 255, so Harmonics() can
    // be used without a null check after this call.
    surface.SetLatticeInfo({}, 6, 1, nullptr);
    ASSERT_NE(surface.Harmonics(), nullptr);
    EXPECT_TRUE(surface.Harmonics()->Indexes.empty());
    EXPECT_EQ(surface.Harmonics()->Order, 255);
    EXPECT_EQ(surface.FirstSetting(), 6);

    auto given = std::make_shared<Dovrakel::Math::SHJarvinen>();
    given->Order = 4;
    // The comparison below is between pointers: the surface shares the caller's harmonics instead
    // of copying them, and they replace the earlier default.
    surface.SetLatticeInfo({}, 0, 0, given);
    EXPECT_EQ(surface.Harmonics(), given);
}

// An object as the list form sees it: it recomputes its uncertainties, has a
// class word, and the filler below writes one parameter and one property.
struct FakeObject {
    // Must stay the first member, because the test builds objects as FakeObject{"GAUSS"} by
    // aggregate initialisation.
    std::string word;
    int recomputed = 0;
    // Keeps only the address from the latest recomputation, to show that the caller's carrier is
    // passed through.
    const Dovrakel::Math::CarrierToCalcule* seen = nullptr;
    void CalculeAllESDNode(const Dovrakel::Math::CarrierToCalcule* data, const Dovrakel::Math::CarrierReflection*,
                           const Dovrakel::Math::CarrierAlias*)
    {
        ++recomputed;
        seen = data;
    }
    std::string ObjectClass() const { return word; }
};

struct FakeFiller {
    // Puts the record's class word and stored name into the parameter value, so the test can read
    // what the record held on arrival. "GAUSS/" means a name that is present but empty; an absent
    // one would give "GAUSS/null".
    static void GetParameters(FakeObject& object, ResultsObjectsGeneral& record, const ResultsCarriers&)
    {
        // The record arrives with its class word set and its name empty.
        record.ParametersString = {{"word", record.ObjectClass + "/" + record.StoredName().value_or("null"), 0}};
        // Uncertainties must be recomputed before the parameters are read, and just once by then;
        // otherwise the record would take old values.
        EXPECT_EQ(object.recomputed, 1);
    }
    static void GetProperties(FakeObject&, ResultsObjectsGeneral& record, const ResultsCarriers&)
    {
        record.PropertiesInteger = {{"n", 1}};
    }
};

TEST(Records, PropertyListMakesOneRecordPerObjectInOrder)
{
    auto first = std::make_shared<FakeObject>(FakeObject{"GAUSS"});
    auto second = std::make_shared<FakeObject>(FakeObject{"LORENTZ"});
    const std::vector<std::shared_ptr<FakeObject>> objects{first, second};
    // Any distinct address will do as a carrier, since FakeObject stores and compares it. It does
    // not point to a real CarrierToCalcule and must never be dereferenced.
    const auto* context = reinterpret_cast<const Dovrakel::Math::CarrierToCalcule*>(&objects);

    std::vector<ResultsObjectsGeneral> list(3);  // stale records are dropped
    GetterResultsObjects::GetPropertyList<FakeObject, FakeFiller>(objects, &list, {context, nullptr, nullptr});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ((*list[0].ParametersString)[0].Value, "GAUSS/");
    EXPECT_EQ((*list[1].ParametersString)[0].Value, "LORENTZ/");
    EXPECT_EQ(list[1].get_Name(), "LORENTZ");
    EXPECT_EQ(first->seen, context);

    try {
        // A null list is an error even though there are objects to record.
        GetterResultsObjects::GetPropertyList<FakeObject, FakeFiller>(objects, nullptr, {});
        ADD_FAILURE() << "no error";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "resultList");
    }
}

class VariableRecord : public VariablesTest::VariableHarness {};

TEST_F(VariableRecord, FilledFromTheDeclaration)
{
    Run("a = @5.4{±0.02}\nc = a*2\nb = a*X\nt = 1.5\n");
    ASSERT_TRUE(pools.ErrorsRead().empty());

    ResultsVariable a;
    std::vector<std::string> notices;
    // The handler has to be set before GetResult, which sends the notices while it fills the
    // record. Each field is announced first by its own name and then by that of its text form, in
    // the order identifier, value, fit, line.
    a.PropertyChanged = [&notices](const std::string& name) { notices.push_back(name); };
    a.GetResult(*Find("a"));
    EXPECT_EQ(a.get_Identifier(), "a");
    EXPECT_TRUE(a.Fit);
    EXPECT_EQ(a.Line, 1);
    EXPECT_EQ(a.Value.Value, 5.4);
    EXPECT_EQ(a.Value.ESD, 0.02);
    EXPECT_FALSE(a.Value.Text.has_value());
    EXPECT_EQ(a.Value.NumberText(), "5.40(2)");
    EXPECT_EQ(notices, (std::vector<std::string>{"Identifier", "IdentifierText", "Value", "ValueText", "Fit",
                                                 "FitText", "Line", "LineText"}));

    ResultsVariable c;
    c.GetResult(*Find("c"));
    EXPECT_FALSE(c.Fit);
    // Exact comparison holds because doubling 5.4 in binary changes only the exponent. The value
    // is known, so the declaration goes into Value.Text and Attribution stays empty, the reverse
    // of "b" below.
    EXPECT_EQ(c.Value.Value, 10.8);
    EXPECT_EQ(c.Value.Text, "c = a*2");
    EXPECT_TRUE(c.Attribution.empty());

    // Depends on the data point, so it has no value outside one.
    ResultsVariable b;
    b.GetResult(*Find("b"));
    EXPECT_TRUE(std::isnan(b.Value.Value));
    EXPECT_EQ(b.Attribution, "b = a*X");
    // With NaN as the value, the number text falls back to the declaration.
    EXPECT_EQ(b.Value.NumberText(), "b = a*X");
    EXPECT_EQ(b.Line, 3);

    ResultsVariable t;
    t.GetResult(*Find("t"));
    // Without the @ that marks "a", the variable is not fitted, and its text has no bracketed
    // uncertainty.
    EXPECT_FALSE(t.Fit);
    EXPECT_EQ(t.Value.NumberText(), "1.5");
}

TEST_F(VariableRecord, HiddenVariableIsImplicit)
{
    Run("a = 2\nCELL $1{0.0123±0.0004}\n");
    ASSERT_TRUE(pools.ErrorsRead().empty());
    ResultsVariable hidden;
    // The variable is declared only by its use in CELL and is found under "$1". get_Identifier()
    // shows "Implicit" in place of that name, so code that needs the real name must read
    // StoredIdentifier().
    hidden.GetResult(*Find("$1"));
    EXPECT_EQ(hidden.get_Identifier(), "Implicit");
    EXPECT_EQ(hidden.StoredIdentifier(), "$1");
    EXPECT_TRUE(hidden.Fit);
    EXPECT_EQ(hidden.Value.NumberText(), "0.0123(4)");
}

}  // namespace
