// Steps 1 to 3 of the per-peak pipeline: the main record, the sorting of the
// terms into groups, the merged and summed terms and the final lists.
//
// A group that ends a pass without terms counts as absent; its list object
// is kept (emptied), so that a repeated pass works in the same storage.

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <vector>

#include "language/CarrierExperimental.h"
#include "language/CarrierPhase.h"
#include "language/IPools.h"
#include "language/math/GeneralMethods.h"
#include "profiles/GaussTerms.h"
#include "profiles/LorentzTerms.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/VoigtTerms.h"
#include "profiles/psVoigtTerms.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Term = ProcessProfileMethods::Term;
using TermList = CarrierProfile::TermList;

template <class T>
bool Is(const Term& term)
{
    return typeid(*term) == typeid(T);
}

bool IsMerged(const Term& term, const ProcessProfileMethods::MergedClass& kind)
{
    return kind.Type != nullptr && typeid(*term) == *kind.Type;
}

bool Has(const CarrierProfile::TermSlot& list) { return list && !list->empty(); }

// The terms the lists of this thread's set held before its pass emptied
// them. A pass mostly sorts the same terms into the same lists again, and a
// term taken back from here is moved, not copied: a copy counts a reference
// on the term's shared count, which the passes of every reflection on every
// thread would otherwise all write at once.
std::vector<Term>& Emptied()
{
    // Room for the terms of most sets from the first pass on: a later pass allocates nothing.
    thread_local std::vector<Term> terms = [] {
        std::vector<Term> room;
        room.reserve(16);
        return room;
    }();
    return terms;
}

bool Same(const Term& a, const Term& b) { return a.get() == b.get() && !a.owner_before(b) && !b.owner_before(a); }

void Add(CarrierProfile::TermSlot& list, const Term& term)
{
    if (!list) list.emplace();
    std::vector<Term>& emptied = Emptied();
    for (Term& held : emptied)
        if (Same(held, term)) {
            list->push_back(std::move(held));
            std::swap(held, emptied.back());
            emptied.pop_back();
            return;
        }
    list->push_back(term);
}

void Add(CarrierProfile::TermSlot& list, Term&& term)
{
    if (!list) list.emplace();
    list->push_back(std::move(term));
}

void Empty(CarrierProfile::TermSlot& list)
{
    if (!list) return;
    std::vector<Term>& emptied = Emptied();
    for (Term& term : *list) emptied.push_back(std::move(term));
    list->clear();
}

std::int32_t Count(const CarrierProfile::TermSlot& list) { return list ? static_cast<std::int32_t>(list->size()) : 0; }

// A term of the set: made once with a record holding only the run state,
// which takes the short path of the processing.
template <class T>
Term SetTerm(IPools& pools, std::uint8_t origin)
{
    Dovrakel::ObjectFields record;
    record.Pools = &pools;
    Term term = ObjectBase::Create<T>(record, false);
    term->Origin = origin;
    return term;
}

// The summed terms stand for their members and keep nothing of their own but
// their space, which the set chooses: one of each kind and space serves every
// set of a run (the sets of a large cell would otherwise each hold a script
// object). Made on first use; once no set holds it, the next use makes it anew.
template <class T>
Term SharedSumTerm(IPools& pools, std::optional<bool> fourier)
{
    struct Made {
        const IPools* Pools;
        std::optional<bool> Fourier;
        std::weak_ptr<ProfileBase> Shared;
    };
    static std::mutex lock;
    static std::vector<Made> made;
    const std::lock_guard guard(lock);
    std::erase_if(made, [](const Made& m) { return m.Shared.expired(); });
    for (const Made& m : made)
        if (m.Pools == &pools && m.Fourier == fourier)
            if (Term term = m.Shared.lock()) return term;
    Term term = SetTerm<T>(pools, ProfileBase::OriginSum);
    term->CanFFTSpaceOverride = fourier;
    made.push_back({&pools, fourier, term});
    return term;
}

// The group's term: none without members, the member itself for one, else
// the set's merged term (kept from pass to pass).
void Merge(CarrierProfile::TermSlot& members, Term& term, const ProcessProfileMethods::MergedClass& kind,
           IPools& pools)
{
    const std::int32_t n = Count(members);
    if (n == 0) {
        term = nullptr;
    } else if (n == 1) {
        term = members->front();
    } else if (!term || term->Origin != ProfileBase::OriginMerged) {
        Dovrakel::ObjectFields record;
        record.Pools = &pools;
        term = kind.Make();
        term->IsErrorParameters = false;
        term->InitializeProperties(&pools);
        term->Process(record);
        term->Origin = ProfileBase::OriginMerged;
    }
}

