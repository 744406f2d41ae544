// Planar faults, size distributions, the Fourier-space shift and asymmetry
// terms and the user-expression profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <fstream>
#include <sstream>
#include <tuple>

#include "language/CarrierPhase.h"
#include "profiles/Fault.h"
#include "profiles/FourierShift.h"
#include "profiles/ProfileFunction.h"
#include "profiles/SizeDistribution.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {
namespace {

using Dovrakel::Objects::AllCarriers::CarrierPhase;
using Indices = ReflectionToSubcomponent::Indices;

// Reads single profile terms from text, prepares them for one peak and compares the values they
// return with closed forms, exact constants or a reference table. The text goes through the
// fixture's pools to become a term; PreCalcule, then PreCalculeConv, ready the term and a per-peak
// record, and that record is passed to the calculation calls with the same carrier and peak.
// Messages gather in the pools, where Errors() reads them. The framework builds a new fixture for
// each TEST_F, so messages pile up within a test but don't leak into the next. Static helpers are
// tested without the fixture.
class FourierTerms : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;

    template <class T>
    std::shared_ptr<T> Make(const std::string& text)
    {
        return Dovrakel::Objects::ObjectBase::Create<T>(ReadOne(*pools, text), false);
    }
    std::vector<std::tuple<int, int, std::string>> Errors() const
    {
        std::vector<std::tuple<int, int, std::string>> rows;
        // Comparing the whole list checks the number and order of messages too, so an extra or
        // repeated message fails a test just as a missing one does.
        for (const Dovrakel::Error& e : pools->ErrorsRead()) rows.emplace_back(e.Line, e.Code, e.Detail);
        return rows;
    }
    // The record of a term for a peak, prepared as the pipeline prepares it.
    std::unique_ptr<ProfileInfo> Prepared(ProfileBase& term, const CarrierReflection& peak,
                                          const CarrierPhase* phase = nullptr)
    {
        // The order matters: the term is readied for the experiment first, then for this peak,
        // with its results going into the new record. Later calls for the peak must be given this
        // same record.
        term.PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
        auto info = Record(*experiment.carrier, peak.XPeak, peak.HKL);
        term.PreCalculeConv(*experiment.carrier, phase, &peak, *info);
        return info;
    }
};

// ---- FAULT ----

