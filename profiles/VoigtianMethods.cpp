/*
 * Converts the Gaussian and Lorentzian widths of one peak record through BellLaws::ReciprocalWidth
 * and writes the result only into that record, which stays unchanged when it has fewer than two
 * widths.
 */
#include "profiles/VoigtianMethods.h"

#include "data/CarrierExperimental.h"
#include "profiles/BellBase.h"

namespace Dovrakel::Objects::Profiles {

void VoigtianMethods::CalculeHSVoigt(const CarrierExperimental& experimental, const CarrierPhase*,
                                     const CarrierReflection*, ProfileInfo& info)
{
    if (experimental.Radiations.empty() || info.ShapeValues.size() < 2) return;
    if (info.ShapeValuesS.size() != 2) info.ShapeValuesS.assign(2, 0.0);
    for (std::size_t k = 0; k < 2; ++k)
        info.ShapeValuesS[k] = BellLaws::ReciprocalWidth(experimental, info, info.ShapeValues[k]);
}

}  // namespace Dovrakel::Objects::Profiles
