// DataXYE: the syntax of a data object, its children and their bookkeeping.

#include "data/DataXYE.h"

#include <string_view>
#include <typeinfo>
#include <vector>

#include "data/DataSimulation.h"
#include "data/ExperimentalBase.h"
#include "data/functions/AnalyticFunctionKinds.h"
#include "language/ErrorMethods.h"
#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "language/nodes/Variable.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Data {

namespace {

// The analytic functions stand where the class table's FUNCTION row may; the table lists only
// some of their words, so a misplaced one is told where it belongs.
const bool FunctionWordsAdded = [] {
    std::vector<std::string_view> words;
    for (const Functions::FunctionKind& kind : Functions::AnalyticFunctionKinds()) words.push_back(kind.Keyword);
    // Runs once while the program's static objects are initialised; the constant exists so that
    // its initialiser is executed, and its value carries no information.
    Basic::ErrorMethods::AddChildWords(words, "FUNCTION");
    return true;
}();

}  // namespace

// Each object owns its processor, so the rule that no two threads use one processor at once has to
// be kept per object.
DataXYE::DataXYE() : xyeText(std::make_unique<DataTXTProcess>()) {}

const std::vector<PropertyType>* DataXYE::PropertiesType() const
{
    // Position in this table is the property index: the entry, its name in PropertyNames and
    // WeightPoint (0) must stay in step. The table is built on the first call and shared by all
    // objects.
    static const std::vector<PropertyType> types{PropertyType::Enumerator};
    return &types;
}

const std::vector<std::string>* DataXYE::PropertyNames() const
{
    static const std::vector<std::string> names{"WeightPoint"};
    return &names;
}

const std::vector<ValueEntry>* DataXYE::PropertyPossibilities() const
{
    // Null is not among the choices; WeigthPoint takes it to mean that the script chose no mode.
    static const std::vector<ValueEntry> possibilities{
        {std::vector<EnumeratorProperty>{EnumeratorProperty::Unit, EnumeratorProperty::InverseY,
                                         EnumeratorProperty::InverseE, EnumeratorProperty::Weight},
         WeightPoint}};
    return &possibilities;
}

bool DataXYE::IsExactlyExperimental() const { return typeid(*this) == typeid(Experimental); }

bool DataXYE::IsSimulationClass() const
{
    // typeid compares the exact dynamic type, so a class derived from either of these would not
    // count as a simulation, as it would with dynamic_cast.
    return typeid(*this) == typeid(Simulation) || typeid(*this) == typeid(DataSimulation);
}

bool DataXYE::IsCancelled() const { return pools() != nullptr && pools()->get_IsCancel(); }

bool DataXYE::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    const std::string word = ToUpperAscii(record.Word.value_or(""));
    if (word == "EXCLUDEREGION") {
        // One excluded region at most; it is kept apart from the single
        // children so that the base count check does not report it again.
        if (++CountChildren.at(0) != 1) {
            // A second EXCLUDEREGION raises the count to 2 and ends here, so the region taken from
            // the first record keeps its values.
            pools()->ErrorsWrite(record.Line, 1160, record.Word.value_or(""), "");
            return true;
        }
        if (excludeRegion) {
            // The region may be left from an earlier processing of the script; its old error flag
            // is lowered before the new record is read into it.
            excludeRegion->IsErrorParameters = false;
            excludeRegion->Process(record);
        } else {
            excludeRegion = ObjectBase::Create<ExcludeRegion>(record, true);
        }
        return true;
    }
    if (word == "INTERVAL") {
        if (!IsSimulationClass()) {
            pools()->ErrorsWrite(record.Line, 1110, record.Word.value_or(""),
                                 "A interval object must be child only of Simulation or DataSimulation");
        }
        if (IsSimulationClass()) {
            ProcessListChild<Interval>(IntervalsList, record);
            return true;
        }
        // Outside the simulation classes the record is reported above and also refused, so no
        // interval is created.
        return false;
    }
    const bool parentIsExperimental = dynamic_cast<const ExperimentalBase*>(this) != nullptr;
    return Functions::FunctionBase::FunctionConstruct(record, functions, CountChildrenList.at(FunctionsList),
                                                     parentIsExperimental);
}

void DataXYE::ResetCountChildren()
{
    ObjectBase::ResetCountChildren();
    // ResetCounts is virtual and runs after the base reset, which lets DATASIMULATION add the
    // dropping of its intervals at this point.
    ResetCounts();
}

void DataXYE::ResetCounts()
{
    // The same condition chooses the flag in XYEChanged, so the one cleared here is the one read
    // there.
    if (!excludeRegion)
        exclusionRemoved = false;
    else
        excludeRegion->RangesChanged = false;
}

