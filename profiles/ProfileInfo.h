#pragma once
// The record in which one profile term keeps what it computes for one peak,
// and the main record of a peak that receives the combined profile. A plain
// data class: the term operations (ProfileBase), the profile numerics
// (ProfileMethods), the per-peak pipeline and the phase code read and write
// its fields. Records persist from pass to pass; their arrays are reused
// while their length fits, so a repeated pass allocates nothing.
//
// Units: angles and widths in degrees 2θ, reciprocal quantities in 1/Å
// (s = 2 sin θ / λ). NaN in a width, height or area: not computed yet for
// the current peak, or not computable.

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/Constants.h"
#include "language/CarrierAlias.h"
#include "language/ProfileList.h"

namespace Dovrakel::Objects::Profiles {

using Plinthos::NaN;

// The values of a profile on the FFT grid. They live in the record's own
// array, or in storage that a caller lends (the pipeline keeps the term
// transforms of a thread in scratch of its own); either way the record reads
// and writes them through this one view. A record that never holds a
// transform (most records of the real-space path) keeps only a null pointer.
class TransformValues {
public:
    using Complex = std::complex<double>;

    TransformValues() = default;
    TransformValues(const TransformValues&) = delete;
    TransformValues& operator=(const TransformValues&) = delete;

    std::size_t size() const { return state_ ? state_->view.size() : 0; }
    bool empty() const { return size() == 0; }
    Complex* data() { return state_ ? state_->view.data() : nullptr; }
    const Complex* data() const { return state_ ? state_->view.data() : nullptr; }
    Complex& operator[](std::size_t i) { return state_->view[i]; }
    const Complex& operator[](std::size_t i) const { return state_->view[i]; }
    Complex* begin() { return data(); }
    Complex* end() { return data() + size(); }
    const Complex* begin() const { return data(); }
    const Complex* end() const { return data() + size(); }
    std::span<Complex> span() { return state_ ? state_->view : std::span<Complex>(); }
    std::span<const Complex> span() const { return state_ ? std::span<const Complex>(state_->view) : std::span<const Complex>(); }

    // Makes the values n long. Storage of length n already in use (lent or
    // own) is kept with its values; otherwise the record's own array is used,
    // reallocated only when its length differs, and a loan ends.
    void Resize(std::size_t n);
    // Uses `storage` (not owned; it must outlive its use here) until the next
    // Lend, Release or a Resize to another length; the values are not copied.
    void Lend(std::span<Complex> storage);
    // Back to the record's own array (its values are those it last held).
    void Release();
    bool IsLent() const { return state_ && state_->lent; }

private:
    struct State {
        std::vector<Complex> own;
        std::span<Complex> view;
        bool lent = false;
    };
    // Made by the first Resize or Lend.
    std::unique_ptr<State> state_;
};

// A list of numbers that most records never fill, held through one pointer:
// absent it costs 8 bytes, and reads as an empty std::vector. The first
// write that needs room makes the vector, which then stays (cleared, not
// freed) so that a repeated pass allocates nothing. Converts to the vector
// itself wherever one is asked for.
class ValuesOnDemand {
public:
    using Vector = std::vector<double>;

    ValuesOnDemand() = default;
    ValuesOnDemand(const ValuesOnDemand&) = delete;
    ValuesOnDemand& operator=(const ValuesOnDemand&) = delete;
    ValuesOnDemand& operator=(std::initializer_list<double> values)
    {
        Make().assign(values);
        return *this;
    }
    ValuesOnDemand& operator=(const Vector& values)
    {
        if (values.empty() && !values_) return *this;
        Make() = values;
        return *this;
    }

    // The values; an absent list reads as an empty one.
    const Vector& Read() const { return values_ ? *values_ : Empty(); }
    // The vector, made when absent.
    Vector& Make()
    {
        if (!values_) values_ = std::make_unique<Vector>();
        return *values_;
    }
    bool IsMade() const { return values_ != nullptr; }

    operator const Vector&() const { return Read(); }
    operator Vector&() { return Make(); }

    std::size_t size() const { return values_ ? values_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return values_ ? values_->capacity() : 0; }
    double* data() { return values_ ? values_->data() : nullptr; }
    const double* data() const { return values_ ? values_->data() : nullptr; }
    double& operator[](std::size_t i) { return (*values_)[i]; }
    const double& operator[](std::size_t i) const { return (*values_)[i]; }
    double& at(std::size_t i) { return Make().at(i); }
    const double& at(std::size_t i) const { return Read().at(i); }
    double* begin() { return data(); }
    double* end() { return data() + size(); }
    const double* begin() const { return data(); }
    const double* end() const { return data() + size(); }
    void clear()
    {
        if (values_) values_->clear();
    }
    void assign(std::size_t n, double value)
    {
        if (n == 0 && !values_) return;
        Make().assign(n, value);
    }
    template <class It>
    void assign(It first, It last)
    {
        if (first == last && !values_) return;
        Make().assign(first, last);
    }
    void assign(std::initializer_list<double> values) { *this = values; }
    void resize(std::size_t n, double value = 0.0)
    {
        if (n == 0 && !values_) return;
        Make().resize(n, value);
    }
    void push_back(double value) { Make().push_back(value); }

