// The term base: space choice, dependence flags, the parameter cache, the
// SPLIT child, results records and the peak's name in messages.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "language/objects/ProgrammingFaults.h"
#include "tests/profiles/ProfileFixtures.h"

namespace ProfilesTest {
namespace {

// Fixture for the term base. Every test gets its own pools and experiment, so errors and carrier
// settings do not leak from one test to the next. Make turns a piece of script into a processed
// Bell, and Errors reads back what the reading and processing reported into the same pools. Tests
// that need parameter values call PreCalcule on the result themselves.
class ProfileTerm : public ::testing::Test {
protected:
    std::unique_ptr<Dovrakel::Pools> pools = NewPools();
    Experiment experiment;

    // The default space is set before Process runs, as a class would have it before its script is
    // read. A nullopt default leaves the term with no space unless the script names one.
    std::shared_ptr<Bell> Make(const std::string& text, ProfileBase::Space defaultSpace = std::nullopt)
    {
        auto bell = std::make_shared<Bell>();
        bell->DefaultSpace = defaultSpace;
        bell->IsErrorParameters = false;
        bell->InitializeProperties(pools.get());
        bell->Process(ReadOne(*pools, text));
        return bell;
    }
    // Copies each error into a (line, code, detail) tuple, so a test can compare it with
    // std::make_tuple and still hold the rows after ErrorsClear.
    std::vector<std::tuple<int, int, std::string>> Errors() const
    {
        std::vector<std::tuple<int, int, std::string>> rows;
        for (const Dovrakel::Error& e : pools->ErrorsRead()) rows.emplace_back(e.Line, e.Code, e.Detail);
        return rows;
    }
};

// The block is appended to "Bell 0.1\n", so it carries its own indentation and line end. An empty
// block stands for a script that does not mention the space.
struct SpaceCase {
    const char* name;
    const char* block;
    ProfileBase::Space defaultSpace;
    ProfileBase::Space expected;
};

TEST_F(ProfileTerm, SpaceIsTheConvolutionTypeElseTheClassDefault)
{
    const SpaceCase cases[] = {
        {"FftOverNumericalDefault", "    ConvolutionType FFT\n", EP::Numerical, EP::FFT},
        {"NumericalOverFftDefault", "    ConvolutionType Numerical\n", EP::FFT, EP::Numerical},
        {"UnsetTakesDefault", "", EP::FFT, EP::FFT},
        {"UnsetWithoutDefault", "", std::nullopt, std::nullopt},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bell = Make(std::string("Bell 0.1\n") + c.block, c.defaultSpace);
        EXPECT_EQ(bell->get_SpaceToCalcule(), c.expected);
        // The stored property must stay empty when the script is silent, even if a default
        // applies. For UnsetTakesDefault, get_SpaceToCalcule gives FFT while get__spaceToCalcule
        // has no value.
        EXPECT_EQ(bell->get__spaceToCalcule().has_value(), c.block[0] != '\0');
    }
    // The four terms share one pools, so this single check after the loop covers them all.
    EXPECT_TRUE(Errors().empty());
}

// The three flags are not complements of each other: a term using ipeak or dref sets neither xPeak
// nor hkl, yet it still cannot be calculated before the peak is known.
struct DependenceCase {
    const char* name;
    const char* text;
    bool xPeak;
    bool hkl;
    bool before;
};

// Found by googletest through argument-dependent lookup, so a failing case is printed by name and
// not as raw bytes.
void PrintTo(const DependenceCase& c, std::ostream* os) { *os << c.name; }

class TermDependences : public ProfileTerm, public ::testing::WithParamInterface<DependenceCase> {};

TEST_P(TermDependences, FlagsFollowEveryParameterAndProperty)
{
    const DependenceCase& c = GetParam();
    const auto bell = Make(c.text);
    // Stops here because flags of a wrongly read term mean nothing. The streamed detail is
    // evaluated only on failure, when front() has an element to return.
    ASSERT_TRUE(Errors().empty()) << std::get<2>(Errors().front());
    EXPECT_EQ(bell->IsXPeakDependent, c.xPeak);
    EXPECT_EQ(bell->IsHKLDependent, c.hkl);
    EXPECT_EQ(bell->get_CanCalculateBefore(), c.before);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, TermDependences,
    ::testing::Values(DependenceCase{"Constant", "Bell 0.1\n", false, false, true},
                      DependenceCase{"ParameterOfXPeak", "Bell (0.1+xpeak/1000)\n", true, false, false},
                      DependenceCase{"ParameterOfHKL", "Bell (0.1+hkl[0]/100)\n", false, true, false},
                      DependenceCase{"ParameterOfIPeak", "Bell (0.1+ipeak/100)\n", false, false, false},
                      DependenceCase{"ParameterOfDRef", "Bell (0.1*dref)\n", false, false, false},
                      DependenceCase{"DecimalPropertyOfXPeak", "Bell 0.1\n    Extra xpeak\n", true, false, false},
                      DependenceCase{"ArrayPropertyOfHKL", "Bell 0.1\n    Widths [hkl[1] 1]\n", false, true, false},
                      DependenceCase{"ArrayPropertyOfIPeak", "Bell 0.1\n    Widths [1 ipeak]\n", false, false,
                                     false},
                      DependenceCase{"ConstantProperties", "Bell 0.1\n    Extra 2\n    Widths [1 2]\n", false, false,
                                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// One script with the values it must give at two peaks. For "Bell (dref/10)" the peaks have dref
// 2.0 and 1.5, which gives 0.2 and 0.15.
struct CacheCase {
    const char* name;
    const char* text;
    bool cached;               // ParametersValue after the object-level precalculation
    double cachedValue;
    double atFirst;            // ParameterValue(0) at the two peaks
    double atSecond;
};

TEST_F(ProfileTerm, ConstantParametersAreCachedPeakDependentOnesEvaluatedPerPeak)
{
    const CacheCase cases[] = {
        {"Constant", "Bell 0.25\n", true, 0.25, 0.25, 0.25},
        {"XPeak", "Bell (xpeak/100)\n", false, 0.0, 0.2, 0.4},
        {"IPeak", "Bell (ipeak/10)\n", false, 0.0, 0.1, 0.3},
        {"DRef", "Bell (dref/10)\n", false, 0.0, 0.2, 0.15},
    };
    // The two peaks differ in position, indices, ipeak and dref, so a value wrongly kept from the
    // first peak shows up at the second.
    const CarrierReflection first = Peak(20.0, std::array{1, 0, 0}, 1.0, 2.0);
    const CarrierReflection second = Peak(40.0, std::array{1, 1, 0}, 3.0, 1.5);
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bell = Make(c.text);
        // The null reflection makes this the object-level step: a constant goes into
        // ParametersValue, while a peak-dependent expression leaves the vector empty.
        bell->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
        // A term that needs a peak is not cached without one.
        EXPECT_EQ(bell->ParametersValue, c.cached ? std::vector<double>{c.cachedValue} : std::vector<double>{});
        // ParameterValue has to answer in both situations, with or without a cached value, so
        // callers need not know which kind of parameter they hold.
        EXPECT_DOUBLE_EQ(bell->ParameterValue(0, *experiment.carrier, &first), c.atFirst);
        EXPECT_DOUBLE_EQ(bell->ParameterValue(0, *experiment.carrier, &second), c.atSecond);
    }
    // Reports every row separately with its line, code and detail, where a plain emptiness check
    // would only say that something went wrong.
    for (const auto& [line, code, detail] : Errors()) ADD_FAILURE() << line << " " << code << " " << detail;
}

TEST_F(ProfileTerm, ASecondSplitIsRefusedOnItsLineAndTheFirstStays)
{
    const auto bell = Make("Bell 0.1\n    SPLIT 0.2\n    SPLIT 0.3\n");
    const auto errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), std::make_tuple(3, 1160, std::string())), errors.end());
    ASSERT_NE(bell->get_Split(), nullptr);
    EXPECT_EQ(bell->get_Split()->Line(), 2);

