#pragma once
// The per-peak profile pipeline and the factory of the profile keywords.
//
// A peak's profile is the convolution of every term that applies to it (the
// experimental's, its radiation line's, its phase's and its reflection's).
// The phase code runs eight steps on the peak's set (CarrierProfile), testing
// the run's cancellation after each:
//   1 InitializeInfoResult      the main record at the peak
//   2 SeparateProfilesInitial   every term into one group
//   3 SeparateProfilesVoigtians merged size and strain terms, the two analytic sums,
//     SepareteProfilesFinal     the final Fourier-space and real-space lists,
//     VerifyConvFFT             Fourier-space work needs a wavelength
//   4 ProcessInfos              one record per term, reused by position
//   5 preCalculeConv            widths of every term, the main record's window
//   6 calculeConvolutionsVoigtians  the sums' widths (Thompson–Cox–Hastings)
//   7 CalculeProfiles           transforms on the FFT grid, samples in 2θ
//   8 calculeConvolutionsProfiles   product and back transform, area, numerical
//                                   convolution of the real-space terms
// Bells that are symmetric are summed analytically: into a pseudo-Voigt
// (evaluated in real space or transformed) or, beside a Voigt or when the peak
// goes to Fourier space anyway, into a Voigt whose transform is used.
//
// Hot path: steps 4 to 8 run for every reflection of every pass, again for
// every numerical derivative. A repeated pass over the same sets allocates
// nothing: records and their arrays are reused by position; the transforms of
// the terms live in scratch of the calling thread (lent to their records for
// steps 7 and 8 only), so only the main record keeps a transform; the back
// transform runs in place with the shared plan of its length. No lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "profiles/CarrierProfile.h"
#include "language/ObjectFields.h"
#include "profiles/ProfileBase.h"

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects::Profiles {

using AllCarrierss::CarrierProfile;

// Largest grids a calculation may ask for: the FFT grid (points) and the
// numerical-convolution grid (an odd number of offsets). The experimental's
// grid construction applies them as well; sizes are computed in 64 bits.
inline constexpr std::int64_t MaxFFTGridSize = std::int64_t{1} << 22;
inline constexpr std::int64_t MaxConvolutionGridSize = (std::int64_t{1} << 20) + 1;

class ProcessProfileMethods {
public:
    using InfoList = CarrierProfile::InfoList;
    using Term = std::shared_ptr<ProfileBase>;

    ProcessProfileMethods() = delete;

    // Origin of the pseudo-Voigt sum's record (the Voigt sum's is OriginSum).
    static constexpr std::uint8_t OriginPsVoigtRecord = 6;

    // ---- the profile keywords ----
    // The factory every parent of profile terms hands its child blocks to:
    // true when the record's word is a profile keyword. Keeps the term that
    // position `count` of `profiles` held when it has exactly the keyword's
    // class (updated with the record), else makes a new one there stamped
    // with `origin`; `count` counts the profile children of this processing.
    static bool ProfileConstruct(const Dovrakel::ObjectFields& record, std::shared_ptr<ProfileList>& profiles,
                                 std::int32_t& count, std::uint8_t origin);

    // ---- the merged classes ----
    // The crystallite-size and the microstrain classes, whose terms a peak
    // merges into one of the class: how a term is recognised (exact class),
    // how the set's merged term is made, and how its record is computed from
    // the members' records (size true for the size group).
    struct MergedClass {
        const std::type_info* Type = nullptr;
        Term (*Make)() = nullptr;
        void (*Mean)(const CarrierExperimental& experimental, const CarrierPhase* phase,
                     const CarrierReflection* reflection, ProfileInfo& merged, const InfoList& members,
                     bool size) = nullptr;
    };
    // Written only before any pipeline runs (tests put stand-ins there).
    static MergedClass& SizeClass();
    static MergedClass& StrainClass();

    // ---- grid limits ----
    // The message for grids beyond the limits, the FFT grid first; none when both fit.
    static std::optional<std::string> GridSizeProblem(std::int64_t fftSize, std::int64_t convolutionSize);
    // Records 2220 (line 0, source "Experimental") for the experimental's
    // grids beyond the limits; false then.
    static bool VerifyGridSizes(const CarrierExperimental& experimental, IPools& pools);

    // ---- steps 1 to 3: grouping ----
    // The main record at the peak. A set that has no main record of its own
    // yet works in one the thread lends until a step needs a record that
    // outlives the pass (OwnMainRecord): a set whose lone term's record
    // becomes its profile never makes one.
    static void InitializeInfoResult(const CarrierExperimental& experimental, CarrierProfile& carrier);
    // The set's own main record, made from the lent one when Info is that.
    static ProfileInfo& OwnMainRecord(CarrierProfile& carrier);
    // Ends a pass however it ended: Info is never left on the lent record.
    static void SettleMainRecord(CarrierProfile& carrier);
    // Whether the members of the set's pseudo-Voigt sum keep no records of
    // their own: their widths are read only while the sum's are formed
    // (step 6), so they are worked out in records the thread lends.
    static bool LendsSumMembers(const CarrierProfile& carrier);
    // lineIndex −1 for a reflection-level set.
    static void SeparateProfilesInitial(const CarrierExperimental* experimental, const CarrierPhase* phase,
                                        const CarrierReflection* reflection, const ProfileList* reflectionTerms,
                                        CarrierProfile& carrier, IPools& pools, std::int32_t lineIndex);
    static void separateProfiles(CarrierProfile& carrier, const Term& term);
    static void SeparateProfilesVoigtians(const CarrierExperimental& experimental, CarrierProfile& carrier,
                                          IPools& pools);
    static void hasProfiles(CarrierProfile& carrier);
    static void SepareteProfilesFinal(CarrierProfile& carrier, IPools& pools);
    // Lets go of the terms the sorting of this thread's last set took out of
    // its lists and did not put back (the final lists and the end of a pass
    // call it).
    static void ReleaseEmptiedTerms();
    static void VerifyConvFFT(const CarrierExperimental& experimental, CarrierProfile& carrier, IPools& pools);
    // Asymmetry of the sum = the members' (NaN skipped), unless that is NaN.
    static void SplitSum(ProfileInfo& sum, const InfoList& members);

    // ---- steps 4 to 8: records, widths, sums, evaluation, convolution ----
    static void ProcessInfos(const CarrierExperimental& experimental, const CarrierPhase* phase,
                             const CarrierReflection* reflection, CarrierProfile& carrier, IPools& pools);
    static void initialSetInfo(const CarrierExperimental& experimental, const CarrierReflection* reflection,
                               const CarrierProfile& carrier, const Term& term, ProfileInfo& info);
    static void preCalculeConv(const CarrierExperimental& experimental, const CarrierPhase* phase,
                               const CarrierReflection* reflection, CarrierProfile& carrier, IPools& pools);
    static void calculeConvolutionsVoigtians(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                             const CarrierReflection* reflection, CarrierProfile& carrier,
                                             IPools& pools);
    // `extent`: the peak's drawn extent, which the sampling of a lone term
    // at the data points in per-peak mode covers under held extents.
    static void CalculeProfiles(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                CarrierReflection* reflection, CarrierProfile& carrier, bool isPeak,
                                IPools& pools, const DrawnExtent* extent = nullptr);
    static void calculeConvolutionsProfiles(const CarrierExperimental& experimental, const CarrierPhase* phase,
                                            const CarrierReflection* reflection, CarrierProfile& carrier,
                                            IPools& pools);
    // The analytic sum of the members' widths into the record of the sum
    // term `term` (step 6): ShapeValues, H, Eta, Asymmetry and, with a
    // radiation line, the term's reciprocal widths; nothing while a member
    // has no widths.
    static void SumWidths(const CarrierExperimental& experimental, const CarrierPhase* phase,
                          const CarrierReflection* reflection, const ProfileBase& term, ProfileInfo& sum,
                          const InfoList& members);
};

// A lone term's record whose samples the budget did not keep is sampled
// again, as the pass sampled it, for as long as this lives; then it keeps
// nothing again. Any other record is left as it is.
class SamplesDrawnAgain {
public:
    SamplesDrawnAgain(const CarrierExperimental& experimental, const CarrierPhase* phase,
                      CarrierReflection* reflection, const CarrierProfile& carrier, ProfileInfo& info)
    {
        if (info.SamplesDropped && info.Profile) Sample(experimental, phase, reflection, carrier, info);
    }
    SamplesDrawnAgain(const SamplesDrawnAgain&) = delete;
    SamplesDrawnAgain& operator=(const SamplesDrawnAgain&) = delete;
    ~SamplesDrawnAgain()
    {
        if (info_ != nullptr) info_->DropSamples();
    }

private:
    void Sample(const CarrierExperimental& experimental, const CarrierPhase* phase, CarrierReflection* reflection,
                const CarrierProfile& carrier, ProfileInfo& info);

    ProfileInfo* info_ = nullptr;
};

// Settles the set's main record when a pass ends, on every path (early
// returns on cancellation included).
class MainRecordPass {
public:
    explicit MainRecordPass(CarrierProfile& carrier) : carrier_(carrier) {}
    MainRecordPass(const MainRecordPass&) = delete;
    MainRecordPass& operator=(const MainRecordPass&) = delete;
    ~MainRecordPass()
    {
        ProcessProfileMethods::SettleMainRecord(carrier_);
        ProcessProfileMethods::ReleaseEmptiedTerms();
    }

private:
    CarrierProfile& carrier_;
};

}  // namespace Dovrakel::Objects::Profiles
