/*
 * Names a peak for messages: the indices come from one stored record, the position from the set
 * itself.
 */
#include "profiles/CarrierProfile.h"

#include "language/CarrierReflection.h"
#include "profiles/ProfileInfo.h"

namespace Dovrakel::Objects::AllCarrierss {

std::string CarrierProfile::PeakToString() const
{
    const auto firstRecord = [](const InfoSlot& list) -> const Profiles::ProfileInfo* {
        return list && !list->empty() ? list->front().get() : nullptr;
    };
    const Profiles::ProfileInfo* record = firstRecord(Infos);
    // A first record without indices still wins; InfosFT is not consulted then.
    if (!record) record = firstRecord(InfosFT);

    return Math::PeakName(record ? record->HKL : std::nullopt, XPeak);
}

}  // namespace Dovrakel::Objects::AllCarrierss