    // A new run of the same script processes the same child again.
    Split* split = bell->get_Split();
    // Without clearing, the refusal from the first script would still be in the pools and fail the
    // emptiness check below.
    pools->ErrorsClear();
    // Update works on the existing term, unlike Make, which would build a new one and so could not
    // show that the child object is kept.
    bell->Update(ReadOne(*pools, "Bell 0.1\n    SPLIT 0.4\n"));
    EXPECT_EQ(bell->get_Split(), split);
    EXPECT_TRUE(Errors().empty());
    bell->PreCalcule(&experiment.carrier->CarrierToCalcule, nullptr);
    // Precalculating the parent also fills the child's cache, and the value must be the new 0.4,
    // not the 0.2 of the first run.
    EXPECT_EQ(split->ParametersValue, std::vector<double>{0.4});
}

TEST_F(ProfileTerm, ResultsHoldTheTermAndOneNamelessSplitRecord)
{
    const auto bell = Make("Bell 0.1\n    SPLIT 0.2 30\n");
    Dovrakel::Results::ResultsObjectsGeneral record;
    bell->GetResults(record, experiment.carrier.get());
    EXPECT_EQ(record.ObjectClass, "Bell");
    ASSERT_TRUE(record.ParametersDecimal.has_value());
    EXPECT_EQ(record.ParametersDecimal->at(0).Value.Value, 0.1);
    // A fatal assertion, because the lines below index Children[0].
    ASSERT_EQ(record.Children.size(), 1u);
    EXPECT_EQ(record.Children[0].StoredName(), std::optional<std::string>(""));
    EXPECT_EQ(record.Children[0].ObjectClass, "SPLIT");
    ASSERT_TRUE(record.Children[0].ParametersDecimal.has_value());
    ASSERT_EQ(record.Children[0].ParametersDecimal->size(), 2u);
    // The second number of "SPLIT 0.2 30" is recorded at index 1 under this name, after the split
    // itself at index 0.
    EXPECT_EQ(record.Children[0].ParametersDecimal->at(1).Name, "maxXSplit");

    // Through the results seam, without a split: no child record.
    std::vector<Dovrakel::Results::ResultsObjectsGeneral> records;
    // Goes through the function that takes a list of terms and appends a record for the one given,
    // rather than calling GetResults on the term directly.
    GetProfileResults({Make("Bell 0.3\n")}, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].Children.empty());
}

