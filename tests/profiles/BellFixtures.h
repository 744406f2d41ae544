#pragma once
// The bell terms made from a script line by their keyword, and their
// preparation for one peak as the pipeline runs it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "profiles/GaussTerms.h"
#include "profiles/LorentzTerms.h"
#include "profiles/VoigtTerms.h"
#include "profiles/psVoigtTerms.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {

namespace Terms = Dovrakel::Objects::Profiles;

// A new term of the class whose keyword starts the line (upper case); null for another word.
inline std::shared_ptr<BellBase> NewBell(std::string_view line)
{
    const std::string_view word = line.substr(0, line.find_first_of(" \n"));
    const auto is = [&](std::string_view keyword) { return word == keyword; };
    if (is(Terms::Gauss::Keyword)) return std::make_shared<Terms::Gauss>();
    if (is(Terms::GaussWavelength::Keyword)) return std::make_shared<Terms::GaussWavelength>();
    if (is(Terms::Lorentz::Keyword)) return std::make_shared<Terms::Lorentz>();
    if (is(Terms::LorentzWavelength::Keyword)) return std::make_shared<Terms::LorentzWavelength>();
    if (is(Terms::psVoigt::Keyword)) return std::make_shared<Terms::psVoigt>();
    if (is(Terms::psVoigtWavelength::Keyword)) return std::make_shared<Terms::psVoigtWavelength>();
    if (is(Terms::Voigt::Keyword)) return std::make_shared<Terms::Voigt>();
    if (is(Terms::VoigtWavelength::Keyword)) return std::make_shared<Terms::VoigtWavelength>();
    return nullptr;
}

class BellFixture : public ::testing::Test {
protected:
    explicit BellFixture(Experiment grids = Experiment()) : experiment(std::move(grids)) {}

    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;
    const CarrierExperimental& e = *experiment.carrier;

    // The term of a script block, processed and precalculated; the block must read without errors.
    std::shared_ptr<BellBase> Make(const std::string& text)
    {
        auto bell = NewBell(text);
        if (bell == nullptr) {
            ADD_FAILURE() << "no bell keyword in " << text;
            return nullptr;
        }
        bell->IsErrorParameters = false;
        bell->InitializeProperties(pools.get());
        bell->Process(ReadOne(*pools, text));
        bell->PreCalcule(&e.CarrierToCalcule, nullptr);
        for (const Dovrakel::Error& error : pools->ErrorsRead())
            ADD_FAILURE() << text << ": " << error.Code << " " << error.Detail;
        return bell;
    }
    // The term's record for a peak at x0: prepared (widths, asymmetry,
    // reciprocal widths, checks), then heights and breadth.
    std::unique_ptr<ProfileInfo> Prepare(const BellBase& bell, double x0)
    {
        auto info = Record(e, x0);
        const CarrierReflection reflection = Peak(x0);
        bell.PreCalculeConv(e, nullptr, &reflection, *info);
        bell.CalculeIntensity(e, nullptr, &reflection, *info);
        bell.CalculeBeta(e, nullptr, &reflection, *info);
        return info;
    }
};

}  // namespace ProfilesTest