TEST(FaultMethods, FamiliesSplitByTheirGroupingValue)
{
    // Four planes are given but eight members are expected, as each plane also counts with its
    // opposite. The index sum splits them: 1+1+1 = 3 leaves (1 1 1) and its opposite, two members,
    // while -1+1+1 = 1 in size covers the other six.
    const auto components = FaultMethods::GetSubcomponents({{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}});
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0]->HKL, (Indices{1, 1, 1}));
    EXPECT_EQ(components[0]->Members.size(), 2u);
    EXPECT_EQ(components[1]->HKL, (Indices{-1, 1, 1}));
    EXPECT_EQ(components[1]->Members.size(), 6u);

    // All three sums are 2, so the family stays whole: three planes and their opposites make six
    // members.
    const auto cube = FaultMethods::GetSubcomponents({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
    ASSERT_EQ(cube.size(), 1u);
    EXPECT_EQ(cube[0]->Members.size(), 6u);

    // Sigma follows the remainder modulo 3 taken as non-negative: 0 gives 0, 1 gives 1 and 2 gives
    // -1. So -2 counts as 1 and gives 1, and -1 counts as 2 and gives -1. The C++ % operator keeps
    // the sign of a negative operand, which is why negative inputs are in the list.
    const std::pair<int, int> sigmas[] = {{-1, -1}, {-2, 1}, {3, 0}, {0, 0}, {4, 1}, {5, -1}};
    for (const auto& [l0, sigma] : sigmas) EXPECT_EQ(FaultMethods::CalculeSigmaL0(l0), sigma) << l0;
}

TEST_F(FourierTerms, FaultTransform)
{
    CarrierPhase cubic;
    cubic.LaueIndex = 10;
    // The index sum is -1+1+1 = 1, not a multiple of 3, so this peak does respond to faults.
    const CarrierReflection peak = Peak(38.0, std::array{-1, 1, 1}, 1.0, 2.338);
    {
        // With both probabilities zero the factor must be exactly one, with no rounding residue,
        // at zero, positive and negative L alike.
        const auto fault = Make<Fault>("FAULT 0 0\n");
        const auto info = Prepared(*fault, peak, &cubic);
        for (double L : {0.0, 3.0, 50.0, -20.0})
            EXPECT_EQ(fault->CalculeProfileFT(*experiment.carrier, &cubic, &peak, *info, L),
                      ProfileBase::Complex(1.0, 0.0))
                << L;
    }
    const auto fault = Make<Fault>("FAULT 0.05 0.02\n");
    const auto info = Prepared(*fault, peak, &cubic);
    ASSERT_EQ(info->ExtraValues.size(), 6u);
    for (double L : {5.0, 40.0, 200.0}) {
        const auto plus = fault->CalculeProfileFT(*experiment.carrier, &cubic, &peak, *info, L);
        const auto minus = fault->CalculeProfileFT(*experiment.carrier, &cubic, &peak, *info, -L);
        // A even and Q odd in L; the phase factor is conjugated: F(−L) = conj(F(L)).
        EXPECT_NEAR(minus.real(), plus.real(), 1e-15);
        EXPECT_NEAR(minus.imag(), -plus.imag(), 1e-15);
        // Faults damp the coefficients, so the modulus has to stay strictly below one at these
        // non-zero lengths.
        EXPECT_LT(std::abs(plus), 1.0);
    }
    // A component with L0 ≡ 0 (mod 3) is untouched.
    const CarrierReflection third = Peak(38.0, std::array{1, 1, 1}, 1.0, 2.338);
    const auto untouched = Prepared(*fault, third, &cubic);
    EXPECT_EQ(fault->CalculeProfileFT(*experiment.carrier, &cubic, &third, *untouched, 30.0),
              ProfileBase::Complex(1.0, 0.0));
    EXPECT_TRUE(Errors().empty());

    // Not a cubic phase: the message once, however many peaks.
    CarrierPhase hexagonal;
    hexagonal.LaueIndex = 8;
    // Both calls use the same term object, so what limits the message to one has to last from one
    // peak to the next. The records are discarded because only the messages matter here.
    Prepared(*fault, peak, &hexagonal);
    Prepared(*fault, third, &hexagonal);
    EXPECT_EQ(Errors(), (std::vector<std::tuple<int, int, std::string>>{
                            {1, 2220, "The Fault model only can be used for FCC structure."}}));
}

TEST_F(FourierTerms, FaultProbabilitiesOutsideTheModelAreReported)
{
    CarrierPhase cubic;
    cubic.LaueIndex = 9;
    const CarrierReflection peak = Peak(38.0, std::array{-1, 1, 1}, 1.0, 2.338);
    struct Case {
        const char* text;
        std::vector<std::tuple<int, int, std::string>> errors;
    };
    // The first pair must be refused with a message naming the values, reflection and position.
    // The second, with a beta of 0.3, is still accepted, so the limit can't be tightened past it
    // unnoticed.
    const Case cases[] = {
        {"FAULT 0.9 0.9\n",
         {{1, 2220, "The alpha and beta of Fault are outside the range of the model: Current 0.9 and 0.9 for "
                    "Reflection (-1 1 1) at 38"}}},
        {"FAULT 0.01 0.3\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases share one fixture, so messages from the previous case would otherwise be
        // counted in this one.
        pools->ErrorsClear();
        const auto fault = Make<Fault>(c.text);
        const auto info = Prepared(*fault, peak, &cubic);
        EXPECT_EQ(Errors(), c.errors);
        if (c.errors.empty()) {
            // Only accepted probabilities have to give a usable number; a NaN or infinity here
            // would mean the range check let through a pair the formula can't handle.
            EXPECT_TRUE(std::isfinite(fault->CalculeProfileFT(*experiment.carrier, &cubic, &peak, *info, 40).real()));
        }
    }
}

// ---- SIZEDISTRIBUTION ----

TEST(SizeDistributionShape, EveryShapeClosesAtItsLongestColumnForEverySignAndOrder)
{
    const Indices triples[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 1, 0}, {2, -1, 1}, {-3, 1, 2}, {1, 1, 1}, {4, 1, 1}};
    for (EP shape : {EP::Sphere, EP::Cube, EP::Tetrahedron, EP::Octahedron}) {
        for (const Indices& hkl : triples) {
            SCOPED_TRACE(testing::Message()
                         << Dovrakel::Enumerators::GetName(shape) << " " << hkl[0] << " " << hkl[1] << " " << hkl[2]);
            const auto c = SizeDistribution::ShapeCoefficients(shape, hkl);
            // This stops the test before the division below if the last coefficient is zero or
            // negative.
            ASSERT_GT(c[4], 0);
            // The first four coefficients form a cubic in column length over size, and the
            // reciprocal of the fifth is the length at which it reaches zero. For a cube along (1
            // 0 0) they are 1, -1, 0, 0 and 1, so x = 1 and 1 - x = 0.
            const double x = 1 / c[4];
            EXPECT_NEAR(c[0] + c[1] * x + c[2] * x * x + c[3] * x * x * x, 0.0, 1e-12);
            // Reorders the indices and flips one sign: (2 -1 1) becomes (1 -2 -1). The comparison
            // is exact, so equivalent directions may not differ even by rounding.
            Indices permuted{hkl[2], -hkl[0], hkl[1]};
            EXPECT_EQ(SizeDistribution::ShapeCoefficients(shape, permuted), c);
        }
    }
    EXPECT_EQ(SizeDistribution::ShapeCoefficients(EP::Cube, {1, 0, 0}), (std::array<double, 5>{1, -1, 0, 0, 1}));
}

// One line of the reference table, with the fields in column order. A is the expected real
// coefficient at length L.
struct ReferenceRow {
    std::string distribution, shape;
    Indices hkl;
    double mean, deviation, L, A;
};

std::vector<ReferenceRow> SizeReference()
{
    std::ifstream in(std::string(DOVRAKEL_SOURCE_DIR) + "/tests/profiles/size_distribution_reference.tsv");
    std::vector<ReferenceRow> rows;
    std::string line;
    // Drops the heading line. If the file can't be opened, this and the loop both fail quietly and
    // the result is empty, which the row count in the calling test catches.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ReferenceRow r;
        // Extraction splits on any white space, so tabs work as separators as long as the
        // distribution and shape names hold no spaces.
        fields >> r.distribution >> r.shape >> r.hkl[0] >> r.hkl[1] >> r.hkl[2] >> r.mean >> r.deviation >> r.L >> r.A;
        rows.push_back(r);
    }
    return rows;
}

