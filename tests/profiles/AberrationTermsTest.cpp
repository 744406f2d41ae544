// The eleven aberration terms: their width laws, their syntax and messages,
// their convolution of a Gaussian against independent fundamental-parameter
// profiles, and the drawing of a lone kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>

#include "language/objects/PropertyEnumerator.h"
#include "tests/profiles/AberrationFixtures.h"
#include "tests/profiles/AberrationReference.h"

namespace ProfilesTest {
namespace {

using Maker = std::function<std::shared_ptr<ProfileBase>(Dovrakel::Pools&, const CarrierExperimental&,
                                                         const std::string&)>;

// Wraps MakeTerm for one class in a common function type, so that a single table can mix term
// classes and still build each of them through the base pointer.
template <class T>
Maker Of()
{
    return [](Dovrakel::Pools& pools, const CarrierExperimental& e, const std::string& line) {
        return std::static_pointer_cast<ProfileBase>(MakeTerm<T>(pools, e, line));
    };
}

// The term of a keyword line, by its first word.
Maker ForLine(const std::string& line)
{
    // The word ends at the first space. For a line without one, find gives npos and substr takes
    // the whole line, so a bare keyword is still recognised.
    const std::string word = line.substr(0, line.find(' '));
    if (word == ReceivingSlitWidth::Keyword) return Of<ReceivingSlitWidth>();
    if (word == Transparency::Keyword) return Of<Transparency>();
    if (word == EquatorialDivergence::Keyword) return Of<EquatorialDivergence>();
    // Throwing here names the offending line. An empty function returned instead would fail later,
    // at the call, without saying which reference row had no term.
    throw std::invalid_argument("no term for " + line);
}

using ErrorRow = std::tuple<int, int, std::string, std::string>;

// gtest builds a new fixture for each test, so the error list starts fresh there. Within one test
// it grows from case to case until ErrorsClear is called.
class AberrationTerms : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment = AberrationExperiment();
    // Bound to the carrier owned by experiment, so it has to stay declared after that member:
    // members are initialised in declaration order.
    const CarrierExperimental& e = *experiment.carrier;

