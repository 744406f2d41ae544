// Structure factors of whole cells against cctbx's direct summation (the committed table of
// tools/gen_structure_factor_reference.py), with and without dispersion; the systematic
// absences of five settings against cctbx's is_sys_absent; a cell without atoms.

#include "CellFixture.h"

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "crystal/HallConstructor.h"
#include "crystal/SpaceGroupLookup.h"
#include "tests/language/math/ReferenceTable.h"

namespace CellTest {
namespace {

using DovrakelTests::ParseDouble;
using DovrakelTests::ReadReferenceTable;
using DovrakelTests::RelativeError;

// Relative error, with two site-specific zeros (diamond's 442: rounding noise near 1e-28 on
// both sides) counted as equal.
double F2Error(double value, double reference)
{
    // Both values must be tiny. If just one of them is, the relative error is still taken, so a
    // reflection that vanishes on one side alone is reported.
    if (std::abs(value) < 1e-12 && std::abs(reference) < 1e-12) return 0.0;
    return RelativeError(value, reference);
}

struct ReferenceRow {
    HKLTriple HKL;
    // F2 is the squared structure factor without dispersion and F2Anomalous the one with it. They
    // come from neighbouring columns of the same table row.
    double D, F2, F2Anomalous;
};

struct StructureCase {
    // The name selects the rows of the reference table by exact comparison, so it must be spelled
    // as in the file.
    const char* Name;
    const char* Script;
    double DMin;  // the d_min the reference was made with
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.Name; }

class CellAgainstReference : public CellFixture, public ::testing::WithParamInterface<StructureCase> {
protected:
    void SetUp() override
    {
        // One file serves several tests, and its first column gives the kind of row. Here "F2"
        // rows become reference reflections and "FP" rows set the dispersion values of an atom;
        // rows with another name in the second column are skipped.
        for (const auto& row : ReadReferenceTable("tests/crystal/structure_factor_reference.tsv")) {
            // Using at() here makes a row with fewer than two fields throw, so reading row[0]
            // afterwards is within bounds.
            if (row.at(1) != GetParam().Name) continue;
            if (row[0] == "F2")
                reference.push_back({{std::stoi(row[2]), std::stoi(row[3]), std::stoi(row[4])},
                                     ParseDouble(row[5]), ParseDouble(row[6]), ParseDouble(row[7])});
            else if (row[0] == "FP")
                SetDispersion(row[2], ParseDouble(row[3]), ParseDouble(row[4]));
        }
        // A name that matches no row would leave nothing to compare with, so setup stops here
        // before the cell is built.
        ASSERT_FALSE(reference.empty());
        data.DMin = GetParam().DMin;
        // The upper limit is far above the longest cell edge used here, 12.991, so the range cuts
        // the list at DMin alone.
        data.DMax = 100.0;
        BuildCell(GetParam().Script);
        ASSERT_TRUE(Errors().empty());
    }

    // Every record of the list has the d and F² of a reference reflection of the same d, and
    // the list holds one record per reference reflection: the same reflections survive the
    // absence test, and the families are those of the Laue class.
    void ExpectListMatches(bool withDispersion)
    {
        const auto records = Records();
        EXPECT_EQ(records.size(), reference.size());
        // Records are matched by d and F², not by indices, because a record may carry a different
        // member of its family than the reference. One d can also belong to several families: in a
        // cubic cell 333 and 511 both have h² + k² + l² = 27. So the search accepts any reference
        // row with that d whose F² agrees.
        for (const auto& [key, record] : records) {
            bool found = false;
            // This serves the failure message. It stays infinite when no reference row has the
            // same d, which tells a wrong spacing from a wrong F².
            double nearest = INFINITY;
            for (const ReferenceRow& r : reference) {
                if (RelativeError(record->D, r.D) > 1e-12) continue;
                const double e = F2Error(record->F2, withDispersion ? r.F2Anomalous : r.F2);
                nearest = std::min(nearest, e);
                found = found || e < 1e-10;
            }
            const HKLTriple& hkl = record->HKL();
            EXPECT_TRUE(found) << hkl[0] << " " << hkl[1] << " " << hkl[2] << " d " << record->D << " F2 "
                               << record->F2 << " nearest relative error " << nearest;
        }
    }

