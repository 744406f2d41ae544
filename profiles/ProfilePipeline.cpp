// Steps 4 to 8 of the per-peak pipeline: records, widths, the analytic sums,
// evaluation of the terms and their combination.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "language/CarrierExperimental.h"
#include "language/CarrierPhase.h"
#include "language/IPools.h"
#include "language/math/DiffractionMethods.h"
#include "language/math/Fft.h"
#include "language/math/GeneralMethods.h"
#include "profiles/BellBase.h"
#include "profiles/ProcessProfileMethods.h"
#include "profiles/ProfileMethods.h"
#include "profiles/VoigtianMethods.h"
#include "profiles/VoigtianSize.h"
#include "profiles/VoigtianStrain.h"

namespace Dovrakel::Objects::Profiles {
namespace {

using Term = ProcessProfileMethods::Term;
using InfoList = ProcessProfileMethods::InfoList;
using InfoPtr = CarrierProfile::InfoPtr;
using Complex = std::complex<double>;

using Plinthos::DegToRad;
using Plinthos::RadToDeg;

bool Has(const CarrierProfile::InfoSlot& list) { return list && !list->empty(); }
bool Has(const CarrierProfile::TermSlot& list) { return list && !list->empty(); }

// λ of the carrier's line; 0 without radiation lines.
double Wavelength(const CarrierExperimental& experimental, std::int32_t line)
{
    if (experimental.Radiations.empty()) return 0.0;
    const auto i = static_cast<std::size_t>(line);
    if (line < 0 || i >= experimental.Radiations.size()) return std::numeric_limits<double>::quiet_NaN();
    return experimental.Radiations[i]->Values[0];
}

// The records of `terms`, one per position: a sum term's own record where
// the sum stands, elsewhere the record already there unless it belonged to a
// sum, else a new one; each initialised except the sums'.
void MatchRecords(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                  const CarrierProfile& carrier, const CarrierProfile::TermList& terms, InfoList& infos,
                  InfoPtr& infoVoigt, InfoPtr& infoPsVoigt)
{
    const auto sumRecord = [](InfoPtr& record, const Term& term) -> InfoPtr& {
        if (!record) record = std::make_shared<ProfileInfo>(term);
        return record;
    };
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const Term& term = terms[i];
        const Term& voigt = carrier.Read().TermVoigt;
        if ((voigt && term == voigt) || term == carrier.TermPsVoigt) {
            const InfoPtr& record = sumRecord(voigt && term == voigt ? infoVoigt : infoPsVoigt, term);
            if (infos.size() < i + 1)
                infos.push_back(record);
            else if (infos[i] != record)
                infos[i] = record;
            continue;
        }
        if (infos.size() < i + 1)
            infos.push_back(std::make_shared<ProfileInfo>(term));
        else if (infos[i] == infoVoigt || infos[i] == infoPsVoigt)
            infos[i] = std::make_shared<ProfileInfo>(term);
        ProcessProfileMethods::initialSetInfo(experimental, reflection, carrier, term, *infos[i]);
    }
    infos.resize(terms.size());
}

// The members' records of a group; the merged size and strain records
// stand where their terms are members.
void MatchMembers(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                  const CarrierProfile& carrier, const CarrierProfile::TermList& members,
                  CarrierProfile::InfoSlot& infos, bool withMerged)
{
    if (!infos) infos.emplace();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Term& member = members[i];
        const InfoPtr* merged = nullptr;
        const CarrierProfile::MergedGroups& groups = carrier.Read();
        if (withMerged && member == groups.TermSize && groups.InfoSize) merged = &groups.InfoSize;
        if (withMerged && member == groups.TermStrain && groups.InfoStrain) merged = &groups.InfoStrain;
        if (merged != nullptr) {
            if (infos->size() < i + 1)
                infos->push_back(*merged);
            else
                (*infos)[i] = *merged;
            continue;
        }
        if (infos->size() < i + 1) infos->push_back(std::make_shared<ProfileInfo>(member));
        ProcessProfileMethods::initialSetInfo(experimental, reflection, carrier, member, *(*infos)[i]);
    }
    infos->resize(members.size());
}

