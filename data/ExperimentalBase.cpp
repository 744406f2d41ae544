// ExperimentalBase: the syntax of a pattern with phases, its children and
// what it copies into its carrier after every processing.

#include "data/ExperimentalBase.h"

#include <typeinfo>
#include <utility>

#include "crystal/Cell.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"
#include "language/IPools.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/PropertyInteger.h"
#include "language/objects/WordText.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Data {

namespace {

using Type = Enumerators::PropertyType;

// The k-th block of a kind goes to the k-th object of its list: processed
// again when it exists, made from the block otherwise.
template <class T>
void ReuseOrCreate(std::vector<std::shared_ptr<T>>& list, std::int32_t& counter, const Dovrakel::ObjectFields& record)
{
    // The counter is raised before use, so k is 1-based: with two objects in the list, the second
    // block gives k = 2 and updates list[1], while a third gives k = 3 and appends. This relies on
    // the counter starting from zero for each processing.
    const auto k = static_cast<std::size_t>(++counter);
    if (list.size() >= k)
        list[k - 1]->Update(record);
    else
        list.push_back(ObjectBase::Create<T>(record, true));
}

// Objects of blocks deleted from the script since the last run go from the end.
template <class List>
void Trim(List& list, std::int32_t counter)
{
    // Matching is by position, so deleting the first of three blocks does not drop the first
    // object: the first two objects are updated from the remaining blocks and the third is cut
    // here. The list is never lengthened, which would add null entries.
    const auto count = static_cast<std::size_t>(counter);
    if (list.size() > count) list.resize(count);
}

// The slot receives copies of the shared pointers, so the published child list and the typed list
// own the same objects. A kind without objects gives a disengaged slot, not an empty list.
template <class List>
void Publish(std::optional<ObjectBase::ChildList>& slot, const List& list)
{
    if (list.empty())
        slot.reset();
    else
        slot.emplace(list.begin(), list.end());
}

}  // namespace

ExperimentalBase::ExperimentalBase(std::shared_ptr<Atoms::IAtomServices> services)
    : atomServices(services ? std::move(services)
                            : Plinthos::DependencyInjection::Locator::Container().Resolve<Atoms::IAtomServices>())
{
    // Reached with null only when no service was given and the container resolved none; past this
    // point atomServices can be dereferenced without a test.
    if (!atomServices)
        throw Plinthos::DependencyInjection::ArgumentException("Value cannot be null. (Parameter 'atomServices')",
                                                               "atomServices");
}

// To be called from the constructor of the concrete class, because processing goes through virtual
// hooks and syntax tables. The properties are set up before Process, since the hooks it leads to
// index into them.
void ExperimentalBase::Construct(const Dovrakel::ObjectFields& record)
{
    BeforeProcessAnything();
    IsErrorParameters = false;
    InitializeProperties(record.Pools);
    Process(record);
    // A cancelled run leaves here with the object constructed, but with the service's folder not
    // set by this call.
    if (IsCancelled()) return;
    atomServices->SetDovrakelFolder(pools()->get_DovrakelFolder());
    carrier.Profiles = profiles;
}

// ---------------------------------------------------------------- syntax

const DependenceMask& ExperimentalBase::Dependences() const
{
    // Peak quantities, data extremes and variables; never the abscissa or the width.
    static constexpr DependenceMask mask{false, true, true, true, false, false, true, true, true};
    return mask;
}

const std::vector<PropertyType>* ExperimentalBase::PropertiesType() const
{
    // Position is the property index: entry 5 is the Decimal at CutoffIndex, entry 14 the Integer
    // at FFTResolutionIndex. This list, PropertyNames and the enum must be changed together,
    // because the accessors below index by the enum and some cast to the property class without a
    // check.
    static const std::vector<PropertyType> types{
        Type::Enumerator, Type::Decimal, Type::Decimal, Type::Decimal, Type::Decimal,
        Type::Decimal,    Type::Boolean, Type::Decimal, Type::Decimal, Type::Decimal,
        Type::Boolean,    Type::Decimal, Type::Decimal, Type::Decimal, Type::Integer};
    return &types;
}

