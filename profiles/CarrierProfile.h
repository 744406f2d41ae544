#pragma once
// The per-peak set of the peak-profile pipeline: one per reflection (shared
// by its peaks) or one per peak. It holds the terms that apply to the peak
// sorted into groups, a record (ProfileInfo) per term, the records of the
// merged and summed terms and the peak's main record. Everything here is
// written and read only by the profile pipeline and the phase code, by the
// one thread that owns the reflection.
//
// Names used elsewhere for these fields: InfosNC is Infos, X is XPeak.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "language/CarrierLists.h"
#include "profiles/ProfileInfo.h"

namespace Dovrakel::Objects::AllCarrierss {

// A list that may be absent, held through one pointer.
template <class T>
using OptionalList = Math::OptionalList<T>;

class CarrierProfile {
public:
    using InfoList = std::vector<std::shared_ptr<Profiles::ProfileInfo>>;
    using TermList = Profiles::ProfileList;
    using TermPtr = std::shared_ptr<Profiles::ProfileBase>;
    using InfoPtr = std::shared_ptr<Profiles::ProfileInfo>;
    using InfoSlot = OptionalList<InfoPtr>;
    using TermSlot = OptionalList<TermPtr>;

    // Records of the terms calculated in real space and convolved numerically.
    InfoSlot Infos;
    // Records of the terms multiplied in Fourier space.
    InfoSlot InfosFT;
    // The main record of the peak; a lone term's record may stand in for it.
    InfoPtr Info;
    // The set's own main record, which Info is again at the start of a pass:
    // the profile of a later pass never lands in a term's record.
    InfoPtr InfoMain;

    // Term groups, parallel to the record lists; absent until a term joins.
    TermSlot TermsNC;    // real space, convolved numerically
    TermSlot TermsFT;    // Fourier space, transforms multiplied
    TermSlot TermsPsVoigt;  // members of the pseudo-Voigt sum
    InfoSlot InfosPsVoigt;
    InfoPtr InfoPsVoigt;  // record of the sum, Origin 6
    TermPtr TermPsVoigt;  // the sum term standing for the members
    InfoSlot InfosVoigt;  // records of the members of the Voigt sum

    // The groups of the crystallite-size and microstrain terms and the Voigt
    // sum: most sets have none of these, so they live in a block made when a
    // term first joins one of them.
    struct MergedGroups {
        TermSlot TermsSize;  // crystallite-size terms
        InfoSlot InfosSize;
        InfoPtr InfoSize;  // record of TermSize, Origin 4
        TermPtr TermSize;  // the lone size term, or the set's merged one
        TermSlot TermsStrain;
        InfoSlot InfosStrain;
        InfoPtr InfoStrain;
        TermPtr TermStrain;
        TermSlot TermsVoigt;  // members of the Voigt sum
        InfoPtr InfoVoigt;    // record of the sum, Origin 5
        TermPtr TermVoigt;
    };
    std::unique_ptr<MergedGroups> Groups;
    // The groups as they stand (all absent without the block).
    const MergedGroups& Read() const { return Groups ? *Groups : NoGroups(); }
    // The block, made when missing.
    MergedGroups& MakeGroups()
    {
        if (!Groups) Groups = std::make_unique<MergedGroups>();
        return *Groups;
    }
    static const MergedGroups& NoGroups()
    {
        static const MergedGroups none;
        return none;
    }

    double Intensity = 0.0;
    // Peak position (degrees 2θ).
    double XPeak = std::numeric_limits<double>::quiet_NaN();
    std::int32_t RadiationIndex = std::numeric_limits<std::int32_t>::min();
    std::int32_t CountNCPlain = 0;   // real-space terms without a convolution of their own
    std::int32_t CountProfiles = 0;  // terms sorted; after the final lists, terms in them
    bool HasRadiationProfiles = false;
    bool IsPeakSet = false;
    bool IgnoreRadiationProfiles = false;
    bool HasVoigt = false;
    bool HasPsVoigt = false;
    bool HasPsVoigtNotFFT = false;

    // "Reflection (h k l) at <XPeak>" with the indices of the first record of
    // Infos, else of InfosFT; "Peak at <XPeak>" without indices. XPeak in the
    // general format with six significant digits.
    std::string PeakToString() const;
};

}  // namespace Dovrakel::Objects::AllCarrierss