TEST_F(FourierTerms, SizeCoefficientsEqualTheIntegratedColumnLengths)
{
    const auto rows = SizeReference();
    // Guards against a missing or cut-off table, which would otherwise let the loop pass with
    // little or nothing checked. It must be updated when rows are added.
    ASSERT_EQ(rows.size(), 112u);
    for (const ReferenceRow& r : rows) {
        SCOPED_TRACE(r.distribution + " " + r.shape + " L " + std::to_string(r.L));
        std::ostringstream text;
        // The stream writes six significant digits by default, so a mean or deviation with more
        // digits in the table would reach the term rounded.
        text << "SIZEDISTRIBUTION " << r.mean << " " << r.deviation << "\n    Shape " << r.shape
             << "\n    DistributionType " << r.distribution << "\n";
        const auto term = Make<SizeDistribution>(text.str());
        const CarrierReflection peak = Peak(40.0, r.hkl);
        const auto info = Prepared(*term, peak);
        const auto a = term->CalculeProfileFT(*experiment.carrier, nullptr, &peak, *info, r.L);
        EXPECT_NEAR(a.real(), r.A, 1e-10);
        // The size coefficients are purely real, so the imaginary part has to be exactly zero, not
        // merely small.
        EXPECT_EQ(a.imag(), 0.0);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FourierTerms, SizeDistributionPairsAndMeanSizes)
{
    const auto gamma = Make<SizeDistribution>("SIZEDISTRIBUTION 50 25\n    DistributionType Gamma\n");
    gamma->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
    EXPECT_EQ(gamma->DistributionA, 50.0);
    // The mean and deviation are turned into the gamma pair: the second value is (50/25)^2 = 4,
    // while the first stays the mean.
    EXPECT_EQ(gamma->DistributionB, 4.0);
    EXPECT_EQ(gamma->GetSize().first, 50.0);

    const auto cube = Make<SizeDistribution>("SIZEDISTRIBUTION 50 25\n    Shape Cube\n");
    EXPECT_TRUE(cube->IsHKLDependent);
    // A cube's size depends on direction, so there is no single value to report and NaN marks
    // that. NaN never equals itself, hence isnan.
    EXPECT_TRUE(std::isnan(cube->GetSize().first));

    // With MeanStandardDeviation off, 10 and 5 are used directly as the distribution's own pair,
    // giving a mean size of 6*10/5 = 12.
    const auto york = Make<SizeDistribution>("SIZEDISTRIBUTION 10 5\n    DistributionType York\n"
                                             "    MeanStandardDeviation false\n");
    EXPECT_DOUBLE_EQ(york->GetSize().first, 6 * 10 / 5.0);

    // The deviation of 20 exceeds the mean of 10, which York can't represent. The expected list
    // has just this message, so the three terms above must have raised none.
    const auto wrongYork = Make<SizeDistribution>("SIZEDISTRIBUTION 10 20\n    DistributionType York\n");
    wrongYork->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::tuple<int, int, std::string>>{
                            {1, 2220, "York distribution needs sigma less than mu: Current 10 and 20"}}));
}

