// The size and strain terms: widths from the Scherrer and tangent laws, the
// per-shape apparent values, the merge of a group, the cylinder's column-mean
// size against the numerical reference, the processing errors, the surfaces
// and many reflections computed at once on shared terms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Constants.h"
#include "language/CarrierPhase.h"
#include "language/math/DiffractionMethods.h"
#include "profiles/VoigtianSize.h"
#include "profiles/VoigtianStrain.h"
#include "tests/language/math/ReferenceTable.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {
namespace {

using Dovrakel::Math::DiffractionMethods;
using Dovrakel::Math::DirectionCosines;

using Plinthos::NaN;
using Plinthos::RadToDeg;

// The tolerance scales with the expected value, so an expected 0 demands an exact match. A NaN on
// either side fails, which is why undefined values are tested with isnan instead.
void ExpectRelative(double actual, double expected, double tolerance, const std::string& what = "")
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

// A reflection whose entry for [0 0 1] holds the given cosines.
CarrierReflection WithCosines(double x0, std::vector<double> cosines,
                              std::optional<std::array<std::int32_t, 3>> hkl = std::array<std::int32_t, 3>{1, 0, 0})
{
    CarrierReflection r = Peak(x0, hkl);
    // The [1 1 1] entry comes first as a decoy: a term that took the first entry instead of
    // looking up its own Direction would work with the cosine 0.3 and miss the expected value.
    r.CosPhi = std::vector<DirectionCosines>{{{1, 1, 1}, std::vector<double>{0.3}},
                                             {{0, 0, 1}, std::move(cosines)}};
    return r;
}

// Supplies what the tests of both terms share: one error pool, an experiment and a phase with an
// orthogonal cell. Make turns a script block into a term ready for use, Prepare runs that term on
// one reflection and returns the filled record, and Recorded lists the errors gathered on the way.
class Microstructure : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;
    // Bound to the carrier inside experiment, so it must be declared after that member; members
    // are initialised in order of declaration.
    const CarrierExperimental& e = *experiment.carrier;
    CarrierPhase phase;

    Microstructure()
    {
        // G and GStar are inverses of each other, as a metric tensor and its reciprocal must be.
        // The diagonal 25 stands for three perpendicular axes of length 5.
        phase.G = Eigen::Matrix3d::Identity() * 25.0;
        phase.GStar = Eigen::Matrix3d::Identity() / 25.0;
        // Index 0 is the Laue class -1, the one named in the expected harmonics error. It sets how
        // many coefficients a Jarvinen block needs.
        phase.LaueIndex = 0;
        phase.LatticeIndex = 0;
        phase.LatticeSetting = 0;
    }

    // The term of a script block, processed and precalculated, with the errors it recorded.
    template <class T>
    std::shared_ptr<T> Make(const std::string& text, bool expectClean = true)
    {
        auto term = std::make_shared<T>();
        term->IsErrorParameters = false;
        term->InitializeProperties(pools.get());
        term->Process(ReadOne(*pools, text));
        if constexpr (std::is_same_v<T, VoigtianSize>) {
            // What the phase does for a term that needs its lattice.
            if (term->get_NeedLatticeAndLaue()) {
                // These indices must be in place before ProcessSHParameters, which checks the
                // number of coefficients against the Laue class.
                term->LatticeIndex = phase.LatticeIndex;
                term->LaueIndex = phase.LaueIndex;
                term->AxisSetting = phase.LatticeSetting;
                term->Harmonics->LaueIndex = phase.LaueIndex;
                term->Harmonics->LatticeIndex = phase.LatticeIndex;
                term->ProcessSHParameters();
            }
        }
        // Comes last, because it works on a term whose properties, and harmonics if it has them,
        // are already processed.
        term->PreCalcule(&e.CarrierToCalcule, nullptr);
        // Cases that provoke an error pass false and inspect the pool themselves. ADD_FAILURE does
        // not stop the test, so the term is still returned and later assertions run.
        if (expectClean)
            for (const Dovrakel::Error& error : pools->ErrorsRead())
                ADD_FAILURE() << text << ": " << error.Code << " " << error.Detail;
        return term;
    }

    // A size or a strain term by the block's keyword.
    std::shared_ptr<VoigtianMStructBase> MakeTerm(const std::string& text, bool expectClean = true)
    {
        // The comparison is case sensitive, and a block that does not start with the size keyword
        // is read as a strain.
        if (text.starts_with(VoigtianSize::Keyword)) return Make<VoigtianSize>(text, expectClean);
        return Make<VoigtianStrain>(text, expectClean);
    }

    std::unique_ptr<ProfileInfo> Prepare(const ProfileBase& term, const CarrierReflection& reflection)
    {
        // A new record for each call keeps results of one reflection from reaching another. Tests
        // that need a record with earlier contents build it with Record and call the term
        // directly.
        auto info = Record(e, reflection.XPeak, reflection.HKL);
        term.PreCalculeConv(e, &phase, &reflection, *info);
        return info;
    }
    // Uses a peak without indices, which is enough for a spherical shape, whose value does not
    // depend on direction.
    std::unique_ptr<ProfileInfo> Prepare(const ProfileBase& term, double x0) { return Prepare(term, Peak(x0)); }