const std::vector<std::string>* ExperimentalBase::PropertyNames() const
{
    static const std::vector<std::string> names{
        "WeightPoint",       "Zero",         "Displacement",       "MonochromatorTwoTheta",  "Polarization",
        "Cutoff",            "VariableSlit", "IncidentAngle",      "SpecimenThickness",      "AbsorptionFunction",
        "UseAnomalousScattering", "ProfileXMax", "ConvolutionXMax", "ConvolutionSMax",        "FFTResolution"};
    return &names;
}

const std::vector<ValueEntry>* ExperimentalBase::PropertyDefault() const
{
    // Eight of the fifteen properties have no entry, among them Displacement,
    // MonochromatorTwoTheta, Polarization and the two convolution limits. Leaving them out
    // matters, as other code takes a null node to mean that the property was not given. The
    // integer default is spelled as int32 to agree with the property's Integer type.
    static const std::vector<ValueEntry> defaults{
        {EnumeratorProperty::InverseY, WeightPointIndex}, {0.0, ZeroIndex},
        {0.001, CutoffIndex},                            {false, VariableSlitIndex},
        {true, UseAnomalousScatteringIndex},             {4.0, ProfileXMaxIndex},
        {std::int32_t{4}, FFTResolutionIndex}};
    return &defaults;
}

const std::vector<BoundEntry>* ExperimentalBase::PropertyMin() const
{
    // Zero and Displacement appear in neither bound table, so shifts of both signs are accepted.
    static const std::vector<BoundEntry> minima{
        {0.0, MonochromatorTwoThetaIndex, true}, {0.0, PolarizationIndex, true},    {0.0, CutoffIndex, true},
        {0.0, IncidentAngleIndex, true},         {0.0, SpecimenThicknessIndex, false},
        {0.0, AbsorptionFunctionIndex, false},   {0.0, ProfileXMaxIndex, true},
        {0.0, ConvolutionXMaxIndex, false},      {0.0, ConvolutionSMaxIndex, false},
        {std::int32_t{1}, FFTResolutionIndex, true}};
    return &minima;
}

const std::vector<BoundEntry>* ExperimentalBase::PropertyMax() const
{
    // SpecimenThickness, AbsorptionFunction, ProfileXMax and the convolution limits are bounded
    // from below only.
    static const std::vector<BoundEntry> maxima{{90.0, MonochromatorTwoThetaIndex, true},
                                                {1.0, PolarizationIndex, true},
                                                {1.0, CutoffIndex, false},
                                                {90.0, IncidentAngleIndex, false},
                                                {std::int32_t{1000}, FFTResolutionIndex, true}};
    return &maxima;
}

const std::vector<DependenceEntry>* ExperimentalBase::PropertyDependences() const
{
    // The class mask less the refinable variables, less the peak intensity,
    // and variables alone for what shapes the grids.
    static constexpr DependenceMask notRefined{false, true, true, true, false, false, true, true, false};
    // The flags are positional. Set against the class mask, notRefined clears just the ninth flag
    // and notIntensity just the fourth, while variablesOnly keeps the eighth alone; a flag added
    // to the mask must be placed in all four.
    static constexpr DependenceMask notIntensity{false, true, true, false, false, false, true, true, true};
    static constexpr DependenceMask variablesOnly{false, false, false, false, false, false, false, true, false};
    static const std::vector<DependenceEntry> masks{
        {notRefined, CutoffIndex},          {notIntensity, AbsorptionFunctionIndex},
        {notRefined, ProfileXMaxIndex},     {variablesOnly, ConvolutionXMaxIndex},
        {variablesOnly, ConvolutionSMaxIndex}, {variablesOnly, FFTResolutionIndex}};
    return &masks;
}