    std::vector<ReferenceRow> reference;
};

TEST_P(CellAgainstReference, ListAndStructureFactorsWithDispersion)
{
    anomalous = true;
    PreCalcule();
    ASSERT_TRUE(Errors().empty());
    ExpectListMatches(true);
}

TEST_P(CellAgainstReference, DispersionSwitchedOffRecomputesWithoutIt)
{
    // The first pass fills the cell with dispersion included. The second has to replace those
    // values, since F² left over from the first would be compared with the plain column and fail.
    anomalous = true;
    PreCalcule();
    anomalous = false;
    PreCalcule();
    ExpectListMatches(false);
}

TEST_P(CellAgainstReference, EveryReferenceReflectionByTheDirectForms)
{
    anomalous = false;
    PreCalcule();
    const LatticeBase& lattice = *cell->Lattice;
    const AtomList* atoms = &*cell->Atoms;
    // This goes through the reference reflections and computes d and F² for the exact indices of
    // each, so it does not depend on how the list groups families.
    for (const ReferenceRow& r : reference) {
        SCOPED_TRACE(testing::Message() << r.HKL[0] << " " << r.HKL[1] << " " << r.HKL[2]);
        const double d = lattice.CalculeD(r.HKL);
        EXPECT_LT(RelativeError(d, r.D), 1e-12);
        // The d just computed is passed on, so an error in CalculeD would affect this result too;
        // it is therefore checked first.
        const double plain = CellMethods::CalculeStructureFactor(r.HKL, atoms, d, lattice.AStar, lattice.BStar, lattice.CStar);
        EXPECT_LE(F2Error(plain, r.F2), 1e-10);
    }
}

// The cubic scripts give one cell length, while corundum on hexagonal axes gives two. DMin must
// stay equal to the limit of the committed table, or the record counts differ.
INSTANTIATE_TEST_SUITE_P(
    Structures, CellAgainstReference,
    ::testing::Values(
        StructureCase{"NaCl", "CELL \"F M -3 M\" 5.64\n    NA1+ 0 0 0 1 0.01\n    CL1- 0.5 0.5 0.5 1 0.01\n", 0.9},
        StructureCase{"Si", "CELL \"F D -3 M:1\" 5.431\n    SI 0 0 0 1 0.005\n", 0.8},
        StructureCase{"Corundum",
                      "CELL \"R -3 C:H\" 4.759 12.991\n    AL 0 0 0.35216 1 0.003\n    O 0.30624 0 0.25 1 0.004\n",
                      1.0},
        StructureCase{"FeSi",
                      "CELL \"P 21 3\" 4.489\n    FE 0.1358 0.1358 0.1358 1 0.004\n    SI 0.844 0.844 0.844 1 0.005\n",
                      0.9}),
    [](const ::testing::TestParamInfo<StructureCase>& info) { return std::string(info.param.Name); });

TEST(StructureFactor, NaClWithoutDispersionAtTheQuotedValues)
{
    // Values quoted for NaCl, a = 5.64 Å, Na+ and Cl−, Uiso 0.01 Å².
    struct Quoted {
        HKLTriple hkl;
        double f2;
    };
    // This checks the committed table itself, not the program's calculation: column 6 is the one
    // the fixture reads as F2. It ties the reference to independently quoted numbers.
    for (const auto& row : ReadReferenceTable("tests/crystal/structure_factor_reference.tsv")) {
        if (row[0] != "F2" || row[1] != "NaCl") continue;
        const HKLTriple hkl{std::stoi(row[2]), std::stoi(row[3]), std::stoi(row[4])};
        for (const Quoted& q : {Quoted{{1, 1, 1}, 329.527556}, Quoted{{0, 2, 0}, 6988.781247}}) {
            if (hkl == q.hkl) {
                EXPECT_NEAR(ParseDouble(row[6]), q.f2, 1e-6);
            }
        }
    }
}

// ---- absences ----

struct AbsenceCase {
    const char* Name;
    // The text has two uses, as the key of the "ABSENT" row and as the input of GetSpaceGroup, so
    // it must match the table letter for letter and also be a symbol the lookup knows.
    const char* Setting;
};

void PrintTo(const AbsenceCase& c, std::ostream* os) { *os << c.Name; }

class SystematicAbsence : public ::testing::TestWithParam<AbsenceCase> {};

TEST_P(SystematicAbsence, EqualsTheReferenceOverTheBox)
{
    std::set<HKLTriple> absent;
    bool found = false;
    for (const auto& row : ReadReferenceTable("tests/crystal/structure_factor_reference.tsv")) {
        if (row[0] != "ABSENT" || row[1] != GetParam().Setting) continue;
        found = true;
        // The third column holds triples separated by semicolons, with blanks between the indices:
        // "0 0 1;0 1 0" gives two entries in the set.
        std::stringstream list(row[2]);
        std::string triple;
        while (std::getline(list, triple, ';')) {
            std::stringstream t(triple);
            HKLTriple hkl;
            t >> hkl[0] >> hkl[1] >> hkl[2];
            absent.insert(hkl);
        }
    }
    // This tells a setting that is missing from the table from one whose list of absences is
    // empty; both would leave the set empty.
    ASSERT_TRUE(found);
    const auto info = Dovrakel::Crystallography::SGMethods::GetSpaceGroup(GetParam().Setting);
    // Number 0 marks the empty record of a failed lookup, which has no Hall symbol to build
    // operators from.
    ASSERT_NE(info.Number, 0);
    const auto hall = Dovrakel::Crystallography::HallConstructor::Process(info.Hall);
    // The array gets its size from the order of the group before the generation fills its slots.
    Dovrakel::Crystallography::OperatorArray operators(hall.Order);
    Dovrakel::Crystallography::SGMethods::AllPositionsGeneration(operators, hall);
    int mismatches = 0;
    // The box has 9 × 9 × 9 = 729 triples. The origin is left out, so 728 are compared, Friedel
    // opposites included.
    for (int h = -4; h <= 4; ++h)
        for (int k = -4; k <= 4; ++k)
            for (int l = -4; l <= 4; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const HKLTriple hkl{h, k, l};
                const bool ours = CellMethods::IsSystematicallyAbsent(hkl, &operators);
                // The counter rises only on a disagreement, because && evaluates its right side
                // just then. Each mismatch is counted, but only the first five are printed, so a
                // wrong operator list does not flood the output.
                if (ours != (absent.count(hkl) != 0) && ++mismatches <= 5)
                    ADD_FAILURE() << h << " " << k << " " << l << (ours ? " absent here only" : " absent in the reference only");
            }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SystematicAbsence,
                         ::testing::Values(AbsenceCase{"Diamond", "F d -3 m:1"}, AbsenceCase{"I41amd", "I 41/a m d:2"},
                                           AbsenceCase{"P21c", "P 1 21/c 1"}, AbsenceCase{"P63mmc", "P 63/m m c"},
                                           AbsenceCase{"R3cHexagonal", "R -3 c:H"}),
                         [](const ::testing::TestParamInfo<AbsenceCase>& info) { return std::string(info.param.Name); });

TEST(StructureFactor, WithoutAtomsEveryFormIsOne)
{
    const AtomList none;
    const HKLTriple hkl{1, 1, 0};
    EXPECT_EQ(CellMethods::CalculeStructureFactor(hkl, &none, 2.0, 0.2, 0.2, 0.2), 1.0);
    EXPECT_EQ(CellMethods::CalculeStructureFactorASF(hkl, nullptr, false, 2.0, 0.2, 0.2, 0.2), 1.0);
    EXPECT_EQ(CellMethods::CalculeF2Verify(hkl, &none, 2.0), 1.0);
    // The span covers two of the three indices. With no atoms the answer is still 1, whatever the
    // number of indices.
    EXPECT_EQ(CellMethods::CalculeStructureFactor(std::span<const std::int32_t>(hkl.data(), 2), &none, 2.0, 0.2, 0.2,
                                                  0.2),
              1.0);
}

}  // namespace
}  // namespace CellTest