// The group record of a term (made when missing), initialised, with its code.
void GroupRecord(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                 const CarrierProfile& carrier, const Term& term, InfoPtr& record, std::uint8_t origin)
{
    if (!record) record = std::make_shared<ProfileInfo>(term);
    ProcessProfileMethods::initialSetInfo(experimental, reflection, carrier, term, *record);
    record->Origin = origin;
}

// Drops a stale group record from the first list that holds it.
void DropFrom(InfoPtr& record, CarrierProfile::InfoSlot& first, CarrierProfile::InfoSlot& second)
{
    for (CarrierProfile::InfoSlot* list : {&first, &second}) {
        if (!*list) continue;
        for (auto it = (*list)->begin(); it != (*list)->end(); ++it) {
            if (*it != record) continue;
            (*list)->erase(it);
            record = nullptr;
            return;
        }
    }
    record = nullptr;
}

// The transforms of a thread's terms: one slot of the grid's length per
// Fourier-space record, grown when a peak has more terms than any before on
// this thread; lent to the records while a peak is combined.
struct TransformScratch {
    std::vector<Complex> values;

    std::span<Complex> Slots(std::size_t count, std::size_t n)
    {
        if (values.size() < count * n) values.resize(count * n);
        return {values.data(), count * n};
    }
};

// The records a thread lends to the members of a pseudo-Voigt sum (see
// LendsSumMembers), and the member list handed to the sum.
struct LentMembers {
    std::vector<InfoPtr> records;
    InfoList members;
};

LentMembers& MemberScratch()
{
    thread_local LentMembers lent;
    return lent;
}

// A lent record as a new one would be for `term`: the widths and shape
// values of the member processed before leave nothing behind.
void ResetMember(ProfileInfo& info)
{
    info.ShapeValues.clear();
    info.ShapeValuesS.clear();
    info.ExtraValues.clear();
    info.HKL.reset();
    info.Height = info.Beta = info.Area = info.H = info.HS = info.Fwhm = info.EtaFT = Plinthos::NaN;
    info.HeightLeft = info.HeightRight = info.Eta = Plinthos::NaN;
    info.Step = info.DS2X = info.Asymmetry = 0.0;
    info.IsCalculated = false;
}

TransformScratch& Scratch()
{
    thread_local TransformScratch scratch;
    return scratch;
}

void ReleaseTransforms(const CarrierProfile::InfoSlot& infos)
{
    if (infos)
        for (const InfoPtr& record : *infos) record->YFT.Release();
}

}  // namespace

// ---------------------------------------------------------------- merged classes

ProcessProfileMethods::MergedClass& ProcessProfileMethods::SizeClass()
{
    static MergedClass kind{&typeid(VoigtianSize), [] { return Term(std::make_shared<VoigtianSize>()); },
                            &VoigtianMStructBase::CalculeMStructureMean};
    return kind;
}

ProcessProfileMethods::MergedClass& ProcessProfileMethods::StrainClass()
{
    static MergedClass kind{&typeid(VoigtianStrain), [] { return Term(std::make_shared<VoigtianStrain>()); },
                            &VoigtianMStructBase::CalculeMStructureMean};
    return kind;
}

// ---------------------------------------------------------------- grid limits

std::optional<std::string> ProcessProfileMethods::GridSizeProblem(std::int64_t fftSize, std::int64_t convolutionSize)
{
    if (fftSize > MaxFFTGridSize)
        return "FFT grid of " + std::to_string(fftSize) + " points is above the limit of " +
               std::to_string(MaxFFTGridSize) + ": reduce FFTResolution or the convolution range";
    if (convolutionSize > MaxConvolutionGridSize)
        return "Convolution grid of " + std::to_string(convolutionSize) + " points is above the limit of " +
               std::to_string(MaxConvolutionGridSize) + ": reduce ConvolutionXMax, ConvolutionSMax or ProfileXMax";
    return std::nullopt;
}