// ---------------------------------------------------------------- properties

Math::Nodes::Node* ExperimentalBase::PropertyNode(ExperimentalProperty index) const
{
    // An empty slot and a property that is not decimal both end as null, whereas an index outside
    // the list throws from at(). The node still belongs to its property, so the pointer must not
    // be deleted or kept beyond it.
    const auto* decimal = dynamic_cast<const PropertyDecimal*>(Properties.at(index).get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

bool ExperimentalBase::PropertyHasValue(ExperimentalProperty index) const { return PropertyNode(index) != nullptr; }

// Works for properties of every type, unlike PropertyHasValue, which is false for an Enumerator,
// Boolean or Integer even when one was given.
bool ExperimentalBase::PropertyAssigned(ExperimentalProperty index) const
{
    return Properties.at(index) && Properties.at(index)->IsAssigned();
}

double ExperimentalBase::PropertyValue(ExperimentalProperty index)
{
    Math::Nodes::Node* node = PropertyNode(index);
    // Evaluated with the data carrier alone, the other two arguments being null. A missing value
    // comes back as NaN, which compares unequal even to itself, so callers have to test for it
    // with an isnan check.
    return node != nullptr ? node->GetValue(&carrier.CarrierToCalcule, nullptr, nullptr) : Plinthos::NaN;
}

Diffraction::Capillary* ExperimentalBase::GetCapillary() const
{
    // The size test guards the unchecked operator[] while the child slots are not yet set up. An
    // empty slot or a child of another class also gives null, so callers test just the result.
    return Children.size() > CapillaryKind ? dynamic_cast<Diffraction::Capillary*>(Children[CapillaryKind].get())
                                           : nullptr;
}

Diffraction::ShiftPolynomialTan* ExperimentalBase::GetShiftPolynomialTan() const
{
    return Children.size() > ShiftPolynomialKind
               ? dynamic_cast<Diffraction::ShiftPolynomialTan*>(Children[ShiftPolynomialKind].get())
               : nullptr;
}

// ---------------------------------------------------------------- processing hooks

bool ExperimentalBase::ProcessChildren(const Dovrakel::ObjectFields& record)
{
    // The base gets the first try, so a keyword it accepts never reaches the branches below.
    if (DataXYE::ProcessChildren(record)) return true;
    // Keywords are matched without regard to ASCII case. A record without a word becomes an empty
    // text, which matches no branch here and goes on to the profile keywords.
    const std::string word = ToUpperAscii(record.Word.value_or(""));
    if (word == "CAPILLARY") {
        ProcessSingleChild<Diffraction::Capillary>(CapillaryKind, record);
        return true;
    }
    if (word == "SHIFTPOLYNOMIALTAN") {
        ProcessSingleChild<Diffraction::ShiftPolynomialTan>(ShiftPolynomialKind, record);
        return true;
    }
    if (word == "PHASE") {
        // A new phase processes its block in its own constructor.
        const auto k = static_cast<std::size_t>(++CountChildrenList.at(PhasesList));
        if (phases.size() >= k)
            phases[k - 1]->Update(record);
        else
            phases.push_back(std::make_shared<Diffraction::Phase>(record));
        return true;
    }
    if (word == "RADIATION") {
        ReuseOrCreate(radiations, CountChildrenList.at(RadiationsList), record);
        return true;
    }
    if (word == "SCATTERINGFACTOR") {
        ReuseOrCreate(scatteringFactors, CountChildrenList.at(ScatteringFactorsList), record);
        return true;
    }
    // Whatever is left is offered as a profile term, and the answer is returned unchanged, so the
    // caller learns whether the word was taken. The list is passed along because it may not exist
    // before the first term.
    return Profiles::ProcessProfileMethods::ProfileConstruct(record, profiles, CountChildrenList.at(ProfilesList),
                                                            Profiles::ProfileBase::OriginExperimental);
}

void ExperimentalBase::AssignChildrenList()
{
    DataXYE::AssignChildrenList();
    // All lists are cut before any is published; otherwise the child lists would still hold
    // objects whose blocks are gone.
    if (profiles) Trim(*profiles, CountChildrenList.at(ProfilesList));
    Trim(phases, CountChildrenList.at(PhasesList));
    Trim(radiations, CountChildrenList.at(RadiationsList));
    Trim(scatteringFactors, CountChildrenList.at(ScatteringFactorsList));
    // The list pointer is null until the first profile term, so its slot is cleared by hand in
    // that case. Once created, the list object stays even when trimmed to nothing, and the carrier
    // goes on sharing it.
    if (profiles)
        Publish(ChildrenList.at(ProfilesList), *profiles);
    else
        ChildrenList.at(ProfilesList).reset();
    Publish(ChildrenList.at(PhasesList), phases);
    Publish(ChildrenList.at(RadiationsList), radiations);
    Publish(ChildrenList.at(ScatteringFactorsList), scatteringFactors);
}

void ExperimentalBase::VerifyCountChildren()
{
    // A second CAPILLARY or SHIFTPOLYNOMIALTAN was reported at its own line
    // when it was met; the base check would report it again at the first.
    for (const std::int32_t kind : {CapillaryKind, ShiftPolynomialKind})
        if (CountChildren.at(kind) > 1) CountChildren.at(kind) = 1;
    DataXYE::VerifyCountChildren();

    // The cap above leaves a repeated capillary at 1, so this test still holds for it. Nothing
    // returns early: a capillary given with both IncidentAngle and Displacement records two errors
    // in one run.
    if (CountChildren.at(CapillaryKind) >= 1) {
        if (PropertyHasValue(IncidentAngleIndex) || PropertyHasValue(SpecimenThicknessIndex))
            pools()->ErrorsWrite(Line(), 1142, ObjectClass(),
                                 "Capillary object can't be instantiated simultaneously with IncidentAngle and "
                                 "SpecimenThickness. They are diffractometer with different geometries");
        if (PropertyAssigned(DisplacementIndex))
            pools()->ErrorsWrite(Line(), 1142, ObjectClass(),
                                 "Capillary object can't be instantiated simultaneously with displacement. They are "
                                 "diffractometer with different geometries");
    }
    if (PropertyAssigned(ConvolutionXMaxIndex) && PropertyHasValue(ConvolutionSMaxIndex))
        pools()->ErrorsWrite(Line(), 1142, ObjectClass(),
                             "ConvolutionXMax and ConvolutionSMax can not be instantiated simultaneously");

    std::vector<const Diffraction::ScatteringFactor*> repeated;
    // Each factor is compared with those before it, so the first of an element is never reported.
    // With Z values 8, 26, 8, 8 the third and fourth are collected.
    for (std::size_t j = 1; j < scatteringFactors.size(); ++j)
        for (std::size_t i = 0; i < j; ++i)
            if (scatteringFactors[i]->Z == scatteringFactors[j]->Z) {
                repeated.push_back(scatteringFactors[j].get());
                // Without this, the fourth factor of that example would be collected twice, once
                // for each earlier 8.
                break;
            }
    for (const Diffraction::ScatteringFactor* factor : repeated)
        pools()->ErrorsWrite(factor->Line(), 1160, factor->ObjectClass(),
                             "AnomalousScattering object for a specific atom must only be instantiated once");
}

void ExperimentalBase::AllwaysAfterProcess()
{
    if (IsCancelled()) return;
    // The comparison is for the exact class, so a class derived from Simulation would keep the
    // general defaults. The defaults must be replaced before the nodes are read below, or the
    // carrier would receive those from before the change.
    if (typeid(*this) == typeid(Simulation)) {
        // A simulated pattern draws every peak in full over a wide range.
        Properties.at(CutoffIndex)->SetDefault(0.0);
        Properties.at(ProfileXMaxIndex)->SetDefault(20.0);
    }

    // The carrier takes plain pointers to nodes owned by the properties, which is why they are
    // copied afresh after each processing. Null stands for a property without a value.
    carrier.nZero = PropertyNode(ZeroIndex);
    const Diffraction::ShiftPolynomialTan* shift = GetShiftPolynomialTan();
    carrier.nShiftTan = shift != nullptr ? shift->GetCoefficents() : std::nullopt;
    carrier.nDisplacement = PropertyNode(DisplacementIndex);
    carrier.nTwoThetaMono = PropertyNode(MonochromatorTwoThetaIndex);
    carrier.nPK = PropertyNode(PolarizationIndex);
    carrier.nCutoff = PropertyNode(CutoffIndex);
    carrier.nProfileXMax = PropertyNode(ProfileXMaxIndex);
    // The cast is unchecked and relies on PropertiesType declaring this index as Boolean.
    carrier.VariableSlit = static_cast<const PropertyBoolean&>(*Properties.at(VariableSlitIndex)).get_Value();
    carrier.Profiles = profiles;
    carrier.nAlpha = PropertyNode(IncidentAngleIndex);
    carrier.nMuT = PropertyNode(SpecimenThicknessIndex);
    carrier.nAbsFunction = PropertyNode(AbsorptionFunctionIndex);
    carrier.UseAnomalousScattering =
        static_cast<const PropertyBoolean&>(*Properties.at(UseAnomalousScatteringIndex)).get_Value();

    // The capillary's nodes live in the capillary: once its block is gone
    // they must not reach the peaks any more.
    if (const Diffraction::Capillary* capillary = GetCapillary()) {
        carrier.nMuR = capillary->get_MuR();
        carrier.IsIntensityCorrect = capillary->get_IsIntensityCorrect();
        carrier.IsShiftCorrect = capillary->get_IsShiftCorrect();
        carrier.nDispL = capillary->get_DispL();
        carrier.nDispV = capillary->get_DispV();
    } else {
        // Clearing is needed because the carrier persists between runs and would otherwise keep
        // pointers into a capillary that has been removed.
        carrier.nMuR = carrier.nDispL = carrier.nDispV = nullptr;
        carrier.IsIntensityCorrect = carrier.IsShiftCorrect = false;
    }

    // The base hook comes last so that it finds the carrier filled, and cancellation is tested
    // again because the steps above may have changed it.
    if (!IsCancelled()) DataXYE::AllwaysAfterProcess();
}

void ExperimentalBase::PreCalculeNode()
{
    DataXYE::PreCalculeNode();
    // A kind whose block is absent has a null child and is skipped.
    for (std::int32_t kind : {CapillaryKind, ShiftPolynomialKind})
        if (const auto& child = Children.at(kind)) child->PreCalculeNode();

    const auto& resolution = static_cast<const PropertyInteger&>(*Properties.at(FFTResolutionIndex));
    const std::int32_t v = resolution.get_Value();
    // previousResolution moves only on a change, so it holds the last differing value and not that
    // of the preceding call. Starting from 0, the values 4, 4, 8 leave 0 and 4 after the first two
    // calls, then 4 and 8 after the third.
    if (v != currentResolution) {
        previousResolution = currentResolution;
        currentResolution = v;
    }
}

// Other kinds of data object, null entries, and phases without a cell add nothing. Only a
// difference from an earlier sum carries meaning: removing a phase takes its cell's count away, so
// the sum can fall as well as rise.
std::int64_t ListGenerations(const std::vector<std::shared_ptr<DataXYE>>& objects)
{
    std::int64_t count = 0;
    for (const auto& data : objects)
        if (const auto* experimental = dynamic_cast<const ExperimentalBase*>(data.get()))
            for (const auto& phase : experimental->phases)
                if (phase && phase->cell) count += phase->cell->GenerationCount;
    return count;
}

}  // namespace Dovrakel::Objects::Data
