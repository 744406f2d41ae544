// The data context of an expression evaluation: the extremes of an
// experiment's measured data, read by the identifiers XMIN, XMAX, YMIN, YMAX,
// and the d-spacing range, wavelength and step that the experiment derives
// from them for its phases and convolution grid.
#pragma once

#include <limits>
#include <vector>

#include "foundation/Constants.h"

namespace Dovrakel::Math {

using Plinthos::NaN;

struct Point {
    double X = 0.0;
    double Y = 0.0;
};

// One per experiment; filled by the data objects, read by expression nodes.
// Shared read-only between the threads that pre-calculate the phases.
class CarrierToCalcule {
public:
    Point XMin{NaN, NaN};  // data point of smallest abscissa (abscissa, ordinate)
    Point XMax{NaN, NaN};  // data point of largest abscissa
    Point YMin{NaN, NaN};  // data point of smallest ordinate
    Point YMax{NaN, NaN};  // data point of largest ordinate

    // Wavelength of the strongest radiation line (ångström); 0 until a
    // radiation sets it.
    double Lambda = 0.0;
    // Smallest and largest d-spacing the pattern's 2θ range can show with its
    // radiation lines (ångström); the reflection lists of the cells span them.
    double DMin = 0.0;
    double DMax = 0.0;
    // Mean data step in degrees 2θ: the step δ of the numerical-convolution
    // grid (named XNCStep by the profile code).
    double meanStep = 0.0;
    // The 2θ abscissae (degrees, ascending) of each data segment, and each
    // segment's uniform step, NaN where its points are not evenly spaced. The
    // profile terms sample peaks on these arrays and locate peaks in them.
    std::vector<std::vector<double>> XGrids;
    std::vector<double> Steps;
};

}  // namespace Dovrakel::Math
