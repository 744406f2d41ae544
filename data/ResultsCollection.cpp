// The results collection: any script object's parameters and properties as a
// general results record (values with their uncertainties), and the records
// of the DATA and EXPERIMENTAL objects for the report: an experimental's
// instrument objects, radiation lines, phases with their weight fractions,
// the mixture's density and mass attenuation, and the areas under the peaks
// and the background; and the phases' curves and ticks for the charts.

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "data/Data.h"
#include "data/Experimental.h"
#include "diffraction/Phase.h"
#include "foundation/Constants.h"
#include "foundation/Locator.h"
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
#include "language/results/GetterResultsObjects.h"
#include "profiles/ProfileBase.h"
#include "profiles/ProfileMethods.h"

namespace Dovrakel::Results {

namespace {

using Objects::ObjectBase;
using Objects::PropertyBase;
using Plinthos::Numbers::NumberESD;

using Plinthos::NaN;

// The text services that name the repeated parameters: the container's, else
// a default one; taken once for the process.
const Objects::IDovrakelTextServices& TextServices()
{
    // The language makes this initialisation run once even when several threads arrive together.
    // The static pointer also keeps the service alive for the reference returned, and a service
    // registered after the first call is not picked up.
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
    // A negative count is taken as 0, since converting it to an unsigned size would ask for a huge
    // list.
    const std::size_t count = static_cast<std::size_t>(std::max(array->get_Count(), 0));
    numbers.resize(count);
    // A missing or too short value array gives NaN entries still marked as having a value, so the
    // list keeps the array's length. No uncertainty is set on this path.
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
    // The count and the element list may differ in length. The loop stops at the shorter one, and
    // the numbers beyond it stay as they were default-constructed.
    for (std::size_t i = 0; i < count && i < array->Elements->size(); ++i)
        numbers[i] = GetterResultsObjects::GetNumberESD((*array->Elements)[i].get(), "G9", carriers);
    return numbers;
}

// None when the property holds no array or its evaluation returns none, which keeps "no array"
// apart from an array of length 0.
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
    // Only a reference is held, so the record's list must outlive the writer. A new writer starts
    // again at entry 0, which is what makes a second filling overwrite the first.
    explicit ListWriter(std::optional<std::vector<Entry>>& list) : list_(list) {}
    void Put(Entry entry)
    {
        // The list is made at the first entry, so a kind of which the object has none leaves the
        // optional as it was. With three entries present and two calls, entries 0 and 1 are
        // replaced and entry 2 stays.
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

}  // namespace

void GetterResultsObjects::GetResults(Objects::ObjectBase& object, ResultsObjectsGeneral& record,
                                      const ResultsCarriers& carriers)
{
    // The uncertainties are calculated with the same carriers as the two readings below use, and
    // before them, so that the values and uncertainties put in the record belong to the same
    // state.
    object.CalculeAllESDNode(carriers.Data, carriers.Reflection, carriers.Point);
    record.ObjectClass = object.ObjectClass();
    GetParameters(object, record, carriers);
    GetProperties(object, record, carriers);
}

void GetterResultsObjects::GetParameters(Objects::ObjectBase& object, ResultsObjectsGeneral& record,
                                         const ResultsCarriers& carriers)
{
    if (!object.Parameters) {
        record.SetNullAllParameters();
        return;
    }
    const std::vector<std::unique_ptr<PropertyBase>>& parameters = *object.Parameters;
    // Without selected identifiers each parameter gets an empty one. The list is then as long as
    // the parameters, and the throw in the loop cannot be reached.
    const std::vector<std::string> identifiers = object.ParametersIdentifierSelected.value_or(
        std::vector<std::string>(parameters.size()));
    const bool repeat = object.IsLastIdentifierParametersRepeat();

    ListWriter decimals(record.ParametersDecimal);
    ListWriter arrayDecimals(record.ParametersArrayDecimal);
    ListWriter integers(record.ParametersInteger);
    ListWriter arrayIntegers(record.ParametersArrayInteger);
    ListWriter booleans(record.ParametersBoolean);
    ListWriter strings(record.ParametersString);

    // The repeated last identifier is numbered in turn: c_0, c_1, c_2, ...
    std::string repeated = identifiers.empty() ? std::string() : identifiers.back();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        std::string identifier;
        // The last identifier and everything after it take this branch. With identifiers a and c
        // and four parameters, index 0 is a, and indices 1 to 3 take three successive numberings
        // of c, each made from the one before; that is why the text is kept between turns.
        if (repeat && !identifiers.empty() && i + 1 >= identifiers.size()) {
            repeated = TextServices().AddIndexToIdentifier(repeated);
            identifier = repeated;
        } else if (i < identifiers.size()) {
            identifier = identifiers[i];
        } else {
            // Reached when there are more parameters than identifiers and the last one does not
            // repeat. The test comes before the null check, so even an unset parameter without an
            // identifier throws.
            throw std::out_of_range("IdentifiersParm index out of range.");
        }
        PropertyBase* parameter = parameters[i].get();
        // Skipped only after its identifier has been worked out, so an unset parameter still uses
        // up its number and the later ones keep theirs. The stored position is likewise the index
        // among all parameters, not among those written.
        if (parameter == nullptr || parameter->IsNull()) continue;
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
            // Any other kind of property is written as its text, so a new property class appears
            // here as a string until it is given a branch of its own.
            strings.Put({identifier, parameter->ToString(), position});
        }
    }
}

