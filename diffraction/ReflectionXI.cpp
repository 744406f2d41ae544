/*
 * Turns one reflection into peaks: it finds the spacing d, places one peak per source line, sets
 * the intensities, prepares the profile record the peaks share and adds them to the pattern. The
 * reflection comes either from a user record with a written position or from a crystal reflection
 * with a calculated spacing, and most accessors choose between the two. PreCalcule must run before
 * CalculeYc, because drawing only reads the peaks and the record it left. When a profile term
 * needs the family of equivalents split, sub-reflections are built from the same crystal
 * reflection and drawn in place of the parent. The carrier is the shared state through which
 * parameter expressions and profile terms see the current position, spacing, indices and
 * intensity.
 */
#include "diffraction/ReflectionXI.h"

#include <cmath>

#include "crystal/ReflectionHKL.h"
#include "crystal/ReflectionHKLUser.h"
#include "diffraction/ReflectionXIUser.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "foundation/TypeName.h"
#include "language/CarrierExperimental.h"
#include "language/CarrierPhase.h"
#include "language/IPools.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"
#include "profiles/Fault.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Math::DiffractionMethods;
using Profiles::ProcessProfileMethods;
using Profiles::ProfileList;

using Plinthos::NaN;

// The term's class, as messages name it (Gauss, not the word GAUSS).
std::string ClassOf(const Profiles::ProfileBase& term)
{
    // Keeps what follows the last "::", so A::B::Gauss gives Gauss; a name without a scope is
    // returned whole.
    const std::string full = Plinthos::DependencyInjection::DemangledTypeName(typeid(term));
    const std::size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

bool HasTerms(const ProfileList* list) { return list != nullptr && !list->empty(); }

// Reads the value the radiation's own pre-calculation stored, so that must have run first. The
// index is not checked here: callers make sure the experiment has that line.
double Wavelength(const CarrierExperimental& experimental, std::size_t line)
{
    return experimental.Radiations[line]->Values[0];
}

}  // namespace

// The pools pointer is kept without ownership, so the pools must outlive the reflection and its
// peaks.
ReflectionXI::ReflectionXI(std::shared_ptr<ReflectionXIUser> user, IPools* pools)
    : pools_(pools), reflectionUser_(std::move(user))
{
}

ReflectionXI::ReflectionXI(std::shared_ptr<Crystallography::ReflectionHKL> reflection, IPools* pools)
    : pools_(pools), reflectionHKL_(std::move(reflection))
{
}

void ReflectionXI::set_ReflectionHKL(std::shared_ptr<Crystallography::ReflectionHKL> reflection)
{
    reflectionHKL_ = std::move(reflection);
}

void ReflectionXI::SetCosPhi(std::optional<std::vector<Math::DirectionCosines>> values) { carrier_.CosPhi = std::move(values); }

// Without pools there is nothing to cancel, and the calculation runs on.
bool ReflectionXI::IsCancelled() const { return pools_ != nullptr && pools_->get_IsCancel(); }

// The node is evaluated against this reflection's carrier, so an expression sees whatever position
// and spacing the carrier holds at that moment. Refresh the carrier before calling this.
double ReflectionXI::Value(const CarrierExperimental& experimental, Math::Nodes::Node* node) const
{
    return node != nullptr ? node->GetValue(&experimental.CarrierToCalcule, &carrier_, nullptr) : NaN;
}

// The cast gives null when the crystal reflection has no link or the link is not a user record;
// callers treat both alike.
Crystallography::ReflectionHKLUser* ReflectionXI::LinkObject() const
{
    return reflectionHKL_ ? dynamic_cast<Crystallography::ReflectionHKLUser*>(reflectionHKL_->link) : nullptr;
}

bool ReflectionXI::IsPeakXI() const { return reflectionUser_ && reflectionUser_->isPeakXI; }

std::unique_ptr<Peak> ReflectionXI::NewPeak() const { return std::make_unique<Peak>(pools_, IsPeakXI()); }

// ---- accessors ----

const ProfileList* ReflectionXI::Profiles() const
{
    if (reflectionUser_) return reflectionUser_->profiles.get();
    const Crystallography::ReflectionHKLUser* link = LinkObject();
    return link != nullptr ? link->ProfileChildren.get() : nullptr;
}

