// The phase section: space group and cell, fitted quantities, objects, the
// atom table, the reflection table with its optional columns decided once per
// phase, and every atom position in the cell.
#include <gtest/gtest.h>

#include <memory>

#include "interpreter/text/ResultsTextBase.h"
#include "language/DovrakelTextFormatting.h"
#include "language/ProcessTextServices.h"
#include "tests/interpreter/text/ReportFixture.h"

namespace ReportTest {
namespace {

ResultsAtom SiliconAtom()
{
    ResultsAtom atom;
    atom.Type = "SI";
    atom.Label = "Si1";
    atom.Multiplicity = 8;
    atom.Wyckoff = 'a';
    atom.Symmetry = "-43m";
    atom.X = N(0.125, 0.0002, "G6");
    atom.Y = N(0.125, NaN, "G6");
    atom.Z = N(0.125, NaN, "G6");
    atom.Occupation = N(1, NaN, "G6");
    atom.Uiso = N(0.005, NaN, "G6");
    atom.FPrime = N(0.25);
    atom.Positions = {{0.125, 0.125, 0.125}, {0.875, 0.375, 0.375}};
    return atom;
}

// No label, no Wyckoff letter, no site symmetry, no Uiso, f′ or f″.
ResultsAtom BareOxygen()
{
    ResultsAtom atom;
    atom.Type = "o";
    atom.Multiplicity = 4;
    atom.X = N(0.5, NaN, "G6");
    atom.Y = N(0, NaN, "G6");
    atom.Z = N(0, NaN, "G6");
    atom.Occupation = N(0.5, NaN, "G6");
    atom.Positions = {{0.5, 0, 0}};
    return atom;
}

ResultsReflection Reflection(int index)
{
    ResultsReflection r;
    r.Index = index;
    r.D = N(2);
    r.TwoTheta = N(45.3);
    r.Absorption = N(1);
    r.I = N(50);
    r.IRelative = N(5);
    r.Profile.FWHM = N(0.06);
    return r;
}

ResultsPhase SiliconPhase()
{
    ResultsPhase phase;
    phase.Label = "Si";
    auto cell = std::make_shared<ResultsCell>();
    cell->SpaceGroupHM = "f d -3 M";
    cell->SGHall = "-F 4vw 2vw 3";
    cell->SGNumber = 227;
    cell->Laue = "m-3m";
    cell->Lattice = "Cubic";
    cell->A = cell->B = cell->C = N(5.43094, 0.00002);
    cell->Alpha = cell->Beta = cell->Gamma = N(90);
    cell->Volume = N(160.19, 0.01);
    cell->Density = N(2.329);
    cell->Atoms = std::vector<ResultsAtom>{SiliconAtom(), BareOxygen()};
    phase.Cell = cell;
    phase.MassAttenuationCoefficient = N(63.7);
    phase.Amount = N(100);
    phase.Scale = N(1, 0.01);
    phase.Z = 8;
    phase.PeaksArea = N(1234.5);
    phase.PreferredOrientations = {Object("March", "ratio", N(0.9, 0.1))};

    ResultsReflection first;
    first.Index = 1;
    first.H = first.K = first.L = 1;
    first.Multiplicity = 8;
    first.D = N(3.1356);
    first.TwoTheta = N(28.44, 0.001);
    first.F = N(59.8);
    first.F2 = N(3576);
    first.Absorption = N(1);
    first.Polarization = N(0.83);
    first.POrientation = N(1);
    first.Y = N(100);
    first.I = N(1000);
    first.IRelative = N(100);
    first.Profile.FWHM = N(0.05);
    first.Profile.Beta = N(0.06);
    first.Size = N(0);         // a zero does not open the column, but prints in it
    first.StrainRMS = N(0.1);  // opens the StrainRMS column
    first.Objects = {Object("Lorentz")};

    ResultsReflection second = Reflection(2);  // a user reflection without indices
    second.User = true;
    second.Size = N(120);                  // opens the Size column
    second.StrainRMS = N(NaN);             // an empty cell, not "-"
    phase.Reflections = {first, second};
    return phase;
}

TEST(PhaseText, GoldenSectionOfAPhaseWithCellAtomsAndReflections)
{
    Writers w;
    const ResultsPhase phase = SiliconPhase();
    const std::string expected = Lines({
        "Label Phase: Si",
        "SpaceGroup (Hermann Mauguin): F d -3 m",
        "SpaceGroup (Hall): -F 4vw 2vw 3",
        "SpaceGroup (number): 227",
        "Laue symmetry: m-3m",
        "Lattice: Cubic",
        "Parameters / Å and °: 5.43094(2) 5.43094(2) 5.43094(2) 90 90 90",
        "Volume: 160.19(1)Å³",
        "Density: 2.329g.ml⁻¹",
        "Mass Attenuation Coefficient: 63.7cm²/g",
        "Amount: 100%",
        "Scale: 1.00(1)",
        "Z: 8",
        "Peaks area: 1234.5",
        "Preferencial Orientation objects: 1",
        "\tMarch ratio 0.9(1)",
        "Declarated atoms: 2",
        "Total atoms in cell: 12",
        "\tType\tLabel\tMult\tWyck\tSymm\tx\ty\tz\tOccupation\tUiso\tfn1\tfn2",
        "\tSi\tSi1\t8\ta\t-43m\t0.1250(2)\t0.125\t0.125\t1\t0.005\t0.25\t",
        "\tO\t-\t4\t-\t-\t0.5\t0\t0\t0.5\t\t\t",
        "Total reflections: 2",
        "\tIndex\tUser\th\tk\tl\tMult\td\t2θ\t|F|\tF²\tAbsorption\tPolarization\tPOrientation\tY\tI\tIRelative"
        "\tFWHM\tβ\tSize\tStrainRMS",
        "\t1\t \t1\t1\t1\t8\t3.1356\t28.440(1)\t59.8\t3576\t1\t0.83\t1\t100\t1000\t100\t0.05\t0.06\t0\t0.1",
        "\t\tLorentz",
        "\t2\t√\t-\t-\t-\t-\t2\t45.3\t\t\t1\t\t\t\t50\t5\t0.06\t\t120\t",
        "",
        "All atoms position in the cell",
        "Atom Si1:",
        "x\ty\tz",
        "0.1250(2)\t0.12500\t0.12500",
        "0.8750(2)\t0.37500\t0.37500",
        "",
        "Atom o:",
        "x\ty\tz",
        "0.50000\t0.00000\t0.00000",
    });
    EXPECT_EQ(w.phase->GetResultText(&phase), expected);
}

TEST(PhaseText, PhaseWithoutCellKeepsQuantitiesObjectsAndReflections)
{
    Writers w;
    ResultsPhase phase;
    phase.Label = "unknown";
    phase.Scale = N(0.5);
    phase.Profiles = {Object("Gauss", "w", N(0.05, 0.01))};
    phase.Reflections = {Reflection(1)};
    // The last row of the section keeps its cells: without a β there is an empty last cell.
    EXPECT_EQ(w.phase->GetResultText(&phase),
              Lines({"Label Phase: unknown", "Scale: 0.5", "Profiles objects: 1", "\tGauss w 0.05(1)",
                     "Total reflections: 1",
                     "\tIndex\tUser\th\tk\tl\tMult\td\t2θ\t|F|\tF²\tAbsorption\tPolarization\tPOrientation\tY\tI"
                     "\tIRelative\tFWHM\tβ",
                     "\t1\t \t-\t-\t-\t-\t2\t45.3\t\t\t1\t\t\t\t50\t5\t0.06\t"}));
}

TEST(PhaseText, ScaleLineAndPeakAreaShownOnlyWhenTheyTellSomething)
{
    Writers w;
    struct Case {
        NumberESD scale;
        NumberESD peaks;
        std::string expected;
    };
    const Case cases[] = {
        {N(1), N(0), "Label Phase: p"},                          // fixed at 1, area 0
        {N(1, 0), N(-3), "Label Phase: p"},                      // uncertainty 0 counts as none
        {N(1, 0.01), {}, "Label Phase: p\r\nScale: 1.00(1)"},    // refined 1
        {N(0), N(NaN), "Label Phase: p"},                        // zero and NaN area
        {N(NaN), N(2.5), "Label Phase: p\r\nPeaks area: 2.5"},   // NaN scale
        {N(0.02, 0.001), {}, "Label Phase: p\r\nScale: 0.020(1)"},
    };
    for (const Case& c : cases) {
        ResultsPhase phase;
        phase.Label = "p";
        phase.Scale = c.scale;
        phase.PeaksArea = c.peaks;
        EXPECT_EQ(w.phase->GetResultText(&phase), c.expected) << c.expected;
    }
}

TEST(PhaseText, CellWithoutAtomsOrLatticeOrParameters)
{
    Writers w;
    ResultsPhase phase;
    phase.Label = "p";
    auto cell = std::make_shared<ResultsCell>();
    cell->SpaceGroupHM = "p 21/C";
    cell->SGNumber = 14;
    cell->Lattice = "  ";
    phase.Cell = cell;  // Atoms absent counts as none
    EXPECT_EQ(w.phase->GetResultText(&phase),
              Lines({"Label Phase: p", "SpaceGroup (Hermann Mauguin): P 21/c", "SpaceGroup (Hall): ",
                     "SpaceGroup (number): 14", "Laue symmetry:"}));
}

TEST(ReflectionText, OptionalColumnsDecidedOncePerTable)
{
    ResultsReflection zero = Reflection(1), missing = Reflection(2), sized = Reflection(3);
    zero.Size = N(0);
    missing.Size = N(NaN);
    sized.AppSize = N(7);
    sized.StrainMax = N(0.2);

    // Size 0 and Size NaN open no column; AppSize and StrainMax do.
    const ReflectionColumns columns = ResultsReflectionText::ColumnsOf({zero, missing, sized});
    EXPECT_EQ(columns.Present, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(ResultsReflectionText::Header(columns),
              "Index\tUser\th\tk\tl\tMult\td\t2θ\t|F|\tF²\tAbsorption\tPolarization\tPOrientation\tY\tI\tIRelative"
              "\tFWHM\tβ\tAppSize\tStrainMax");

    Writers w;
    const std::string fixed = "\t2\t45.3\t\t\t1\t\t\t\t50\t5\t0.06\t";
    // Every row has the table's two optional cells, and no cell of an absent column.
    EXPECT_EQ(w.reflection->GetResultText(&zero, columns), "1\t \t-\t-\t-\t-" + fixed + "\t\t");
    EXPECT_EQ(w.reflection->GetResultText(&sized, columns), "3\t \t-\t-\t-\t-" + fixed + "\t7\t0.2");

    // A column present for the table prints a 0 as its number.
    ReflectionColumns sizeOnly;
    sizeOnly.Present = {true, false, false, false};
    EXPECT_EQ(w.reflection->GetResultText(&zero, sizeOnly), "1\t \t-\t-\t-\t-" + fixed + "\t0");

    // On its own a row writes the figures it has as numbers, 0 included.
    EXPECT_EQ(w.reflection->GetResultText(&zero), "1\t \t-\t-\t-\t-" + fixed + "\t0");
    EXPECT_EQ(w.reflection->GetResultText(&missing), "2\t \t-\t-\t-\t-" + fixed);
}

TEST(AtomText, PositionsCarryTheAtomsCoordinateUncertainties)
{
    Writers w;
    ResultsAtom atom = BareOxygen();
    atom.Label = "O1";
    atom.X.ESD = 0.003;
    atom.Z.ESD = 0.0004;
    atom.Positions = {{0.5, 0, 0}, {0.25, 0.75, 0.123456}};
    EXPECT_EQ(w.atom->GetAllPositionText(&atom),
              "Atom O1:\r\nx\ty\tz\r\n0.500(3)\t0.00000\t0(0.0004)\r\n0.250(3)\t0.75000\t0.1235(4)\r\n");
    EXPECT_EQ(w.atom->GetResultText(&atom), "O\tO1\t4\t-\t-\t0.500(3)\t0\t0(0.0004)\t0.5\t\t\t");
}

}  // namespace
}  // namespace ReportTest

namespace ReportTest {
namespace {

// The report's shift to the right, made in one pass, gives what the script's re-indentation
// gives for every kind of line start and line end.
TEST(ReportIndent, ShiftsEveryLineAsTheScriptsReindentationDoes)
{
    const Dovrakel::Objects::DovrakelTextFormatting formatting(
        std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>());
    const std::string cases[] = {
        "",
        "Label Phase: a",
        "a\r\nb\r\n",
        "a\r\n\r\nb",
        " one\r\n  two\r\n   three\r\n    four\r\n     five",
        "\tone\r\n\t\ttwo\r\n\t two\r\n \tmixed",
        "lone\rcarriage\nand feed\n\r",
        "   \r\n\t\r\n",
        "h\tk\tl\t2θ\r\n\t1\t1\t1\t28.44(2)\r\n",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(Dovrakel::Results::Text::ResultsTextBase::Indent(text), formatting.ChangeIndentation(text, 1).value_or(text)) << text;
}

}  // namespace
}  // namespace ReportTest
