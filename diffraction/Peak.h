#pragma once
// One line of a reflection: the reflection seen through one wavelength of the
// radiation, with its 2θ position, intensity and line index. The reflection
// sets position and intensity, calls PreCalcule to prepare the profile and
// CalculeYc to add intensity × profile into the calculated pattern. A peak
// combines its profile terms itself when profiles are calculated per peak,
// when its reflection gives no combined record, or when its line has terms of
// its own; otherwise it is drawn with the reflection's record.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "language/CarrierReflection.h"
#include "profiles/CarrierProfile.h"
#include "profiles/PatternAdditions.h"

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects::AllCarriers {
class CarrierExperimental;
class CarrierPhase;
}  // namespace Dovrakel::Objects::AllCarriers

namespace Dovrakel::Objects::Diffraction {

using AllCarriers::CarrierExperimental;
using AllCarriers::CarrierPhase;
using AllCarrierss::CarrierProfile;
using Math::CarrierReflection;

// One array of numbers per data file or interval.
using PatternSegments = std::vector<std::vector<double>>;

class Peak {
public:
    // How CalculeYc puts a peak onto the data grid.
    enum class Drawing : std::uint8_t { None, Direct, FFT, Numerical };

    Peak(IPools* pools, bool isPeakXI);

    double get_Position() const { return position_; }
    void set_Position(double value) { position_ = value; }
    double get_Intensity() const { return intensity_; }
    void set_Intensity(double value) { intensity_ = value; }
    std::int32_t get_LineIndex() const { return lineIndex_; }
    void set_LineIndex(std::int32_t value) { lineIndex_ = value; }
    bool get_IsPeakXI() const { return isPeakXI_; }
    // The peak's own combined record and context; null while the reflection's serve it.
    const CarrierProfile* get_CarrierProfile() const { return carrierProfile_.get(); }
    const CarrierReflection* get_Carrier() const { return carrier_.get(); }
    // The points the last drawing at the present values added.
    const Profiles::DrawnExtent& get_DrawnExtent() const { return drawn_; }
    void set_DrawnExtent(const Profiles::DrawnExtent& extent) { drawn_ = extent; }

    // Prepares the peak's profile (the eight pipeline steps when it combines
    // its terms itself), then checks the record it will be drawn with.
    void PreCalcule(const CarrierExperimental& experimental, const CarrierPhase* phase,
                    const CarrierReflection& reflection, const Profiles::ProfileList* reflectionTerms,
                    const CarrierProfile* reflectionRecord);
    // Adds the peak into the calculated pattern (one array per data grid);
    // returns the way it was drawn. A record of the reflection's that kept
    // no samples is sampled again in `reflection`'s context, as the pass did.
    Drawing CalculeYc(PatternSegments& yc, const CarrierExperimental& experimental, CarrierProfile* reflectionRecord,
                      CarrierReflection* reflection = nullptr);
    // Records, in order, the additions CalculeYc would make into yc (which
    // is only read for its lengths).
    Drawing CalculeYc(Profiles::PatternAdditions& additions, const PatternSegments& yc,
                      const CarrierExperimental& experimental, CarrierProfile* reflectionRecord,
                      CarrierReflection* reflection = nullptr);

    // The peak's own record, made when missing, takes the peak's values.
    void ProcessCarrierProfilePeak();
    // The peak's own context: its intensity and position, the reflection's
    // spacing and indices.
    void ProcessCarrierPeak(const CarrierReflection& reflection);
    // Appends the terms the reflection already sorted, except the terms the
    // pipeline made while merging.
    void CopyCarrierProfiles(const CarrierProfile* reflectionRecord);

private:
    bool IsCancelled() const;
    // Direct drawing of a lone term sampled on the data grid: out from the
    // peak while the samples exceed the cutoff, the points added kept in
    // `extent`; under held extents the points of `extent` instead.
    template <class Target>
    void AddDirect(Target&& y, std::size_t length, const std::vector<double>& x, const Profiles::ProfileInfo& info,
                   double scale, const CarrierExperimental& experimental, Profiles::DrawnExtent& extent) const;
    template <class Target>
    Drawing Draw(Target& yc, const CarrierExperimental& experimental, CarrierProfile* reflectionRecord,
                 CarrierReflection* reflection);

    IPools* pools_ = nullptr;
    // The phase of the last PreCalcule, with which a drawing samples again
    // what its record did not keep.
    const CarrierPhase* phase_ = nullptr;
    std::unique_ptr<CarrierProfile> carrierProfile_;
    std::unique_ptr<CarrierReflection> carrier_;
    double position_ = 0.0;
    // The points the last drawing at the present values added (the sides of
    // a derivative add these again).
    Profiles::DrawnExtent drawn_;
    double intensity_ = std::numeric_limits<double>::quiet_NaN();
    std::int32_t lineIndex_ = 0;
    bool isPeakXI_ = false;
};

}  // namespace Dovrakel::Objects::Diffraction
