// The element data files that the build puts beside the executable: every file is
// readable and ascending, and iron gives its reference values at two common lines.
#include "crystal/AtomInfo.h"
#include "crystal/AtomServices.h"
#include "crystal/AtomicWeight.h"
#include "foundation/NumberParse.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Dovrakel::Objects::Atoms::AtomicWeight;
using Dovrakel::Objects::Atoms::AtomInfo;
using Dovrakel::Objects::Atoms::AtomServices;

// The trailing slash matters, because the data folder names are appended to this string directly.
const std::string kProgramFolder = std::string(DOVRAKEL_BINARY_DIR) + "/bin/";
// Dividing this by a wavelength in angstrom gives the photon energy in eV: 12398.42 / 1.5406 is
// about 8047.79.
constexpr double kHc = 12398.419840550368;  // eV angstrom

std::string Upper(std::string_view symbol)
{
    std::string out(symbol);
    // The cast to unsigned char comes first because toupper is undefined for a negative char value
    // other than EOF.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view symbol)
{
    std::string out(symbol);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

class ShippedElementData : public ::testing::Test {
protected:
    // GoogleTest builds a fresh fixture for each test and calls this before the body, so the
    // service knows its folder before the first lookup.
    void SetUp() override { service.SetDovrakelFolder(kProgramFolder); }
    AtomServices service{std::make_shared<Plinthos::FileServices>()};
};

struct LineCase {
    std::string name;
    double wavelength;  // angstrom
    double fPrime, fDoublePrime;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class IronAt : public ShippedElementData, public ::testing::WithParamInterface<LineCase> {};

TEST_P(IronAt, TheReferenceAnomalousScattering)
{
    AtomInfo iron(26, "FE");
    // This must be an ASSERT: the next lines dereference Scattering and Values, which the test
    // relies on only after a successful call.
    ASSERT_TRUE(service.SetAtomScattering(iron, kHc / GetParam().wavelength).IsSuccess);
    EXPECT_NEAR(iron.Scattering->Values->X, GetParam().fPrime, 1e-5);
    EXPECT_NEAR(iron.Scattering->Values->Y, GetParam().fDoublePrime, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Lines, IronAt,
                         ::testing::Values(LineCase{"CuKa1", 1.5406, -1.14383, 3.20906},
                                           LineCase{"MoKa1", 0.70932, 0.35817, 0.84625}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ShippedElementData, IronAbsorptionAtCuKa1)
{
    // NIST mass attenuation coefficient of iron at 8047.786 eV: 300.88 cm^2/g.
    AtomInfo iron(26, "FE");
    // The energy comes from the wavelength, so it matches the quoted 8047.786 eV to within a few
    // thousandths. The tolerance is relative, 0.1 percent or about 0.30.
    ASSERT_TRUE(service.SetAbsorption(iron, kHc / 1.5406).IsSuccess);
    EXPECT_NEAR(iron.Absorption, 300.88, 300.88 * 1e-3);
}

// Energies of a data file's lines after the header; empty when a line lacks a field.
std::vector<double> Energies(const std::string& text, std::size_t fields)
{
    std::vector<double> energies;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream cut(line);
        // Empty fields are dropped, so repeated tabs count as one separator and do not shift the
        // columns.
        for (std::string field; std::getline(cut, field, '\t');)
            if (!field.empty()) f.push_back(field);
        // One short line discards the whole file, not just the row. The caller's size check then
        // turns the empty result into a failure.
        if (f.size() < fields) return {};
        std::vector<double> values;
        // A field that does not parse adds nothing, so the size test below catches it, and
        // values[0] is sure to be the first column.
        for (std::size_t i = 0; i < fields; ++i)
            if (auto v = Plinthos::Numbers::ParseDouble(f[i])) values.push_back(*v);
        if (values.size() < fields) return {};
        energies.push_back(values[0]);
    }
    return energies;
}

TEST_F(ShippedElementData, EveryElementUpToUraniumHasAscendingTablesThatServeCuKa1)
{
    for (int z = 1; z <= 92; ++z) {
        // The table is indexed from zero, so iron with z = 26 is entry 25.
        const std::string_view symbol = AtomicWeight::AtomicWeightInfos()[static_cast<std::size_t>(z - 1)].Symbol;
        SCOPED_TRACE(std::string(symbol));
        // The last tuple member is the number of leading columns that must parse on each data
        // line: three for one folder, two for the other.
        for (const auto& [folder, extension, fields] :
             {std::tuple{"HenkeASF/", ".nff", 3u}, std::tuple{"Abs/", ".txt", 2u}}) {
            const std::vector<double> energies =
                Energies(TestSupport::ReadBytes(kProgramFolder + folder + Lower(symbol) + extension), fields);
            // This has to stop the test on failure, since front and back on an empty vector would
            // be undefined.
            ASSERT_GT(energies.size(), 100u) << folder;
            // The bounds ensure that the CuKa1 energy of about 8048 eV, used further down, lies
            // inside the table.
            EXPECT_LE(energies.front(), 1100.0) << folder;
            EXPECT_EQ(energies.back(), 30000.0) << folder;
            // The comparison is strict, so a repeated energy fails as well as a falling one.
            for (std::size_t i = 1; i < energies.size(); ++i)
                ASSERT_GT(energies[i], energies[i - 1]) << folder << " row " << i;
        }
        // The record takes the symbol in upper case, whereas the file names above use lower case.
        AtomInfo record(z, Upper(symbol));
        EXPECT_TRUE(service.SetAtomScattering(record, kHc / 1.5406).IsSuccess);
        EXPECT_TRUE(service.SetAbsorption(record, kHc / 1.5406).IsSuccess);
        EXPECT_GT(record.Absorption, 0.0);
    }
}

}  // namespace