void GetterResultsObjects::GetProperties(Objects::ObjectBase& object, ResultsObjectsGeneral& record,
                                         const ResultsCarriers& carriers)
{
    // An object without properties clears the record's property lists, whereas the writers below
    // replace or append entries and never remove any.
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
        // Names are matched to properties by index; a property beyond the list, or an object with
        // no list, gets an empty name instead of an error. No position is stored, unlike for
        // parameters.
        const std::string name = names != nullptr && i < names->size() ? (*names)[i] : std::string();

        if (auto* decimal = dynamic_cast<Objects::PropertyDecimal*>(property)) {
            decimals.Put({name, GetterResultsObjects::GetNumberESD(decimal->Value.get(), "G9", carriers)});
        } else if (auto* arrayDecimal = dynamic_cast<Objects::PropertyArrayDecimal*>(property)) {
            arrayDecimals.Put({name, GetArrayNumberESD(arrayDecimal->Value.get(), carriers)});
        } else if (auto* integer = dynamic_cast<Objects::PropertyInteger*>(property)) {
            integers.Put({name, integer->get_Value()});
        } else if (auto* arrayInteger = dynamic_cast<Objects::PropertyArrayInteger*>(property)) {
            // A property's list cannot be absent in the record, so a missing array becomes an
            // empty one here, while a parameter keeps the difference.
            arrayIntegers.Put({name, IntegerValues(*arrayInteger, carriers).value_or(std::vector<std::int32_t>{})});
        } else if (auto* boolean = dynamic_cast<Objects::PropertyBoolean*>(property)) {
            booleans.Put({name, boolean->get_Value()});
        } else if (auto* enumerator = dynamic_cast<Objects::PropertyEnumerator*>(property)) {
            // Enumerators are stored by the name of their value, in the same list as the strings.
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

using Plinthos::NaN;

// Element `index` of the record's further objects, created with an empty name when absent.
ResultsObjectsGeneral& ObjectRecord(Results::ResultsData& record, std::size_t index, std::size_t size)
{
    // The index must be below size. The list only grows, and since each record lives on the heap
    // behind a shared pointer, a reference returned earlier stays valid when the list is resized.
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
    // A blank label does not overwrite the one already in the record.
    if (!IsBlank(label)) record.Label = label;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (skipBlankFiles && IsBlank(readers[i].PathFile)) continue;
        // Only the file's name is reported, without its folders.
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

// Fills the record in stages and looks for a cancellation between them; a cancelled call returns
// with what was written so far. The uncertainties come first because GetResultsData reads the
// properties without calculating them.
void Data::GetResults(Results::ResultsData& record)
{
    if (IsCancelled()) return;
    CalculeAllESDNode(nullptr, nullptr, nullptr);
    GetResultsData(record, false);
    if (IsCancelled()) return;
    // Here the excluded region is element 0 of a list of one, while an experimental keeps its own
    // in element 2.
    if (excludeRegion)
        Results::GetterResultsObjects::GetResults(*excludeRegion, ObjectRecord(record, 0, 1),
                                                  {&carrier.CarrierToCalcule, nullptr, nullptr});
}

double Experimental::CalculeAmountPhase(double scale, double density, double volume)
{
    // A relative weight: only its ratio to the sum over the phases is used. A scale of 0.001, a
    // density of 4 and a volume of 100 give 0.001 · 4 · 10000 = 40.
    return scale * density * volume * volume;
}

// Propagates the three uncertainties as independent, with each derivative taken numerically by
// raising one factor by 0.01 % and keeping the other two. The amount passed in must be the one
// CalculeAmountPhase gives for the same three values, as it is the base of each difference.
double Experimental::CalculeAmountPhaseEsd(double amount, double scale, double scaleEsd, double density,
                                           double densityEsd, double volume, double volumeEsd)
{
    double sum = 0.0;
    const auto add = [&](double shifted, double value, double esd) {
        // An unknown or zero uncertainty adds nothing, so three such factors give 0, not NaN.
        if (std::isnan(esd) || esd == 0.0) return;
        // The change divided by the step is the derivative. For an amount of 40, a scale of 0.001
        // and its uncertainty of 0.00001, the shifted amount is 40.004 and the term 0.004 ·
        // 0.00001 / 0.0000001 = 0.4, or 1 % of the amount. The volume enters squared, so its
        // relative uncertainty counts about twice.
        const double term = (shifted - amount) * esd / (value * 0.0001);
        sum += term * term;
    };
    add(CalculeAmountPhase(scale * 1.0001, density, volume), scale, scaleEsd);
    add(CalculeAmountPhase(scale, density * 1.0001, volume), density, densityEsd);
    add(CalculeAmountPhase(scale, density, volume * 1.0001), volume, volumeEsd);
    return std::sqrt(sum);
}

namespace {

// The area under each file's curve, file by file, with the file's even step
// when every file has one, else the spacing of its points.
double AreaOverFiles(const Segments& curves, const DataPoints& points)
{
    if (!points.xValues) return NaN;
    const Segments& x = *points.xValues;
    // The steps are used only when there is one for each file; otherwise NaN is passed for every
    // file, so that one sum never mixes the two ways.
    const bool evenSteps = points.steps && points.steps->size() == x.size();
    double area = 0.0;
    for (std::size_t j = 0; j < x.size() && j < curves.size(); ++j)
        area += Profiles::ProfileMethods::CalculeNumericArea(curves[j], x[j], evenSteps ? (*points.steps)[j] : NaN);
    return area;
}

// The mixture's value of a per-phase quantity, weighted by the fractions in
// percent, with its uncertainty; none when a phase lacks the quantity or its
// fraction.
std::optional<NumberESD> Mixture(const std::vector<Results::ResultsPhase>& phases,
                                 const NumberESD& (*quantity)(const Results::ResultsPhase&))
{
    if (phases.empty()) return std::nullopt;
    double value = 0.0;
    double variance = 0.0;
    for (const Results::ResultsPhase& phase : phases) {
        const NumberESD& q = quantity(phase);
        // One phase without the value or its fraction ends the whole sum, because a mean over the
        // remaining phases would not describe the mixture.
        if (!phase.Amount.HasValue || !q.HasValue) return std::nullopt;
        const double w = phase.Amount.Value / 100.0;
        const double u = phase.Amount.ESD / 100.0;
        value += q.Value * w;
        // The first part comes from the fraction's uncertainty and the second from the quantity's.
        // For the value itself, fractions of 25 % and 75 % with quantities 40 and 60 give 10 + 45
        // = 55.
        variance += (q.Value * u) * (q.Value * u) + (q.ESD * w) * (q.ESD * w);
    }
    // A NaN variance also passes the test, so an unknown uncertainty is handed on as NaN and not
    // as 0.
    return NumberESD::Plain(value, variance != 0.0 ? std::sqrt(variance) : 0.0, "G5");
}

// The mixture's density. The phases' volumes add, so the mixture's specific volume is the
// fraction-weighted sum of theirs: D = 1 / sum(w_i / rho_i), w_i the weight fractions (the
// percentages over 100). The uncertainty takes fractions and densities as independent:
// dD/dw_i = -D^2 / rho_i, dD/drho_i = D^2 w_i / rho_i^2. None when a phase lacks its density or
// fraction.
std::optional<NumberESD> MixtureDensity(const std::vector<Results::ResultsPhase>& phases)
{
    if (phases.empty()) return std::nullopt;
    double specificVolume = 0.0;
    for (const Results::ResultsPhase& phase : phases) {
        // Cell is read without a null test, so the caller must make sure beforehand that every
        // phase has one.
        if (!phase.Amount.HasValue || !phase.Cell->Density.HasValue) return std::nullopt;
        specificVolume += (phase.Amount.Value / 100.0) / phase.Cell->Density.Value;
    }
    // Equal weights of densities 2 and 4 give 0.25 + 0.125 = 0.375 and so a density of 2.667,
    // below the plain mean of 3.
    const double D = 1.0 / specificVolume;
    // A second pass is needed because both derivatives contain the finished density.
    double variance = 0.0;
    for (const Results::ResultsPhase& phase : phases) {
        const double rho = phase.Cell->Density.Value;
        const double w = phase.Amount.Value / 100.0;
        const double u = phase.Amount.ESD / 100.0;
        const double byFraction = D * D / rho * u;
        const double byDensity = D * D * w / (rho * rho) * phase.Cell->Density.ESD;
        variance += byFraction * byFraction + byDensity * byDensity;
    }
    return NumberESD::Plain(D, variance != 0.0 ? std::sqrt(variance) : 0.0, "G5");
}

std::string PhaseName(const Diffraction::Phase* phase, std::size_t i)
{
    const std::optional<std::string> label = phase != nullptr ? phase->get_Label() : std::nullopt;
    // The index counts from 0 and the name from 1, so an unlabelled or null first phase is "Phase
    // 1".
    return label && !label->empty() ? *label : "Phase " + std::to_string(i + 1);
}

}  // namespace

// The order of the stages matters: the phases' own results give the weights, the weights' sum
// gives the fractions, and the mixture's density and attenuation read those fractions from Amount.
// A cancellation between stages leaves the record partly filled.
void Experimental::GetResults(Results::ResultsExperimental& record)
{
    if (IsCancelled()) return;
    const ResultsCarriers carriers{&carrier.CarrierToCalcule, nullptr, nullptr};
    CalculeAllESDNode(carriers.Data, nullptr, nullptr);
    // True leaves out the readers whose file path is blank; a DATA object passes false and lists
    // them too.
    GetResultsData(record, true);

    // Objects[1] is the capillary's record, Objects[2] the excluded region's;
    // element 0 is not used.
    if (Diffraction::Capillary* capillary = GetCapillary())
        GetterResultsObjects::GetResults(*capillary, ObjectRecord(record, 1, 3), carriers);
    if (IsCancelled()) return;
    // Asking for three elements leaves those not filled as null pointers, so the capillary's place
    // stays null when there is no capillary and the record was new.
    if (excludeRegion) GetterResultsObjects::GetResults(*excludeRegion, ObjectRecord(record, 2, 3), carriers);
    if (IsCancelled()) return;

    if (!radiations.empty()) {
        // The loop below writes into RadiationLines[i], so this call has to come first and must
        // leave one entry per radiation, in the same order.
        GetterResultsObjects::GetPropertyList(radiations, &record.RadiationLines, carriers);
        for (std::size_t i = 0; i < radiations.size(); ++i) {
            const auto& terms = radiations[i]->profiles;
            if (!terms || terms->empty()) continue;
            GetterResultsObjects::GetPropertyList(*terms, &record.RadiationLines[i].Children, carriers);
        }
    }
    if (IsCancelled()) return;
    if (profiles && !profiles->empty()) GetterResultsObjects::GetPropertyList(*profiles, &record.Profiles, carriers);
    if (IsCancelled()) return;
    if (!scatteringFactors.empty())
        GetterResultsObjects::GetPropertyList(scatteringFactors, &record.AnomalousScattering, carriers);
    if (IsCancelled()) return;

    // The phases, with their weights W = s·ρ·V² while every phase has one.
    if (!phases.empty()) {
        double sumW = 0.0;
        double sumVariance = 0.0;
        for (std::size_t i = 0; i < phases.size(); ++i) {
            if (IsCancelled()) return;
            if (record.Phases.size() <= i) record.Phases.emplace_back();
            // The reference holds for this turn only, since adding the next phase's record may
            // move the whole list.
            Results::ResultsPhase& entry = record.Phases[i];
            entry.Indexes = {record.Indexes[0], static_cast<std::int16_t>(i)};
            if (phases[i]) phases[i]->GetResults(entry, carrier);
            // Cleared first so that a fraction from an earlier filling is not taken for a weight.
            // Amount holds the weight W from here until the loop over the fractions replaces it by
            // a percentage.
            entry.Amount = NumberESD{};
            // A phase lacking its cell, scale, density or volume keeps an empty amount and enters
            // neither sum. Once a weight is NaN the sum stays NaN, and the later phases get no
            // weight.
            if (entry.Cell && entry.Scale.HasValue && entry.Cell->Density.HasValue && entry.Cell->Volume.HasValue &&
                !std::isnan(sumW)) {
                const NumberESD& s = entry.Scale;
                const NumberESD& rho = entry.Cell->Density;
                const NumberESD& V = entry.Cell->Volume;
                const double W = CalculeAmountPhase(s.Value, rho.Value, V.Value);
                const double sigma = CalculeAmountPhaseEsd(W, s.Value, s.ESD, rho.Value, rho.ESD, V.Value, V.ESD);
                entry.Amount = NumberESD::Plain(W, sigma);
                sumW += W;
                sumVariance += sigma * sigma;
            }
            if (IsBlank(entry.Label)) entry.Label = "Phase " + std::to_string(i + 1);
        }
        // Records left from a filling with more phases are dropped before the fractions are made.
        // From here on record.Phases and phases match index for index, which the areas below rely
        // on.
        if (record.Phases.size() > phases.size()) record.Phases.resize(phases.size());

        // The fractions in percent; their uncertainties take the amounts as independent.
        if (!std::isnan(sumW)) {
            // A single phase is 100 % whatever its weight, so its fraction is given no
            // uncertainty.
            const bool single = record.Phases.size() == 1;
            for (Results::ResultsPhase& entry : record.Phases) {
                if (!entry.Amount.HasValue || std::isnan(entry.Amount.Value)) continue;
                const double W = entry.Amount.Value;
                const double sigma = entry.Amount.ESD;
                const double percent = W * 100.0 / sumW;
                double u = NaN;
                // The sum contains W itself, so the derivative of the fraction is (sumW - W) /
                // sumW² by its own weight and -W / sumW² by each other weight. Weights 30 ± 3 and
                // 10 ± 1 give 75 %, with 100 · sqrt(9 · 100 + 900 · 1) / 1600 = 2.65, and the same
                // 2.65 for the other phase's 25 %.
                if (!single && !std::isnan(sumVariance) && sumVariance != 0.0)
                    u = 100.0 *
                        std::sqrt(sigma * sigma * (sumW - W) * (sumW - W) + W * W * (sumVariance - sigma * sigma)) /
                        (sumW * sumW);
                // When all the weights are 0 the percentage is 0 / 0, and the amount is emptied;
                // the mixture's values then find no fraction and are not made.
                entry.Amount = std::isnan(percent) ? NumberESD{}
                                                   : NumberESD::Plain(percent, u, "F2");
            }
        }
        if (IsCancelled()) return;

        // MixtureDensity reads through each Cell pointer, so it is called only when none is null.
        const bool cells = std::all_of(record.Phases.begin(), record.Phases.end(),
                                       [](const Results::ResultsPhase& p) { return p.Cell != nullptr; });
        if (cells)
            if (auto density = MixtureDensity(record.Phases)) record.Density = *density;
        if (IsCancelled()) return;
        // The return type has to be written out: without it the lambda would return a copy and
        // would not convert to the function pointer that Mixture takes.
        if (auto attenuation =
                Mixture(record.Phases, [](const Results::ResultsPhase& p) -> const NumberESD& { return p.MassAttenuationCoefficient; }))
            record.MassAttenuation = *attenuation;

        // The area under each phase's peaks.
        double total = 0.0;
        for (std::size_t i = 0; i < phases.size() && points.xValues; ++i) {
            // Each phase is drawn on zeros of its own, so that the area is that phase's alone; the
            // total is then the sum of these areas and not the area of a common curve.
            Segments yc = ZeroSegments(*points.xValues);
            phases[i]->CalculeYc(yc, carrier);
            const double area = AreaOverFiles(yc, points);
            record.Phases[i].PeaksArea = NumberESD::Plain(area, NaN, "G7");
            total += area;
        }
        record.PeaksArea = NumberESD::Plain(total, NaN, "G7");
    }

    // The area under the background above its lowest value, file by file.
    if (!background || !points.xValues) return;
    // One lowest value is taken over all files, not one per file: backgrounds running from 10 to
    // 14 and from 12 to 15 are both lowered by 10. NaN points are passed over here and remain NaN
    // after the subtraction.
    double lowest = std::numeric_limits<double>::max();
    for (const std::vector<double>& segment : *background)
        for (double value : segment)
            if (!std::isnan(value) && value < lowest) lowest = value;
    // The subtraction works on a copy, so the experimental's own background keeps its values.
    Segments above(*background);
    for (std::vector<double>& segment : above)
        for (double& value : segment) value -= lowest;
    record.BackgroundArea = NumberESD::Plain(AreaOverFiles(above, points), NaN, "G7");
}

std::optional<Experimental::PhasesData> Experimental::GetPhasesData()
{
    if (phases.empty()) return std::nullopt;
    PhasesData data;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        // Without x values the phase still gets an entry, so that Curves and Names keep the same
        // length and order.
        Segments yc = points.xValues ? ZeroSegments(*points.xValues) : Segments{};
        phases[i]->CalculeYc(yc, carrier);
        data.Curves.push_back(std::move(yc));
        data.Names.push_back(PhaseName(phases[i].get(), i));
    }
    return data;
}

std::optional<Experimental::ReflectionsData> Experimental::GetReflectionsData() const
{
    if (phases.empty()) return std::nullopt;
    ReflectionsData data;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Diffraction::Phase* phase = phases[i].get();
        // A null phase gives empty ticks instead of being skipped, so the three lists stay matched
        // by phase index.
        Diffraction::Phase::Ticks ticks = phase != nullptr ? phase->GetReflecitonsData() : Diffraction::Phase::Ticks{};
        data.Positions.push_back(std::move(ticks.Positions));
        data.HKLs.push_back(std::move(ticks.HKLs));
        data.Names.push_back(PhaseName(phase, i));
    }
    return data;
}

}  // namespace Dovrakel::Objects::Data
