#pragma once
// EXCLUDEREGION: closed ranges [x1, x2] of the abscissa whose measured points
// take no part in the fit. A child of a data object, applied after its files
// are read and before its weights and calculated pattern are prepared: the
// points leave the data arrays, so a range inside a file splits that file's
// data into two segments.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Data {

// One array of numbers per data file (or segment of a file).
using Segments = std::vector<std::vector<double>>;

// A closed range [First, Second] of the abscissa.
struct ExcludedRange {
    double First = 0.0;
    double Second = 0.0;
};

// Removes every point with First <= x <= Second of any range from the
// segments. x holds the segments' ascending abscissae; y and e (either may be
// null) are cut like x, except that a segment of e without points (a file
// without a third column) stays without; steps (may be null) keeps one entry
// per segment, a split segment giving its entry to both halves. For each
// segment the ranges are tried in order; after a change the segment (or, after
// a removal, the one now in its place) is tried again from the first range.
// The case is chosen from the range and the segment's first and last
// abscissae, so a range inside a segment splits it even when no point lies
// in the range.
void RemoveRanges(const std::vector<ExcludedRange>& ranges, Segments& x, Segments* y, Segments* e,
                  std::vector<double>* steps);

class ExcludeRegion final : public ObjectBase {
public:
    // The block was processed as changed in the current run.
    bool RangesChanged = false;

    // ---- syntax: one or more ranges, each an array of two decimals ----
    // Variables and the data extremes only (xmin, xmax, ymin, ymax, evaluated
    // on the data as read).
    const DependenceMask& Dependences() const override;
    const SignatureTable* ParametersType() const override;
    const IdentifierTable* ParametersIdentifier() const override;
    const ParameterTable<ValueEntry>* ParameterPossibilities() const override;

    void AllwaysBeforeProcess() override { RangesChanged = false; }
    void AfterProcess() override { RangesChanged = true; }

    // A region is applied by Apply (or its steps), never calculated as a
    // pattern: these two are programming faults.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    void CalculeYc() override;

    // Every range whose first value is not below its second (NaN included):
    // error 2500 at the region's line, all ranges examined.
    using ObjectBase::VerifyPreCalcule;
    void VerifyPreCalcule(const Math::CarrierToCalcule* data);

    // The ranges evaluated on the data carrier, in script order.
    std::vector<ExcludedRange> Ranges(const Math::CarrierToCalcule* data) const;

    // Removes the points of every range (RemoveRanges) from the arrays.
    void Calcule(const Math::CarrierToCalcule* data, Segments& x, Segments* y, Segments* e,
                 std::vector<double>* steps) const;

    // The whole preparation a data object runs on freshly read arrays, each
    // step only while the run holds no error: the nodes, the parameters'
    // pre-calculation (limits and NaN), VerifyPreCalcule, Calcule. False when
    // the run is cancelled at the end (the arrays are then untouched unless
    // Calcule ran). The data object recomputes its extremes and steps after it.
    bool Apply(const Math::CarrierToCalcule* data, Segments& x, Segments* y, Segments* e,
               std::vector<double>* steps);

private:
    bool IsCancelled() const;
};

}  // namespace Dovrakel::Objects::Data
