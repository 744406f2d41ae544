#pragma once
// The results record of one DATA object: its label, measured data files,
// background functions, point count and further objects, with its own
// parameters and properties as a general record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "language/results/ResultsObjectsGeneral.h"

namespace Dovrakel::Results {

class ResultsData : public ResultsObjectsGeneral {
public:
    std::vector<std::shared_ptr<ResultsObjectsGeneral>> Objects;  // entries may be absent
    std::string Label;  // blank: the report labels it by position
    std::vector<std::string> DataFiles;
    std::vector<ResultsObjectsGeneral> BackgroundFunctions;
    std::int32_t Points = 0;  // measured points

    std::string ToString() const { return Label; }
};

}  // namespace Dovrakel::Results