    std::vector<std::pair<int, std::string>> Recorded() const
    {
        // Pairs of code and text let a test compare both in a single assertion.
        std::vector<std::pair<int, std::string>> rows;
        for (const Dovrakel::Error& error : pools->ErrorsRead()) rows.emplace_back(error.Code, error.Detail);
        return rows;
    }
};

// ---------------------------------------------------------------- widths

struct WidthCase {
    std::string name;
    std::string block;
    // The apparent and real values are those of the size or strain; h, hg and hl are the full
    // width and its Gaussian and Lorentzian parts in degrees.
    double apparent, real, h, hg, hl;
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class Widths : public Microstructure, public ::testing::WithParamInterface<WidthCase> {};

// λ 1.5406 Å, 2θ = 30°: β = λ / (100 cos 15°) = 0.01594946483539774 rad for the size 100,
// β = 0.004 tan 15° for the strain 0.001.
TEST_P(Widths, FollowTheScherrerAndTangentLaws)
{
    const WidthCase& c = GetParam();
    const auto term = MakeTerm(c.block);
    const auto info = Prepare(*term, 30.0);
    ASSERT_EQ(info->ExtraValues.size(), 3u);
    ExpectRelative(info->ExtraValues[0], c.apparent, 1e-15, "apparent");
    // The middle extra value is the weight of the term in a group. It is 1 here because the blocks
    // give no third number.
    EXPECT_EQ(info->ExtraValues[1], 1.0);
    ExpectRelative(info->ExtraValues[2], c.real, 1e-15, "real");
    ExpectRelative(info->H, c.h, 1e-12, "H");
    ASSERT_EQ(info->ShapeValues.size(), 2u);
    // The tolerance is taken from the full width, since the Gaussian part is 0 for a pure
    // Lorentzian and the Lorentzian part is 0 for a pure Gaussian; a tolerance relative to the
    // part itself would then be zero.
    EXPECT_NEAR(info->ShapeValues[0], c.hg, 1e-12 * c.h) << "H_G";
    EXPECT_NEAR(info->ShapeValues[1], c.hl, 1e-12 * c.h) << "H_L";
    EXPECT_TRUE(Recorded().empty());
}

// Four times the strain 0.001 times tan θ at θ = 15°, in radians: 0.004 × 0.26795 = 0.0010718.
const double StrainBeta = 0.004 * std::tan(15.0 * 0.017453292519943295);
// A Lorentzian has the full width 2/π times its integral breadth, so the breadth of 0.06141°
// becomes about 0.03909°.
const double StrainH1 = 2.0 * (StrainBeta * RadToDeg) / std::numbers::pi;

INSTANTIATE_TEST_SUITE_P(
    Microstructure, Widths,
    ::testing::Values(
        WidthCase{"SizeLorentzian", "VOIGTIANSIZE 100 1\n    KSphere 1\n", 100, 100, 0.5817667160103636, 0.0,
                  0.5817667160103636},
        WidthCase{"SizeGaussian", "VOIGTIANSIZE 100 0\n    KSphere 1\n", 100, 100, 0.8584925637704558,
                  0.8584925637704558, 0.0},
        WidthCase{"SizeMixed", "VOIGTIANSIZE 100 0.5\n    KSphere 1\n", 100, 100, 0.7201296398904096,
                  0.5412721636807106, 0.30432048468333806},
        WidthCase{"SizeDefaultKSphere", "VOIGTIANSIZE 133.33333333333334 1\n", 100, 133.33333333333334,
                  0.5817667160103636, 0.0, 0.5817667160103636},
        WidthCase{"StrainLorentzian", "VOIGTIANSTRAIN 0.001 1\n", 0.004, 0.001, StrainH1, 0.0, StrainH1},
        WidthCase{"StrainMixed", "VOIGTIANSTRAIN 0.001 0.5\n", 0.004, 0.001, StrainH1 * (0.5 + 0.5 * 1.475664626635606),
                  StrainH1 * (0.5 + 0.5 * 1.475664626635606) *
                      std::sqrt(1 - 0.74417 * 0.5 - 0.24781 * 0.25 - 0.0081 * 0.125),
                  StrainH1 * (0.5 + 0.5 * 1.475664626635606) * (0.72928 * 0.5 + 0.19289 * 0.25 + 0.07783 * 0.125)}),
    [](const auto& info) { return info.param.name; });

TEST_F(Microstructure, IntegralBreadthIsTheScherrerBreadth)
{
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 100 0.5\n    KSphere 1\n");
    auto info = Prepare(*term, 30.0);
    // The breadth depends on the apparent size and not on η, so a mixed term must return the plain
    // λ / (L cos θ), here about 0.9138°.
    term->CalculeBeta(e, &phase, nullptr, *info);
    ExpectRelative(info->Beta, 0.01594946483539774 * RadToDeg, 1e-12);
}

TEST_F(Microstructure, StrainReportsRootMeanSquareOnlyForALorentzian)
{
    const auto lorentzian = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.001 1\n");
    const auto mixed = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.001 0.5\n");
    const auto a = Prepare(*lorentzian, 30.0);
    const auto b = Prepare(*mixed, 30.0);
    // The factor is √(2/π), so the strain 0.001 reports about 0.000798. With η below 1 the result
    // is NaN, although the maximum strain is still available.
    ExpectRelative(lorentzian->GetStrainRMS(a.get()).first, 0.001 * 0.7978845608028654, 1e-15);
    EXPECT_TRUE(std::isnan(mixed->GetStrainRMS(b.get()).first));
    EXPECT_EQ(mixed->GetStrainMax(b.get()).first, 0.001);
    // A null record is accepted and answered with NaN.
    EXPECT_TRUE(std::isnan(mixed->GetStrainMax(nullptr).first));
}

TEST_F(Microstructure, PeakWithoutRadiationLineHasNoWidth)
{
    const auto term = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.001 1\n");
    auto info = Record(e, 30.0);
    // Selects a radiation line that the experiment does not have. CalculeH must then store NaN
    // instead of a width computed from some other wavelength.
    info->RadiationIndex = 3;
    const CarrierReflection r = Peak(30.0);
    term->CalculeH(e, &phase, &r, *info);
    EXPECT_TRUE(std::isnan(info->H));
}

// ---------------------------------------------------------------- shapes

TEST_F(Microstructure, SphereSizesAndVolume)
{
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 100 0.5\n");
    // The script value is the diameter, so the volume is π/6 × 100³.
    EXPECT_DOUBLE_EQ(term->Volume, std::numbers::pi / 6.0 * 1e6);
    const auto info = Prepare(*term, 30.0);
    // The default sphere factor 3/4 turns the diameter 100 into the apparent size 75, while
    // GetSize still reports the diameter.
    EXPECT_DOUBLE_EQ(info->ExtraValues[0], 75.0);
    EXPECT_EQ(term->GetSize(info.get()).first, 100.0);
    EXPECT_EQ(term->GetApparentSize(info.get()).first, 75.0);
    EXPECT_TRUE(std::isnan(term->GetSize(nullptr).first));
}

struct ShapeCase {
    std::string name;
    std::string block;
    std::vector<double> cosines;
    double apparent;
    double real;  // NaN where the shape has none
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public Microstructure, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Shapes, ApparentValueAlongTheReflection)
{
    const ShapeCase& c = GetParam();
    const auto term = MakeTerm(c.block);
    const auto info = Prepare(*term, WithCosines(30.0, c.cosines));
    ExpectRelative(info->ExtraValues[0], c.apparent, 1e-12, "apparent");
    // The real value is NaN for the ellipsoidal size rows. NaN equals nothing, itself included, so
    // it needs its own assertion.
    if (std::isnan(c.real))
        EXPECT_TRUE(std::isnan(info->ExtraValues[2]));
    else
        ExpectRelative(info->ExtraValues[2], c.real, 1e-12, "real");
    EXPECT_GT(info->H, 0.0);
    EXPECT_TRUE(Recorded().empty());
}

double MarchDollaseMean(std::vector<double> c, double tau)
{
    // The exponent 2/9 makes the value across the axis exactly tau times the value along it. A
    // term is r⁻³ = tau^(-2/3) at cosine 1 and r^1.5 = tau^(1/3) at cosine 0; for tau 3 that is
    // 0.4807 and 1.4422.
    const double r = std::pow(tau, 2.0 / 9.0);
    double sum = 0;
    for (double x : c) sum += std::pow(r * r * x * x + (1 - x * x) / r, -1.5);
    return sum / static_cast<double>(c.size());
}

// The ellipsoid averages over the cosines and ignores their sign: {1, 0} with the sizes 100 and
// 200 gives 150. The cylinder takes the first cosine only, since {1, 0} still gives the full
// length 200. Across the axis its real size is the diameter 100 and its apparent size 100 × 8 /
// (3π) = 84.88. At 60° a line through the centre leaves by the side, 100 / sin 60° = 115.47, well
// before the end face at 200 / 0.5 = 400. The strain row uses 0.003, the strain 0.001 times Tau 3,
// and its apparent value is four times the real one.
INSTANTIATE_TEST_SUITE_P(
    Microstructure, Shapes,
    ::testing::Values(
        ShapeCase{"EllipsoidalAlongTheAxis", "VOIGTIANSIZE 100 0.5\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Tau 2\n",
                  {1, 1, -1, -1}, 100, NaN},
        ShapeCase{"EllipsoidalAcross", "VOIGTIANSIZE 100 0.5\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Tau 2\n",
                  {0, 0}, 200, NaN},
        ShapeCase{"EllipsoidalFromWidth", "VOIGTIANSIZE 100 0.5\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Width 200\n",
                  {1, 0}, (100 + 200) / 2.0, NaN},
        ShapeCase{"StrainMarchDollase", "VOIGTIANSTRAIN 0.001 1\n    Shape MarchDollase\n    Direction [0 0 1]\n    Tau 3\n",
                  {0.2, -0.7}, 4 * 0.003 * MarchDollaseMean({0.2, -0.7}, 3), 0.003 * MarchDollaseMean({0.2, -0.7}, 3)},
        ShapeCase{"CylinderAlongTheAxis", "VOIGTIANSIZE 200 0.5\n    Shape Cylinder\n    Direction [0 0 1]\n    Width 100\n",
                  {1, 0}, 200, 200},
        ShapeCase{"CylinderAcross", "VOIGTIANSIZE 200 0.5\n    Shape Cylinder\n    Direction [0 0 1]\n    Width 100\n",
                  {0}, 84.88263631567753, 100},
        ShapeCase{"CylinderAtSixtyDegrees", "VOIGTIANSIZE 200 0.5\n    Shape Cylinder\n    Direction [0 0 1]\n    Width 100\n",
                  {0.5}, 89.68069251942971, 115.47005383792516}),
    [](const auto& info) { return info.param.name; });

TEST_F(Microstructure, CylinderShapeValues)
{
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 200 0.5\n    Shape Cylinder\n    Direction [0 0 1]\n    Width 100\n");
    EXPECT_DOUBLE_EQ(term->Volume, std::numbers::pi * 100.0 * 100.0 * 200.0 / 4.0);
    // With only Width given, the ratio is derived as width over length, 100 / 200, and Tau
    // receives the same value.
    EXPECT_EQ(term->CylinderRatio, 0.5);
    EXPECT_EQ(term->TauValue, 0.5);
}

// Without the reflection's entry, or without a Direction, the anisotropic
// value is undefined: no width, reported as the missing FWHM.
TEST_F(Microstructure, UndefinedDirectionValueLeavesNoWidth)
{
    // The block asks for [1 0 0], while WithCosines supplies entries for [1 1 1] and [0 0 1] only,
    // so the lookup finds nothing.
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 100 0.5\n    Shape Ellipsoidal\n    Direction [1 0 0]\n    Tau 2\n");
    auto info = Record(e, 30.0, std::array<std::int32_t, 3>{1, 0, 0});
    info->H = 0.3;  // a previous pass's width must not survive
    const CarrierReflection r = WithCosines(30.0, {1.0});
    term->PreCalculeConv(e, &phase, &r, *info);
    EXPECT_TRUE(std::isnan(info->ExtraValues[0]));
    EXPECT_TRUE(std::isnan(info->H));
    EXPECT_TRUE(std::isnan(info->ShapeValues[0]));
    const auto errors = Recorded();
    // The missing value is reported once, as the absent width, and not again for the parts derived
    // from it.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::make_pair(2210, std::string("FWHM of Reflection (1 0 0) at 30")));
}

// ---------------------------------------------------------------- the cylinder's apparent size

TEST(CylinderApparentSize, MatchesTheIntegratedColumnLengths)
{
    const auto rows = DovrakelTests::ReadReferenceTable("tests/profiles/cylinder_size_reference.tsv");
    // An empty or truncated table would let the loop pass without comparing anything.
    ASSERT_GE(rows.size(), 10u);
    for (const auto& row : rows) {
        const double h = DovrakelTests::ParseDouble(row[0]);
        const double d = DovrakelTests::ParseDouble(row[1]);
        const double c = DovrakelTests::ParseDouble(row[2]);
        // The function returns the real size and the factor k, and the apparent size is their
        // quotient. Volume and diameter-to-length ratio are passed in by the caller and must
        // belong to the same h and d.
        const auto [real, k] =
            DiffractionMethods::CylinderLengthScherrer(h, d, c, DiffractionMethods::CylinderVolume(h, d), d / h);
        const std::string what = row[0] + " " + row[1] + " " + row[2];
        // The apparent size is compared with a numerically integrated reference and gets the wider
        // tolerance; the real size has a closed form.
        ExpectRelative(real / k, DovrakelTests::ParseDouble(row[3]), 1e-9, what);
        ExpectRelative(real, DovrakelTests::ParseDouble(row[4]), 1e-12, what);
    }
}

TEST(CylinderApparentSize, IsContinuousNearTheAxisAndAtTheEndEdge)
{
    const double h = 200, d = 100, V = DiffractionMethods::CylinderVolume(h, d);
    const auto apparent = [&](double c) {
        const auto [real, k] = DiffractionMethods::CylinderLengthScherrer(h, d, c, V, d / h);
        return real / k;
    };
    // At this cosine sin φ is already about 1.4e-4, so the apparent size has left 200 slightly,
    // and the tolerance allows for that. What must not appear is a jump or a NaN from dividing by
    // a small sine.
    ExpectRelative(apparent(1 - 1e-8), 200, 2e-4);
    // k = 1 where tan φ = d/h: cos φ = 0.894427191.
    ExpectRelative(apparent(0.894427191 - 1e-9), apparent(0.894427191 + 1e-9), 1e-8);
}

// ---------------------------------------------------------------- merge

TEST_F(Microstructure, GroupMergesIntoTheWeightedMean)
{
    const auto a = Make<VoigtianSize>("VOIGTIANSIZE 100 0.2 1\n    KSphere 1\n");
    const auto b = Make<VoigtianSize>("VOIGTIANSIZE 200 0.6 3\n    KSphere 1\n");
    auto ra = Prepare(*a, 30.0);
    auto rb = Prepare(*b, 30.0);
    ra->Asymmetry = 0.1;
    // A member with a NaN asymmetry must be skipped; if it were summed, the merged asymmetry would
    // be NaN too.
    rb->Asymmetry = NaN;
    auto sum = Record(e, 30.0);
    // The list holds plain pointers, so ra and rb must stay alive for the duration of the merge.
    const std::vector<ProfileInfo*> members{ra.get(), rb.get()};
    VoigtianMStructBase::CalculeMStructureMean(e, &phase, nullptr, *sum, members, true);
    // The size is weighted: (1 × 100 + 3 × 200) / 4 = 175, and the weights add up to 4.
    EXPECT_DOUBLE_EQ(sum->ExtraValues[0], 175.0);
    EXPECT_EQ(sum->ExtraValues[1], 4.0);
    // Unlike the size, η is the plain mean of the members, (0.2 + 0.6) / 2 = 0.4. Weighting it as
    // well would give (0.2 + 1.8) / 4 = 0.5.
    EXPECT_DOUBLE_EQ(sum->Eta, 0.4);
    EXPECT_EQ(sum->Asymmetry, 0.1);

    // The merged width is the one of a single term of size 175 and η 0.4.
    const auto single = Make<VoigtianSize>("VOIGTIANSIZE 175 0.4\n    KSphere 1\n");
    auto rs = Prepare(*single, 30.0);
    ExpectRelative(sum->H, rs->H, 1e-14);
    ExpectRelative(sum->ShapeValues[0], rs->ShapeValues[0], 1e-14);
    ExpectRelative(sum->ShapeValues[1], rs->ShapeValues[1], 1e-14);
    // Reciprocal widths of the members and of the sum: 4 cos θ sin(W/4) / λ.
    const auto reciprocal = [](double w) {
        // With s = 2 sin θ / λ, a width W in 2θ reaches W/4 to either side in θ. The difference 2
        // (sin(θ + W/4) - sin(θ - W/4)) / λ is the expression used here, with both angles
        // converted from degrees.
        return 4 * std::cos(15 * 0.017453292519943295) * std::sin(w * 0.25 * 0.017453292519943295) / 1.5406;
    };
    ExpectRelative(ra->HS, reciprocal(ra->H), 1e-14);
    ExpectRelative(sum->HS, reciprocal(sum->H), 1e-14);
    ExpectRelative(sum->ShapeValuesS[1], reciprocal(sum->ShapeValues[1]), 1e-14);
    EXPECT_EQ(sum->EtaFT, 0.4);
}

TEST_F(Microstructure, StrainGroupUsesTheTangentLaw)
{
    const auto a = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.001 1 1\n");
    const auto b = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.003 1 1\n");
    auto ra = Prepare(*a, 30.0);
    auto rb = Prepare(*b, 30.0);
    auto sum = Record(e, 30.0);
    const std::vector<ProfileInfo*> members{ra.get(), rb.get()};
    // The last argument selects the law: false applies the tangent law for strain, true the
    // Scherrer law for size.
    VoigtianMStructBase::CalculeMStructureMean(e, &phase, nullptr, *sum, members, false);
    // The apparent strains are 0.004 and 0.012, and with equal weights the mean is 0.008. That is
    // twice the value behind StrainH1, hence the doubled width below.
    ExpectRelative(sum->ExtraValues[0], 0.008, 1e-15);
    ExpectRelative(sum->H, 2 * StrainH1, 1e-14);
}

TEST_F(Microstructure, GroupWithAnUnpreparedMemberIsLeftAlone)
{
    const auto a = Make<VoigtianSize>("VOIGTIANSIZE 100 0.2\n");
    auto ra = Prepare(*a, 30.0);
    auto unprepared = Record(e, 30.0);
    auto sum = Record(e, 30.0);
    // A marker value: if the merge wrote anything, or merged only the prepared member, this width
    // would change.
    sum->H = 0.25;
    const std::vector<ProfileInfo*> members{ra.get(), unprepared.get()};
    VoigtianMStructBase::CalculeMStructureMean(e, &phase, nullptr, *sum, members, true);
    EXPECT_EQ(sum->H, 0.25);
    EXPECT_TRUE(sum->ExtraValues.empty());
}

// ---------------------------------------------------------------- values of the peak

TEST_F(Microstructure, PeakDependentValuesAreEvaluatedForEachPeak)
{
    // The size reads the indices while Width is constant: nothing may be cached.
    const auto term = Make<VoigtianSize>(
        "VOIGTIANSIZE (100+hkl[0]*100) 0.5\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Tau 2\n");
    // One expression that reads the indices is enough to rule out computing the values in advance,
    // even though Tau is constant.
    EXPECT_FALSE(term->get_CanCalculateBefore());
    const auto one = Prepare(*term, WithCosines(30.0, {1.0}, std::array<std::int32_t, 3>{1, 0, 0}));
    const auto two = Prepare(*term, WithCosines(30.0, {0.0}, std::array<std::int32_t, 3>{2, 0, 0}));
    ExpectRelative(one->ExtraValues[0], 200.0, 1e-15);      // along the axis: the size
    ExpectRelative(two->ExtraValues[0], 2 * 300.0, 1e-15);  // across: Tau × size
    EXPECT_TRUE(Recorded().empty());

    const auto constant = Make<VoigtianSize>("VOIGTIANSIZE 100 0.5\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Tau 2\n");
    EXPECT_TRUE(constant->get_CanCalculateBefore());
}

TEST_F(Microstructure, EtaOutsideItsRangeForAPeak)
{
    // For h = 2 the expression gives 2 × 0.75 = 1.5. The range can only be tested once the peak is
    // known, so the error appears in Prepare and not in Make.
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 100 (hkl[0]*0.75)\n");
    const auto info = Prepare(*term, Peak(30.0, std::array<std::int32_t, 3>{2, 0, 0}));
    const auto errors = Recorded();
    ASSERT_FALSE(errors.empty());
    // Pins the first error only, leaving room for others that follow from the same bad value.
    EXPECT_EQ(errors[0], std::make_pair(2220, std::string("Eta must be between 0 and 1 (including): Current 1.5 for "
                                                          "Reflection (2 0 0) at 30")));
}

// ---------------------------------------------------------------- harmonics

TEST_F(Microstructure, JarvinenExpansionStartsFromTheSize)
{
    // Laue class -1 to order 2: the constant and five second-order harmonics.
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 120 0.5\n    Shape Jarvinen\n    SHPARAMETERS 0 0 0 0 0\n");
    ASSERT_TRUE(term->Harmonics);
    EXPECT_EQ(term->Harmonics->Indexes.size(), 6u);
    const auto info = Prepare(*term, Peak(30.0, std::array<std::int32_t, 3>{1, 2, 3}, 1.0, 2.0));
    // With zero coefficients only the constant term remains, so the size must be 120 in whatever
    // direction the reflection points.
    ExpectRelative(info->ExtraValues[0], 120.0, 1e-14);
    const auto surfaces = term->GetResults3DData(&e.CarrierToCalcule, *phase.G, *phase.GStar, 0, 0, 0);
    ASSERT_EQ(surfaces.size(), 1u);  // a harmonic expansion has no real size
    EXPECT_EQ(surfaces[0].Name, "VoigtianSize Apparent");
    ExpectRelative(surfaces[0].Function()(0.4, 1.0), 120.0, 1e-14);

    // A user peak without indices has the apparent size 0, which the check reports.
    const auto user = Prepare(*term, Peak(30.0));
    // Without indices there is no direction in which to evaluate the expansion, so the result is 0
    // and not the constant term.
    EXPECT_EQ(user->ExtraValues[0], 0.0);
    const auto errors = Recorded();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0],
              std::make_pair(2220, std::string("Microstructure parameter must be more than zero (exlcuding): Current 0 "
                                               "for Peak at 30")));
}