bool ProcessProfileMethods::VerifyGridSizes(const CarrierExperimental& experimental, IPools& pools)
{
    const auto problem = GridSizeProblem(experimental.GridSize, static_cast<std::int64_t>(experimental.OffsetGrid.size()));
    if (!problem) return true;
    pools.ErrorsWrite(0, 2220, "Experimental", *problem);
    return false;
}

// ---------------------------------------------------------------- step 4

void ProcessProfileMethods::initialSetInfo(const CarrierExperimental& experimental,
                                           const CarrierReflection* reflection, const CarrierProfile& carrier,
                                           const Term& term, ProfileInfo& info)
{
    info.RadiationIndex = carrier.RadiationIndex;
    info.X = carrier.XPeak;
    const ProfileInfo& main = *carrier.Info;
    info.IndexX = main.IndexX;
    info.IndexSegment = main.IndexSegment;
    info.Step = main.Step;
    info.Origin = term->Origin;
    info.Asymmetry = 0.0;
    const double lambda = Wavelength(experimental, carrier.RadiationIndex);
    info.DS2X = lambda / BellLaws::CosTheta(info.X) * RadToDeg;
    if (info.Profile != term) info.Profile = term;
    info.HKL = reflection != nullptr ? reflection->HKL : std::nullopt;
}

void ProcessProfileMethods::ProcessInfos(const CarrierExperimental& experimental, const CarrierPhase*,
                                         const CarrierReflection* reflection, CarrierProfile& carrier, IPools& pools)
{
    // Nothing is sized for grids beyond the limits.
    if (!VerifyGridSizes(experimental, pools)) return;

    if (carrier.Groups) {
        CarrierProfile::MergedGroups& groups = *carrier.Groups;
        if (!groups.TermSize && groups.InfoSize) DropFrom(groups.InfoSize, carrier.InfosPsVoigt, carrier.InfosVoigt);
        if (!groups.TermStrain && groups.InfoStrain)
            DropFrom(groups.InfoStrain, carrier.InfosPsVoigt, carrier.InfosVoigt);
    }
    if (!carrier.TermPsVoigt && carrier.InfoPsVoigt) DropFrom(carrier.InfoPsVoigt, carrier.InfosFT, carrier.Infos);
    if (carrier.Groups && !carrier.Groups->TermVoigt && carrier.Groups->InfoVoigt && carrier.InfosFT) {
        CarrierProfile::InfoSlot none;
        const auto& list = *carrier.InfosFT;
        if (std::find(list.begin(), list.end(), carrier.Groups->InfoVoigt) != list.end())
            DropFrom(carrier.Groups->InfoVoigt, carrier.InfosFT, none);
    }

    // The Fourier-space records hold no transform of their own: they borrow
    // scratch while the peak is combined (CalculeProfiles).
    const auto records = [&](const CarrierProfile::TermSlot& terms, CarrierProfile::InfoSlot& infos) {
        if (!terms) {
            if (infos) infos->clear();
            return;
        }
        if (!infos) infos.emplace();
        // Without the groups' block there is no Voigt sum, and no record of one.
        InfoPtr noVoigt;
        MatchRecords(experimental, reflection, carrier, *terms, *infos,
                     carrier.Groups ? carrier.Groups->InfoVoigt : noVoigt, carrier.InfoPsVoigt);
    };
    records(carrier.TermsFT, carrier.InfosFT);
    records(carrier.TermsNC, carrier.Infos);

    const auto group = [&](const Term& term, InfoPtr& record, std::uint8_t origin,
                           const CarrierProfile::TermSlot& members, CarrierProfile::InfoSlot& infos,
                           bool withMerged) {
        if (!term) return;
        GroupRecord(experimental, reflection, carrier, term, record, origin);
        if (members) MatchMembers(experimental, reflection, carrier, *members, infos, withMerged);
    };
    if (carrier.Groups) {
        CarrierProfile::MergedGroups& groups = *carrier.Groups;
        group(groups.TermSize, groups.InfoSize, ProfileBase::OriginMerged, groups.TermsSize, groups.InfosSize, false);
        group(groups.TermStrain, groups.InfoStrain, ProfileBase::OriginMerged, groups.TermsStrain, groups.InfosStrain,
              false);
        group(groups.TermVoigt, groups.InfoVoigt, ProfileBase::OriginSum, groups.TermsVoigt, carrier.InfosVoigt, true);
    }
    if (LendsSumMembers(carrier)) {
        GroupRecord(experimental, reflection, carrier, carrier.TermPsVoigt, carrier.InfoPsVoigt,
                    ProcessProfileMethods::OriginPsVoigtRecord);
        carrier.InfosPsVoigt.reset();
        return;
    }
    group(carrier.TermPsVoigt, carrier.InfoPsVoigt, ProcessProfileMethods::OriginPsVoigtRecord, carrier.TermsPsVoigt,
          carrier.InfosPsVoigt, true);
}

