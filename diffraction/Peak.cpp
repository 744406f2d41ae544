/*
 * Works in two stages that meet in a CarrierProfile record. PreCalcule either fills the peak's own
 * record through a fixed chain of ProcessProfileMethods steps or drops it; Draw then takes the own
 * record when there is one and the reflection's otherwise. Draw moves the record's Info to the
 * peak's position, scales by intensity over area and picks the way of drawing from the terms
 * present. Both CalculeYc overloads share Draw, and a small target type decides whether values go
 * into the pattern or into a recorder. drawn_ carries the extent from one drawing to the next, so
 * PreCalcule has to come first.
 */
#include "diffraction/Peak.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "language/CarrierExperimental.h"
#include "language/CarrierPhase.h"
#include "language/IPools.h"
#include "language/math/GeneralMethods.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileBase.h"
#include "profiles/ProfileMethods.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Profiles::ProcessProfileMethods;
using Profiles::ProfileInfo;
using Profiles::ProfileMethods;

// A slot that was never made and one that is made but empty both count as having no terms.
bool HasTerms(const CarrierProfile::TermSlot& list) { return list && !list->empty(); }

// These overloads let AddDirect be written once for both targets. A plain span needs no
// announcement of where a run begins, so its Start does nothing; the recorder is told the first
// index and the direction, +1 or -1, before the values of each run.
void Start(std::span<double>, std::size_t, int) {}
void Start(Profiles::PatternAdditions& y, std::size_t i, int step) { y.Start(i, step); }
void AddTo(std::span<double> y, std::size_t i, double v) { y[i] += v; }
void AddTo(Profiles::PatternAdditions& y, std::size_t i, double v) { y.Add(i, v); }

// The pattern itself as the target of a drawing.
struct PatternTarget {
    PatternSegments& yc;
    std::size_t Count() const { return yc.size(); }
    std::size_t Length(std::size_t segment) const { return yc[segment].size(); }
    std::span<double> At(std::size_t segment) { return yc[segment]; }
};

// A record of the additions a drawing would make into the pattern.
struct AdditionsTarget {
    Profiles::PatternAdditions& additions;
    const PatternSegments& yc;
    std::size_t Count() const { return yc.size(); }
    std::size_t Length(std::size_t segment) const { return yc[segment].size(); }
    // Selecting the segment is a side effect on the shared recorder, so Draw calls this once,
    // after its range checks and before the first addition.
    Profiles::PatternAdditions& At(std::size_t segment)
    {
        additions.set_Segment(segment);
        return additions;
    }
};

// The merged and summed terms that the pipeline makes itself.
bool IsPipelineTerm(const Profiles::ProfileBase& term)
{
    return term.Origin == Profiles::ProfileBase::OriginMerged || term.Origin == Profiles::ProfileBase::OriginSum ||
           term.Origin == ProcessProfileMethods::OriginPsVoigtRecord;
}

// Makes the destination list even when there is nothing to copy, and skips null terms. The terms
// are shared, not cloned. With `all` false, merged, summed and pseudo-Voigt record terms stay
// behind, because the own record goes through the merging steps again and would otherwise hold
// both the parts and their combination.
void Append(CarrierProfile::TermSlot& to, const CarrierProfile::TermSlot& from, bool all)
{
    if (!to) to.emplace();
    if (!from) return;
    for (const auto& term : *from)
        if (term && (all || !IsPipelineTerm(*term))) to->push_back(term);
}

}  // namespace

Peak::Peak(IPools* pools, bool isPeakXI) : pools_(pools), isPeakXI_(isPeakXI) {}

// Without pools there is nobody to ask, so the answer is false.
bool Peak::IsCancelled() const { return pools_ != nullptr && pools_->get_IsCancel(); }

void Peak::ProcessCarrierProfilePeak()
{
    // The record is made once and reused by later calculations; only the peak's values are written
    // again here.
    if (!carrierProfile_) carrierProfile_ = std::make_unique<CarrierProfile>();
    carrierProfile_->XPeak = position_;
    carrierProfile_->RadiationIndex = lineIndex_;
    carrierProfile_->Intensity = intensity_;
    carrierProfile_->IsPeakSet = true;
    carrierProfile_->IgnoreRadiationProfiles = isPeakXI_;
}

