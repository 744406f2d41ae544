/*
 * Adds up the measured points of both record lists; a list that was never created contributes
 * nothing to the total.
 */
#include "language/results/ResultsMain.h"

namespace Dovrakel::Results {

std::int32_t ResultsMain::TotalPoints() const
{
    std::int32_t total = 0;
    if (Experimentals)
        for (const ResultsExperimental& record : *Experimentals) total += record.Points;
    if (Datas)
        for (const ResultsData& record : *Datas) total += record.Points;
    return total;
}

}  // namespace Dovrakel::Results