// ---------------------------------------------------------------- processing errors

struct ErrorCase {
    std::string name;
    std::string block;
    int code;
    std::string detail;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ProcessErrors : public Microstructure, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ProcessErrors, ReportTheBadCombination)
{
    const ErrorCase& c = GetParam();
    // The returned term is not needed; the errors are recorded while it is being built.
    MakeTerm(c.block, false);
    const auto errors = Recorded();
    // Exactly one error is required, so a bad combination must not set off follow-up messages. The
    // conditional keeps the message from reading errors[0] when nothing was recorded.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].second);
    EXPECT_EQ(errors[0], std::make_pair(c.code, c.detail));
}

// The codes separate the kinds of mistake: 1142 for properties that exclude each other or the
// shape, 1143 for a missing one the shape requires, 1144 for one reserved to another shape and
// 1132 for a wrong number of coefficients. The texts are compared letter by letter, so a change of
// wording in the terms must be repeated here.
INSTANTIATE_TEST_SUITE_P(
    Microstructure, ProcessErrors,
    ::testing::Values(
        ErrorCase{"SphereWithWidth", "VOIGTIANSIZE 100 0.5\n    Width 50\n", 1142,
                  "Width and Direction properties can't be assigned for sphere shape"},
        ErrorCase{"WidthAndTau", "VOIGTIANSTRAIN 0.001 0.5\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Width 50\n    Tau 2\n",
                  1142, "Width and Tau properties can not be assigned simuntaneously"},
        ErrorCase{"JarvinenWithDirection",
                  "VOIGTIANSIZE 100 0.5\n    Shape Jarvinen\n    Direction [0 0 1]\n    SHPARAMETERS 0 0 0 0 0\n", 1142,
                  "Width and Direction properties can't be assigned for Jarvinen shape"},
        ErrorCase{"CylinderWithoutWidthOrTau", "VOIGTIANSIZE 100 0.5\n    Shape Cylinder\n    Direction [0 0 1]\n", 1143,
                  "Width or Tau property must be assigned for cylinder or MarchDollase shape"},
        ErrorCase{"JarvinenWithoutCoefficients", "VOIGTIANSIZE 100 0.5\n    Shape Jarvinen\n", 1143,
                  "SHPatameters object must be assigned if Jarvinen shape is used"},
        ErrorCase{"CoefficientsWithoutJarvinen", "VOIGTIANSIZE 100 0.5\n    SHPARAMETERS 0 0 0 0 0\n", 1144,
                  "SHPatameters object only can be assigned if Jarvinen shape is used"},
        ErrorCase{"KSphereWithMarchDollase",
                  "VOIGTIANSIZE 100 0.5\n    Shape MarchDollase\n    Direction [0 0 1]\n    Tau 2\n    KSphere 1\n", 1144,
                  "KSphere property can only be assigned in conjunction with Sphere shape"},
        ErrorCase{"CoefficientCountOfNoOrder", "VOIGTIANSIZE 100 0.5\n    Shape Jarvinen\n    SHPARAMETERS 0 0\n", 1132,
                  "Spherical harmonic for Laue group \"-1\" of order 2 must have 5 parameters"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- surfaces

TEST_F(Microstructure, SphereSurfaces)
{
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 100 0.5\n");
    const auto records = term->GetResults3DData(&e.CarrierToCalcule, *phase.G, *phase.GStar, 0, 0, 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Name, "VoigtianSize Real");
    EXPECT_EQ(records[0].Title, "VoigtianSize. Mean real size. Shape Sphere");
    EXPECT_EQ(records[0].Kind, 1);
    // The real surface is drawn as a radius, half the diameter of 100, whereas the apparent
    // surface below shows the full apparent size of 75.
    EXPECT_EQ(records[0].Function()(0.3, 1.2), 50.0);
    EXPECT_EQ(records[1].Name, "VoigtianSize Apparent");
    EXPECT_EQ(records[1].Title, "VoigtianSize. Apparent mean size. Shape Sphere");
    EXPECT_EQ(records[1].Kind, 2);
    EXPECT_EQ(records[1].Function()(2.0, 0.1), 75.0);
    ASSERT_TRUE(records[0].Harmonics());
    EXPECT_EQ(records[0].Lattice()[0][0], 25.0);
}

TEST_F(Microstructure, CylinderSurfacesFollowTheAxis)
{
    const auto term = Make<VoigtianSize>("VOIGTIANSIZE 200 0.5\n    Shape Cylinder\n    Direction [0 0 1]\n    Width 100\n");
    const auto records = term->GetResults3DData(&e.CarrierToCalcule, *phase.G, *phase.GStar, 0, 0, 0);
    ASSERT_EQ(records.size(), 2u);
    const auto& real = records[0].Function();
    const auto& apparent = records[1].Function();
    // The arguments are the polar angle from [0 0 1] and the azimuth. The cosine of the rounded
    // π/2 is not exactly zero, so these values are compared with a tolerance.
    EXPECT_NEAR(real(0.0, 0.0), 100.0, 1e-9);               // half the length along the axis
    EXPECT_NEAR(real(std::numbers::pi / 2, 0.7), 50.0, 1e-9);  // the radius across
    EXPECT_NEAR(apparent(0.0, 0.0), 200.0, 1e-9);
    EXPECT_NEAR(apparent(std::numbers::pi / 2, 0.7), 84.88263631567753, 1e-9);
}

TEST_F(Microstructure, StrainSurfaces)
{
    const auto sphere = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.002 1\n");
    auto records = sphere->GetResults3DData(&e.CarrierToCalcule, *phase.G, *phase.GStar, 0, 0, 0);
    // A strain yields a single surface, and its value is the strain itself, not half of it as for
    // the real size.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Name, "VoigtianStrain");
    EXPECT_EQ(records[0].Title, "VoigtianStrain. Strain. Shape Sphere");
    EXPECT_EQ(records[0].Kind, 1);
    EXPECT_EQ(records[0].Function()(1.0, 1.0), 0.002);

    const auto ellipsoid = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.002 1\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Tau 3\n");
    records = ellipsoid->GetResults3DData(&e.CarrierToCalcule, *phase.G, *phase.GStar, 0, 0, 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(records[0].Function()(0.0, 0.0), 0.002, 1e-15);                  // along the axis: the strain
    EXPECT_NEAR(records[0].Function()(std::numbers::pi / 2, 0.0), 0.006, 1e-15);  // across: Width

    const auto march = Make<VoigtianStrain>("VOIGTIANSTRAIN 0.002 1\n    Shape MarchDollase\n    Direction [0 0 1]\n    Tau 3\n");
    // This shape offers no surface at all, so the list is empty rather than holding an undefined
    // one.
    EXPECT_TRUE(march->GetResults3DData(&e.CarrierToCalcule, *phase.G, *phase.GStar, 0, 0, 0).empty());
}

// ---------------------------------------------------------------- threads

// Shared terms, constant and peak dependent, Sphere and Jarvinen, prepared
// for many reflections at once: every record as computed alone.
TEST_F(Microstructure, ManyReflectionsAtOnceOnSharedTerms)
{
    std::vector<std::shared_ptr<VoigtianMStructBase>> terms{
        Make<VoigtianSize>("VOIGTIANSIZE 100 0.5 2\n"),
        Make<VoigtianSize>("VOIGTIANSIZE (100+hkl[0]) (0.5+hkl[1]/100)\n    Shape Ellipsoidal\n    Direction [0 0 1]\n    Tau 2\n"),
        Make<VoigtianSize>("VOIGTIANSIZE 120 0.5\n    Shape Jarvinen\n    SHPARAMETERS 0.1 0 0.2 0 0\n"),
        Make<VoigtianSize>("VOIGTIANSIZE (120+hkl[2]) 0.5\n    Shape Jarvinen\n    SHPARAMETERS 0.1 0 0.2 0 0\n"),
        Make<VoigtianStrain>("VOIGTIANSTRAIN 0.001 0.3\n"),
        Make<VoigtianStrain>("VOIGTIANSTRAIN (0.001*(1+hkl[0])) 1\n    Shape MarchDollase\n    Direction [0 0 1]\n    Tau 2\n"),
    };
    constexpr int Reflections = 1000;
    std::vector<CarrierReflection> reflections;
    for (int i = 0; i < Reflections; ++i) {
        // h runs from 1 to 7, so (0 0 0) cannot occur. k is at most 4, which keeps the η
        // expression of the second term within 0.5 to 0.54.
        const std::array<std::int32_t, 3> hkl{i % 7 + 1, i % 5, i % 3};
        reflections.push_back(WithCosines(20.0 + 0.03 * i, {std::cos(0.001 * i), -0.5}, hkl));
    }
    // Handles the reflections first, first + step and so on, and writes only to those elements of
    // h. Runs with different starts below the step therefore touch separate elements and need no
    // lock.
    const auto run = [&](int first, int step, std::vector<double>& h) {
        for (int i = first; i < Reflections; i += step) {
            std::vector<std::unique_ptr<ProfileInfo>> records;
            std::vector<ProfileInfo*> sizes;
            for (const auto& term : terms) {
                records.push_back(Prepare(*term, reflections[static_cast<std::size_t>(i)]));
                // Only the size records go into the merge, which applies the Scherrer law. The
                // collected pointers remain valid while records grows, because the vector moves
                // the owners and not the objects they point to.
                if (dynamic_cast<const VoigtianSize*>(term.get())) sizes.push_back(records.back().get());
            }
            auto sum = Record(e, reflections[static_cast<std::size_t>(i)].XPeak);
            VoigtianMStructBase::CalculeMStructureMean(e, &phase, nullptr, *sum, sizes, true);
            // Adding the merged width and the separate widths in a fixed order gives one number
            // per reflection in which a disturbance of any term would show.
            double total = sum->H;
            for (const auto& r : records) total += r->H;
            h[static_cast<std::size_t>(i)] = total;
        }
    };
    std::vector<double> serial(Reflections), parallel(Reflections);
    run(0, 1, serial);
    std::vector<std::thread> threads;
    // Eight threads start at 0 to 7 with step 8, so each takes 125 of the 1000 reflections and
    // neighbours are computed at the same time. std::ref is needed because std::thread copies its
    // arguments and the lambda takes a non-const reference.
    for (int t = 0; t < 8; ++t) threads.emplace_back(run, t, 8, std::ref(parallel));
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < Reflections; ++i) {
        // Also fails for NaN, which would otherwise appear below as a mere difference between the
        // two runs.
        ASSERT_TRUE(serial[static_cast<std::size_t>(i)] > 0.0) << i;
        // Exact equality is intended: both runs do the same arithmetic in the same order, so a
        // difference in the last digit would mean that threads influence each other through the
        // shared terms.
        EXPECT_EQ(serial[static_cast<std::size_t>(i)], parallel[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace ProfilesTest