// The subcomponent is asked first because a sub-reflection also holds its parent's crystal
// reflection, whose indices would otherwise hide its own.
std::optional<ReflectionXI::HKLTriple> ReflectionXI::HKL() const
{
    if (subcomponent_) return subcomponent_->HKL;
    if (reflectionHKL_) return reflectionHKL_->HKL();
    return std::nullopt;
}

std::optional<std::vector<ReflectionXI::HKLTriple>> ReflectionXI::EquivalentRelfections() const
{
    if (const std::vector<HKLTriple>* list = EquivalentsHeld()) return *list;
    return std::nullopt;
}

// Points into storage owned by the subcomponent or the crystal reflection, so the pointer is good
// only while that list stays in place. EquivalentRelfections returns a copy instead.
const std::vector<ReflectionXI::HKLTriple>* ReflectionXI::EquivalentsHeld() const
{
    if (subcomponent_) return &subcomponent_->Members;
    if (reflectionHKL_ && reflectionHKL_->Equivalents) return &*reflectionHKL_->Equivalents;
    return nullptr;
}

Math::Nodes::Node* ReflectionXI::nI() const
{
    if (reflectionUser_) return reflectionUser_->get_Inten();
    const Crystallography::ReflectionHKLUser* link = LinkObject();
    return link != nullptr ? link->Intensity() : nullptr;
}

// A sub-reflection counts its own members: a component of 6 from a family of 8 gives 6, not 8. In
// a user record 0 is read as 1.
std::int32_t ReflectionXI::Multiplicity() const
{
    if (subcomponent_) return static_cast<std::int32_t>(subcomponent_->Members.size());
    if (reflectionUser_) {
        const std::int32_t written = reflectionUser_->get_Multiplicity();
        return written == 0 ? 1 : written;
    }
    if (reflectionHKL_) return reflectionHKL_->Multiplicity();
    return 1;
}

// The front peak belongs to the first source line. Before any peak exists the intensity reads 0
// while the position reads NaN.
double ReflectionXI::GetI() const { return peaks_.empty() ? 0.0 : peaks_.front()->get_Intensity(); }

double ReflectionXI::GetxPeak() const { return peaks_.empty() ? NaN : peaks_.front()->get_Position(); }

std::string ReflectionXI::ObjectType() const
{
    if (reflectionUser_) return reflectionUser_->ObjectClass();
    if (reflectionHKL_) return reflectionHKL_->ObjectType();
    return "ReflectionXI";
}

std::int32_t ReflectionXI::Line() const
{
    if (reflectionUser_) return reflectionUser_->Line();
    if (const Crystallography::ReflectionHKLUser* link = LinkObject()) return link->Line();
    if (reflectionHKL_) return reflectionHKL_->line;
    return 0;
}

// ---- calculation ----

void ReflectionXI::ProcessCarrierRefBeforePreCalcule(const CarrierExperimental& experimental)
{
    if (reflectionHKL_) {
        carrier_.DReflection = reflectionHKL_->D;
        // The position of this pass, as PreCalcule will write it: the models'
        // expressions and their messages must not see the one of the pass
        // before, which another route of the refinement may have left at
        // other values.
        if (!experimental.Radiations.empty() && !std::isnan(reflectionHKL_->D))
            carrier_.XPeak = DiffractionMethods::Calcule2ThetaBragg(reflectionHKL_->D, Wavelength(experimental, 0));
    } else if (reflectionUser_ && reflectionUser_->get_X0() != nullptr && !experimental.Radiations.empty()) {
        // The written position is evaluated first and the spacing follows from Bragg's law: with a
        // wavelength of 1.5 and 2θ = 60°, d = 1.5 / (2 · sin 30°) = 1.5.
        carrier_.XPeak = Value(experimental, reflectionUser_->get_X0());
        carrier_.DReflection = DiffractionMethods::CalculeDBragg(carrier_.XPeak, Wavelength(experimental, 0));
    }
    ProcessCarrierRefHKL();
}

