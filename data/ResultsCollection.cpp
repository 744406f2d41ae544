// The results collection: any script object's parameters and properties as a
// general results record (values with their uncertainties), and the records
// of the DATA and EXPERIMENTAL objects for the report.
//
// Not collected yet, because the objects do not exist: the capillary,
// radiation lines with their line-shape terms, profile terms, scattering
// factors and phases (with their amounts, the mixture's density and mass
// attenuation, and the peaks area). Each has its place below, where the
// record field it fills is named.

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "data/Data.h"
#include "data/Experimental.h"
#include "foundation/Locator.h"
#include "interpreter/results/GetterResultsObjects.h"
#include "language/DovrakelTextServices.h"
#include "language/IPools.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/PropertyInteger.h"
#include "language/objects/PropertyString.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Results {

namespace {

using Objects::ObjectBase;
using Objects::PropertyBase;
using Plinthos::Numbers::NumberESD;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The text services that name the repeated parameters: the container's, else
// a default one; taken once for the process.
const Objects::IDovrakelTextServices& TextServices()
{
    static const std::shared_ptr<Objects::IDovrakelTextServices> services = [] {
        auto registered =
            Plinthos::DependencyInjection::Locator::Container().Resolve<Objects::IDovrakelTextServices>();
        return registered ? registered : std::make_shared<Objects::DovrakelTextServices>();
    }();
    return *services;
}

// Every element of a decimal array; the data extremes (xmin, xmax, ymin,
// ymax) have no element nodes and take their values from the data.
std::vector<NumberESD> GetArrayNumberESD(Math::ArrayDecimal* array, const ResultsCarriers& carriers)
{
    std::vector<NumberESD> numbers;
    if (array == nullptr) return numbers;
    const std::size_t count = static_cast<std::size_t>(std::max(array->get_Count(), 0));
    numbers.resize(count);
    if (array->get_IsArrayInternal()) {
        const Math::ArrayDecimal::Values_t values = array->GetValue(carriers.Data, carriers.Reflection, carriers.Point);
        for (std::size_t i = 0; i < count; ++i) {
            numbers[i].Format = "G9";
            numbers[i].Value = values && i < values->size() ? (*values)[i] : NaN;
            numbers[i].HasValue = true;
        }
        return numbers;
    }
    if (!array->Elements) return numbers;
    for (std::size_t i = 0; i < count && i < array->Elements->size(); ++i)
        numbers[i] = GetterResultsObjects::GetNumberESD((*array->Elements)[i].get(), "G9", carriers);
    return numbers;
}

std::optional<std::vector<std::int32_t>> IntegerValues(const Objects::PropertyArrayInteger& holder,
                                                       const ResultsCarriers& carriers)
{
    if (!holder.Value) return std::nullopt;
    const auto values = holder.Value->GetValue(carriers.Reflection);
    if (!values) return std::nullopt;
    return std::vector<std::int32_t>(values->begin(), values->end());
}

// The k-th entry of a kind written by one call replaces the list's k-th
// entry, or is appended; the list is never shortened, so a record that is
// filled again keeps its entries in place.
template <class Entry>
class ListWriter {
public:
    explicit ListWriter(std::optional<std::vector<Entry>>& list) : list_(list) {}
    void Put(Entry entry)
    {
        if (!list_) list_.emplace();
        if (written_ < list_->size())
            (*list_)[written_] = std::move(entry);
        else
            list_->push_back(std::move(entry));
        ++written_;
    }

private:
    std::optional<std::vector<Entry>>& list_;
    std::size_t written_ = 0;
};

// The general record of one object: its node uncertainties recomputed, its
// class word, its parameters and its properties.
void GetObjectResults(ObjectBase& object, ResultsObjectsGeneral& record, const ResultsCarriers& carriers)
{
    object.CalculeAllESDNode(carriers.Data, carriers.Reflection, carriers.Point);
    record.ObjectClass = object.ObjectClass();
    GetterResultsObjects::GetParameters(object, record, carriers);
    GetterResultsObjects::GetProperties(object, record, carriers);
}

}  // namespace