TEST_F(FourierTerms, SizeDistributionSurfaces)
{
    const Eigen::Matrix3d cubic = 16 * Eigen::Matrix3d::Identity();
    const auto sphere = Make<SizeDistribution>("SIZEDISTRIBUTION 100 20\n");
    Prepared(*sphere, Peak(40.0, std::array{1, 1, 1}));
    const auto spheres = sphere->GetResults3DData(nullptr, cubic, cubic.inverse(), 6, 0, 10);
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0].Title, "SizeDistribution. Mean real size. Shape Sphere");
    EXPECT_EQ(spheres[0].Name, "SizeDistribution");
    EXPECT_EQ(spheres[0].Kind, 1);
    // The radius is half the given size of 100 and the same at whatever angles are asked for.
    EXPECT_EQ(spheres[0].Function()(0.3, 1.2), 50.0);
    EXPECT_EQ(spheres[0].Harmonics(), sphere->Harmonics);
    EXPECT_EQ(sphere->Harmonics->LaueIndex, 10);

    const auto cube = Make<SizeDistribution>("SIZEDISTRIBUTION 100 20\n    Shape Cube\n");
    const auto cubes = cube->GetResults3DData(nullptr, cubic, cubic.inverse(), 6, 0, 10);
    ASSERT_EQ(cubes.size(), 1u);
    const double pi = std::numbers::pi;
    EXPECT_NEAR(cubes[0].Function()(0.0, 0.0), 50.0, 1e-12);
    // The surface gives the distance from the centre: 50 to the middle of a face, and 50 times the
    // root of 2, about 70.7, to the middle of an edge at 90 and 45 degrees.
    EXPECT_NEAR(cubes[0].Function()(pi / 2, pi / 4), 50.0 * std::sqrt(2.0), 1e-12);

    const auto octahedron = Make<SizeDistribution>("SIZEDISTRIBUTION 100 20\n    Shape Octahedron\n");
    // A shape with no surface to draw returns an empty list, so callers must not assume a first
    // element.
    EXPECT_TRUE(octahedron->GetResults3DData(nullptr, cubic, cubic.inverse(), 6, 0, 10).empty());
}

// ---- SHIFTFT, SPLITFT ----

TEST_F(FourierTerms, ShiftAndSplitTransforms)
{
    const CarrierReflection peak = Peak(40.0);
    const auto shift = Make<ShiftFT>("SHIFTFT 0.05\n");
    const auto shifted = Prepared(*shift, peak);
    EXPECT_EQ(shift->CalculeProfileFT(*experiment.carrier, nullptr, &peak, *shifted, 0.0),
              ProfileBase::Complex(1.0, 0.0));
    // A shift is a pure phase factor: it moves the peak but must leave the modulus at one for
    // every length.
    for (double L : {1.0, 37.5, 400.0})
        EXPECT_NEAR(std::abs(shift->CalculeProfileFT(*experiment.carrier, nullptr, &peak, *shifted, L)), 1.0, 1e-15);

    const auto split = Make<SplitFT>("SPLITFT 0.5\n");
    const auto skewed = Prepared(*split, peak);
    EXPECT_EQ(split->CalculeProfileFT(*experiment.carrier, nullptr, &peak, *skewed, 2.0),
              ProfileBase::Complex(1.0, -0.5));
    // Reversing the sign of the parameter must conjugate the factor exactly: 1 - 0.5i becomes 1 +
    // 0.5i, which skews the peak the other way.
    const auto mirror = Make<SplitFT>("SPLITFT -0.5\n");
    const auto mirrored = Prepared(*mirror, peak);
    EXPECT_EQ(mirror->CalculeProfileFT(*experiment.carrier, nullptr, &peak, *mirrored, 2.0),
              std::conj(split->CalculeProfileFT(*experiment.carrier, nullptr, &peak, *skewed, 2.0)));
}

// ---- PROFILEFUNCTION, PROFILEFUNCTIONFT ----

constexpr const char* GaussText =
    "PROFILEFUNCTION (0.9394372786996513/FWHM*e^(-2.772588722239781*((X-XPEAK)/FWHM)^2)) 0.1\n";

