/*
 * Supplies the shared behaviour of a peak-profile term: its syntax tables, the analysis of what
 * its values depend on, the caching of its parameters and its results record. After parsing, the
 * parameters and properties are scanned to decide whether they can be evaluated once for every
 * peak. The precalculation then fills the cache, and later reads take either the cached number or
 * a fresh evaluation for the given peak. The scan must therefore come before the precalculation,
 * and the precalculation before cached values are read. The per-peak operations here mostly throw,
 * so a derived term has to replace those its flags call for.
 */
#include "profiles/ProfileBase.h"
#include "foundation/Constants.h"

#include <cmath>
#include <limits>

#include "language/CarrierExperimental.h"
#include "language/results/GetterResultsObjects.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyArrayDecimal.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyEnumerator.h"
#include "language/objects/WordText.h"
#include "profiles/Split.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Plinthos::NaN;

// Adds what one parameter or property value contributes to the two flags;
// true when it is peak dependent in any way.
bool AddDependences(const PropertyBase* holder, bool& xPeak, bool& hkl)
{
    if (const auto* decimal = dynamic_cast<const PropertyDecimal*>(holder)) {
        const Math::Nodes::Node* node = decimal->get_Value();
        // A parameter without an expression adds no dependence.
        if (node == nullptr) return false;
        xPeak = xPeak || node->get_IsXPeakDependent();
        hkl = hkl || node->get_IsHKLDependent();
        // This answer is wider than the two flags: an expression may need the peak through DREF,
        // IPEAK or FWHM without reading XPEAK or HKL.
        return node->get_IsPeakDependent();
    }
    if (const auto* array = dynamic_cast<const PropertyArrayDecimal*>(holder)) {
        // An array that was not given falls back to its default, whose dependences count just the
        // same.
        const Math::ArrayDecimal* value = array->Value ? array->Value.get() : array->Default.get();
        if (value == nullptr) return false;
        xPeak = xPeak || value->IsXPeakDependent;
        hkl = hkl || value->IsHKLDependent;
        return value->get_IsPeakDependent();
    }
    return false;
}

// A Decimal or array value that needs a peak, while none is given.
bool WaitsForPeak(const PropertyBase* holder, const CarrierReflection* reflection)
{
    if (reflection != nullptr) return false;
    // The flags are scratch variables here; only the returned answer matters.
    bool xPeak = false;
    bool hkl = false;
    return AddDependences(holder, xPeak, hkl);
}

}  // namespace

const DependenceMask& ProfileBase::Dependences() const
{
    // Everything but the abscissa of a point.
    static const DependenceMask mask{false, true, true, true, true, true, true, true, true};
    return mask;
}

const std::vector<PropertyType>* ProfileBase::PropertiesType() const
{
    // The tables are function statics, so the returned pointers stay valid and callers must not
    // delete them. Types, names and possibilities are matched by position, and get__spaceToCalcule
    // reads position 0, so ConvolutionType has to stay first.
    static const std::vector<PropertyType> types{PropertyType::Enumerator};
    return &types;
}

const std::vector<std::string>* ProfileBase::PropertyNames() const
{
    static const std::vector<std::string> names{"ConvolutionType"};
    return &names;
}

const std::vector<ValueEntry>* ProfileBase::PropertyPossibilities() const
{
    static const std::vector<ValueEntry> possibilities{
        ValueEntry{std::vector<EnumeratorProperty>{EnumeratorProperty::FFT, EnumeratorProperty::Numerical}, 0}};
    return &possibilities;
}

bool ProfileBase::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    // A record without a word compares as an empty string and is left to the caller, like any
    // other foreign word.
    if (ToUpperAscii(record.Word.value_or("")) != "SPLIT") return false;
    ProcessSingleChild<Split>(0, record);
    return true;
}

void ProfileBase::AfterProcess()
{
    // AddDependences can only raise the flags, so they are cleared first; otherwise a dependence
    // removed by an update would persist.
    IsXPeakDependent = false;
    IsHKLDependent = false;
    bool peakDependent = false;
    const auto scan = [&](const std::unique_ptr<PropertyBase>& holder) {
        if (holder && AddDependences(holder.get(), IsXPeakDependent, IsHKLDependent)) peakDependent = true;
    };
    if (Parameters)
        for (const auto& parameter : *Parameters) scan(parameter);
    for (const auto& property : Properties) scan(property);
    // A single peak-dependent parameter or property turns off the cache for the whole term, even
    // for its constant parameters.
    CanCalculateBefore = !peakDependent;
}