void GetterResultsObjects::GetParameters(Objects::ObjectBase& object, ResultsObjectsGeneral& record,
                                         const ResultsCarriers& carriers)
{
    if (!object.Parameters) {
        record.SetNullAllParameters();
        return;
    }
    const std::vector<std::unique_ptr<PropertyBase>>& parameters = *object.Parameters;
    const std::vector<std::string> identifiers = object.ParametersIdentifierSelected.value_or(
        std::vector<std::string>(parameters.size()));
    const bool repeat = object.IsLastIdentifierParametersRepeat();

    ListWriter decimals(record.ParametersDecimal);
    ListWriter arrayDecimals(record.ParametersArrayDecimal);
    ListWriter integers(record.ParametersInteger);
    ListWriter arrayIntegers(record.ParametersArrayInteger);
    ListWriter booleans(record.ParametersBoolean);
    ListWriter strings(record.ParametersString);

    for (std::size_t i = 0; i < parameters.size(); ++i) {
        PropertyBase* parameter = parameters[i].get();
        if (parameter == nullptr || parameter->IsNull()) continue;
        std::string identifier;
        if (repeat && !identifiers.empty() && i + 1 >= identifiers.size())
            identifier = TextServices().AddIndexToIdentifier(identifiers.back());
        else if (i < identifiers.size())
            identifier = identifiers[i];
        else
            throw std::out_of_range("IdentifiersParm index out of range.");
        const auto position = static_cast<std::int32_t>(i);

        if (auto* decimal = dynamic_cast<Objects::PropertyDecimal*>(parameter)) {
            decimals.Put({identifier, position, GetterResultsObjects::GetNumberESD(decimal->Value.get(), "G9", carriers)});
        } else if (auto* arrayDecimal = dynamic_cast<Objects::PropertyArrayDecimal*>(parameter)) {
            arrayDecimals.Put({identifier, GetArrayNumberESD(arrayDecimal->Value.get(), carriers), position});
        } else if (auto* integer = dynamic_cast<Objects::PropertyInteger*>(parameter)) {
            integers.Put({identifier, position, integer->get_Value()});
        } else if (auto* arrayInteger = dynamic_cast<Objects::PropertyArrayInteger*>(parameter)) {
            arrayIntegers.Put({identifier, IntegerValues(*arrayInteger, carriers), position});
        } else if (auto* boolean = dynamic_cast<Objects::PropertyBoolean*>(parameter)) {
            booleans.Put({identifier, position, boolean->get_Value()});
        } else {
            strings.Put({identifier, parameter->ToString(), position});
        }
    }
}

void GetterResultsObjects::GetProperties(Objects::ObjectBase& object, ResultsObjectsGeneral& record,
                                         const ResultsCarriers& carriers)
{
    if (object.Properties.empty()) {
        record.SetNullAllProperties();
        return;
    }
    const std::vector<std::unique_ptr<PropertyBase>>& properties = object.Properties;
    const std::vector<std::string>* names = object.PropertyNames();

    ListWriter decimals(record.PropertiesDecimal);
    ListWriter arrayDecimals(record.PropertiesArrayDecimal);
    ListWriter integers(record.PropertiesInteger);
    ListWriter arrayIntegers(record.PropertiesArrayInteger);
    ListWriter booleans(record.PropertiesBoolean);
    ListWriter strings(record.PropertiesString);

    for (std::size_t i = 0; i < properties.size(); ++i) {
        PropertyBase* property = properties[i].get();
        if (property == nullptr || property->IsNull()) continue;
        const std::string name = names != nullptr && i < names->size() ? (*names)[i] : std::string();

        if (auto* decimal = dynamic_cast<Objects::PropertyDecimal*>(property)) {
            decimals.Put({name, GetterResultsObjects::GetNumberESD(decimal->Value.get(), "G9", carriers)});
        } else if (auto* arrayDecimal = dynamic_cast<Objects::PropertyArrayDecimal*>(property)) {
            arrayDecimals.Put({name, GetArrayNumberESD(arrayDecimal->Value.get(), carriers)});
        } else if (auto* integer = dynamic_cast<Objects::PropertyInteger*>(property)) {
            integers.Put({name, integer->get_Value()});
        } else if (auto* arrayInteger = dynamic_cast<Objects::PropertyArrayInteger*>(property)) {
            arrayIntegers.Put({name, IntegerValues(*arrayInteger, carriers).value_or(std::vector<std::int32_t>{})});
        } else if (auto* boolean = dynamic_cast<Objects::PropertyBoolean*>(property)) {
            booleans.Put({name, boolean->get_Value()});
        } else if (auto* enumerator = dynamic_cast<Objects::PropertyEnumerator*>(property)) {
            strings.Put({name, std::string(Enumerators::GetName(enumerator->get_Value()))});
        } else {
            strings.Put({name, property->ToString()});
        }
    }
}

}  // namespace Dovrakel::Results

