/*
 * Turns mu, sigma and the direction of a reflection into the Fourier size coefficient of a peak.
 * PreCalcule converts the two parameters into the pair DistributionA and DistributionB and, for a
 * lognormal, the moment weights; PreCalculeConv leaves five shape coefficients in the ExtraValues
 * of the peak. CalculeProfileFT joins both through SizeCoefficient at a given L, so it needs those
 * two steps done first. The reporting methods, GetSize and GetResults3DData, go back to the
 * parameter nodes or to the cached MeanSize.
 */
#include "profiles/SizeDistribution.h"
#include "foundation/Constants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "language/CarrierExperimental.h"
#include "foundation/NumberFormat.h"
#include "language/objects/PropertyBoolean.h"
#include "language/objects/PropertyEnumerator.h"

namespace Dovrakel::Objects::Profiles {

namespace {

using Plinthos::NaN;
constexpr double Sqrt2 = 1.4142135623730951;
constexpr double TwoSqrt2 = 2.8284271247461903;
constexpr double ThreeSqrt2 = 4.242640687119286;

// Domain and overflow errors give NaN and ∞ instead of exceptions.
using NaNPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

double Erfc(double x) { return boost::math::erfc(x, NaNPolicy()); }
// Regularised upper incomplete gamma Q(a, x) = Γ(a, x)/Γ(a), equal to 1 at x = 0. It divides by
// its own Γ(a), so SizeCoefficient multiplies by GammaRatio to bring its terms to one denominator.
double GammaQ(double a, double x) { return boost::math::gamma_q(a, x, NaNPolicy()); }

// Γ(k + top − i)/Γ(k + top) as the product 1/∏_{j=1..i}(k + top − j): a
// quotient of two Γ values overflows for large k.
double GammaRatio(double k, int top, int i)
{
    // Starting from 1 makes i = 0 return exactly 1. With k = 4, top = 3 and i = 2 the factors are
    // 6 and 5, giving 1/30, the same as Γ(5)/Γ(7) = 24/720.
    double product = 1;
    for (int j = 1; j <= i; ++j) product *= k + top - j;
    return 1 / product;
}

// The fallback covers an index past the end, a null entry, a property of another type and a value
// of Null. The null entry needs no test of its own, because dynamic_cast of a null pointer gives
// null.
EnumeratorProperty EnumeratorOr(const std::vector<std::unique_ptr<PropertyBase>>& properties, std::size_t index,
                                EnumeratorProperty fallback)
{
    if (index >= properties.size()) return fallback;
    const auto* property = dynamic_cast<const PropertyEnumerator*>(properties[index].get());
    if (property == nullptr) return fallback;
    const EnumeratorProperty value = property->get_Value();
    return value == EnumeratorProperty::Null ? fallback : value;
}

}  // namespace

const SignatureTable* SizeDistribution::ParametersType() const
{
    // A function-local static is built once, on the first call, so the returned pointer stays
    // valid between calls and the caller must not delete it. The other table getters work the same
    // way.
    static const SignatureTable table{std::vector<PropertyType>{PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* SizeDistribution::ParametersIdentifier() const
{
    static const IdentifierTable table{{"mu", "sigma"}};
    return &table;
}

const ParameterTable<BoundEntry>* SizeDistribution::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, Mu, false}, {0.0, Sigma, false}}};
    return &table;
}

const std::vector<PropertyType>* SizeDistribution::PropertiesType() const
{
    static const std::vector<PropertyType> types{PropertyType::Enumerator, PropertyType::Enumerator,
                                                 PropertyType::Boolean};
    return &types;
}

const std::vector<std::string>* SizeDistribution::PropertyNames() const
{
    static const std::vector<std::string> names{"Shape", "DistributionType", "MeanStandardDeviation"};
    return &names;
}

