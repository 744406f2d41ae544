#pragma once
// DATASIMULATION: the sum of its background and fit functions evaluated on
// the abscissae of its INTERVAL children, with each interval's noise added
// and written as an XYE file while the script is built, so that a DATA object
// of the same script can read it. Its block takes no properties; its values
// may use script variables, nothing refinable.

#include "data/DataXYE.h"

namespace Dovrakel::Objects::Data {

class DataSimulation final : public DataXYE {
public:
    std::string_view ClassWord() const override { return "DATASIMULATION"; }

    const DependenceMask& Dependences() const override;
    const std::vector<PropertyType>* PropertiesType() const override { return nullptr; }
    const std::vector<std::string>* PropertyNames() const override { return nullptr; }
    const std::vector<ValueEntry>* PropertyPossibilities() const override { return nullptr; }

    // Marks the object for simulation when the record differs from the stored one.
    void Update(const Dovrakel::ObjectFields& record) override;
    // The data object's reset, the extremes made ready for a search, and the
    // interval list dropped: the block's intervals are made afresh.
    void ResetCounts() override;
    // Evenly spaced abscissae from xi to xf of every interval (xf included
    // when the range is a whole number of steps).
    void WriteXYInterval() override;
    // Checks, pattern, noise and files.
    void CalculeSymulation() override;
};

}  // namespace Dovrakel::Objects::Data
