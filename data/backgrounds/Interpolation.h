#pragma once
// INTERPOLATION: the straight lines through a list of points [x y], a point
// written [x] taking its y from the measured data. The points' x must
// strictly increase once evaluated.

#include <array>
#include <optional>
#include <vector>

#include "data/FunctionBase.h"
#include "data/backgrounds/Polyline.h"

namespace Dovrakel::Objects::Functions {

class Interpolation final : public FunctionBase {
public:
    // Two or more arrays of one or two decimals.
    const SignatureTable* ParametersType() const override;
    const ParameterTable<ValueEntry>* ParameterPossibilities() const override;
    // 1132 with fewer than two points; 2310 for the first array of another
    // length than 1 or 2.
    void VerifyProcess() override;
    // The points evaluated for the current variables, then their (x, y); x
    // not strictly increasing is error 2500 charged to the x of the two
    // points (a problem variable during a refinement), and no line is drawn.
    void PreCalcule(const DataCarrier& data, const DataPoints& dataPoints) override;
    // The broken line through the points at every data point; nothing after the last point.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& dataPoints) const override;

    // One evaluated point as (x, y) (PointFromData); an absent point leaves the result as it is.
    void GetXY(const std::optional<std::vector<double>>& point, std::array<double, 2>& result,
               const DataPoints& dataPoints) const;

    // The arrays of the parameters at the last pre-calculation, one per
    // parameter; a new list only when the number of parameters changes.
    std::optional<std::vector<std::optional<std::vector<double>>>> points;

private:
    std::vector<PointXY> lines;  // the points as (x, y) at the last pre-calculation
    bool linesValid = false;     // two or more points with strictly increasing x
};

}  // namespace Dovrakel::Objects::Functions
