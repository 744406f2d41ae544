// Values that leave a phase's peaks undefined are refused where the script
// gives them, at the line of the object that holds them: a preferred
// orientation about the direction [0 0 0] (no angle to it exists), and an
// infinite μR of a capillary (the Sabine absorption factor needs a finite one).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "diffraction/CorrectionObjects.h"
#include "diffraction/PreferredOrientation.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using Dovrakel::Objects::ObjectBase;
using namespace Dovrakel::Objects::Diffraction;
using ObjectsTest::Errors;
using ObjectsTest::NewPools;
using ObjectsTest::ReadOne;

struct RefusalCase {
    std::string name;
    std::string line;  // the object's line, with one blank line above it
    std::string expected;  // code@line Object Detail; empty when accepted
};

// A failing case reads as its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> ErrorTexts(const Dovrakel::Pools& pools)
{
    std::vector<std::string> texts;
    for (const auto& [line, code, object, detail] : Errors(pools))
        texts.push_back(std::to_string(code) + "@" + std::to_string(line) + " " + object + " " + detail);
    return texts;
}

// Processes the model and pre-calculates it, as a phase does before its reflections.
template <class T>
std::vector<std::string> Refusals(const std::string& line)
{
    const auto pools = NewPools();
    const auto object = ObjectBase::Create<T>(ReadOne(*pools, "\n" + line + "\n"), false);
    if (!pools->get_IsCancel()) object->PreCalcule(nullptr, nullptr);
    return ErrorTexts(*pools);
}

class OrientationAxis : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OrientationAxis, ZeroIsNoDirection)
{
    const RefusalCase& c = GetParam();
    const bool ellipsoidal = c.line.rfind("ELLIPSOIDAL", 0) == 0;
    const std::vector<std::string> errors =
        ellipsoidal ? Refusals<Ellipsoidal>(c.line) : Refusals<MarchDollase>(c.line);
    EXPECT_EQ(errors, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Models, OrientationAxis,
    ::testing::Values(
        RefusalCase{"MarchDollaseZero", "MARCHDOLLASE [0 0 0] 0.8 1",
                    "2500@2 MARCHDOLLASE The direction [0 0 0] is not an axis: u, v and w can't all be zero"},
        RefusalCase{"EllipsoidalZero", "ELLIPSOIDAL [0 0 0] 0.8 0.5",
                    "2500@2 ELLIPSOIDAL The direction [0 0 0] is not an axis: u, v and w can't all be zero"},
        RefusalCase{"OneNonZeroIndex", "MARCHDOLLASE [0 0 -1] 0.8 1", ""},
        // A direction of the wrong length has its own refusal only.
        RefusalCase{"TwoZeros", "ELLIPSOIDAL [0 0] 0.8 1",
                    "2310@2 ELLIPSOIDAL Parameter number 0 must be array of length 3"}),
    [](const auto& info) { return info.param.name; });

class CapillaryAbsorption : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CapillaryAbsorption, AnInfiniteMuRIsRefused)
{
    EXPECT_EQ(Refusals<Capillary>(GetParam().line),
              GetParam().expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CapillaryAbsorption,
    ::testing::Values(RefusalCase{"MuRAlone", "CAPILLARY 1e309",
                                  "2230@2 CAPILLARY Decimal parameter [1st] of CAPILLARY can't be Infinity"},
                      RefusalCase{"WithDisplacement", "CAPILLARY 1e309 0.01 0",
                                  "2230@2 CAPILLARY Decimal parameter [1st] of CAPILLARY can't be Infinity"},
                      RefusalCase{"LargeButFinite", "CAPILLARY 1e300", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
