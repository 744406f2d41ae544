/*
 * Turns a peak into a short text: its three reflection indices and its position, or the position
 * alone when no indices are known.
 */
#include "data/CarrierProfile.h"

#include "foundation/NumberFormat.h"

namespace Dovrakel::Objects::AllCarrierss {

std::string CarrierProfile::PeakToString() const
{
    const auto firstRecord = [](const std::optional<InfoList>& list) -> const Profiles::ProfileInfo* {
        return list && !list->empty() ? list->front().get() : nullptr;
    };
    const Profiles::ProfileInfo* record = firstRecord(Infos);
    // A non-null first entry of Infos wins even without HKL; InfosFT is not consulted then.
    if (!record) record = firstRecord(InfosFT);

    const std::string position = Plinthos::Numbers::Format(XPeak, "G6");
    if (!record || !record->HKL) return "Peak at " + position;
    const auto& [h, k, l] = *record->HKL;
    return "Reflection (" + std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + ") at " +
           position;
}

}  // namespace Dovrakel::Objects::AllCarrierss
