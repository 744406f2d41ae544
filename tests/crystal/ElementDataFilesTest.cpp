// The element data-file service on fixture folders: the row window and its cache,
// the failure messages, the file format, and the element records it writes into.
#include "crystal/AtomInfo.h"
#include "crystal/AtomServices.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using Dovrakel::Objects::Atoms::AtomInfo;
using Dovrakel::Objects::Atoms::AtomServices;
using Dovrakel::Objects::Atoms::DataFileFormatException;
using Plinthos::DependencyInjection::ArgumentException;

// Runs the element data service against a small folder of data files and checks what it writes
// into AtomInfo records. A request names a record and an energy; the service reads the element's
// file, keeps a window of rows on the record and interpolates the values from it. The shared
// fixture gives each test its own service and a reader that counts file reads, which makes the use
// of cached rows visible. The tests at the end cover the record and the service constructor
// without any data files.
const std::string kFixtures = std::string(DOVRAKEL_SOURCE_DIR) + "/tests/crystal/ElementDataFiles";

// The real reader, counting how often a file is read.
class CountingText final : public Plinthos::FileServicesText {
public:
    std::optional<std::string> ReadTXT(const std::string& pathFile) const override
    {
        ++reads;
        return FileServicesText::ReadTXT(pathFile);
    }
    // Mutable because ReadTXT is const in the interface and still has to count.
    mutable std::atomic<int> reads{0};
};

// Works for any row type with an Energy member and keeps the order of the rows, so a comparison
// also checks how they are sorted.
template <class Rows>
std::vector<double> Energies(const Rows& rows)
{
    std::vector<double> energies;
    for (const auto& row : rows) energies.push_back(row.Energy);
    return energies;
}

class ElementDataFiles : public ::testing::Test {
protected:
    void SetUp() override { service.SetDovrakelFolder(kFixtures); }

    // f' and f'' held by the record.
    static std::pair<double, double> Fn(const AtomInfo& record)
    {
        const auto& values = record.Scattering->Values;
        // Unset values read as zeros here, so a test that cares about absence has to look at
        // Scattering->Values itself.
        return values ? std::pair{values->X, values->Y} : std::pair{0.0, 0.0};
    }

    // Has to be declared before the service, whose initializer uses it; members are initialized in
    // order of declaration.
    std::shared_ptr<CountingText> text = std::make_shared<CountingText>();
    AtomServices service{std::make_shared<Plinthos::FileServices>(text)};
};

void ExpectFn(const std::pair<double, double>& fn, double fPrime, double fDoublePrime)
{
    // The tolerance covers the rounding of the interpolation; the expected numbers are exact
    // decimals.
    EXPECT_NEAR(fn.first, fPrime, 1e-12);
    EXPECT_NEAR(fn.second, fDoublePrime, 1e-12);
}

// Fixture o.nff: a header, then 1000 to 5000 eV with f1 = 10 to 18 and f2 = 1 to 5.
TEST_F(ElementDataFiles, TheWindowFollowsTheEnergyAndIsReadAgainOnlyWhenLeft)
{
    AtomInfo oxygen(8, "O");
    ASSERT_TRUE(service.SetAtomScattering(oxygen, 2500).IsSuccess);
    // Halfway between 2000 and 3000 eV, f1 is 13, the mean of 12 and 14. The record holds f' = f1
    // - Z, so 8 is subtracted, while f'' is f2 as it stands.
    ExpectFn(Fn(oxygen), 13 - 8, 2.5);
    EXPECT_EQ(Energies(oxygen.ScatteringRows), (std::vector<double>{1000, 2000, 3000, 4000}));

    ASSERT_TRUE(service.SetAtomScattering(oxygen, 2800).IsSuccess);
    // f1 is 12 + 0.8 * 2 = 13.6, which leaves 5.6 after subtracting 8.
    ExpectFn(Fn(oxygen), 5.6, 2.8);
    EXPECT_EQ(text->reads, 1) << "served from the cached rows";
    // The values of the preceding request, at 2500 eV, move here when new ones are written.
    EXPECT_NEAR(oxygen.PreviousValues.X, 5, 1e-12);
    EXPECT_NEAR(oxygen.PreviousValues.Y, 2.5, 1e-12);

    // Above the cached rows: read again, and the last line now enters the window.
    ASSERT_TRUE(service.SetAtomScattering(oxygen, 4500).IsSuccess);
    // f1 is 17, midway between 16 at 4000 eV and 18 at 5000 eV, and 17 - 8 = 9.
    ExpectFn(Fn(oxygen), 9, 4.5);
    EXPECT_EQ(text->reads, 2);
    EXPECT_EQ(Energies(oxygen.ScatteringRows), (std::vector<double>{3000, 4000, 5000}));
    EXPECT_NEAR(oxygen.PreviousValues.X, 5.6, 1e-12);
}

struct NewRecordCase {
    std::string name;
    double energy;
    double fPrime, fDoublePrime;
    // Energies of the rows left on the record after the request.
    std::vector<double> cached;
};

void PrintTo(const NewRecordCase& c, std::ostream* os) { *os << c.name; }