void ProfileBase::PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection)
{
    // The children come before the early return below, so a child that needs no peak is prepared
    // even while this term still waits for one.
    for (const auto& child : Children)
        if (child) child->PreCalcule(data, reflection);
    for (const auto& list : ChildrenList)
        if (list)
            for (const auto& child : *list)
                if (child) child->PreCalcule(data, reflection);
    // Relies on the flag set by AfterProcess. Returning here leaves ParametersValue as it was and
    // skips VerifyPreCalcule too.
    if (!CanCalculateBefore && reflection == nullptr) return;

    const auto count = static_cast<std::size_t>(get_CountDecimalParamters());
    // The vector is refilled with zeros only when its length changes. An element whose parameter
    // is null or still waiting for a peak keeps its former content.
    if (ParametersValue.size() != count) ParametersValue.assign(count, 0.0);
    std::size_t j = 0;
    if (Parameters) {
        for (const auto& parameter : *Parameters) {
            if (auto* decimal = dynamic_cast<PropertyDecimal*>(parameter.get())) {
                if (!decimal->IsNull() && !WaitsForPeak(decimal, reflection)) {
                    // The node is prepared before it is evaluated on the lines below.
                    decimal->PreCalcule(data, reflection, nullptr);
                    Math::Nodes::Node* node = decimal->get_Value();
                    ParametersValue[j] = node != nullptr ? node->GetValue(data, reflection, nullptr) : NaN;
                }
                // The index advances even for a skipped Decimal, so that element k stays with the
                // k-th Decimal parameter. For Decimal, array, Decimal the cache has elements 0 and
                // 1, and the array takes none.
                ++j;
            } else if (auto* array = dynamic_cast<PropertyArrayDecimal*>(parameter.get())) {
                if (!array->IsNull() && !WaitsForPeak(array, reflection)) array->PreCalcule(data, reflection, nullptr);
            }
        }
    }
    for (const auto& property : Properties) {
        // Enumerators hold nothing to precalculate. An empty holder also fails both casts, so it
        // is not dereferenced below.
        const bool valued = dynamic_cast<PropertyDecimal*>(property.get()) != nullptr ||
                            dynamic_cast<PropertyArrayDecimal*>(property.get()) != nullptr;
        if (valued && !property->IsNull() && !WaitsForPeak(property.get(), reflection))
            property->PreCalcule(data, reflection, nullptr);
    }
    // Runs last, when the cached parameters and the properties are up to date.
    VerifyPreCalcule();
}

Split* ProfileBase::get_Split() const
{
    // The cast answers null when slot 0 is empty or holds another kind of child.
    return Children.empty() ? nullptr : dynamic_cast<Split*>(Children[0].get());
}

ProfileBase::Space ProfileBase::get__spaceToCalcule() const
{
    if (Properties.empty()) return std::nullopt;
    const auto* choice = dynamic_cast<const PropertyEnumerator*>(Properties[0].get());
    if (choice == nullptr || choice->IsNull()) return std::nullopt;
    const EnumeratorProperty value = choice->get_Value();
    if (value == EnumeratorProperty::FFT || value == EnumeratorProperty::Numerical) return value;
    return std::nullopt;
}

ProfileBase::Space ProfileBase::get_SpaceToCalcule() const
{
    // The choice written in the script wins over the default of the class.
    const Space chosen = get__spaceToCalcule();
    return chosen ? chosen : get_SpaceDefault();
}

std::int32_t ProfileBase::get_CountDecimalParamters() const
{
    if (!Parameters) return 0;
    std::int32_t count = 0;
    // PreCalcule and ParameterValue select Decimals by the same cast; all three must agree, or
    // cache indices would shift.
    for (const auto& parameter : *Parameters)
        if (dynamic_cast<const PropertyDecimal*>(parameter.get()) != nullptr) ++count;
    return count;
}