    // Flattens the error records into tuples, which compare with == and print readably. An
    // expectation can then pin the whole list at once: the number of errors, their order, line,
    // code, object and text.
    std::vector<ErrorRow> Errors() const
    {
        std::vector<ErrorRow> rows;
        for (const Dovrakel::Error& error : pools->ErrorsRead())
            rows.emplace_back(error.Line, error.Code, error.Object, error.Detail);
        return rows;
    }
};

// One term line, one peak position and the widths expected there. The number of entries in widths
// also decides where the test looks: one entry is compared with H, two with ShapeValues.
struct WidthCase {
    const char* name;
    Maker make;
    const char* text;
    double x0;
    std::vector<double> widths;  // H, or the exponential's [w, c]
};

TEST_F(AberrationTerms, WidthLaws)
{
    // Expected values are in degrees. A slit of 0.001 rad gives 0.001 · 180/π = 0.0573. Tilt 1 at
    // 2θ = 60 gives 2 cos 30° · 180/π = 99.239. Axial divergence follows −½ cot 2θ, hence −28.65
    // at 45 and +16.54 at 120, on the other side of the peak. The SinLike circle at 60 gives 0.01
    // + 0.02/sin 30° + 0.03/sin² 30° = 0.17. An exponential without a cut is cut at nine decay
    // widths, so 0.02 gives −0.18.
    const WidthCase cases[] = {
        {"Box", Of<Box>(), "Box 0.05", 40.0, {0.05}},
        {"Defocusing", Of<Defocusing>(), "Defocusing 0.04", 40.0, {0.04}},
        {"ReceivingSlitInRadians", Of<ReceivingSlitWidth>(), "ReceivingSlitWidth 0.001", 40.0, {0.057295779513082325}},
        {"TargetInRadians", Of<TargetWidth>(), "TargetWidth 0.001", 80.0, {0.057295779513082325}},
        {"TiltAt60", Of<Tilt>(), "Tilt 1", 60.0, {99.23920117592257}},
        {"AxialAt45", Of<AxialDivergence>(), "AxialDivergence 1", 45.0, {-28.64788975654117}},
        {"AxialAbove90", Of<AxialDivergence>(), "AxialDivergence 1", 120.0, {16.539866862653753}},
        {"EquatorialAt90", Of<EquatorialDivergence>(), "EquatorialDivergence 1", 90.0, {-0.00872664625997165}},
        {"InverseProfile", Of<InverseProfile>(), "InverseProfile -0.02", 40.0, {-0.02}},
        {"CircleOneWidth", Of<Circle>(), "Circle -0.03", 40.0, {-0.03}},
        {"CircleSinLike", Of<Circle>(), "Circle 0.01 0.02 0.03", 60.0, {0.17000000000000004}},
        {"CircleQuadraticAt90", Of<Circle>(), "Circle 0.01 0.001 0\n    AngularDependency QuadraticLike", 90.0,
         {0.01}},
        {"CircleFPALike", Of<Circle>(), "Circle 0.01 0.02 0.03\n    AngularDependency FPALike", 60.0,
         {0.07870524332389067}},
        {"CircleBeyondXMax", Of<Circle>(), "Circle 0.01 0.02 0.03 50", 60.0, {0.0}},
        {"ExponentialOneWidth", Of<Exponential>(), "Exponential 0.02", 40.0, {0.02, -0.18}},
        {"ExponentialWithCut", Of<Exponential>(), "Exponential 0.02 0.3", 40.0, {0.02, -0.3}},
        {"ExponentialQuadratic", Of<Exponential>(), "Exponential 0.01 0.001 10", 40.0, {3.61, -32.49}},
        {"TransparencyAt90", Of<Transparency>(), "Transparency 100", 90.0,
         {0.2864788975654116, -9.0 * 0.2864788975654116}},
        {"TransparencyThickness", Of<Transparency>(), "Transparency 100 0.001", 90.0,
         {0.2864788975654116, -0.08102846845413957}},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All terms share the same pools and nothing is cleared between cases, so a line that
        // fails to read shows up in the check after the loop.
        const auto term = c.make(*pools, e, c.text);
        auto info = Record(e, c.x0);
        const CarrierReflection reflection = Peak(c.x0);
        // CalculeH is called alone, without the checks and later stages of PreCalculeConv, on a
        // record made for this case, so no width can be left over from the case before.
        term->CalculeH(e, nullptr, &reflection, *info);
        if (c.widths.size() == 1) {
            EXPECT_DOUBLE_EQ(info->H, c.widths[0]);
        } else {
            // An assertion rather than an expectation, because the next two lines index the array.
            // A failure here ends the whole test, not just this case.
            ASSERT_EQ(info->ShapeValues.size(), 2u);
            EXPECT_DOUBLE_EQ(info->ShapeValues[0], c.widths[0]);
            EXPECT_DOUBLE_EQ(info->ShapeValues[1], c.widths[1]);
        }
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AberrationTerms, ParametersThatDependOnThePeakAreEvaluatedForIt)
{
    // At 2θ = 60 the expression xpeak/60 is 1, so the width must equal that of "Tilt 1" at 60 in
    // the table above. A parameter evaluated before the peak is known could not give this number.
    const auto tilt = MakeTerm<Tilt>(*pools, e, "Tilt (xpeak/60)");
    auto info = Record(e, 60.0);
    const CarrierReflection reflection = Peak(60.0);
    tilt->CalculeH(e, nullptr, &reflection, *info);
    EXPECT_DOUBLE_EQ(info->H, 99.23920117592257);
}

// A line, with its child lines where needed, and whether it must read without an error. Which
// error a rejected line gives is not part of the case.
struct SyntaxCase {
    const char* name;
    Maker make;
    const char* text;
    bool accepted;
};

TEST_F(AberrationTerms, LimitsDeniedValuesAndChildren)
{
    // A zero is refused where it would be the width itself, as in "Circle 0", but accepted as a
    // coefficient of an angular law, as in "Circle 0 0 0", since the width then depends on the
    // peak. The sign is free for the terms whose kernel can lie on either side of the peak, such
    // as Exponential and InverseProfile.
    const SyntaxCase cases[] = {
        {"BoxPositive", Of<Box>(), "Box 0.01", true},
        {"BoxZero", Of<Box>(), "Box 0", false},
        {"TiltNegative", Of<Tilt>(), "Tilt -1", false},
        {"AxialZero", Of<AxialDivergence>(), "AxialDivergence 0", false},
        {"EquatorialNegative", Of<EquatorialDivergence>(), "EquatorialDivergence -1", false},
        {"ExponentialNegative", Of<Exponential>(), "Exponential -0.01", true},
        {"ExponentialZero", Of<Exponential>(), "Exponential 0", false},
        {"ExponentialZeroCut", Of<Exponential>(), "Exponential 0.01 0", false},
        {"ExponentialQuadraticZeros", Of<Exponential>(), "Exponential 0 0 0", true},
        {"TransparencyZeroThickness", Of<Transparency>(), "Transparency 10 0", false},
        {"CircleZero", Of<Circle>(), "Circle 0", false},
        {"CircleLawZeros", Of<Circle>(), "Circle 0 0 0", true},
        {"InverseZero", Of<InverseProfile>(), "InverseProfile 0", false},
        {"InverseNegative", Of<InverseProfile>(), "InverseProfile -0.1", true},
        {"NoSplitChild", Of<Box>(), "Box 0.01\n    SPLIT 0.1", false},
        {"ConvolutionType", Of<AxialDivergence>(), "AxialDivergence 0.1\n    ConvolutionType FFT", true},
    };
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, the errors of a rejected case would still be listed when the next one
        // is judged, and an accepted line would appear to fail.
        pools->ErrorsClear();
        c.make(*pools, e, c.text);
        EXPECT_EQ(Errors().empty(), c.accepted);
    }
}

TEST_F(AberrationTerms, MessagesOfTheWidthLaws)
{
    // An angular law written for one width.
    MakeTerm<Circle>(*pools, e, "Circle 0.1\n    AngularDependency FPALike");
    // The same child is accepted a few lines below with three parameters, so the error comes from
    // the parameter count and not from the property or its value.
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{{1, 1144, "Circle",
                                                "The AngularDependency property can only be assigned when there are "
                                                "three or four object parameters"}}));
    pools->ErrorsClear();
    MakeTerm<Circle>(*pools, e, "Circle 0.1 0.2 0.3\n    AngularDependency FPALike");
    EXPECT_TRUE(Errors().empty());

    // A decay width of 0 for a peak.
    const auto exponential = MakeTerm<Exponential>(*pools, e, "Exponential 0 0 10");
    // All-zero coefficients pass the syntax limits, so the zero decay width can first be seen once
    // the law is evaluated for a peak.
    auto info = Record(e, 40.0);
    const CarrierReflection reflection = Peak(40.0);
    exponential->PreCalculeConv(e, nullptr, &reflection, *info);
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{{1, 2230, "Exponential", "wExp can not be 0"}}));
    pools->ErrorsClear();

    // Equatorial divergence without its angle.
    const auto equatorial = MakeTerm<EquatorialDivergence>(*pools, e, "EquatorialDivergence 1");
    // The line was read with an angle. Emptying the evaluated values afterwards puts the term in
    // the state of having none, without a reading error getting into the list.
    equatorial->ParametersValue.clear();
    // A marker value: H must still be 0.5 after the call, which shows that the term reports the
    // missing angle and leaves the width alone.
    info->H = 0.5;
    equatorial->CalculeH(e, nullptr, &reflection, *info);
    EXPECT_EQ(info->H, 0.5);
    EXPECT_EQ(Errors(), (std::vector<ErrorRow>{{1, 4120, "EquatorialDivergence",
                                                "EquatorialDivergence object only can have none parameter if "
                                                "Equatorial Divergence angle is informated in Diffractometer "
                                                "object"}}));

    // Programming faults, recorded by the interpreter as internal errors.
    const auto message = [&](const ProfileBase& term) {
        // Returns the text of the exception, or an empty string when nothing is thrown, so that a
        // missing throw fails the comparison. An exception of another type is not caught and fails
        // the test by itself.
        try {
            term.CalculeH(e, nullptr, &reflection, *info);
        } catch (const std::invalid_argument& fault) {
            return std::string(fault.what());
        }
        return std::string();
    };
    // A term built directly, without a script line, has no parameter values, and a count of none
    // matches no form of the law.
    EXPECT_EQ(message(Circle()), "Circle profile must have 1, 3 or 4 parameters");
    EXPECT_EQ(message(Exponential()), "Exponential profile must have 1, 2 or 3 parameters");
    pools->ErrorsClear();
    const auto circle = MakeTerm<Circle>(*pools, e, "Circle 0.1 0.2 0.3");
    // FFT belongs to ConvolutionType, not to AngularDependency, so no branch of the law matches
    // it. Writing the value directly bypasses the reader. The reference cast throws if the
    // property at index 1 is no enumerator, so a changed property order cannot go unnoticed.
    dynamic_cast<Dovrakel::Objects::PropertyEnumerator&>(*circle->Properties.at(1)).Value = EP::FFT;
    EXPECT_EQ(message(*circle), "AngularDependency must be SinLike, QuadraticLike or FPALike");
}