TEST_F(FourierTerms, AGaussianExpressionSamplesAsTheGaussian)
{
    const auto term = Make<ProfileFunction>(GaussText);
    ASSERT_TRUE(Errors().empty());
    const CarrierReflection peak = Peak(30.0);
    const auto info = Prepared(*term, peak);
    EXPECT_EQ(info->H, 0.1);
    term->CalculeIntensity(*experiment.carrier, nullptr, &peak, *info);
    // An offset of 0.05 is half the width of 0.1, where the curve falls to half its top of about
    // 9.39. At 0.2 it is down to roughly 0.00014, so the tolerance is relative to the expected
    // value.
    for (double dx : {0.0, -0.03, 0.05, 0.2}) {
        const double expected = Gauss(dx, 0.1);
        EXPECT_NEAR(term->CalculeProfile(*experiment.carrier, nullptr, &peak, *info, 30.0 + dx), expected,
                    1e-12 * expected);
        // This call takes the offset from the peak centre, while CalculeProfile above takes the
        // absolute position.
        EXPECT_NEAR(term->CalculeProfileNC(*experiment.carrier, nullptr, &peak, *info, dx), expected, 1e-12 * expected);
    }

    // Its sampled transform, scaled to T(0) = 1, against the analytic Gaussian transform.
    term->CalculeYFT(*experiment.carrier, nullptr, &peak, *info);
    const double lambda = 1.5406, theta = 15.0 * 0.017453292519943295;
    // Converts the angular width into reciprocal length, about 0.0011 here. Half the width in
    // 2-theta is a quarter of it in theta, and the difference of 2 sin(theta)/lambda between the
    // two edges gives the factor 4.
    const double hs = 4 * std::cos(theta) * std::sin(0.1 / 4 * 0.017453292519943295) / lambda;
    const double t0 = info->YFT[0].real();
    const auto n = info->YFT.size();
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double L = experiment.carrier->FourierGrid[i];
        // The constant is pi squared over 4 ln 2, from the transform of a Gaussian whose full
        // width at half maximum is hs.
        const double analytic = std::exp(-3.559707331246876 * (hs * L) * (hs * L));
        largest = std::max(largest, std::abs(info->YFT[i] / t0 - ProfileBase::Complex(analytic, 0)));
    }
    // The allowed error shrinks as the number of samples grows, so a finer grid is held to a
    // tighter match.
    EXPECT_LE(largest, 1.0 / static_cast<double>(n));
}

TEST_F(FourierTerms, UserProfileChecks)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::tuple<int, int, std::string>> errors;
    };
    // The first case fails because a split is given without the second parameter. In the second,
    // the width expression at a peak of 30 gives 0.1 - 30/100 = -0.2, the value quoted in the
    // message.
    const Case cases[] = {
        {"SplitWithoutWidth",
         "PROFILEFUNCTION (e^(0-(X-XPEAK)^2))\n    SPLIT 0.1\n",
         {{1, 1143, "Split can be assigned together an explicit fwhm (second parameter)"}}},
        {"WidthBelowZero",
         "PROFILEFUNCTION (e^(0-((X-XPEAK)/FWHM)^2)) (0.1-XPEAK/100)\n",
         {{1, 2220, "FWHM must be more than 0 (excluding): Current -0.2 for Peak at 30"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pools->ErrorsClear();
        const auto term = Make<ProfileFunction>(c.text);
        // Code 1143 is expected from building the term alone, while the width can only be judged
        // once a peak supplies XPEAK, so only that case goes on to preparation. Reading front()
        // means each case must list at least one message.
        if (std::get<1>(c.errors.front()) != 1143) {
            const CarrierReflection peak = Peak(30.0);
            const auto info = Record(*experiment.carrier, 30.0);
            term->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
            term->PreCalculeConv(*experiment.carrier, nullptr, &peak, *info);
        }
        EXPECT_EQ(Errors(), c.errors);
    }
}

TEST_F(FourierTerms, AFourierExpressionIsEvaluatedAtEveryL)
{
    // The first expression gives the real part and the second the imaginary part, with XL standing
    // for the length. At 250 that is e^-2.5, about 0.082, and 0.25.
    const auto term = Make<ProfileFunctionFT>("PROFILEFUNCTIONFT (e^(0-XL/100)) (XL/1000)\n");
    ASSERT_TRUE(Errors().empty());
    const CarrierReflection peak = Peak(30.0);
    const auto info = Prepared(*term, peak);
    for (double L : {0.0, 10.0, 250.0}) {
        const auto value = term->CalculeProfileFT(*experiment.carrier, nullptr, &peak, *info, L);
        EXPECT_DOUBLE_EQ(value.real(), std::exp(-L / 100));
        EXPECT_DOUBLE_EQ(value.imag(), L / 1000);
    }
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace ProfilesTest