const std::vector<ValueEntry>* SizeDistribution::PropertyDefault() const
{
    // get_Shape, get_Type and get_MeanStandardDeviation repeat these values as their fallbacks.
    // Change both places together, or an absent property would mean something else than its
    // default.
    static const std::vector<ValueEntry> defaults{{EnumeratorProperty::Sphere, ShapeProperty},
                                                  {EnumeratorProperty::Lognormal, DistributionTypeProperty},
                                                  {true, MeanStandardDeviationProperty}};
    return &defaults;
}

const std::vector<ValueEntry>* SizeDistribution::PropertyPossibilities() const
{
    // A shape added here also needs a case in ShapeCoefficients, which otherwise gives NaN, and a
    // distribution needs its own branch in SizeCoefficient, which otherwise treats it as gamma.
    static const std::vector<ValueEntry> possibilities{
        {std::vector<EnumeratorProperty>{EnumeratorProperty::Sphere, EnumeratorProperty::Cube,
                                         EnumeratorProperty::Tetrahedron, EnumeratorProperty::Octahedron},
         ShapeProperty},
        {std::vector<EnumeratorProperty>{EnumeratorProperty::Lognormal, EnumeratorProperty::Gamma,
                                         EnumeratorProperty::York},
         DistributionTypeProperty}};
    return &possibilities;
}

EnumeratorProperty SizeDistribution::get_Shape() const
{
    return EnumeratorOr(Properties, ShapeProperty, EnumeratorProperty::Sphere);
}

EnumeratorProperty SizeDistribution::get_Type() const
{
    return EnumeratorOr(Properties, DistributionTypeProperty, EnumeratorProperty::Lognormal);
}

bool SizeDistribution::get_MeanStandardDeviation() const
{
    if (Properties.size() <= MeanStandardDeviationProperty) return true;
    const auto* property = dynamic_cast<const PropertyBoolean*>(Properties[MeanStandardDeviationProperty].get());
    if (property == nullptr || !property->Value) return true;
    return *property->Value;
}

void SizeDistribution::AfterProcess()
{
    ProfileBase::AfterProcess();
    // Raised after the base call, so that an assignment there cannot undo it. The sphere is exempt
    // because its coefficients ignore the indices.
    if (get_Shape() != EnumeratorProperty::Sphere) IsHKLDependent = true;
}

void SizeDistribution::PreCalcule(const Math::CarrierToCalcule* data, const CarrierReflection* reflection)
{
    ProfileBase::PreCalcule(data, reflection);
    if (IsCancelled()) return;
    // Constant parameters come from the cached ParametersValue; the others are evaluated for this
    // reflection. A missing value or node becomes NaN, which then runs through the whole
    // calculation.
    const auto value = [&](std::int32_t index) {
        if (CanCalculateBefore)
            return static_cast<std::size_t>(index) < ParametersValue.size() ? ParametersValue[index] : NaN;
        Math::Nodes::Node* node = GetParameterNode(index);
        return node != nullptr ? node->GetValue(data, reflection, nullptr) : NaN;
    };
    const double p = value(Mu), s = value(Sigma);
    const bool meanAndDeviation = get_MeanStandardDeviation();
    const EnumeratorProperty type = get_Type();
    // Without the mean and deviation option the two parameters already are the distribution's own
    // pair and stay as they are. The branches below replace them only when the option is set.
    DistributionA = p;
    DistributionB = s;
    if (meanAndDeviation && type == EnumeratorProperty::Lognormal) {
        // Inverts the lognormal moments. A mean of 100 with a deviation of 50 gives sigma = √ln
        // 1.25 ≈ 0.472 and mu ≈ 4.605 − 0.112 = 4.494, and exp(mu + sigma²/2) returns 100.
        const double sigma = std::sqrt(std::log(1 + (s / p) * (s / p)));
        DistributionA = std::log(p) - sigma * sigma / 2;
        DistributionB = sigma;
    } else if (meanAndDeviation && type == EnumeratorProperty::Gamma) {
        // DistributionA keeps the mean, since the gamma pair is mean and shape. For 100 and 50 the
        // shape is 4.
        DistributionB = (p / s) * (p / s);
    } else if (meanAndDeviation && type == EnumeratorProperty::York) {
        // The first two moments of the York density D^k·e^(−kD/m).
        if (s >= p) {
            // The error carries the nodes of both parameters that exist. The calculation goes on
            // afterwards with an exponent of zero or less.
            std::vector<Math::Nodes::Node*> nodes;
            for (std::int32_t i : {Mu, Sigma})
                if (Math::Nodes::Node* node = GetParameterNode(i)) nodes.push_back(node);
            pools()->AddErrorNode(TerminalLevel(), Line(), 2220, ObjectClass(),
                                  "York distribution needs sigma less than mu: Current " +
                                      Plinthos::Numbers::Format(p, "G4") + " and " +
                                      Plinthos::Numbers::Format(s, "G4"),
                                  &nodes, false);
        }
        // For a mean of 100 and a deviation of 50 the exponent is 3 and the size 75.
        // MeanOfDistribution uses the inverse relation, (3 + 1) · 75/3 = 100.
        DistributionB = (p / s) * (p / s) - 1;
        DistributionA = p - s * s / p;
    }
    if (type == EnumeratorProperty::Lognormal) {
        const double mu = DistributionA, sigma = DistributionB;
        const auto logMoment = [&](int j) { return j * mu + (j * sigma) * (j * sigma) / 2; };
        // The log moments are subtracted before the exponential, because E[D³] alone could
        // overflow for a large mu. The first weight is exactly 0.5, which the limit value 2 of
        // Erfc turns into 1.
        for (int i = 0; i < 4; ++i) LogMomentWeights[i] = 0.5 * std::exp(logMoment(3 - i) - logMoment(3));
    }
}