TEST_F(AberrationTerms, ConvolvedGaussiansMatchFundamentalParameterProfiles)
{
    // The Gaussian is sampled once and handed to each term, so the results differ by the kernel
    // alone.
    const std::vector<double> gauss = OnGrid(e, [](double dx) { return Gauss(dx, AberrationReference::GaussFwhm); });
    for (const auto& reference : AberrationReference::Terms) {
        SCOPED_TRACE(reference.name);
        const auto term = ForLine(reference.line)(*pools, e, reference.line);
        auto info = TermRecord(*term, e, reference.twoTheta);
        // Kernels of 5 to 20 grid steps.
        const double reach = info->ShapeValues.size() == 2 ? info->ShapeValues[1] : info->H;
        // The extent of a kernel is H, or for the two-value terms the cut in ShapeValues[1]; both
        // can be negative, hence fabs. The bounds keep the references meaningful: a kernel much
        // narrower than this would barely change the Gaussian. The 1e-9 absorbs rounding in
        // references placed exactly at 5 or 20 steps.
        EXPECT_GE(std::fabs(reach) / GridStep, 5.0 - 1e-9);
        EXPECT_LE(std::fabs(reach) / GridStep, 20.0 + 1e-9);

        // Built anew for each reference, because the convolution leaves its result in Y. A reused
        // record would carry the kernels of the terms before it.
        auto main = MainRecord(e, reference.twoTheta, gauss);
        term->NumericalConvolution(e, *info, *main, false);
        // Both curves are scaled to unit area first, so the constant factor of the kernel drops
        // out and only the shape and the shift are compared, to a thousandth of the maximum.
        EXPECT_LT(RelativeToMaximum(UnitArea(main->Y), UnitArea(reference.y)), 1e-3);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AberrationTerms, ALoneKernelIsDrawnFromTheConvolutionGrid)
{
    // A peak of intensity 5 whose only term is an exponential or an inverse
    // kernel: all of its area, around the kernel's centroid. The samples
    // carry the kernel's jump (exponential) or singularity (inverse) at the
    // peak only to within about a grid step.
    const std::tuple<std::shared_ptr<ProfileBase>, double> cases[] = {
        {MakeTerm<Exponential>(*pools, e, "Exponential 0.02"), -0.02},
        {MakeTerm<Transparency>(*pools, e, "Transparency 1000"), -0.018415105453623764},
        {MakeTerm<EquatorialDivergence>(*pools, e, "EquatorialDivergence 2"), -0.03196551111806519},
    };
    // The expected centroids hold for this position. The transparency width is ½ sin(2θ)/1000 rad,
    // which is 0.018415° here, and the equatorial kernel reaches 0.0959° with its centroid at a
    // third of that. Moving x0 means computing both again.
    const double x0 = 40.0025;
    for (const auto& [term, centroid] : cases) {
        SCOPED_TRACE(term->ObjectClass());
        auto info = Record(e, x0);
        const CarrierReflection reflection = Peak(x0);
        // The order matters: the preparation puts the widths into the record, and CalculeYc
        // samples the kernel from them.
        term->PreCalculeConv(e, nullptr, &reflection, *info);
        term->CalculeYc(e, nullptr, &reflection, *info);
        // Records which grid the samples lie on, which the transposition to the data points below
        // needs to know.
        EXPECT_EQ(info->YGrid, SampleGrid::NumericalConvolution);

        std::vector<double> yc(experiment.X().size());
        // Dividing by the kernel's own sampled area and multiplying by 5 makes the drawn area
        // equal to the intensity, whatever the scale of the samples.
        ProfileMethods::TransposeXNC2X(yc, experiment.X(), e.OffsetGrid, *info, 5.0 / info->Area, 0.0, e);
        double area = 0.0;
        double moment = 0.0;
        for (std::size_t i = 0; i < yc.size(); ++i) {
            // Plain sums times the step, which is valid because the data points are evenly spaced.
            // The moment is taken about x0, so dividing it by the area gives the centroid as an
            // offset from the peak.
            area += yc[i] * GridStep;
            moment += yc[i] * GridStep * (experiment.X()[i] - x0);
        }
        // One percent on the area and one and a half steps on the centroid leave room for the jump
        // or singularity, whose position the samples cannot resolve.
        EXPECT_NEAR(area, 5.0, 0.05);
        EXPECT_NEAR(moment / area, centroid, 1.5 * GridStep);
    }
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace ProfilesTest