void DataXYE::AssignChildrenList()
{
    const auto count = static_cast<std::size_t>(CountChildrenList.at(FunctionsList));
    // Functions beyond this block's count are left from a longer earlier block. With three held
    // and a count of 2, the third is dropped before the list is published.
    if (functions && functions->size() > count) functions->resize(count);
    if (functions)
        ChildrenList.at(FunctionsList).emplace(functions->begin(), functions->end());
    else
        ChildrenList.at(FunctionsList).reset();
    // Intervals have no separate member as functions do: the child list itself holds them, so it
    // is cut in place, and an empty list becomes none.
    auto& intervals = ChildrenList.at(IntervalsList);
    const auto intervalCount = static_cast<std::size_t>(CountChildrenList.at(IntervalsList));
    if (intervals && intervals->size() > intervalCount) intervals->resize(intervalCount);
    if (intervals && intervals->empty()) intervals.reset();
}

void DataXYE::VerifyCountChildren()
{
    // A region that the script no longer declares puts its points back.
    if (excludeRegion && CountChildren.at(0) == 0) {
        // The region exists but was not counted in this block. The flag must be raised as the
        // region goes, because XYEChanged then has no region to ask.
        exclusionRemoved = true;
        excludeRegion.reset();
    } else if (!excludeRegion) {
        exclusionRemoved = false;
    }
    ObjectBase::VerifyCountChildren();
}

void DataXYE::AllwaysAfterProcess()
{
    if (IsCancelled()) return;
    if (IsSimulationClass())
        verifyVariableFit();
    else
        parametersPending = true;
}

void DataXYE::verifyVariableFit()
{
    const std::vector<std::int32_t> keys = GetAllVariablesDependent();
    std::string text;
    // The line break is added after each key but the last, even when the key adds no text. Three
    // keys without a fit variable give two bare line breaks, hence the test for blank rather than
    // empty text below.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (const Math::Nodes::Variable* v = pools()->FindVariable(keys[i])) {
            if (v->Child == nullptr && v->get_IsFit())
                text += v->IdentifierToTerminal() + " line " + std::to_string(v->Line) + " value " +
                        Plinthos::Numbers::ShortestText(v->Value);
        }
        if (i + 1 < keys.size()) text += "\r\n";
    }
    if (!IsBlank(text))
        pools()->ErrorsWrite(Line(), 2100, ObjectClass(),
                             "The Simulation can't have fit variables or XY Experimental dependent variables:\r\n" +
                                 text);
}

void DataXYE::PreCalculeNode()
{
    // The excluded region is pre-calculated by the loading pipeline instead.
    if (Parameters)
        for (const auto& p : *Parameters)
            if (p) p->PreCalculeNode();
    for (const auto& p : Properties)
        if (p) p->PreCalculeNode();
    // Functions are reached through the published lists, so AssignChildrenList must have run since
    // they last changed.
    for (const auto& list : ChildrenList)
        if (list)
            for (const auto& child : *list)
                if (child) child->PreCalculeNode();
}

void DataXYE::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*)
{
    throw NotImplementedException("A data object is pre-calculated only by PreCalcule()");
}

void DataXYE::CalculeYc() { throw NotImplementedException("A data object is calculated only by CalculeYc(bool)"); }

EnumeratorProperty DataXYE::WeigthPoint() const
{
    // DATASIMULATION declares no properties.
    if (Properties.size() <= static_cast<std::size_t>(WeightPoint)) return EnumeratorProperty::Unit;
    // The unchecked cast relies on PropertiesType declaring an enumerator at this index.
    const auto& property = static_cast<const PropertyEnumerator&>(*Properties.at(WeightPoint));
    if (property.get_Value() != EnumeratorProperty::Null) return property.get_Value();
    // Only the first point of the first file decides: uncertainties starting 0, 0.5 do not select
    // InverseE, while 0.5, 0 do.
    if (points.eValues && !points.eValues->empty() && !points.eValues->front().empty() &&
        points.eValues->front().front() != 0.0)
        return EnumeratorProperty::InverseE;
    if (IsExactlyExperimental() || typeid(*this) == typeid(Simulation)) return EnumeratorProperty::InverseY;
    return EnumeratorProperty::Unit;
}

bool DataXYE::XYEChanged() const
{
    if (excludeRegion ? excludeRegion->RangesChanged : exclusionRemoved) return true;
    // Any difference between the two times counts, so a file replaced by an older one is also a
    // change.
    for (const DataFileReader& reader : readers)
        if (reader.PreviousWriteTime != reader.LastWriteTime) return true;
    return false;
}

}  // namespace Dovrakel::Objects::Data