// The order matters: spacing, carrier position, the reflection's own parameters, peak positions,
// then intensities, each step reading what the ones before it wrote. Cancellation is tested
// between steps, so a cancelled pass can leave some of them at their earlier values.
void ReflectionXI::PreCalcule(const CarrierExperimental& experimental, const CarrierPhase* phase, double scale)
{
    // The check can return false early, on cancellation or a reported error, with the old
    // sub-reflections still in place; they are dropped here so that the reflection does not draw a
    // stale split.
    if (!VerifyProfilesWithSubcomponents(experimental, phase) && subReflections_ && !subReflections_->empty())
        subReflections_.reset();
    if (subReflections_)
        for (const auto& sub : *subReflections_) {
            // The orientation cosines and factor are held by the parent, so they are handed down
            // before each sub-reflection calculates. Position, indices and equivalents it works
            // out for itself.
            sub->carrier_.CosPhi = carrier_.CosPhi;
            sub->poFactor = poFactor;
            sub->PreCalcule(experimental, phase, scale);
        }
    if (IsCancelled()) return;
    calculeD(experimental);
    if (IsCancelled()) return;
    ProcessCarrierRefPosition(experimental);
    if (IsCancelled()) return;
    if (reflectionUser_)
        reflectionUser_->PreCalcule(&experimental.CarrierToCalcule, &carrier_);
    else if (Crystallography::ReflectionHKLUser* link = LinkObject())
        link->PreCalcule(&experimental.CarrierToCalcule, &carrier_);
    // Positions come before intensities, and both are calculated for a split parent too, so GetI
    // and GetxPeak still answer for it.
    calculeXs(experimental);
    if (IsCancelled()) return;
    calculeIPeaks(scale, experimental);
    if (IsCancelled()) return;
    // A NaN intensity is not passed on; the carrier then keeps the IPeak it had.
    if (!peaks_.empty() && !std::isnan(peaks_.front()->get_Intensity()))
        carrier_.IPeak = peaks_.front()->get_Intensity();
    if (IsCancelled()) return;
    if (reflectionUser_) VerifyHKLDependence(experimental, phase);
    if (const ProfileList* own = Profiles())
        for (const auto& term : *own)
            if (term && term->get_CanCalculateBefore()) term->PreCalcule(&experimental.CarrierToCalcule, &carrier_);
    // A split reflection needs no profile record of its own: CalculeYc hands the drawing to the
    // sub-reflections, which were prepared above.
    if (subReflections_) return;
    ProcessProfiles(experimental, phase);
    for (const auto& peak : peaks_)
        peak->PreCalcule(experimental, phase, carrier_, Profiles(), carrierProfile_.get());
}

// Looks at the terms of the experiment and the phase, which apply to reflections they were not
// written for; the reflection's own terms are not looked at. One error is written per offending
// term, and the calculation goes on.
void ReflectionXI::VerifyHKLDependence(const CarrierExperimental& experimental, const CarrierPhase* phase) const
{
    const auto verify = [this](const ProfileList* terms) {
        if (terms == nullptr) return;
        for (const auto& term : *terms)
            if (term && term->IsHKLDependent)
                pools_->ErrorsWrite(Line(), 4120, "ReflectionXI",
                                    "ReflectionXI can't have a profiles (" + ClassOf(*term) +
                                        ") with HKL dependence");
    };
    verify(experimental.Profiles.get());
    verify(phase != nullptr ? phase->Profiles.get() : nullptr);
}

void ReflectionXI::CalculeYc(PatternSegments& yc, const CarrierExperimental& experimental, const CarrierPhase* phase)
{
    // Sub-reflections replace the parent's peaks; drawing both would count the intensity twice.
    if (subReflections_) {
        for (const auto& sub : *subReflections_) sub->CalculeYc(yc, experimental, phase);
        return;
    }
    // Peaks of 1e-12 or less are skipped. A NaN intensity fails the comparison as well, so that
    // peak adds nothing to the pattern.
    for (const auto& peak : peaks_)
        if (peak->get_Intensity() > 1e-12) peak->CalculeYc(yc, experimental, carrierProfile_.get(), &carrier_);
}

// Follows the same rules as the drawing above, but reads the pattern without changing it and puts
// the contributions into the additions.
void ReflectionXI::CalculeYc(Profiles::PatternAdditions& additions, const PatternSegments& yc,
                             const CarrierExperimental& experimental, const CarrierPhase* phase)
{
    if (subReflections_) {
        for (const auto& sub : *subReflections_) sub->CalculeYc(additions, yc, experimental, phase);
        return;
    }
    for (const auto& peak : peaks_)
        if (peak->get_Intensity() > 1e-12)
            peak->CalculeYc(additions, yc, experimental, carrierProfile_.get(), &carrier_);
}