    friend bool operator==(const ValuesOnDemand& a, const Vector& b) { return a.Read() == b; }

private:
    static const Vector& Empty()
    {
        static const Vector none;
        return none;
    }
    std::unique_ptr<Vector> values_;
};

// The grid on which a record's Y lies; the area and width measures follow it.
enum class SampleGrid : std::uint8_t {
    None,                  // nothing sampled yet
    Data,                  // the data segment IndexSegment, peak at IndexX
    NumericalConvolution,  // the experimental's numerical-convolution grid, peak at its centre
    Points,                // none kept: the drawing evaluates the term at the data points
    Own,                   // the record's own offsets (k − c)·OwnStep about the peak (ProfileInfo::OwnStep)
};

// The data points a peak is drawn over. A drawing of a pattern at the
// present values ends each walk where the profile falls to the cutoff and
// writes here the points it added; a drawing under
// CarrierExperimental::HoldExtents (both sides of a numerical derivative)
// adds exactly these points again, whatever the displaced profile gives
// there, so that no point enters or leaves a peak between the two sides and
// a column is the derivative of the drawn profile.
struct DrawnExtent {
    std::int32_t Segment = -1;
    std::int32_t First = 0;
    std::int32_t Last = -1;

    // Whether the extent stands for points of segment `segment`, of `size`
    // points: none (First > Last), or some of them.
    bool Covers(std::int32_t segment, std::size_t size) const
    {
        return Segment == segment && (First > Last || (First >= 0 && static_cast<std::size_t>(Last) < size));
    }
};

// A phase of more reflections than this keeps the samples of a lone term on
// the numerical-convolution grid as the stretch that holds them (far less
// memory); a smaller one keeps the whole grid, which its walks read in place
// (faster). A lone bell sampled on a grid of its own keeps only its stretch
// in a phase of any size, and one drawn at the points keeps no samples.
inline constexpr std::size_t CompactProfileReflections = 8192;

class ProfileInfo {
public:
    static constexpr std::int32_t NotLocated = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int32_t WindowMinUnset = std::numeric_limits<std::int32_t>::max();
    static constexpr std::int32_t WindowMaxUnset = std::numeric_limits<std::int32_t>::min();

    // The record of `profile` for one peak; null for a peak's main record.
    explicit ProfileInfo(std::shared_ptr<ProfileBase> profile = nullptr);
    ProfileInfo(const ProfileInfo&) = delete;
    ProfileInfo& operator=(const ProfileInfo&) = delete;
    ~ProfileInfo();

    // Samples per unit area, on the data segment of the peak (one per point)
    // when the term is sampled there, else on the numerical-convolution grid:
    // the whole grid, or only the stretch that holds its samples (IsWindowed).
    std::vector<double> Y;
    // The transform on the FFT grid (FFT order); in a main record the product
    // of the transforms of the peak's Fourier-space terms.
    TransformValues YFT;
    // Main record only: work array of the aberration convolutions, as long as Y.
    ValuesOnDemand YWork;
    // Written by CalculeH: [0] Gaussian and [1] Lorentzian FWHM of a bell;
    // the shape widths and limits of an aberration term.
    std::vector<double> ShapeValues;
    // Written by CalculeHS: the component widths in reciprocal units, or the
    // per-peak constants of the dislocation-type terms.
    ValuesOnDemand ShapeValuesS;
    // Further per-family values (half factors of a split pseudo-Voigt; sizes, strain).
    ValuesOnDemand ExtraValues;
    // Miller indices of the reflection; none for a user peak without indices.
    std::optional<std::array<std::int32_t, 3>> HKL;
    // The term the record belongs to; null for a main record.
    std::shared_ptr<ProfileBase> Profile;
    // Width holder that a user-expression term exposes as FWHM; made on first use.
    std::unique_ptr<Math::CarrierAliasProfile> Alias;