double ProfileBase::ParameterValue(std::size_t k, const CarrierExperimental& experimental,
                                   const CarrierReflection* reflection) const
{
    // An index beyond the cache, or a cache not yet filled, gives NaN rather than a read out of
    // bounds.
    if (CanCalculateBefore) return k < ParametersValue.size() ? ParametersValue[k] : NaN;
    if (!Parameters) return NaN;
    std::size_t j = 0;
    for (const auto& parameter : *Parameters) {
        const auto* decimal = dynamic_cast<const PropertyDecimal*>(parameter.get());
        if (decimal == nullptr) continue;
        // j counts only the Decimals already passed. For k = 1 in Decimal, array, Decimal, the
        // first Decimal moves j to 1, the array is skipped, and the second one matches.
        if (j++ != k) continue;
        Math::Nodes::Node* node = decimal->get_Value();
        // Nothing is stored here: the value belongs to one peak, while the term is shared by all
        // peaks of a phase.
        return node != nullptr ? node->GetValue(&experimental.CarrierToCalcule, reflection, nullptr) : NaN;
    }
    return NaN;
}

void ProfileBase::GetResults(Results::ResultsObjectsGeneral& record, const CarrierExperimental* experimental,
                             const CarrierReflection* a, const Math::CarrierAlias* b)
{
    // The experimental may be absent; the carriers then hold a null data context.
    const Results::ResultsCarriers carriers{experimental != nullptr ? &experimental->CarrierToCalcule : nullptr, a,
                                            b};
    Results::GetterResultsObjects::GetResults(*this, record, carriers);
    Split* split = get_Split();
    if (split == nullptr) return;
    // The child's record is completed before it is moved into the parent's list, and it must not
    // be used after that.
    Results::ResultsObjectsGeneral child;
    child.set_Name(std::string());
    Results::GetterResultsObjects::GetResults(*split, child, carriers);
    record.Children.push_back(std::move(child));
}

// The null test comes first, so a term without a run state can still be asked.
bool ProfileBase::IsCancelled() const { return pools() != nullptr && pools()->get_IsCancel(); }

void ProfileBase::NotSupplied(const char* operation) const
{
    // The message combines the class word with the operation, which shows which term lacks what
    // the pipeline asked of it.
    throw NotImplementedException(ClassName() + " does not supply " + operation);
}

double ProfileBase::CalculeProfile(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                   const ProfileInfo&, double) const
{
    // No return follows because NotSupplied is declared noreturn. Without that attribute and its
    // throw, the functions here that answer a value would run off their end.
    NotSupplied("CalculeProfile");
}

double ProfileBase::CalculeProfileNC(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                     const ProfileInfo&, double) const
{
    NotSupplied("CalculeProfileNC");
}

ProfileBase::Complex ProfileBase::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                   const CarrierReflection*, const ProfileInfo&, double) const
{
    NotSupplied("CalculeProfileFT");
}

void ProfileBase::CalculeH(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                           ProfileInfo&) const
{
    NotSupplied("CalculeH");
}

void ProfileBase::CalculeHS(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                            ProfileInfo&) const
{
    NotSupplied("CalculeHS");
}

void ProfileBase::CalculeIntensity(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                   ProfileInfo&) const
{
    NotSupplied("CalculeIntensity");
}

void ProfileBase::CalculeArea(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                              ProfileInfo&) const
{
    NotSupplied("CalculeArea");
}

// NaN is an answer rather than an error: it means that the sampled area of this shape is not
// checked.
double ProfileBase::SampledWidth(const ProfileInfo&) const { return std::numeric_limits<double>::quiet_NaN(); }

double ProfileBase::CalculeAreaBetween(const ProfileInfo&, double, double) const
{
    // NaN marks a shape without an analytic area. ProfileMethods::AreaFactor answers 1 for such an
    // expected area, which leaves the samples unscaled.
    return std::numeric_limits<double>::quiet_NaN();
}

void ProfileBase::CalculeBeta(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                              ProfileInfo&) const
{
    NotSupplied("CalculeBeta");
}

void ProfileBase::CalculeFwhm(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                              ProfileInfo&) const
{
    NotSupplied("CalculeFwhm");
}

void ProfileBase::NumericalConvolution(const CarrierExperimental&, ProfileInfo&, ProfileInfo&, bool) const
{
    // Reached only if a term claims a special numerical convolution without overriding this
    // operation.
    NotSupplied("NumericalConvolution");
}

std::vector<std::shared_ptr<ReflectionToSubcomponent>> ProfileBase::GetSubcomponents(
    const std::vector<std::array<std::int32_t, 3>>&) const
{
    NotSupplied("GetSubcomponents");
}

}  // namespace Dovrakel::Objects::Profiles
