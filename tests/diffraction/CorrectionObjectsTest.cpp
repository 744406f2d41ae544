// The correction children of a data object: what CAPILLARY, SHIFTPOLYNOMIALTAN
// and SCATTERINGFACTOR hand to their data object, and their refusals.
#include <gtest/gtest.h>

#include "diffraction/CorrectionObjects.h"
#include "language/objects/ProgrammingFaults.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using namespace Dovrakel::Objects::Diffraction;
using Dovrakel::Objects::ObjectBase;
using ObjectsTest::Errors;
using ObjectsTest::ErrorRow;
using ObjectsTest::NewPools;
using ObjectsTest::ReadOne;

// GoogleTest builds a new fixture for each test, so the error list starts empty and holds only
// what that test's own scripts caused.
class Corrections : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();

    template <class T>
    std::shared_ptr<T> Make(const std::string& text)
    {
        // Faults in the script are recorded in the pools, so callers look at Errors(*pools) after
        // making an object.
        return ObjectBase::Create<T>(ReadOne(*pools, text), false);
    }
};

TEST_F(Corrections, CapillaryValuesAndSwitches)
{
    const auto alone = Make<Capillary>("CAPILLARY 2.5\n");
    ASSERT_NE(alone->get_MuR(), nullptr);
    EXPECT_EQ(alone->get_MuR()->GetValue(nullptr, nullptr, nullptr), 2.5);
    // The two displacements stay null when the script leaves them out, so test for null before
    // reading their values.
    EXPECT_EQ(alone->get_DispL(), nullptr);
    EXPECT_EQ(alone->get_DispV(), nullptr);
    EXPECT_TRUE(alone->get_IsIntensityCorrect());
    // The absorption shift assumes one geometry: off unless the script asks for it.
    EXPECT_FALSE(alone->get_IsShiftCorrect());

    const auto full = Make<Capillary>("CAPILLARY 2.5 0.01 -0.02\n    EnableShift true\n    EnableIntensity false\n");
    ASSERT_NE(full->get_DispV(), nullptr);
    // The order in the script decides: the second number is read through get_DispL, the third
    // through get_DispV.
    EXPECT_EQ(full->get_DispL()->GetValue(nullptr, nullptr, nullptr), 0.01);
    EXPECT_EQ(full->get_DispV()->GetValue(nullptr, nullptr, nullptr), -0.02);
    EXPECT_TRUE(full->get_IsShiftCorrect());
    EXPECT_FALSE(full->get_IsIntensityCorrect());
    // Both objects above share these pools, so one check covers them; it has to come before the
    // zero case, which adds an error.
    EXPECT_TRUE(Errors(*pools).empty());

    // μR must be above 0.
    const auto zero = Make<Capillary>("CAPILLARY 0\n");
    // The qualified name calls ObjectBase's own PreCalcule, without virtual dispatch.
    zero->ObjectBase::PreCalcule(nullptr, nullptr);
    ASSERT_EQ(Errors(*pools).size(), 1u);
    EXPECT_EQ(std::get<1>(Errors(*pools)[0]), 2220);
}

TEST_F(Corrections, ShiftPolynomialKeepsItsCoefficientsInOrder)
{
    const auto one = Make<ShiftPolynomialTan>("SHIFTPOLYNOMIALTAN 0.5\n");
    ASSERT_TRUE(one->GetCoefficents());
    EXPECT_EQ(one->GetCoefficents()->size(), 1u);
    const auto three = Make<ShiftPolynomialTan>("SHIFTPOLYNOMIALTAN 0.5 -1 2\n");
    // A local copy of the list, which keeps the script's order: 0.5, -1, 2 at indices 0, 1, 2.
    const auto coefficients = *three->GetCoefficents();
    ASSERT_EQ(coefficients.size(), 3u);
    EXPECT_EQ(coefficients[1]->GetValue(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(coefficients[2]->GetValue(nullptr, nullptr, nullptr), 2);
}

TEST_F(Corrections, ScatteringFactorFindsPlainElementSymbolsOnly)
{
    struct Case {
        const char* text;
        std::int16_t z;
        std::vector<ErrorRow> errors;
    };
    // Case does not matter for a symbol ("fe" gives 26), but a charge or an isotope-like name is
    // refused. A refusal still yields an object, with Z at 0, and the message quotes the symbol in
    // capitals.
    const Case cases[] = {
        {"SCATTERINGFACTOR \"fe\" -1.1 3.2\n", 26, {}},
        {"SCATTERINGFACTOR \"Og\" 0 0\n", 118, {}},
        {"SCATTERINGFACTOR \"FE3+\" 0 0\n", 0, {{1, 2410, "SCATTERINGFACTOR", "Atomic symbol not recognized: FE3+"}}},
        {"SCATTERINGFACTOR \"hiso\" 0 0\n", 0, {{1, 2410, "SCATTERINGFACTOR", "Atomic symbol not recognized: HISO"}}},
        {"SCATTERINGFACTOR \"\" 0 0\n", 0, {{1, 2410, "SCATTERINGFACTOR", "String file name is empty"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The pools outlive each row, and the whole error list is compared, so a refusal from the
        // row before would fail this one.
        pools->ErrorsClear();
        const auto factor = Make<ScatteringFactor>(c.text);
        EXPECT_EQ(factor->Z, c.z);
        EXPECT_EQ(Errors(*pools), c.errors);
    }
    pools->ErrorsClear();
    const auto iron = Make<ScatteringFactor>("SCATTERINGFACTOR \"Fe\" -1.1 3.2\n");
    ASSERT_NE(iron->get_Fn2(), nullptr);
    EXPECT_EQ(iron->get_Fn1()->GetValue(nullptr, nullptr, nullptr), -1.1);
    EXPECT_EQ(iron->get_Fn2()->GetValue(nullptr, nullptr, nullptr), 3.2);
    // The object only carries its values: asking it to pre-calculate throws.
    EXPECT_THROW(iron->PreCalcule(nullptr, nullptr), Dovrakel::Objects::NotImplementedException);
}

}  // namespace
