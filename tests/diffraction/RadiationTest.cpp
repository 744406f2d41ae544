// RADIATION: the line's values in its carrier, its limits, and its profile
// terms reaching the carrier in every run.
#include <gtest/gtest.h>

#include "diffraction/Radiation.h"
#include "profiles/GaussTerms.h"
#include "language/CarrierToCalcule.h"
#include "tests/language/objects/ObjectFixtures.h"

namespace {

using Dovrakel::Objects::ObjectBase;
using Dovrakel::Objects::Diffraction::Radiation;
using ObjectsTest::Errors;
using ObjectsTest::NewPools;
using ObjectsTest::ReadOne;

class RadiationTest : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Dovrakel::Math::CarrierToCalcule data;
};

TEST_F(RadiationTest, TheLineValuesReachTheCarrier)
{
    const auto line = ObjectBase::Create<Radiation>(ReadOne(*pools, "RADIATION 1.5406 1\n"), true);
    line->PreCalcule(&data);
    EXPECT_EQ(line->radiationCarrier->Values, (std::array<double, 2>{1.5406, 1}));
    EXPECT_TRUE(Errors(*pools).empty());

    const auto zero = ObjectBase::Create<Radiation>(ReadOne(*pools, "RADIATION 1.54 0\n"), true);
    zero->PreCalcule(&data);
    ASSERT_EQ(Errors(*pools).size(), 1u);
    EXPECT_EQ(std::get<1>(Errors(*pools)[0]), 2220);
}

TEST_F(RadiationTest, TermsAddedInALaterRunReachTheCarrier)
{
    const auto line = ObjectBase::Create<Radiation>(ReadOne(*pools, "RADIATION 1.5406 1\n"), true);
    EXPECT_TRUE(!line->radiationCarrier->Profiles || line->radiationCarrier->Profiles->empty());

    line->Update(ReadOne(*pools, "RADIATION 1.5406 1\n    GAUSS 0.1\n"));
    ASSERT_TRUE(Errors(*pools).empty());
    ASSERT_TRUE(line->radiationCarrier->Profiles);
    ASSERT_EQ(line->radiationCarrier->Profiles->size(), 1u);
    const auto& term = line->radiationCarrier->Profiles->front();
    EXPECT_NE(dynamic_cast<Dovrakel::Objects::Profiles::Gauss*>(term.get()), nullptr);
    EXPECT_EQ(term->Origin, Dovrakel::Objects::Profiles::ProfileBase::OriginRadiation);

    // The term is pre-calculated with the line, on the data carrier.
    line->PreCalcule(&data);
    EXPECT_EQ(term->ParametersValue, std::vector<double>{0.1});

    // A run without it drops it from the line and from the carrier.
    line->Update(ReadOne(*pools, "RADIATION 1.5406 1\n"));
    EXPECT_TRUE(!line->radiationCarrier->Profiles || line->radiationCarrier->Profiles->empty());
    EXPECT_TRUE(Errors(*pools).empty());
}

}  // namespace
