// End-to-end runs of the smallest scripts of terms whose formulas are held to
// the physics, on a flat pattern of 1 count from 10° to 150° in 0.02° steps:
// the reflection rows of the results report against independent figures.
//   octahedral size distribution: the (1 1 1) peak of the lognormal sizes
//     150 ± 50 Å, by numpy from the exact common volume, FWHM 0.5062°, β 0.6693°;
//   ellipsoidal texture: its mean over the reflections of a triclinic cell is 1;
//   capillary: no absorption shift unless EnableShift asks for it;
//   spherical harmonics of a -31m cell, in the texture and in the size term:
//     a family takes its members' common value.

#include "e2e/DovrakelRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string FlatPattern()
{
    std::string text;
    char line[48];
    for (int i = 0; i <= 7000; ++i) {
        std::snprintf(line, sizeof line, "%.2f 1 1\n", 10.0 + i * 0.02);
        text += line;
    }
    return text;
}

// The report's reflection rows, each cell under its column's heading.
using Row = std::map<std::string, std::string>;

std::vector<Row> ReflectionTable(const std::string& report)
{
    std::vector<Row> rows;
    std::vector<std::string> heading;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("\t\t", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream split(line.substr(2));
        for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
        if (!cells.empty() && cells[0] == "Index") {
            heading = cells;
        } else if (!heading.empty() && cells.size() == heading.size() && !cells[0].empty() &&
                   std::isdigit(static_cast<unsigned char>(cells[0][0]))) {
            Row row;
            for (std::size_t i = 0; i < cells.size(); ++i) row[heading[i]] = cells[i];
            rows.push_back(row);
        }
    }
    return rows;
}

std::string Indices(const Row& row) { return row.at("h") + " " + row.at("k") + " " + row.at("l"); }

// Runs "x.dvk -I -r -n" beside the flat pattern and returns the reflection rows.
std::vector<Row> Reflections(const std::string& script)
{
    E2e::DovrakelRun run;
    run.WriteWorkFile("x.dvk", script);
    run.WriteWorkFile("flat.xye", FlatPattern());
    const E2e::RunResult result = run.Run({"x.dvk", "-I", "-r", "-n"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    const fs::path report = fs::path(run.WorkFolder()) / "x - Result.txt";
    EXPECT_TRUE(fs::exists(report)) << result.out;
    if (!fs::exists(report)) return {};
    return ReflectionTable(TestSupport::ReadBytes(report));
}

const Row* Find(const std::vector<Row>& rows, const std::string& hkl)
{
    for (const Row& row : rows)
        if (Indices(row) == hkl) return &row;
    return nullptr;
}

std::string Phase(const std::string& children, const std::string& cell, const std::string& pattern = "")
{
    return "EXPERIMENTAL \"flat.xye\"\n    Polarization 0\n" + pattern +
           "    RADIATION 1.5406 1\n"
           "    PHASE \"p\"\n" +
           children + "        CELL " + cell + "\n            CU 0 0 0 1 0.005\n";
}

TEST(PhysicsFormulas, OctahedralSizeDistributionWidensTheBodyDiagonal)
{
    const auto rows = Reflections(Phase("        SIZEDISTRIBUTION 150 50\n            Shape Octahedron\n",
                                        "\"P M -3 M\" 4.0",
                                        "    Cutoff 0\n    ProfileXMax 20\n    FFTResolution 30\n    GAUSS 0.02\n"));
    const Row* row = Find(rows, "1 1 1");
    ASSERT_NE(row, nullptr) << rows.size();
    EXPECT_NEAR(std::stod(row->at("FWHM")), 0.5062, 1e-3);
    EXPECT_NEAR(std::stod(row->at("β")), 0.6693, 1e-3);
}

struct TextureCase {
    const char* name;
    const char* tau;
};

void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }

class EllipsoidalTexture : public ::testing::TestWithParam<TextureCase> {};

// A texture moves intensity between directions and keeps the powder's total:
// March-Dollase by its form, the ellipsoidal function by its normalisation
// (its plain mean over the sphere is 1.114 at tau 0.7 and 0.861 at 1.5).
TEST_P(EllipsoidalTexture, KeepsTheMeanOverTheReflections)
{
    const auto rows = Reflections(Phase(std::string("        ELLIPSOIDAL [0 0 1] ") + GetParam().tau + " 1\n",
                                        "\"P -1\" 7.9 8.6 9.3 80 95 105", "    GAUSS 0.1\n"));
    ASSERT_GT(rows.size(), 2000u);
    double weighted = 0, multiplicity = 0;
    for (const Row& row : rows) {
        const double m = std::stod(row.at("Mult"));
        weighted += m * std::stod(row.at("POrientation"));
        multiplicity += m;
    }
    EXPECT_NEAR(weighted / multiplicity, 1.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(PhysicsFormulas, EllipsoidalTexture,
                         ::testing::Values(TextureCase{"Plates", "0.7"}, TextureCase{"Needles", "1.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The absorption shift of a capillary is an empirical curve for one ratio of
// capillary to goniometer radius; at muR 1 it moves (2 2 0) at 66° by 0.467°.
TEST(PhysicsFormulas, CapillaryShiftsOnlyWhenAskedTo)
{
    const std::string cell = "\"P M -3 M\" 4.0";
    const auto plain = Reflections(Phase("", cell, "    GAUSS 0.1\n"));
    const auto capillary = Reflections(Phase("", cell, "    CAPILLARY 1\n    GAUSS 0.1\n"));
    const auto shifted = Reflections(Phase("", cell, "    CAPILLARY 1\n        EnableShift true\n    GAUSS 0.1\n"));
    const Row* a = Find(plain, "2 2 0");
    const Row* b = Find(capillary, "2 2 0");
    const Row* c = Find(shifted, "2 2 0");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_NEAR(std::stod(a->at("2θ")), 66.0, 0.01);
    EXPECT_EQ(b->at("2θ"), a->at("2θ"));
    EXPECT_NEAR(std::stod(c->at("2θ")) - std::stod(a->at("2θ")), 0.467, 1e-3);
}

// In P -3 1 m the members of (1 0 -1) lie on the mirrors, where sin 3φ is 0:
// the (4,3) harmonic alone leaves the family's factor at 1 (the cosine gave the
// members 0.9005 or 1.0995, and the family the one the program kept).
TEST(PhysicsFormulas, MinusThreeOneMHarmonicsKeepTheFamilysFactor)
{
    const auto rows = Reflections(Phase("        POSPHERICALHARMONIC 0 0 0.1\n", "\"P -3 1 M\" 3.2 5.2",
                                        "    GAUSS 0.1\n"));
    const Row* row = Find(rows, "1 0 -1");
    ASSERT_NE(row, nullptr) << rows.size();
    EXPECT_EQ(row->at("POrientation"), "1.0000");
}

// The size term's harmonics come from the same list: the (4,3) coefficient
// leaves the width of (1 0 -1) in P -3 1 m as it was.
TEST(PhysicsFormulas, MinusThreeOneMSizeHarmonicsReadTheSameList)
{
    const auto width = [](const char* coefficients) {
        const auto rows = Reflections(Phase(std::string("        VOIGTIANSIZE 200 0.5\n            Shape Jarvinen\n"
                                                        "            SHPARAMETERS ") +
                                                coefficients + "\n",
                                            "\"P -3 1 M\" 3.2 5.2", "    GAUSS 0.05\n"));
        const Row* row = Find(rows, "1 0 -1");
        return row != nullptr ? row->at("FWHM") : std::string("no row");
    };
    EXPECT_EQ(width("0 0 0.3"), width("0 0 0"));
}

}  // namespace