// ---------------------------------------------------------------- step 5

void ProcessProfileMethods::preCalculeConv(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                           const CarrierReflection* reflection, CarrierProfile& carrier,
                                           IPools& pools)
{
    if (pools.get_IsCancel()) return;
    for (const CarrierProfile::InfoSlot* list : {&carrier.InfosFT, &carrier.Infos}) {
        if (!*list) continue;
        for (const InfoPtr& record : **list) {
            if (pools.get_IsCancel()) return;
            const Term& term = record->Profile;
            if (term == carrier.Read().TermVoigt || term == carrier.TermPsVoigt) continue;
            term->PreCalculeConv(experimental, phase, reflection, *record);
        }
    }

    if (carrier.CountProfiles <= 0 || experimental.Radiations.empty()) return;
    ProfileInfo& main = *carrier.Info;
    const bool unset = main.IndexMin == ProfileInfo::WindowMinUnset && main.IndexMax == ProfileInfo::WindowMaxUnset;
    if (!unset && !(main.IndexMin == 0 && main.IndexMax == 0)) return;
    const auto& grids = experimental.CarrierToCalcule.XGrids;
    const auto segment = static_cast<std::size_t>(main.IndexSegment);
    if (segment >= grids.size() || grids[segment].empty()) return;
    const double lambda = Wavelength(experimental, carrier.RadiationIndex);
    const double delta = experimental.SMax * lambda / std::cos(carrier.XPeak / 2.0 * DegToRad) * RadToDeg;
    main.IndexMin = Math::GeneralMethods::GetIndexX(grids[segment], carrier.XPeak - delta);
    main.IndexMax = Math::GeneralMethods::GetIndexX(grids[segment], carrier.XPeak + delta);
}

// ---------------------------------------------------------------- step 6

void ProcessProfileMethods::SumWidths(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                      const CarrierReflection* reflection, const ProfileBase& term, ProfileInfo& sum,
                                      const InfoList& members)
{
    for (const InfoPtr& member : members)
        if (member->ShapeValues.size() < 2) return;
    double squares = 0.0;
    double lorentz = 0.0;
    for (const InfoPtr& member : members) {
        squares += member->ShapeValues[0] * member->ShapeValues[0];
        lorentz += member->ShapeValues[1];
    }
    const double gauss = std::sqrt(squares);
    // Only this step writes the sum record's widths, so H and η left by the
    // previous pass still belong to its component widths when those come
    // out bit for bit the same (a pass that moves no width).
    const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
    const bool unchanged = sum.ShapeValues.size() == 2 && same(sum.ShapeValues[0], gauss) &&
                           same(sum.ShapeValues[1], lorentz) && !std::isnan(sum.H) && !std::isnan(sum.Eta);
    if (sum.ShapeValues.size() != 2) sum.ShapeValues.assign(2, 0.0);
    sum.ShapeValues[0] = gauss;
    sum.ShapeValues[1] = lorentz;
    if (!unchanged) {
        const auto [h, eta] = Math::DiffractionMethods::psVoigtFWHM(gauss, lorentz);
        sum.H = h;
        sum.Eta = eta;
    }
    SplitSum(sum, members);

    // The sum's own term gives its reciprocal widths: a pseudo-Voigt's width
    // and transform weight, or a Voigt's two component widths.
    if (!experimental.Radiations.empty()) term.CalculeHS(experimental, phase, reflection, sum);
}