namespace Dovrakel::Objects::Data {

namespace {

using Plinthos::Numbers::NumberESD;
using Results::GetterResultsObjects;
using Results::ResultsCarriers;
using Results::ResultsObjectsGeneral;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The trapezoid area of values over x: with an even step h every interval
// counts h, otherwise its own width x[i+1] - x[i].
double TrapezoidArea(const std::vector<double>& values, const std::vector<double>& x, double step)
{
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < x.size() && i + 1 < values.size(); ++i) {
        const double width = std::isnan(step) ? x[i + 1] - x[i] : step;
        area += (values[i] + values[i + 1]) / 2.0 * width;
    }
    return area;
}

// Element `index` of the record's further objects, created with an empty name when absent.
ResultsObjectsGeneral& ObjectRecord(Results::ResultsData& record, std::size_t index, std::size_t size)
{
    if (record.Objects.size() < size) record.Objects.resize(size);
    std::shared_ptr<ResultsObjectsGeneral>& element = record.Objects[index];
    if (!element) {
        element = std::make_shared<ResultsObjectsGeneral>();
        element->set_Name(std::string());
    }
    return *element;
}

}  // namespace

void DataXYE::GetResultsData(Results::ResultsData& record, bool skipBlankFiles)
{
    const ResultsCarriers carriers{&carrier.CarrierToCalcule, nullptr, nullptr};
    if (!IsBlank(label)) record.Label = label;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (skipBlankFiles && IsBlank(readers[i].PathFile)) continue;
        const std::string name = std::filesystem::path(readers[i].PathFile).filename().string();
        if (i < record.DataFiles.size())
            record.DataFiles[i] = name;
        else
            record.DataFiles.push_back(name);
    }
    if (record.DataFiles.size() > readers.size()) record.DataFiles.resize(readers.size());
    record.Points = pointCount;
    GetterResultsObjects::GetProperties(*this, record, carriers);
    if (functions) GetterResultsObjects::GetPropertyList(*functions, &record.BackgroundFunctions, carriers);
}

void Data::GetResults(Results::ResultsData& record)
{
    if (IsCancelled()) return;
    CalculeAllESDNode(nullptr, nullptr, nullptr);
    GetResultsData(record, false);
    if (IsCancelled()) return;
    if (excludeRegion)
        Results::GetObjectResults(*excludeRegion, ObjectRecord(record, 0, 1),
                                  {&carrier.CarrierToCalcule, nullptr, nullptr});
}

void Experimental::GetResults(Results::ResultsExperimental& record)
{
    if (IsCancelled()) return;
    const ResultsCarriers carriers{&carrier.CarrierToCalcule, nullptr, nullptr};
    CalculeAllESDNode(carriers.Data, nullptr, nullptr);
    GetResultsData(record, true);
    // Objects[1] is the capillary's record (the pattern has no capillary
    // yet), Objects[2] the excluded region's; element 0 is not used.
    if (IsCancelled()) return;
    if (excludeRegion) Results::GetObjectResults(*excludeRegion, ObjectRecord(record, 2, 3), carriers);
    if (IsCancelled()) return;
    // RadiationLines (each with its line-shape terms as Children), Profiles,
    // AnomalousScattering, Phases with their Amount, Density,
    // MassAttenuation and PeaksArea come with the radiation lines, profile
    // terms, scattering factors and phases of the pattern.

    // The area under the background above its lowest value, file by file.
    if (!background || !points.xValues) return;
    double lowest = std::numeric_limits<double>::max();
    for (const std::vector<double>& segment : *background)
        for (double value : segment)
            if (!std::isnan(value) && value < lowest) lowest = value;
    const Segments& x = *points.xValues;
    const bool evenSteps = points.steps && points.steps->size() == x.size();
    double area = 0.0;
    for (std::size_t j = 0; j < x.size() && j < background->size(); ++j) {
        std::vector<double> above((*background)[j]);
        for (double& value : above) value -= lowest;
        area += TrapezoidArea(above, x[j], evenSteps ? (*points.steps)[j] : NaN);
    }
    record.BackgroundArea = NumberESD{std::nullopt, std::string("G7"), area, NaN, true};
}

}  // namespace Dovrakel::Objects::Data