// Draws one peak of this reflection itself: neither the intensity threshold nor the
// sub-reflections apply. An index past the last peak gives None.
Peak::Drawing ReflectionXI::DrawPeak(std::size_t index, PatternSegments& yc, const CarrierExperimental& experimental)
{
    return index < peaks_.size() ? peaks_[index]->CalculeYc(yc, experimental, carrierProfile_.get(), &carrier_)
                                 : Peak::Drawing::None;
}

// Decides whether the family has to be split and brings the sub-reflections up to date; true means
// they are in use. PreCalcule calls it first, since everything after depends on the answer.
bool ReflectionXI::VerifyProfilesWithSubcomponents(const CarrierExperimental& experimental,
                                                   const CarrierPhase* phase)
{
    if (IsCancelled()) return false;
    std::shared_ptr<Profiles::ProfileBase> candidate;
    int faults = 0;
    // Scans run from experiment to phase to own terms, and the last term that needs a split wins.
    // Fault terms are counted over all three lists by exact class, so one in the phase and one in
    // the reflection already make two.
    const auto scan = [&](const ProfileList* terms) {
        if (terms == nullptr) return;
        for (const auto& term : *terms) {
            if (!term) continue;
            if (term->get_NeedSubFamilyReflection()) candidate = term;
            if (typeid(*term) == typeid(Profiles::Fault)) ++faults;
        }
    };
    scan(experimental.Profiles.get());
    scan(phase != nullptr ? phase->Profiles.get() : nullptr);
    scan(Profiles());
    if (faults > 1) {
        pools_->ErrorsWrite(Line(), 4120, ObjectType(), "It is not possible to have more than one Fault profile");
        return false;
    }
    // A sub-reflection sees the same terms as its parent. Finding its own profile as the
    // candidate, it falls through to the end and is not split again, which stops the recursion at
    // one level.
    if (candidate && !(subcomponent_ && subcomponent_->Profile == candidate)) {
        // A user record carries no family of equivalents to divide, so a term that needs one is
        // reported as an error.
        if (reflectionUser_) {
            pools_->ErrorsWrite(Line(), 4120, ObjectType(),
                                "ReflectionHKL is necessary to use a profile with subcomponents");
            return false;
        }
        const auto components = candidate->GetSubcomponents(EquivalentRelfections().value_or(std::vector<HKLTriple>{}));
        if (!subReflections_) subReflections_.emplace();
        SubReflections& subs = *subReflections_;
        const bool sameCount = subs.size() == components.size();
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (IsCancelled()) return false;
            const auto& component = components[i];
            // A sub-reflection is reused only when the number of components is unchanged and its
            // indices, member count and profile still match; going from 2 components to 3 rebuilds
            // all. Testing sameCount first also keeps the index within range. A reused one keeps
            // its peaks and the component it was made with.
            const bool kept = sameCount && subs[i]->HKL() == std::optional<HKLTriple>(component->HKL) &&
                              subs[i]->Multiplicity() == static_cast<std::int32_t>(component->Members.size()) &&
                              subs[i]->subcomponent_ && subs[i]->subcomponent_->Profile == component->Profile;
            if (kept) continue;
            // Sharing the parent's crystal reflection gives it the same spacing, link and own
            // terms; the component then replaces indices, multiplicity and equivalents.
            auto sub = std::make_unique<ReflectionXI>(reflectionHKL_, pools_);
            sub->subcomponent_ = component;
            if (i < subs.size())
                subs[i] = std::move(sub);
            else
                subs.push_back(std::move(sub));
        }
        if (subs.size() > components.size()) subs.resize(components.size());
        return true;
    }
    // No split is called for, so sub-reflections from an earlier pass go, and the reflection draws
    // its own peaks again.
    subReflections_.reset();
    return false;
}

void ReflectionXI::calculeD(const CarrierExperimental& experimental)
{
    // Without a source line there is no wavelength and d is NaN. Only a crystal reflection reports
    // this, because a user record can still be placed by its written position.
    if (experimental.Radiations.empty()) {
        if (reflectionHKL_)
            pools_->ErrorsWrite(Line(), 4120, ObjectType(),
                                "Radiation object is necessary to calcule reflection from cell");
        d_ = NaN;
    } else if (reflectionUser_) {
        Math::Nodes::Node* x0 = reflectionUser_->get_X0();
        d_ = x0 != nullptr ? DiffractionMethods::CalculeDBragg(Value(experimental, x0), Wavelength(experimental, 0))
                           : NaN;
    } else if (reflectionHKL_) {
        d_ = reflectionHKL_->D;
    }
}