class NewRecord : public ElementDataFiles, public ::testing::WithParamInterface<NewRecordCase> {};

TEST_P(NewRecord, GetsTheInterpolatedValues)
{
    AtomInfo oxygen(8, "O");
    const Plinthos::VuskResult result = service.SetAtomScattering(oxygen, GetParam().energy);
    // The service's own message is added to the output if the request fails.
    ASSERT_TRUE(result.IsSuccess) << result.MessageOrEmpty();
    ExpectFn(Fn(oxygen), GetParam().fPrime, GetParam().fDoublePrime);
    EXPECT_EQ(Energies(oxygen.ScatteringRows), GetParam().cached);
    // A record's first request has no earlier values to keep, so this stays zero.
    EXPECT_EQ(oxygen.PreviousValues.X, 0.0);
}

// A data row's own energy gets that row's values, the last row's too; below the first
// row the first two rows extrapolate.
INSTANTIATE_TEST_SUITE_P(Energies, NewRecord,
                         ::testing::Values(NewRecordCase{"OnARow", 4000, 8, 4, {3000, 4000, 5000}},
                                           NewRecordCase{"OnTheLastRow", 5000, 10, 5, {3000, 4000, 5000}},
                                           NewRecordCase{"OnTheFirstRow", 1000, 2, 1, {1000, 2000, 3000, 4000}},
                                           NewRecordCase{"BelowTheFirstRow", 500, 1, 0.5, {1000, 2000, 3000, 4000}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ElementDataFiles, AnEnergyBeyondTheFileFailsAndKeepsTheValues)
{
    AtomInfo oxygen(8, "O");
    ASSERT_TRUE(service.SetAtomScattering(oxygen, 500).IsSuccess);
    // An arbitrary mark that shows whether the failing absorption request writes to the field.
    oxygen.Absorption = 7;

    const Plinthos::VuskResult fn = service.SetAtomScattering(oxygen, 6000);
    EXPECT_FALSE(fn.IsSuccess);
    EXPECT_EQ(fn.MessageOrEmpty(), "There aren't scattering anomalous information of O at 6000.00 eV");
    // The values still belong to 500 eV, where extrapolation gave f1 = 9 and so f' = 1, while the
    // cached rows now come from the end of the file. After a failure the values and the rows
    // therefore belong to different energies.
    ExpectFn(Fn(oxygen), 1, 0.5);
    EXPECT_EQ(Energies(oxygen.ScatteringRows), (std::vector<double>{3000, 4000, 5000})) << "rows read stay";

    const Plinthos::VuskResult absorption = service.SetAbsorption(oxygen, 6000);
    EXPECT_FALSE(absorption.IsSuccess);
    EXPECT_EQ(absorption.MessageOrEmpty(), "There aren't atomic absorption information of O at 6000.00 eV.");
    EXPECT_EQ(oxygen.Absorption, 7);
}

TEST_F(ElementDataFiles, AFileOfOnlyAHeaderFailsAtEveryEnergy)
{
    AtomInfo helium(2, "HE");
    const Plinthos::VuskResult result = service.SetAtomScattering(helium, 2500);
    EXPECT_FALSE(result.IsSuccess);
    // The file exists, so the message names the energy, unlike the one for an element without a
    // file.
    EXPECT_EQ(result.MessageOrEmpty(), "There aren't scattering anomalous information of HE at 2500.00 eV");
    EXPECT_TRUE(helium.ScatteringRows.empty());
    EXPECT_FALSE(helium.Scattering->Values);
}

TEST_F(ElementDataFiles, ARowBelowTheCachedOnesGoesToTheFront)
{
    // b.nff lists 2000 eV before 1000 eV; the window still caches the rows ascending.
    AtomInfo boron(5, "B");
    ASSERT_TRUE(service.SetAtomScattering(boron, 2500).IsSuccess);
    EXPECT_EQ(Energies(boron.ScatteringRows), (std::vector<double>{1000, 2000, 3000, 4000}));
    // In this file f1 interpolates to 16 at 2500 eV, and boron's atomic number 5 is subtracted.
    ExpectFn(Fn(boron), 16 - 5, 2.5);
}

struct MessageCase {
    std::string name;
    std::string symbol;
    bool scattering;  // else absorption
    std::string message;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MissingData : public ElementDataFiles, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MissingData, FailsWithItsMessageAndChangesNothing)
{
    // The atomic number stays 26 for every symbol, as the cases differ in the symbol alone.
    AtomInfo record(26, GetParam().symbol);
    const Plinthos::VuskResult result = GetParam().scattering ? service.SetAtomScattering(record, 2500)
                                                              : service.SetAbsorption(record, 2500);
    EXPECT_FALSE(result.IsSuccess);
    EXPECT_EQ(result.MessageOrEmpty(), GetParam().message);
    // Tested on the optional directly, because Fn would show zeros for unset values as well.
    EXPECT_FALSE(record.Scattering->Values);
    EXPECT_EQ(record.Absorption, 0.0);
    EXPECT_TRUE(record.ScatteringRows.empty() && record.AbsorptionRows.empty());
}

// For scattering, an absent file and a blank one have different messages, the latter with "in
// database". For absorption both give the same text.
INSTANTIATE_TEST_SUITE_P(
    Files, MissingData,
    ::testing::Values(
        MessageCase{"NoScatteringFile", "FE", true, "There aren't scattering anomalous information of FE. fn's are 0"},
        MessageCase{"NoAbsorptionFile", "FE", false, "There aren't atomic absorption information of FE."},
        MessageCase{"BlankScatteringFile", "W", true,
                    "There aren't scattering anomalous information of W in database. fn's are 0"},
        MessageCase{"BlankAbsorptionFile", "W", false, "There aren't atomic absorption information of W."},
        // Only one or two letters name a file, though HenkeASF/./o.nff exists.
        MessageCase{"PathInSymbol", "./O", true, "There aren't scattering anomalous information of ./O. fn's are 0"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ElementDataFiles, CarriageReturnsAndBlankEndLinesReadLikeAPlainFile)
{
    // n.nff holds the data of o.nff with CRLF line ends and blank lines around it.
    AtomInfo nitrogen(7, "N");
    ASSERT_TRUE(service.SetAtomScattering(nitrogen, 2500).IsSuccess);
    ExpectFn(Fn(nitrogen), 13 - 7, 2.5);
    ASSERT_TRUE(service.SetAtomScattering(nitrogen, 4500).IsSuccess);
    // This energy needs the last data row, so it also shows that the blank lines after it don't
    // end up as rows.
    ExpectFn(Fn(nitrogen), 17 - 7, 4.5);
}

TEST_F(ElementDataFiles, SpacesSeparateNoFields)
{
    AtomInfo sulfur(16, "S");
    // A file in the wrong format throws, whereas absent data comes back as a failed result.
    EXPECT_THROW(service.SetAtomScattering(sulfur, 2500), DataFileFormatException);
}

TEST_F(ElementDataFiles, AbsorptionChangesOnlyBeyondRounding)
{
    AtomInfo oxygen(8, "O");
    ASSERT_TRUE(service.SetAbsorption(oxygen, 2500).IsSuccess);
    EXPECT_DOUBLE_EQ(oxygen.Absorption, 250);

    oxygen.Absorption = 250 + 5e-13;
    ASSERT_TRUE(service.SetAbsorption(oxygen, 2500).IsSuccess);
    // Compared exactly, since the point is that the old number wasn't overwritten by 250. The
    // offset of 5e-13 is about 18 steps of a double at this size, so it isn't lost in the sum.
    EXPECT_EQ(oxygen.Absorption, 250 + 5e-13) << "within 1e-12: kept";

    // This offset is larger than 1e-12, so the fresh value replaces the old one.
    oxygen.Absorption = 250 + 1e-9;
    ASSERT_TRUE(service.SetAbsorption(oxygen, 2500).IsSuccess);
    EXPECT_DOUBLE_EQ(oxygen.Absorption, 250);
}

TEST(AtomInfo, IsCleanOnlyWhenCleared)
{
    AtomInfo record(8, "O");
    // A record fresh from its constructor doesn't count as clean; ClearAllData has to run first.
    EXPECT_FALSE(record.get_IsClean());
    record.Absorption = 3;
    record.AbsorptionRows.push_back({1000, 1});
    record.ClearAllData();
    EXPECT_TRUE(record.get_IsClean());
    EXPECT_EQ(record.Absorption, 0.0);
    EXPECT_TRUE(record.AbsorptionRows.empty());

    record.Scattering->Values = Dovrakel::Math::Point{};
    EXPECT_TRUE(record.get_IsClean()) << "zero values count as none";
    record.Scattering->Values->Y = 0.5;
    EXPECT_FALSE(record.get_IsClean());
    // Clearing between the checks leaves one field at a time to make the record unclean: first
    // f'', then a cached row, then the weight.
    record.ClearAllData();
    record.ScatteringRows.push_back({1000, 10, 1});
    EXPECT_FALSE(record.get_IsClean());
    record.ClearAllData();
    record.Weight = 16;
    EXPECT_FALSE(record.get_IsClean());
}

TEST(AtomServices, ABlankFolderIsRefused)
{
    AtomServices service(std::make_shared<Plinthos::FileServices>());
    for (const std::string folder : {"", " \t "}) {
        try {
            service.SetDovrakelFolder(folder);
            // Reached only if nothing was thrown. The failure isn't fatal, so the loop goes on to
            // the other folder text.
            ADD_FAILURE() << "accepted \"" << folder << "\"";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "dovrakelFolder");
        }
    }
}

TEST(AtomServices, WithoutFileServicesAnywhereConstructionFails)
{
    // The container is shared by the whole program. If another test registered file services
    // there, the default constructor could find them and the case wouldn't arise.
    if (Plinthos::DependencyInjection::Locator::Container().Resolve<Plinthos::IFileServices>())
        GTEST_SKIP() << "this test program registered file services";
    try {
        AtomServices service;
        ADD_FAILURE() << "constructed";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "ifileServices");
    }
}

}  // namespace
