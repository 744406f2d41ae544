// A peak drawn the default way stands at its true shape: within 0.2 % of its
// height of the same peak drawn from its profile evaluated at every data
// point (per-peak mode, CalculeProfileInPeak), for every width from 1.5 data
// steps up and wherever its centre falls between two points. The bells and
// their sums go through the numerical path of the default drawing; a peak
// drawn from Fourier space (a pseudo-Voigt moved there by the identity
// SHIFTFT 0, a Voigt of one component) is held against the bell whose
// transform it is, evaluated at the points. Data 10–90° in 0.02° steps,
// λ 1.5406 Å, FFT grid of 2048 points over ±4°, peaks near 35°.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "diffraction/Peak.h"
#include "tests/profiles/PipelineFixtures.h"

namespace {

using namespace ProfilesTest;
using Dovrakel::Objects::Diffraction::PatternSegments;
using Drawing = Dovrakel::Objects::Diffraction::Peak::Drawing;

constexpr double Step = 0.02;
constexpr double Around = 35.0;
constexpr double Intensity = 1000.0;
constexpr double Tolerance = 2e-3;  // of the peak's height
const double Ratios[] = {1.5, 2.0, 2.5, 3.0, 4.0, 6.0, 10.0, 16.0, 25.0};  // FWHM / step
const double Offsets[] = {0.0, 0.25, 0.5, 0.75};                     // centre beside a point, in steps
const double Etas[] = {0.0, 0.5, 1.0};

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

// The terms of a case: the one drawn the default way and the one drawn at the
// points (the same terms but for the Fourier forms), for the width w (FWHM of
// the narrowest part, degrees), the mixing η and cos θ of the peak.
struct Form {
    const char* name;
    bool mixed;  // runs over η
    std::string (*drawn)(double w, double eta, double cosTheta);
    std::string (*reference)(double w, double eta, double cosTheta);
};

void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }

std::string Same(double, double, double) { return ""; }

const Form Forms[] = {
    {"Gauss", false, [](double w, double, double) { return "GAUSS " + Number(w) + "\n"; }, Same},
    {"Lorentz", false, [](double w, double, double) { return "LORENTZ " + Number(w) + "\n"; }, Same},
    {"PsVoigtTwo", true, [](double w, double eta, double) { return "PSVOIGT " + Number(w) + " " + Number(eta) + "\n"; },
     Same},
    // gU gV gW gP lX lY: a Caglioti Gaussian and a Lorentzian lY / cos θ,
    // 0.8 w and 0.4 w, whose combined FWHM is 1.03 w.
    {"PsVoigtSix", false,
     [](double w, double, double c) {
         return "PSVOIGT 0 0 " + Number(0.64 * w * w) + " 0 0 " + Number(0.4 * w * c) + "\n";
     },
     Same},
    // psU psV psW psP eta0 eta1 eta2: H = √psW, η = eta0.
    {"PsVoigtSeven", true,
     [](double w, double eta, double) { return "PSVOIGT 0 0 " + Number(w * w) + " 0 " + Number(eta) + " 0 0\n"; },
     Same},
    // The pseudo-Voigt sum of a Gaussian and a Lorentzian (FWHM 1.03 w).
    {"GaussLorentzSum", false,
     [](double w, double, double) { return "GAUSS " + Number(0.8 * w) + "\nLORENTZ " + Number(0.4 * w) + "\n"; },
     Same},
    // The narrower (left) half is w wide.
    {"PsVoigtSplit", true,
     [](double w, double eta, double) {
         return "PSVOIGT " + Number(w / 0.8) + " " + Number(eta) + "\n    SPLIT 0.2\n";
     },
     Same},
    {"FourierPsVoigt", true,
     [](double w, double eta, double) { return "PSVOIGT " + Number(w) + " " + Number(eta) + "\nSHIFTFT 0\n"; },
     [](double w, double eta, double) { return "PSVOIGT " + Number(w) + " " + Number(eta) + "\n"; }},
    {"FourierVoigtGauss", false, [](double w, double, double) { return "VOIGT " + Number(w) + " 0\n"; },
     [](double w, double, double) { return "GAUSS " + Number(w) + "\n"; }},
    {"FourierVoigtLorentz", false, [](double w, double, double) { return "VOIGT 0 " + Number(w) + "\n"; },
     [](double w, double, double) { return "LORENTZ " + Number(w) + "\n"; }},
};

