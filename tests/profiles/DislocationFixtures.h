#pragma once
// Shared by the tests of the Fourier-space anisotropic terms: a term made
// from its script text, a phase carrier of a given Laue class, axis code and
// lattice parameter a, and a term's record prepared for one reflection as
// the pipeline prepares it (PreCalcule, then PreCalculeConv).

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "language/CarrierPhase.h"
#include "language/objects/WordText.h"
#include "profiles/DislocationBase.h"
#include "profiles/DislocationTerms.h"
#include "profiles/MicrostrainFourier.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {

using Dovrakel::Objects::AllCarriers::CarrierPhase;
using Hkl = std::array<std::int32_t, 3>;

inline constexpr std::uint8_t MMinus3M = 10;
inline constexpr std::uint8_t SixMmm = 8;
inline constexpr std::uint8_t TwoM = 1;
inline constexpr std::uint8_t NoLaue = 255;

inline CarrierPhase Phase(std::uint8_t laue, std::uint8_t axis = 0, double a = 4.0)
{
    CarrierPhase phase;
    phase.LaueIndex = laue;
    phase.LatticeSetting = axis;
    phase.LatticeParameters = std::array<double, 6>{a, a, a, 90.0, 90.0, 90.0};
    return phase;
}

// The d-spacing of hkl in a cubic cell of edge a.
inline double CubicD(const Hkl& hkl, double a = 4.0)
{
    return a / std::sqrt(static_cast<double>(hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]));
}

class AnisotropicFixture : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;

    template <class T>
    std::shared_ptr<T> Make(const std::string& text)
    {
        auto term = std::make_shared<T>();
        term->IsErrorParameters = false;
        term->InitializeProperties(pools.get());
        term->Process(ReadOne(*pools, text));
        term->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
        return term;
    }

    // The term of the line's first word.
    std::shared_ptr<DislocationBase> MakeTerm(const std::string& text)
    {
        const std::string word = Dovrakel::Objects::ToUpperAscii(text.substr(0, text.find(' ')));
        if (word == Dislocation::Keyword) return Make<Dislocation>(text);
        if (word == DislocationPopa::Keyword) return Make<DislocationPopa>(text);
        if (word == MicrostrainPAH::Keyword) return Make<MicrostrainPAH>(text);
        if (word == MicrostrainWUAH::Keyword) return Make<MicrostrainWUAH>(text);
        ADD_FAILURE() << "no anisotropic term: " << word;
        return nullptr;
    }

    // The term's record for the reflection hkl (none: a peak without
    // indices) at 2θ = x0 with d-spacing d.
    std::unique_ptr<ProfileInfo> Prepare(const DislocationBase& term, const CarrierPhase& phase,
                                         std::optional<Hkl> hkl, double d, double x0 = 30.0)
    {
        reflection = Peak(x0, hkl, 1.0, d);
        auto info = Record(*experiment.carrier, x0, hkl);
        term.PreCalculeConv(*experiment.carrier, &phase, &reflection, *info);
        return info;
    }

    CarrierReflection reflection;
};

// A term line, the phase and reflection of its peak, cached parameter values
// replaced before the peak (to reach NaN values that no script writes), and
// the errors that preparing the peak records.
struct CheckCase {
    const char* name;
    const char* text;
    CarrierPhase phase;
    std::optional<Hkl> hkl;
    std::vector<std::pair<std::size_t, double>> values;
    std::vector<ObjectsTest::ErrorRow> errors;
};

inline void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class AnisotropicChecks : public AnisotropicFixture, public ::testing::WithParamInterface<CheckCase> {
protected:
    void ExpectRecorded()
    {
        const CheckCase& c = GetParam();
        const auto term = MakeTerm(c.text);
        ASSERT_TRUE(ObjectsTest::Errors(*pools).empty()) << std::get<3>(ObjectsTest::Errors(*pools).front());
        for (const auto& [k, value] : c.values) term->ParametersValue.at(k) = value;
        Prepare(*term, c.phase, c.hkl, 1.5);
        EXPECT_EQ(ObjectsTest::Errors(*pools), c.errors);
    }
};

}  // namespace ProfilesTest