// The size or strain term joins the Voigt sum when there is one, else the
// pseudo-Voigt sum, else starts the sum that the rest of the peak calls for.
void Place(CarrierProfile& carrier, const Term& term)
{
    CarrierProfile::MergedGroups& groups = carrier.MakeGroups();
    if (Has(groups.TermsVoigt))
        Add(groups.TermsVoigt, term);
    else if (Has(carrier.TermsPsVoigt))
        Add(carrier.TermsPsVoigt, term);
    else if (carrier.CountNCPlain > 0 || Has(carrier.TermsFT))
        Add(groups.TermsVoigt, term);
    else
        Add(carrier.TermsPsVoigt, term);
}

std::int32_t CountWithoutNumConv(const CarrierProfile::TermSlot& list)
{
    std::int32_t n = 0;
    if (list)
        for (const Term& term : *list) n += term->get_HasSpecialNumConv() ? 0 : 1;
    return n;
}

// Moves every term of `from` that `moves` picks, in order, to the end of `to`.
template <class Pick>
void MoveTerms(CarrierProfile::TermSlot& from, CarrierProfile::TermSlot& to, Pick moves)
{
    if (!from) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < from->size(); ++i) {
        Term& term = (*from)[i];
        if (moves(term))
            Add(to, std::move(term));
        else if (kept++ != i)
            (*from)[kept - 1] = std::move(term);
    }
    from->resize(kept);
}

// A group without terms is dropped with its records (and its term).
void DropRecords(const CarrierProfile::TermSlot& terms, CarrierProfile::InfoSlot& infos)
{
    if (!Has(terms) && infos) infos->clear();
}

// The main record a thread lends to the sets it processes (one set at a
// time: a pass runs on one thread from step 1 to its end).
const CarrierProfile::InfoPtr& LentMainRecord()
{
    thread_local const CarrierProfile::InfoPtr record = std::make_shared<ProfileInfo>();
    return record;
}

}  // namespace

ProfileInfo& ProcessProfileMethods::OwnMainRecord(CarrierProfile& carrier)
{
    const CarrierProfile::InfoPtr& lent = LentMainRecord();
    if (carrier.Info != lent) return *carrier.Info;
    if (!carrier.InfoMain) carrier.InfoMain = std::make_shared<ProfileInfo>();
    ProfileInfo& own = *carrier.InfoMain;
    own.RadiationIndex = lent->RadiationIndex;
    own.IndexSegment = lent->IndexSegment;
    own.X = lent->X;
    own.IndexMin = lent->IndexMin;
    own.IndexMax = lent->IndexMax;
    own.IndexX = lent->IndexX;
    own.Step = lent->Step;
    carrier.Info = carrier.InfoMain;
    return own;
}

void ProcessProfileMethods::SettleMainRecord(CarrierProfile& carrier)
{
    if (carrier.Info == LentMainRecord()) OwnMainRecord(carrier);
}

bool ProcessProfileMethods::LendsSumMembers(const CarrierProfile& carrier)
{
    return !carrier.HasRadiationProfiles && carrier.TermPsVoigt && Has(carrier.TermsPsVoigt);
}

void ProcessProfileMethods::InitializeInfoResult(const CarrierExperimental& experimental, CarrierProfile& carrier)
{
    const Math::CarrierToCalcule& data = experimental.CarrierToCalcule;
    std::int32_t segment = 0;
    std::int32_t index = 0;
    if (!data.XGrids.empty()) {
        const auto [s, i] = Math::GeneralMethods::GetIndexX(data.XGrids, carrier.XPeak, data.Steps);
        segment = s;
        index = i;
    }
    if (carrier.InfoMain) {
        carrier.Info = carrier.InfoMain;
    } else {
        carrier.Info = LentMainRecord();
        carrier.Info->RadiationIndex = carrier.RadiationIndex;
    }
    ProfileInfo& info = *carrier.Info;
    info.IndexSegment = segment;
    info.X = carrier.XPeak;
    info.IndexMin = ProfileInfo::WindowMinUnset;
    info.IndexMax = ProfileInfo::WindowMaxUnset;
    info.IndexX = index;

    const auto row = static_cast<std::size_t>(segment);
    if (row < data.Steps.size() && !std::isnan(data.Steps[row])) {
        info.Step = data.Steps[row];
        return;
    }
    const std::vector<double>& grid = experimental.OffsetGrid;
    double step = grid.size() > 1 ? (grid.back() - grid.front()) / static_cast<double>(grid.size() - 1)
                                  : std::numeric_limits<double>::quiet_NaN();
    if (std::fabs(step) < 1e16) step = std::nearbyint(step * 1e12) / 1e12;
    info.Step = step;
}

