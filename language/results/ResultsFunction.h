#pragma once
// The record type of one background function. Functions report themselves
// through general records, so nothing fills it; it exists for its writer.

#include <string>
#include <vector>

#include "foundation/NumberESD.h"

namespace Dovrakel::Results {

using Plinthos::Numbers::NumberESD;

class ResultsFunction {
public:
    std::string Name;
    std::vector<NumberESD> Values;                    // single values
    std::vector<std::vector<NumberESD>> ValueArrays;  // written when there are no single values
};

}  // namespace Dovrakel::Results