    double X = 0.0;          // peak position 2θ₀
    double Height = NaN;     // maximum of the unit-area profile (1/degree)
    double Beta = NaN;       // integral breadth, area / maximum
    double Area = NaN;       // area as sampled (1 for an analytic bell)
    double Step = 0.0;       // grid step at the peak
    double H = NaN;          // FWHM of the term
    double HS = NaN;         // FWHM in reciprocal units
    double Fwhm = NaN;       // FWHM as reported
    double EtaFT = NaN;      // Lorentzian weight of a pseudo-Voigt-type transform
    double DS2X = 0.0;       // λ / cos θ₀ · 180/π: reciprocal offset to 2θ offset; 0 without radiation
    double Asymmetry = 0.0;  // from the SPLIT child: left width H(1 − A), right width H(1 + A)
    double HeightLeft = NaN;
    double HeightRight = NaN;
    double Eta = NaN;        // Lorentzian fraction of a pseudo-Voigt
    std::int32_t IndexX = 0;          // data point at or below X in its segment; NotLocated = never located
    std::int32_t RadiationIndex = 0;  // the peak's line in the experimental's radiation list
    std::int32_t IndexSegment = 0;    // data segment holding X
    std::int32_t IndexMin = 0;        // first grid index of the evaluated window
    std::int32_t IndexMax = 0;        // last grid index of the evaluated window
    bool IsCalculated = false;        // evaluated in the current pass
    SampleGrid YGrid = SampleGrid::None;  // written with Y by the sampling
    std::uint8_t Origin = 0;          // the term's Origin, or the pipeline's code of a sum record

    // Whether Y holds only a stretch of the numerical-convolution grid:
    // grid indices YLow() … YHigh() of a grid GridLength long, every other
    // sample 0 but the grid's last one, YLast. The stretch starts at grid
    // index YFirst; a mirrored one (the two halves equal to the last bit)
    // holds only the half from its centre YFirst up, Y[k] standing for the
    // samples at YFirst ± k. A record whose combined profile is its own keeps
    // its samples so, and the whole grid is never held per peak; every
    // reader of such a Y goes through GridValue or WholeY.
    bool IsWindowed() const { return GridLength >= 0; }
    std::ptrdiff_t YLow() const
    {
        return YMirrored ? YFirst - static_cast<std::ptrdiff_t>(Y.size()) + 1 : IsWindowed() ? YFirst : 0;
    }
    std::ptrdiff_t YHigh() const { return (IsWindowed() ? YFirst : 0) + static_cast<std::ptrdiff_t>(Y.size()) - 1; }
    // The sample at grid index k (within the grid).
    double GridValue(std::ptrdiff_t k) const
    {
        if (!IsWindowed()) return Y[static_cast<std::size_t>(k)];
        std::ptrdiff_t at = k - YFirst;
        if (YMirrored && at < 0) at = -at;
        if (at >= 0 && at < static_cast<std::ptrdiff_t>(Y.size())) return Y[static_cast<std::size_t>(at)];
        return k == GridLength - 1 ? YLast : 0.0;
    }
    // The number of grid samples Y stands for.
    std::size_t GridSize() const { return IsWindowed() ? static_cast<std::size_t>(GridLength) : Y.size(); }
    // Every sample of the grid: Y itself, or, for a stretch, the whole grid
    // written into `scratch`.
    std::span<const double> WholeY(std::vector<double>& scratch) const;
    // Y back to the whole grid (a stretch is written out; nothing else
    // changes but the budget, which the whole grid is not held from).
    void ExpandY();
    // The stretch's bytes held from the cache budget as Y holds them now:
    // false, and nothing held, when the budget refuses them.
    bool HoldStretch();
    // Frees Y and holds nothing: the record keeps no samples until it is
    // sampled again.
    void DropSamples();
    // The samples exist, kept or to be drawn again, or the shape is drawn at the points.
    bool HasSamples() const { return !Y.empty() || SamplesDropped || YGrid == SampleGrid::Points; }
    // Asks the numerical-convolution sampling to keep only the stretch that
    // holds the samples; set by the pipeline for the record of a lone term of
    // a large phase.
    bool MayWindowY = false;
    // Lets a term that can (ProfileBase::get_DrawsAtPoints) leave its shape
    // unsampled, to be evaluated at the data points by the drawing (YGrid
    // Points); set by the pipeline for the record of a lone term, which no
    // other term is convolved with.
    bool MayDrawAtPoints = false;
    // > 0: Y holds a stretch of the record's own grid of GridLength offsets
    // (k − c)·OwnStep, c = (GridLength − 1)/2, sampled for a lone term wider
    // than the data steps; 0: any other grid.
    double OwnStep = 0.0;
    bool YMirrored = false;
    // The stretch of a lone term is kept from the pass that samples it to
    // the walks that read it (the pattern, the intensity-only rows, the
    // results) while its bytes fit the process's cache budget; they are
    // KeptBytes of it. Over the budget the record keeps no samples
    // (SamplesDropped: Y empty, no stretch) and each reader samples it again
    // into the thread's scratch, to the same bits.
    bool SamplesDropped = false;
    std::int32_t YFirst = 0;
    std::int32_t GridLength = -1;  // -1: Y is not a stretch
    std::uint32_t KeptBytes = 0;
    double YLast = 0.0;

    // "Reflection (h k l) at X" with the indices, else "Peak at X"; X in the
    // general format with six significant digits.
    std::string PeakToString() const;
};

}  // namespace Dovrakel::Objects::Profiles