void ProcessProfileMethods::SeparateProfilesInitial(const CarrierExperimental* experimental,
                                                    const CarrierPhase* phase, const CarrierReflection*,
                                                    const ProfileList* reflectionTerms, CarrierProfile& carrier,
                                                    IPools& pools, std::int32_t lineIndex)
{
    ReleaseEmptiedTerms();
    if (carrier.Groups) {
        Empty(carrier.Groups->TermsSize);
        Empty(carrier.Groups->TermsStrain);
        Empty(carrier.Groups->TermsVoigt);
    }
    Empty(carrier.TermsPsVoigt);
    Empty(carrier.TermsFT);
    Empty(carrier.TermsNC);
    carrier.CountProfiles = 0;

    const auto sort = [&](const ProfileList* terms) {
        if (terms == nullptr) return;
        for (const Term& term : *terms) separateProfiles(carrier, term);
    };
    if (experimental != nullptr && (lineIndex < 0 || pools.get_IsCalculationProfileInPeak()))
        sort(experimental->Profiles.get());
    if (!carrier.IgnoreRadiationProfiles && lineIndex >= 0 && experimental != nullptr &&
        static_cast<std::size_t>(lineIndex) < experimental->Radiations.size())
        sort(experimental->Radiations[static_cast<std::size_t>(lineIndex)]->Profiles.get());
    if (phase != nullptr) sort(phase->Profiles.get());
    sort(reflectionTerms);
}

void ProcessProfileMethods::separateProfiles(CarrierProfile& carrier, const Term& term)
{
    ++carrier.CountProfiles;
    if (IsMerged(term, SizeClass())) {
        Add(carrier.MakeGroups().TermsSize, term);
    } else if (IsMerged(term, StrainClass())) {
        Add(carrier.MakeGroups().TermsStrain, term);
    } else if ((Is<psVoigt>(term) || Is<Gauss>(term) || Is<Lorentz>(term)) && term->get_IsSymmetric()) {
        Add(carrier.TermsPsVoigt, term);
    } else if (Is<Voigt>(term) && term->get_IsSymmetric()) {
        Add(carrier.MakeGroups().TermsVoigt, term);
    } else {
        const ProfileBase::Space space = term->get_SpaceToCalcule();
        const bool fourier = space ? *space == EnumeratorProperty::FFT : term->get_CanFFTSpace();
        Add(fourier ? carrier.TermsFT : carrier.TermsNC, term);
    }
}

void ProcessProfileMethods::hasProfiles(CarrierProfile& carrier)
{
    const auto any = [](const CarrierProfile::TermSlot& list, auto test) {
        if (list)
            for (const Term& term : *list)
                if (test(term)) return true;
        return false;
    };
    carrier.HasVoigt = any(carrier.Read().TermsVoigt, [](const Term& t) { return Is<Voigt>(t); });
    carrier.HasPsVoigt = any(carrier.TermsPsVoigt, [](const Term& t) { return Is<psVoigt>(t); });
    carrier.HasPsVoigtNotFFT = any(carrier.TermsPsVoigt, [](const Term& t) { return !t->get_CanFFTSpace(); });
    carrier.CountNCPlain = CountWithoutNumConv(carrier.TermsNC);
}

void ProcessProfileMethods::SeparateProfilesVoigtians(const CarrierExperimental& experimental,
                                                      CarrierProfile& carrier, IPools& pools)
{
    hasProfiles(carrier);
    if (carrier.Groups) {
        Merge(carrier.Groups->TermsSize, carrier.Groups->TermSize, SizeClass(), pools);
        Merge(carrier.Groups->TermsStrain, carrier.Groups->TermStrain, StrainClass(), pools);
    }

    // Gaussian and Lorentzian terms become a Voigt when no pseudo-Voigt is
    // among them, all can go to Fourier space and the peak goes there (or is
    // convolved numerically) anyway.
    if (Has(carrier.TermsPsVoigt) && !carrier.HasPsVoigt && !carrier.HasPsVoigtNotFFT &&
        (carrier.HasVoigt || carrier.CountNCPlain > 0 || Has(carrier.TermsFT))) {
        while (!carrier.TermsPsVoigt->empty()) {
            Add(carrier.MakeGroups().TermsVoigt, std::move(carrier.TermsPsVoigt->back()));
            carrier.TermsPsVoigt->pop_back();
        }
    }
    if (Has(carrier.Read().TermsSize)) Place(carrier, carrier.Read().TermSize);
    if (Has(carrier.Read().TermsStrain)) Place(carrier, carrier.Read().TermStrain);

    // Without a wavelength nothing can be transformed: what can be sampled
    // in 2θ is summed as a pseudo-Voigt.
    if (Has(carrier.Read().TermsVoigt) && experimental.Radiations.empty())
        MoveTerms(carrier.Groups->TermsVoigt, carrier.TermsPsVoigt, [](const Term& t) { return t->get_CanRealSpace(); });

    if (!Has(carrier.Read().TermsVoigt)) {
        if (carrier.Groups) carrier.Groups->TermVoigt = nullptr;
    } else if (!carrier.Groups->TermVoigt) {
        carrier.Groups->TermVoigt = SharedSumTerm<Voigt>(pools, std::nullopt);
    }

    if (!Has(carrier.TermsPsVoigt)) {
        carrier.TermPsVoigt = nullptr;
        return;
    }
    bool fourier = true;
    for (const Term& member : *carrier.TermsPsVoigt) fourier = fourier && member->get_CanFFTSpace();
    // A sum goes to Fourier space as a symmetric bell does, unless a member cannot.
    if (!carrier.TermPsVoigt || carrier.TermPsVoigt->get_CanFFTSpace() != fourier)
        carrier.TermPsVoigt = SharedSumTerm<psVoigt>(pools, fourier ? std::nullopt : std::optional<bool>(false));
}