void SizeDistribution::CalculeYc(const CarrierExperimental&, const CarrierPhase*, const CarrierReflection*,
                                 ProfileInfo&, const DrawnExtent*) const
{
}

std::array<double, 5> SizeDistribution::ShapeCoefficients(EnumeratorProperty shape,
                                                          const std::array<std::int32_t, 3>& hkl)
{
    if (shape == EnumeratorProperty::Sphere) return {1, -1.5, 0, 0.5, 1};
    // Every shape has the cube's symmetry: indices sorted |h| ≥ |k| ≥ |l| with
    // absolute cosines give every sign and permutation the same coefficients.
    std::array<double, 3> v{std::fabs(static_cast<double>(hkl[0])), std::fabs(static_cast<double>(hkl[1])),
                            std::fabs(static_cast<double>(hkl[2]))};
    std::sort(v.begin(), v.end(), [](double x, double y) { return x > y; });
    const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const double a = v[0] / norm, b = v[1] / norm, c = v[2] / norm;
    // Tested on the sorted indices before division by the norm: sums of small whole numbers are
    // exact, so a boundary case such as (2, 1, 1) lands in the apex branch without rounding
    // trouble.
    const bool apex = v[0] >= v[1] + v[2];
    switch (shape) {
    case EnumeratorProperty::Cube:
        // The product (1 − ax)(1 − bx)(1 − cx) multiplied out. Along [100] it shrinks to 1 − x,
        // and the largest cosine a sets where it first reaches zero.
        return {1, -(a + b + c), a * b + b * c + c * a, -a * b * c, a};
    case EnumeratorProperty::Tetrahedron:
        // Both tetrahedron rows are a cube, (1 − c4·x)³, with c4 = √2·a here and t/√2 below. They
        // meet on a = b + c, where t = 2a.
        if (apex) return {1, -ThreeSqrt2 * a, 6 * a * a, -TwoSqrt2 * a * a * a, Sqrt2 * a};
        {
            const double t = a + b + c;
            return {1, -3 * t / Sqrt2, 1.5 * t * t, -t * t * t / TwoSqrt2, t / Sqrt2};
        }
    case EnumeratorProperty::Octahedron:
        // Along [100], where b = c = 0, this row becomes (1 − x/√2)³, so the longest column is √2
        // edges.
        if (apex)
            return {1, -3 * a / Sqrt2, 1.5 * (a * a - b * b - c * c),
                    (-a * a * a + 3 * a * (b * b + c * c) + 2 * (b * b * b + c * c * c)) / TwoSqrt2,
                    (a + b + c) / Sqrt2};
        // A direction outside the apex cone crosses faces of both halves.
        // The initial slope is the projected area over the volume (√3/2 over
        // √2/3 along [111] for an edge of 1), and the cubic meets the apex
        // row on a = b + c; both rows agree with the exact common volume of
        // the octahedron and its translate (tools/gen_polyhedron_shape_reference.py).
        return {1, -3 * (a + b + c) / TwoSqrt2, 0.75 * (2 * (a * b + b * c + c * a) - 1),
                (a * a * a + b * b * b + c * c * c - 3 * a * b * c) / Sqrt2, (a + b + c) / Sqrt2};
    default:
        return {NaN, NaN, NaN, NaN, NaN};
    }
}