void Peak::ProcessCarrierPeak(const CarrierReflection& reflection)
{
    if (!carrier_) carrier_ = std::make_unique<CarrierReflection>();
    carrier_->IPeak = intensity_;
    carrier_->XPeak = position_;
    carrier_->DReflection = reflection.DReflection;
    carrier_->HKL = reflection.HKL;
    carrier_->CosPhi = reflection.CosPhi;
}

// Needs carrierProfile_ to exist already, which PreCalcule ensures by calling
// ProcessCarrierProfilePeak first. A null record or one that counts no profiles leaves the own
// record untouched.
void Peak::CopyCarrierProfiles(const CarrierProfile* reflectionRecord)
{
    if (reflectionRecord == nullptr || reflectionRecord->CountProfiles == 0) return;
    CarrierProfile& own = *carrierProfile_;
    own.CountProfiles += reflectionRecord->CountProfiles;
    CarrierProfile::MergedGroups& groups = own.MakeGroups();
    const CarrierProfile::MergedGroups& from = reflectionRecord->Read();
    // Size and strain terms are taken whole, pipeline-made ones included; the four other lists
    // leave those out.
    Append(groups.TermsSize, from.TermsSize, true);
    Append(groups.TermsStrain, from.TermsStrain, true);
    Append(own.TermsPsVoigt, reflectionRecord->TermsPsVoigt, false);
    Append(groups.TermsVoigt, from.TermsVoigt, false);
    Append(own.TermsNC, reflectionRecord->TermsNC, false);
    Append(own.TermsFT, reflectionRecord->TermsFT, false);
}

void Peak::PreCalcule(const CarrierExperimental& experimental, const CarrierPhase* phase,
                      const CarrierReflection& reflection, const Profiles::ProfileList* reflectionTerms,
                      const CarrierProfile* reflectionRecord)
{
    // Stored before the first cancellation test, because a later drawing hands this phase on when
    // it has to sample again.
    phase_ = phase;
    if (IsCancelled()) return;
    const bool perPeak = pools_->get_IsCalculationProfileInPeak();
    // Three cases lead to an own record: no reflection record, profiles calculated per peak, or a
    // reflection record that reports radiation profiles, whose terms differ from line to line.
    const bool ownProfile =
        reflectionRecord == nullptr || perPeak || reflectionRecord->HasRadiationProfiles;
    if (ownProfile) {
        ProcessCarrierProfilePeak();
        ProcessCarrierPeak(reflection);
        CarrierProfile& own = *carrierProfile_;
        IPools& pools = *pools_;
        // Lives until the end of this block, so it spans all the steps below, early returns on
        // cancellation included.
        const Profiles::MainRecordPass pass(own);
        ProcessProfileMethods::InitializeInfoResult(experimental, own);
        if (IsCancelled()) return;
        // A peak of the XI kind has no radiation terms to pick by line, so -1 selects the call
        // without an experimental carrier further down.
        const std::int32_t line = isPeakXI_ ? -1 : lineIndex_;
        if (perPeak) {
            // Per peak, every source of terms is sorted here in one call: experimental, phase and
            // the reflection's list. Nothing is copied from a reflection record in this branch.
            ProcessProfileMethods::SeparateProfilesInitial(&experimental, phase, carrier_.get(), reflectionTerms, own,
                                                           pools, lineIndex_);
            if (IsCancelled()) return;
        } else {
            // The line's own terms; the reflection has sorted the others.
            if (line >= 0)
                ProcessProfileMethods::SeparateProfilesInitial(&experimental, nullptr, nullptr, nullptr, own, pools,
                                                               line);
            else
                ProcessProfileMethods::SeparateProfilesInitial(nullptr, nullptr, nullptr, nullptr, own, pools, 0);
            if (IsCancelled()) return;
            // Must stand between the sorting of the line's own terms and the Voigtian step, so
            // that the reflection's terms and the line's are merged together.
            CopyCarrierProfiles(reflectionRecord);
            if (IsCancelled()) return;
        }
        ProcessProfileMethods::SeparateProfilesVoigtians(experimental, own, pools);
        if (IsCancelled()) return;
        ProcessProfileMethods::SepareteProfilesFinal(own, pools);
        if (IsCancelled()) return;
        ProcessProfileMethods::VerifyConvFFT(experimental, own, pools);
        if (IsCancelled()) return;
        ProcessProfileMethods::ProcessInfos(experimental, phase, carrier_.get(), own, pools);
        if (IsCancelled()) return;
        ProcessProfileMethods::preCalculeConv(experimental, phase, carrier_.get(), own, pools);
        if (IsCancelled()) return;
        ProcessProfileMethods::calculeConvolutionsVoigtians(experimental, phase, carrier_.get(), own, pools);
        if (IsCancelled()) return;
        // A search for problems needs the parameters but no sampled curves, so the two sampling
        // steps are skipped.
        if (!pools.get_IsSearchingProblems()) {
            ProcessProfileMethods::CalculeProfiles(experimental, phase, carrier_.get(), own, true, pools, &drawn_);
            if (IsCancelled()) return;
            ProcessProfileMethods::calculeConvolutionsProfiles(experimental, phase, carrier_.get(), own, pools);
            if (IsCancelled()) return;
        }
    } else {
        // Dropping a record left from an earlier calculation makes Draw fall back to the
        // reflection's record; a stale one would win there.
        carrierProfile_.reset();
        carrier_.reset();
    }
    const CarrierProfile* examined = reflectionRecord != nullptr ? reflectionRecord : carrierProfile_.get();
    // Reported only when both lists exist and both are empty. A list that was never made does not
    // count as empty.
    if (examined != nullptr && examined->Infos && examined->InfosFT && examined->Infos->empty() &&
        examined->InfosFT->empty())
        pools_->ErrorsWrite(0, 4110, "Peak", "Nenhum profileInfo inicializado");
}