void ProcessProfileMethods::SepareteProfilesFinal(CarrierProfile& carrier, IPools&)
{
    hasProfiles(carrier);
    if (Has(carrier.Read().TermsVoigt)) Add(carrier.TermsFT, carrier.Read().TermVoigt);
    if (Has(carrier.TermsPsVoigt)) {
        const bool fourier = carrier.CountNCPlain > 0 || Has(carrier.TermsFT);
        Add(fourier ? carrier.TermsFT : carrier.TermsNC, carrier.TermPsVoigt);
    }
    carrier.CountProfiles = Count(carrier.TermsNC) + Count(carrier.TermsFT);

    if (carrier.CountProfiles > 1 && Has(carrier.TermsNC)) {
        const std::int32_t n = CountWithoutNumConv(carrier.TermsNC);
        if (n > 1 || (n == 1 && Has(carrier.TermsFT)))
            MoveTerms(carrier.TermsNC, carrier.TermsFT, [](const Term& t) { return !t->get_HasSpecialNumConv(); });
    }
    if (carrier.CountProfiles > 1 && Count(carrier.TermsFT) == 1 && carrier.TermsFT->front()->get_CanRealSpace() &&
        carrier.CountNCPlain == 0)
        MoveTerms(carrier.TermsFT, carrier.TermsNC, [](const Term&) { return true; });

    if (carrier.Groups) {
        DropRecords(carrier.Groups->TermsSize, carrier.Groups->InfosSize);
        DropRecords(carrier.Groups->TermsStrain, carrier.Groups->InfosStrain);
    }
    DropRecords(carrier.TermsPsVoigt, carrier.InfosPsVoigt);
    DropRecords(carrier.Read().TermsVoigt, carrier.InfosVoigt);
    DropRecords(carrier.TermsFT, carrier.InfosFT);
    DropRecords(carrier.TermsNC, carrier.Infos);
    if (carrier.Groups) {
        CarrierProfile::MergedGroups& groups = *carrier.Groups;
        if (!Has(groups.TermsSize)) groups.TermSize = nullptr;
        if (!Has(groups.TermsStrain)) groups.TermStrain = nullptr;
        if (!Has(groups.TermsVoigt)) groups.TermVoigt = nullptr;
    }
    if (!Has(carrier.TermsPsVoigt)) carrier.TermPsVoigt = nullptr;
    ReleaseEmptiedTerms();
}

void ProcessProfileMethods::ReleaseEmptiedTerms() { Emptied().clear(); }

void ProcessProfileMethods::VerifyConvFFT(const CarrierExperimental& experimental, CarrierProfile& carrier,
                                          IPools& pools)
{
    if (!Has(carrier.TermsFT) || !experimental.Radiations.empty()) return;
    if (Has(carrier.TermsNC) && CountWithoutNumConv(carrier.TermsNC) == 0) {
        // Two bells brought back to real space would have nothing to convolve
        // them with: a bell has no numerical convolution of its own.
        std::int32_t movable = 0;
        for (const Term& term : *carrier.TermsFT) movable += term->get_CanRealSpace() ? 1 : 0;
        if (movable < 2) {
            for (std::size_t i = carrier.TermsFT->size(); i-- > 0;) {
                const Term term = (*carrier.TermsFT)[i];
                if (!term->get_CanRealSpace()) continue;
                Add(carrier.TermsNC, term);
                carrier.TermsFT->erase(carrier.TermsFT->begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    if (Has(carrier.TermsFT))
        pools.ErrorsWrite(0, 4110, "Reflection",
                          carrier.PeakToString() +
                              ":To calcule a profile in reciprocal space it is necessary radiation information");
}

void ProcessProfileMethods::SplitSum(ProfileInfo& sum, const InfoList& members)
{
    double total = 0.0;
    for (const auto& member : members)
        if (!std::isnan(member->Asymmetry)) total += member->Asymmetry;
    if (!std::isnan(total)) sum.Asymmetry = total;
}

}  // namespace Dovrakel::Objects::Profiles