void SizeDistribution::PreCalculeConv(const CarrierExperimental&, const CarrierPhase*,
                                      const CarrierReflection* reflection, ProfileInfo& info) const
{
    if (IsCancelled()) return;
    const EnumeratorProperty shape = get_Shape();
    // Relaxed order is enough because no other data is published through this value; a reader
    // needs just the number itself.
    MeanSize.store(shape == EnumeratorProperty::Sphere && !ParametersValue.empty() ? ParametersValue[0] : NaN,
                   std::memory_order_relaxed);
    // Without indices the three zeros stay. A sphere is unaffected, but for the other shapes the
    // norm is 0 and the cosines become NaN, so the size coefficient is NaN too.
    std::array<std::int32_t, 3> hkl{0, 0, 0};
    if (reflection != nullptr && reflection->HKL) hkl = *reflection->HKL;
    const std::array<double, 5> c = ShapeCoefficients(shape, hkl);
    info.ExtraValues.assign(c.begin(), c.end());
}

// Averages the shape polynomial over the population, weighted by volume. A crystallite contributes
// only if its size exceeds c4·L, so each power of L is paired with a moment of order 3 − i taken
// above that size. The sum is divided by the full third moment, which makes the result 1 at L = 0.
double SizeDistribution::SizeCoefficient(EnumeratorProperty type, double a, double b,
                                         const std::array<double, 4>& weights, const double* c, double L)
{
    double sum = 0;
    if (type == EnumeratorProperty::Lognormal) {
        const double mu = a, sigma = b;
        // At L = 0 the logarithm is −∞ and Erfc gives 2, while pow(0, 0) is 1. The first term is
        // then 1 · 0.5 · 2 = 1 and the others vanish.
        const double lnColumn = std::log(c[4] * L);
        for (int i = 0; i < 4; ++i) {
            // Saves a costly special function where the polynomial has no such term, as for x² of
            // the sphere.
            if (c[i] == 0) continue;
            // A moment of order j shifts the centre of the lognormal by j·sigma²; here j = 3 − i.
            const double argument = (lnColumn - mu - (3 - i) * sigma * sigma) / (sigma * Sqrt2);
            sum += c[i] * std::pow(L, i) * weights[i] * Erfc(argument);
        }
        return sum;
    }
    // The York density has D^k where the gamma density has D^(k−1), so its moments sit one step
    // higher in Γ.
    const int top = type == EnumeratorProperty::York ? 4 : 3;
    const double m = a, k = b;
    // The smallest contributing size c4·L in units of the scale m/k. With c4 = 1, L = 50, k = 3
    // and m = 75 it is 2.
    const double x = c[4] * L * k / m;
    for (int i = 0; i < 4; ++i) {
        if (c[i] == 0) continue;
        sum += c[i] * std::pow(L * k / m, i) * GammaRatio(k, top, i) * GammaQ(k + top - i, x);
    }
    return sum;
}