void ReflectionXI::ProcessCarrierRefPosition(const CarrierExperimental& experimental)
{
    if (!std::isnan(d_)) {
        carrier_.XPeak = DiffractionMethods::Calcule2ThetaBragg(d_, Wavelength(experimental, 0));
        carrier_.DReflection = d_;
    } else if (reflectionUser_ && reflectionUser_->get_X0() != nullptr) {
        carrier_.XPeak = Value(experimental, reflectionUser_->get_X0());
        if (!experimental.Radiations.empty())
            carrier_.DReflection = DiffractionMethods::CalculeDBragg(carrier_.XPeak, Wavelength(experimental, 0));
    }
    ProcessCarrierRefHKL();
}

void ReflectionXI::ProcessCarrierRefHKL()
{
    carrier_.HKL = HKL();
    // Shared with the list that holds them, never copied: this runs for every reflection on every pass,
    // so the pointer is taken (a reference counted) only when it changes.
    const std::vector<HKLTriple>* list = nullptr;
    if (subcomponent_)
        list = &subcomponent_->Members;
    else if (reflectionHKL_ && reflectionHKL_->Equivalents)
        list = reflectionHKL_->Equivalents.get();
    // An empty list counts as none, so readers of the carrier find either null or at least one
    // equivalent.
    if (list != nullptr && list->empty()) list = nullptr;
    // Compares addresses, not contents: the carrier shares the list, so a change made inside it is
    // visible without a new assignment.
    if (carrier_.Equivalents.get() == list) return;
    // For a subcomponent the pointer shares ownership of the whole component while pointing at its
    // Members, so the list stays alive as long as the carrier refers to it.
    if (list == nullptr)
        carrier_.Equivalents.reset();
    else if (subcomponent_)
        carrier_.Equivalents = std::shared_ptr<const std::vector<HKLTriple>>(subcomponent_, list);
    else
        carrier_.Equivalents = reflectionHKL_->Equivalents;
}

void ReflectionXI::calculeXs(const CarrierExperimental& experimental)
{
    double shift = CalculeShiftAll(experimental);
    // Without source lines, or for a reflection marked as a single peak, one peak is enough. It is
    // placed from the written position, and keeps its former position when there is none.
    if (experimental.Radiations.empty() || IsPeakXI()) {
        if (peaks_.size() > 1) peaks_.resize(1);
        if (peaks_.empty()) peaks_.push_back(NewPeak());
        if (reflectionUser_ && reflectionUser_->get_X0() != nullptr)
            peaks_.front()->set_Position(CalculeXPeak(experimental, reflectionUser_->get_X0(), shift));
    } else {
        const std::size_t lines = experimental.Radiations.size();
        if (std::isnan(shift)) shift = CalculeShiftAll(experimental);
        // Existing peaks are reused, so what they hold carries over from pass to pass.
        for (std::size_t i = 0; i < lines; ++i) {
            if (peaks_.size() <= i) peaks_.push_back(NewPeak());
            Peak& peak = *peaks_[i];
            // Without a spacing the positions are unknown: the check reports them
            // rather than letting new intensities land where the last calculation left the peaks.
            const bool known = !std::isnan(d_) && d_ != 0.0;
            // All lines share d and the shift but not the wavelength: with d = 1.5 and a shift of
            // 0.02, wavelengths 1.5 and 1.6 give about 60.02° and 64.48°.
            peak.set_Position(known ? DiffractionMethods::Calcule2ThetaBragg(d_, Wavelength(experimental, i)) + shift
                                    : NaN);
            peak.set_LineIndex(static_cast<std::int32_t>(i));
        }
        if (peaks_.size() > lines) peaks_.resize(lines);
    }
    verifyXPeak();
}