void ProcessProfileMethods::calculeConvolutionsVoigtians(const CarrierExperimental& experimental,
                                                         const CarrierPhase* phase,
                                                         const CarrierReflection* reflection,
                                                         CarrierProfile& carrier, IPools& pools)
{
    if (pools.get_IsCancel() || carrier.CountProfiles <= 0) return;
    const auto merge = [&](const CarrierProfile::InfoSlot& members, const InfoPtr& record,
                           const MergedClass& kind, bool size) {
        if (!Has(members) || !record) return;
        for (const InfoPtr& member : *members)
            member->Profile->PreCalculeConv(experimental, phase, reflection, *member);
        if (kind.Mean != nullptr) kind.Mean(experimental, phase, reflection, *record, *members, size);
    };
    const CarrierProfile::MergedGroups& groups = carrier.Read();
    merge(groups.InfosSize, groups.InfoSize, SizeClass(), true);
    merge(groups.InfosStrain, groups.InfoStrain, StrainClass(), false);

    const auto sum = [&](const InfoList* members, const InfoPtr& record, const Term& term) {
        if (members == nullptr || members->empty() || !record || !term) return;
        for (const InfoPtr& member : *members) {
            if (member == groups.InfoSize || member == groups.InfoStrain) continue;
            member->Profile->PreCalculeConv(experimental, phase, reflection, *member);
        }
        SumWidths(experimental, phase, reflection, *term, *record, *members);
    };
    const auto listOf = [](const CarrierProfile::InfoSlot& list) { return list ? &*list : nullptr; };
    sum(listOf(carrier.InfosVoigt), groups.InfoVoigt, groups.TermVoigt);
    if (LendsSumMembers(carrier)) {
        if (carrier.InfoPsVoigt) {
            // The members' records, as step 4 would have set them up.
            LentMembers& lent = MemberScratch();
            const CarrierProfile::TermList& terms = *carrier.TermsPsVoigt;
            while (lent.records.size() < terms.size()) lent.records.push_back(std::make_shared<ProfileInfo>());
            lent.members.resize(terms.size());
            for (std::size_t i = 0; i < terms.size(); ++i) {
                const Term& member = terms[i];
                if (member == groups.TermSize && groups.InfoSize) {
                    lent.members[i] = groups.InfoSize;
                } else if (member == groups.TermStrain && groups.InfoStrain) {
                    lent.members[i] = groups.InfoStrain;
                } else {
                    lent.members[i] = lent.records[i];
                    ResetMember(*lent.members[i]);
                    // The record points at the member without holding it (the
                    // set does, for the whole pass): holding it would count a
                    // reference on the term every thread's sets share.
                    const Term view(Term(), member.get());
                    initialSetInfo(experimental, reflection, carrier, view, *lent.members[i]);
                }
            }
            sum(&lent.members, carrier.InfoPsVoigt, carrier.TermPsVoigt);
            // Nothing of the set stays in the lent records.
            for (const InfoPtr& record : lent.records) record->Profile = nullptr;
            lent.members.clear();
        }
    } else {
        sum(listOf(carrier.InfosPsVoigt), carrier.InfoPsVoigt, carrier.TermPsVoigt);
    }

    for (const CarrierProfile::InfoSlot* list : {&carrier.Infos, &carrier.InfosFT})
        if (*list)
            for (const InfoPtr& record : **list) record->IsCalculated = false;
}