ProfileBase::Complex SizeDistribution::CalculeProfileFT(const CarrierExperimental&, const CarrierPhase*,
                                                        const CarrierReflection*, const ProfileInfo& info,
                                                        double L) const
{
    // The size test keeps SizeCoefficient, which reads c[0] to c[4], inside the vector when
    // PreCalculeConv has not filled it.
    if (IsCancelled() || info.ExtraValues.size() < 5) return {NaN, NaN};
    return {SizeCoefficient(get_Type(), DistributionA, DistributionB, LogMomentWeights, info.ExtraValues.data(), L),
            0.0};
}

std::pair<double, double> SizeDistribution::GetSize() const
{
    if (get_Shape() != EnumeratorProperty::Sphere) return {NaN, NaN};
    return MeanOfDistribution();
}

std::vector<Results::Results3DData> SizeDistribution::GetResults3DData(const Math::CarrierToCalcule*,
                                                                       const Eigen::Matrix3d& m1, const Eigen::Matrix3d&,
                                                                       std::uint8_t lattice, std::uint8_t axis,
                                                                       std::uint8_t laue)
{
    // Created once and then shared by the records of later calls, so the codes of the first call
    // remain in it.
    if (!Harmonics) {
        Harmonics = std::make_shared<Math::SHJarvinen>();
        Harmonics->LaueIndex = laue;
        Harmonics->LatticeIndex = lattice;
        Harmonics->AxisChoice = axis;
    }
    const EnumeratorProperty shape = get_Shape();
    Results::Results3DData::SphericalFunction radius;
    if (shape == EnumeratorProperty::Sphere) {
        const double half = MeanSize.load(std::memory_order_relaxed) / 2;
        // Captured by value, because the record keeps the function after this call has returned.
        radius = [half](double, double) { return half; };
    } else if (shape == EnumeratorProperty::Cube) {
        // The cube of the mean size: the distance from its centre to a face
        // along the unit direction of the lattice frame.
        const double half = MeanOfDistribution().first / 2;
        // With a mean size of 100 the radius is 50 along an axis and 50/0.577 ≈ 86.6 along [111].
        // The divisor cannot reach zero, since a unit vector has a component of at least 1/√3.
        radius = [half](double polar, double azimuth) {
            const double s = std::sin(polar);
            const double x = std::fabs(s * std::cos(azimuth)), y = std::fabs(s * std::sin(azimuth));
            const double z = std::fabs(std::cos(polar));
            return half / std::max({x, y, z});
        };
    }
    std::vector<Results::Results3DData> records;
    // Tetrahedron and octahedron set no radius function and end here with an empty list.
    if (!radius) return records;
    Results::Results3DData record(std::move(radius));
    record.Name = "SizeDistribution";
    record.Title = "SizeDistribution. Mean real size. Shape " + std::string(Enumerators::GetName(shape));
    record.Kind = 1;
    record.SetLatticeInfo(Results::Results3DData::ToMatrix(m1), lattice, axis, Harmonics);
    records.push_back(std::move(record));
    return records;
}

std::pair<double, double> SizeDistribution::MeanOfDistribution() const
{
    Math::Nodes::Node* muNode = GetParameterNode(Mu);
    Math::Nodes::Node* sigmaNode = GetParameterNode(Sigma);
    // Both nodes are required, even though the mean and deviation case reads mu alone.
    if (muNode == nullptr || sigmaNode == nullptr) return {NaN, NaN};
    const double p = muNode->GetValue(nullptr, nullptr, nullptr);
    if (get_MeanStandardDeviation()) return {p, muNode->get_ESD()};
    const double s = sigmaNode->GetValue(nullptr, nullptr, nullptr);
    // The parameters are the distribution's own pair here, so the mean is derived from them. Its
    // uncertainty is NaN because none is propagated from mu and sigma.
    switch (get_Type()) {
    case EnumeratorProperty::Gamma:
        return {p, NaN};
    case EnumeratorProperty::York:
        return {(s + 1) * p / s, NaN};
    default:
        return {std::exp(p + s * s / 2), NaN};
    }
}

}  // namespace Dovrakel::Objects::Profiles