TEST_F(ProfileTerm, AnOperationTheClassDoesNotSupplyIsAProgrammingFault)
{
    const auto bell = Make("Bell 0.1\n");
    auto info = Record(*experiment.carrier, 30.0);
    // The same record serves for both record arguments, since the call is expected to throw and no
    // result is looked at.
    EXPECT_THROW(bell->NumericalConvolution(*experiment.carrier, *info, *info, false),
                 Dovrakel::Objects::NotImplementedException);
    EXPECT_THROW(bell->GetSubcomponents({}), Dovrakel::Objects::NotImplementedException);
}

TEST(ProfileInfo, NewRecordAndPeakName)
{
    ProfileInfo info;
    // Unset shape values are NaN, so a quantity nobody calculated cannot pass for a real zero. The
    // check needs isnan because NaN compares unequal even to itself.
    for (double v : {info.Height, info.Beta, info.Area, info.H, info.HS, info.Fwhm, info.EtaFT, info.HeightLeft,
                     info.HeightRight, info.Eta})
        EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(info.X, 0.0);
    EXPECT_EQ(info.IndexX, 0);

    // Positions appear with up to six significant digits: 28.44321 becomes 28.4432, and 30.0 loses
    // its decimals.
    const std::tuple<std::optional<std::array<std::int32_t, 3>>, double, const char*> cases[] = {
        {std::nullopt, 30.0, "Peak at 30"},
        {std::nullopt, 28.44321, "Peak at 28.4432"},
        {std::array{-1, 0, 2}, 28.44321, "Reflection (-1 0 2) at 28.4432"},
    };
    for (const auto& [hkl, x, text] : cases) {
        info.HKL = hkl;
        info.X = x;
        EXPECT_EQ(info.PeakToString(), text);
        // The carrier's peak and the profile record must name the same peak identically, whichever
        // of them a message is built from.
        EXPECT_EQ(Peak(x, hkl).PeakToString(), text);
    }
}

}  // namespace
}  // namespace ProfilesTest