// ---------------------------------------------------------------- step 7

void ProcessProfileMethods::CalculeProfiles(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                            CarrierReflection* reflection, CarrierProfile& carrier, bool isPeak,
                                            IPools& pools, const DrawnExtent* extent)
{
    if (pools.get_IsCancel()) return;
    if (pools.get_IsCalculationProfileInPeak() && carrier.CountProfiles == 1 && !Has(carrier.TermsFT) &&
        Has(carrier.Infos)) {
        carrier.Info = carrier.Infos->front();
        carrier.Info->Profile->CalculeYc(experimental, phase, reflection, *carrier.Info, extent);
        return;
    }
    const auto isSum = [&](const InfoPtr& record) {
        return record->Profile == carrier.Read().TermVoigt || record->Profile == carrier.TermPsVoigt;
    };
    const bool skipSums = carrier.HasRadiationProfiles && !isPeak;

    if (Has(carrier.InfosFT)) {
        InfoList& infos = *carrier.InfosFT;
        const std::size_t n = experimental.SGrid.size();
        // A lone transform is written straight into the main record, where
        // the back transform finds it; several go to the thread's scratch.
        if (carrier.CountProfiles <= 1 && infos.size() == 1) {
            ProfileInfo& main = OwnMainRecord(carrier);
            main.YFT.Resize(n);
            infos.front()->YFT.Lend(main.YFT.span());
        } else {
            const std::span<Complex> slots = Scratch().Slots(infos.size(), n);
            for (std::size_t i = 0; i < infos.size(); ++i) infos[i]->YFT.Lend(slots.subspan(i * n, n));
        }
        for (const InfoPtr& record : infos) {
            if (pools.get_IsCancel()) return;
            if (record->IsCalculated || (skipSums && isSum(record))) continue;
            record->Profile->CalculeYFT(experimental, phase, reflection, *record);
            record->IsCalculated = true;
        }
        // Without step 8 nothing reads these transforms.
        if (carrier.HasRadiationProfiles && !carrier.IsPeakSet) ReleaseTransforms(carrier.InfosFT);
    }

    if (!Has(carrier.Infos)) return;
    // A lone record is the peak's profile (step 8): in a large phase only the
    // stretch that holds its samples is kept. A small phase keeps the whole
    // grid, which its walks read in place.
    // A lone term whose shape lives in its record is not sampled at all: the
    // drawing evaluates it at the data points.
    const bool alone = carrier.CountProfiles <= 1 && !Has(carrier.InfosFT) && carrier.Infos->size() == 1;
    const bool lone = alone && phase != nullptr && phase->ReflectionCount > CompactProfileReflections;
    for (const InfoPtr& record : *carrier.Infos) {
        if (pools.get_IsCancel()) return;
        if (record->IsCalculated || (carrier.HasRadiationProfiles && isSum(record))) continue;
        const Term& term = record->Profile;
        record->MayWindowY = lone;
        record->MayDrawAtPoints = alone;
        term->CalculeYNC(experimental, phase, reflection, *record);
        record->SamplesDropped = false;
        record->IsCalculated = true;
        if (std::isnan(record->Area)) term->CalculeArea(experimental, phase, reflection, *record);
        if (std::isnan(record->Area)) {
            std::vector<double> whole;
            record->Area = ProfileMethods::CalculeNumericArea(record->WholeY(whole), experimental.OffsetGrid,
                                                              std::numeric_limits<double>::quiet_NaN());
        }
        // The stretch is kept for the walks while the budget holds it.
        if (alone && record->IsWindowed() && !record->HoldStretch()) record->DropSamples();
    }
}