template <class Target>
void Peak::AddDirect(Target&& y, std::size_t length, const std::vector<double>& x, const ProfileInfo& info,
                     double scale, const CarrierExperimental& experimental, Profiles::DrawnExtent& extent) const
{
    const double cutoff = experimental.Cutoff;
    const double reach = ProfileMethods::MaxDistance(experimental);
    const double x0 = info.X;
    const std::vector<double>& v = info.Y;
    // The shortest of pattern, grid and samples bounds both walks, so no index runs past any of
    // the three.
    const auto n = static_cast<std::int64_t>(std::min({length, x.size(), v.size()}));
    const std::int64_t c = info.IndexX;
    if (experimental.HoldExtents && extent.Covers(info.IndexSegment, static_cast<std::size_t>(n))) {
        // The points the drawing at the present values added, whatever their
        // values (CalculeYc sampled exactly these).
        if (extent.First <= extent.Last) Start(y, static_cast<std::size_t>(extent.First), 1);
        for (std::int64_t i = extent.First; i <= extent.Last; ++i) AddTo(y, static_cast<std::size_t>(i), scale * v[i]);
        return;
    }
    // Both ends start as an empty run around the centre. With c = 10 and n = 100, first is 11 and
    // last is 10; if the walks add 10 to 8 and then 11 to 12, they end as 8 and 12. If the
    // downward walk adds nothing, first stays 11 and still fits the upward run.
    std::int64_t first = std::min(c, n - 1) + 1;
    std::int64_t last = std::max<std::int64_t>(c + 1, 0) - 1;
    // NaN fails both tests and ends a walk.
    if (std::min(c, n - 1) >= 0) Start(y, static_cast<std::size_t>(std::min(c, n - 1)), -1);
    for (std::int64_t i = std::min(c, n - 1); i >= 0; --i) {
        if (!(v[i] > cutoff) || x[i] < x0 - reach) break;
        AddTo(y, static_cast<std::size_t>(i), scale * v[i]);
        first = i;
    }
    Start(y, static_cast<std::size_t>(std::max<std::int64_t>(c + 1, 0)), 1);
    for (std::int64_t i = std::max<std::int64_t>(c + 1, 0); i < n; ++i) {
        if (!(v[i] > cutoff) || x[i] > x0 + reach) break;
        AddTo(y, static_cast<std::size_t>(i), scale * v[i]);
        last = i;
    }
    // The points added, for the sides of a derivative.
    if (experimental.HoldExtents) return;
    // Every empty drawing is stored in the same form, 0 to -1, which the held branch above turns
    // into no additions.
    if (first > last) {
        first = 0;
        last = -1;
    }
    extent = {info.IndexSegment, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

Peak::Drawing Peak::CalculeYc(PatternSegments& yc, const CarrierExperimental& experimental,
                              CarrierProfile* reflectionRecord, CarrierReflection* reflection)
{
    PatternTarget target{yc};
    return Draw(target, experimental, reflectionRecord, reflection);
}

Peak::Drawing Peak::CalculeYc(Profiles::PatternAdditions& additions, const PatternSegments& yc,
                              const CarrierExperimental& experimental, CarrierProfile* reflectionRecord,
                              CarrierReflection* reflection)
{
    AdditionsTarget target{additions, yc};
    return Draw(target, experimental, reflectionRecord, reflection);
}

template <class Target>
Peak::Drawing Peak::Draw(Target& yc, const CarrierExperimental& experimental, CarrierProfile* reflectionRecord,
                         CarrierReflection* reflection)
{
    CarrierProfile* record = carrierProfile_ ? carrierProfile_.get() : reflectionRecord;
    if (record == nullptr || !record->Info) return Drawing::None;
    ProfileInfo& info = *record->Info;
    const auto& grids = experimental.CarrierToCalcule.XGrids;
    const auto segment = static_cast<std::size_t>(info.IndexSegment);
    if (segment >= grids.size() || segment >= yc.Count() || grids[segment].empty()) return Drawing::None;
    const std::vector<double>& x = grids[segment];
    const std::size_t length = yc.Length(segment);
    auto&& y = yc.At(segment);
    // A reflection's record serves several lines in turn, so its Info may still stand at another
    // line's position. The comparison is exact: any change of position looks up the grid index
    // again, which AddDirect starts from.
    if (info.X != position_) {
        info.X = position_;
        info.IndexX = Math::GeneralMethods::GetIndexX(grids, static_cast<int>(segment),
                                                      experimental.CarrierToCalcule.Steps, position_);
    }
    // Made after Info has been moved, so that samples taken again belong to this position, and
    // before the area is read. It stays alive until the drawing returns.
    const Profiles::SamplesDrawnAgain drawnAgain(experimental, phase_, carrierProfile_ ? carrier_.get() : reflection,
                                                 *record, info);

    const double I = intensity_;
    // Every way adds I per unit area, so a sampled or user profile of any
    // area adds the same intensity; an analytic bell has area 1.
    const double scale = std::isfinite(info.Area) && info.Area > 0 ? I / info.Area : I;
    const bool hasFT = HasTerms(record->TermsFT);
    const bool hasNC = HasTerms(record->TermsNC);
    // Only a lone term of a per-peak record is already sampled on the data grid; a Fourier term is
    // excluded even when it is alone.
    if (pools_->get_IsCalculationProfileInPeak() && record->CountProfiles == 1 && !hasFT) {
        AddDirect(y, length, x, info, scale, experimental, drawn_);
        return Drawing::Direct;
    }
    // Numerical terms take precedence: a record with both kinds skips this branch and is drawn by
    // the next one.
    if (hasFT && !hasNC) {
        const auto& terms = *record->TermsFT;
        // One term that can go below zero is enough to tell the transform that negative lobes are
        // to be expected; null terms are passed over.
        const bool negativeLobes = std::any_of(terms.begin(), terms.end(),
                                               [](const auto& term) { return term && term->get_CanBeNegative(); });
        ProfileMethods::TransposeFT2X(y, x, experimental.SGrid, info, experimental, scale, experimental.Cutoff * I,
                                      negativeLobes, &drawn_);
        return Drawing::FFT;
    }
    if (hasNC) {
        ProfileMethods::TransposeXNC2X(y, x, experimental.OffsetGrid, info, scale, experimental.Cutoff * I,
                                       experimental, &drawn_);
        return Drawing::Numerical;
    }
    return Drawing::None;
}

}  // namespace Dovrakel::Objects::Diffraction