// Peaks of intensity 1000 at the positions drawn by the terms, as the phase
// code draws them: per point, each peak with a set of its own; otherwise
// with the set of their reflection, made once at the first position.
std::vector<double> Draw(const std::string& terms, const std::vector<double>& positions, bool perPoint,
                         Drawing& way, double cutoff = 0.001, double reach = 4.0)
{
    const auto pools = NewPools();
    Experiment grids = PatternGrids();
    CarrierExperimental& e = *grids.carrier;
    e.Cutoff = cutoff;
    e.ProfileXMax = reach;
    TestParent parent;
    EXPECT_TRUE(parent.Process(*pools, terms).empty()) << terms;
    for (const auto& term : *parent.profiles) term->PreCalcule(&e.CarrierToCalcule, nullptr);
    e.Profiles = parent.profiles;
    pools->set_IsProfileInPeak(perPoint);

    CarrierProfile record;
    record.XPeak = positions.front();
    record.Intensity = Intensity;
    record.RadiationIndex = 0;
    CarrierReflection reflection = ProfilesTest::Peak(positions.front(), std::array{1, 1, 1});
    if (!perPoint) RunPipeline(e, record, reflection, *pools);
    PatternSegments yc{std::vector<double>(grids.X().size(), 0.0)};
    for (const double x0 : positions) {
        Dovrakel::Objects::Diffraction::Peak peak(pools.get(), false);
        peak.set_Position(x0);
        peak.set_Intensity(Intensity);
        reflection.XPeak = x0;
        peak.PreCalcule(e, nullptr, reflection, nullptr, perPoint ? nullptr : &record);
        way = peak.CalculeYc(yc, e, perPoint ? nullptr : &record);
    }
    for (const auto& error : pools->ErrorsRead()) ADD_FAILURE() << terms << ": " << error.Code << " " << error.Detail;
    return yc[0];
}

class TrueShape : public ::testing::TestWithParam<Form> {};

// Every width, centre and mixing of the form: the largest difference from
// the drawing at the points, as a share of the peak's height.
TEST_P(TrueShape, DrawsWhatTheProfileIsAtThePoints)
{
    const Form& form = GetParam();
    const std::string perPoint = form.reference == Same ? "the drawing at the points" : "the bell at the points";
    for (const double ratio : Ratios) {
        for (const double offset : Offsets) {
            for (const double eta : Etas) {
                if (!form.mixed && eta != Etas[0]) continue;
                const double x0 = Around + offset * Step;
                const double cosTheta = std::cos(x0 / 2.0 * 0.017453292519943295);
                const double w = ratio * Step;
                const std::string drawn = form.drawn(w, eta, cosTheta);
                const std::string reference = form.reference == Same ? drawn : form.reference(w, eta, cosTheta);
                Drawing way{};
                Drawing exact{};
                // A Fourier-drawn peak is drawn out to the cutoff of the
                // pattern, not of the peak's height, and its transform is
                // that of the bell repeated with the period of the FFT grid
                // (8°/cos θ here): held against the whole bell and its
                // repeats, within the reach of ±4°.
                const bool fourier = form.reference != Same;
                const double period = 8.0 / cosTheta;
                const std::vector<double> y = Draw(drawn, {x0}, false, way, fourier ? 0.0 : 0.001);
                const std::vector<double> at =
                    fourier ? Draw(reference, {x0 - 2 * period, x0 - period, x0, x0 + period, x0 + 2 * period}, true,
                                   exact, 0.0, 3.0 * period)
                            : Draw(reference, {x0}, true, exact);
                ASSERT_EQ(exact, Drawing::Direct);
                ASSERT_TRUE(way == Drawing::Numerical || way == Drawing::FFT);
                const double top = *std::max_element(at.begin(), at.end());
                const Experiment grids = PatternGrids();
                const std::vector<double>& x = grids.X();
                double most = 0.0;
                for (std::size_t i = 0; i < y.size(); ++i)
                    if (!fourier || std::fabs(x[i] - x0) <= 4.0) most = std::max(most, std::fabs(y[i] - at[i]));
                EXPECT_LE(most, Tolerance * top)
                    << form.name << ": FWHM " << ratio << " steps, centre " << offset << " step beside a point, eta "
                    << eta << ": " << 100.0 * most / top << " % of the height off " << perPoint;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, TrueShape, ::testing::ValuesIn(Forms),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

// The lines of a reflection share its record, each drawn at its own centre:
// both stand at their shapes.
TEST(TrueShapeOfLines, EachLineOfAReflectionStandsAtItsShape)
{
    for (const double ratio : {1.5, 3.0, 12.0}) {
        const std::string terms = "PSVOIGT " + Number(ratio * Step) + " 0.5\n";
        const std::vector<double> positions{Around + 0.3 * Step, Around + 0.5 + 0.55 * Step};
        Drawing way{};
        const std::vector<double> y = Draw(terms, positions, false, way);
        ASSERT_EQ(way, Drawing::Numerical);
        const std::vector<double> at = Draw(terms, positions, true, way);
        const double top = *std::max_element(at.begin(), at.end());
        double most = 0.0;
        for (std::size_t i = 0; i < at.size(); ++i) most = std::max(most, std::fabs(y[i] - at[i]));
        EXPECT_LE(most, Tolerance * top) << "FWHM " << ratio << " steps";
    }
}

}  // namespace