void SamplesDrawnAgain::Sample(const CarrierExperimental& experimental, const CarrierPhase* phase,
                               CarrierReflection* reflection, const CarrierProfile& carrier, ProfileInfo& info)
{
    info_ = &info;
    // The inputs of the pass that sampled it: a walk may have moved the
    // record to the position of another line since.
    const double x = info.X;
    info.X = carrier.XPeak;
    info.MayWindowY = true;
    info.Profile->CalculeYNC(experimental, phase, reflection, info);
    info.X = x;
}

// ---------------------------------------------------------------- step 8

void ProcessProfileMethods::calculeConvolutionsProfiles(const CarrierExperimental& experimental,
                                                        const CarrierPhase*, const CarrierReflection*,
                                                        CarrierProfile& carrier, IPools& pools)
{
    if (pools.get_IsCancel()) return;
    if (carrier.CountProfiles <= 1 && !Has(carrier.InfosFT)) {
        if (Has(carrier.Infos)) carrier.Info = carrier.Infos->front();
        return;
    }
    ProfileInfo& main = OwnMainRecord(carrier);
    main.ExpandY();
    const std::vector<double>& grid = experimental.OffsetGrid;

    if (Has(carrier.InfosFT)) {
        InfoList& infos = *carrier.InfosFT;
        const std::size_t n = experimental.SGrid.size();
        const bool written = carrier.CountProfiles <= 1 && infos.size() == 1 && infos.front()->YFT.data() == main.YFT.data() &&
                             main.YFT.size() == n;
        if (!written) {
            main.YFT.Resize(n);
            ProfileMethods::ConvolutionFFT(infos, main.YFT.span());
        }
        ReleaseTransforms(carrier.InfosFT);
        if (n > 0) Math::RadixTwoPlan::ForSize(n).Transform(main.YFT.span(), true);
        const double lambda = Wavelength(experimental, carrier.RadiationIndex);
        main.Area = ProfileMethods::CalculeNumericArea(std::as_const(main.YFT).span(), experimental.SGrid) * 180.0 *
                    lambda / (std::cos(main.X / 2.0 * DegToRad) * std::numbers::pi);
        if (Has(carrier.TermsNC)) {
            if (main.Y.size() != grid.size())
                main.Y.assign(grid.size(), 0.0);
            else
                std::fill(main.Y.begin(), main.Y.end(), 0.0);
            main.YGrid = SampleGrid::NumericalConvolution;
            ProfileMethods::TransposeFT2XCN(main.Y, grid, experimental.SGrid, main, 1.0 / main.Area, experimental);
        }
    }

    if (!Has(carrier.Infos)) return;
    InfoList& infos = *carrier.Infos;
    // The convolutions read and write whole grids.
    for (const InfoPtr& record : infos) record->ExpandY();
    std::size_t first = 0;
    if (!Has(carrier.TermsFT)) {
        // The base profile: the last plain term, else the last term that can
        // be sampled in 2θ, else the first; it stands first and is not
        // convolved with itself.
        const auto chooseBase = [&](auto qualifies) {
            bool found = false;
            for (std::size_t i = 0; i < infos.size(); ++i) {
                if (!qualifies(*infos[i]->Profile)) continue;
                main.Y.assign(infos[i]->Y.begin(), infos[i]->Y.end());
                if (i != 0) std::swap(infos[i], infos[0]);
                found = true;
            }
            return found;
        };
        if (!chooseBase([](const ProfileBase& t) { return !t.get_HasSpecialNumConv(); }) &&
            !chooseBase([](const ProfileBase& t) { return t.get_CanRealSpace(); }))
            main.Y.assign(infos.front()->Y.begin(), infos.front()->Y.end());
        main.YGrid = SampleGrid::NumericalConvolution;
        first = 1;
    }
    for (std::size_t i = first; i < infos.size(); ++i) {
        if (pools.get_IsCancel()) return;
        infos[i]->Profile->NumericalConvolution(experimental, *infos[i], main, false);
    }
    main.Area = ProfileMethods::CalculeNumericArea(main.Y, grid, main.Step);
}

}  // namespace Dovrakel::Objects::Profiles