// Stops at the first bad peak, so an unknown spacing with three source lines gives one message,
// not three. It only reports; the positions stay as they are.
void ReflectionXI::verifyXPeak()
{
    // The text is made only for a message: the check runs for every reflection on every pass.
    const auto of = [this] {
        const auto hkl = HKL();
        return hkl ? "of Reflection [" + std::to_string((*hkl)[0]) + " " + std::to_string((*hkl)[1]) + " " +
                         std::to_string((*hkl)[2]) + "] "
                   : std::string();
    };
    for (const auto& peak : peaks_) {
        const double x = peak->get_Position();
        // NaN needs its own test, because the comparison with 180 is false for it. A position of
        // exactly 180 is reported too.
        if (std::isnan(x)) {
            pools_->ErrorsWrite(Line(), 2210, ObjectType(), "X " + of() + "is NaN");
            return;
        }
        if (x >= 180.0) {
            pools_->ErrorsWrite(Line(), 2220, ObjectType(),
                                "X (=" + Plinthos::Numbers::Format(x, "G4") + ") " + of() + "is greater than 180");
            return;
        }
    }
}

// Builds the one profile record shared by all peaks of the reflection, described at the position
// and intensity of the first line. The steps fill the record in turn, so their order has to stay;
// cancellation between them leaves it partly filled.
void ReflectionXI::ProcessProfiles(const CarrierExperimental& experimental, const CarrierPhase* phase)
{
    if (IsCancelled()) return;
    // Terms of the source lines do not count here: when they are the only ones, no shared record
    // is made and the peaks receive null. The same happens when the pools ask for profiles to be
    // calculated in each peak.
    const bool anyTerm = HasTerms(experimental.Profiles.get()) ||
                         HasTerms(phase != nullptr ? phase->Profiles.get() : nullptr) || HasTerms(Profiles());
    if (pools_->get_IsCalculationProfileInPeak() || !anyTerm) {
        carrierProfile_.reset();
        return;
    }
    if (!carrierProfile_) carrierProfile_ = std::make_unique<CarrierProfile>();
    CarrierProfile& record = *carrierProfile_;
    // The record is reused between passes, so the flags and values of the previous one are
    // overwritten before any step reads them.
    record.HasRadiationProfiles = false;
    for (const auto& line : experimental.Radiations)
        if (line && HasTerms(line->Profiles.get())) record.HasRadiationProfiles = true;
    record.IgnoreRadiationProfiles = IsPeakXI();
    record.IsPeakSet = false;
    record.XPeak = GetxPeak();
    record.Intensity = peaks_.empty() ? NaN : peaks_.front()->get_Intensity();
    record.RadiationIndex = 0;
    // A source line's terms shape only that line's peaks, so the shared record cannot be finished
    // for all of them: the Voigtian, final and FFT steps and both convolutions are then left out.
    // This depends on HasRadiationProfiles alone, even where IgnoreRadiationProfiles is set.
    const bool lineTerms = record.HasRadiationProfiles;
    IPools& pools = *pools_;

    // Must stay a named object: it then lasts through all the steps below and through every early
    // return, whereas a temporary would end on this line.
    const Profiles::MainRecordPass pass(record);
    ProcessProfileMethods::InitializeInfoResult(experimental, record);
    if (IsCancelled()) return;
    ProcessProfileMethods::SeparateProfilesInitial(&experimental, phase, &carrier_, Profiles(), record, pools, -1);
    if (IsCancelled()) return;
    if (!lineTerms) {
        ProcessProfileMethods::SeparateProfilesVoigtians(experimental, record, pools);
        if (IsCancelled()) return;
        ProcessProfileMethods::SepareteProfilesFinal(record, pools);
        if (IsCancelled()) return;
        ProcessProfileMethods::VerifyConvFFT(experimental, record, pools);
        if (IsCancelled()) return;
    }
    ProcessProfileMethods::ProcessInfos(experimental, phase, &carrier_, record, pools);
    if (IsCancelled()) return;
    ProcessProfileMethods::preCalculeConv(experimental, phase, &carrier_, record, pools);
    if (!lineTerms) ProcessProfileMethods::calculeConvolutionsVoigtians(experimental, phase, &carrier_, record, pools);
    // While the pools are only searching for problems, the separation and preparation above are
    // enough, and no profile is evaluated.
    if (IsCancelled() || pools.get_IsSearchingProblems()) return;
    ProcessProfileMethods::CalculeProfiles(experimental, phase, &carrier_, record, false, pools);
    if (IsCancelled()) return;
    if (!lineTerms) ProcessProfileMethods::calculeConvolutionsProfiles(experimental, phase, &carrier_, record, pools);
}

}  // namespace Dovrakel::Objects::Diffraction
