// The class syntax table against its printed text, its case-insensitive
// lookup, the scattering keyword list, and the two error messages that read
// both through ClassListLookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/Atoms.h"
#include "language/ClassList.h"
#include "language/ClassListLookup.h"
#include "language/ErrorMethods.h"

namespace {

using Dovrakel::Enumerators;
using Dovrakel::Basic::Atoms;
using Dovrakel::Basic::ClassInfo;
using Dovrakel::Basic::ClassList;
using Dovrakel::Basic::ClassListLookup;
using Dovrakel::Basic::DeclarationInfo;
using Dovrakel::Basic::ErrorMethods;

// The table as the syntax messages print it: # | word | property | parents |
// parameter part of each form after the word, forms separated by ";".
constexpr const char* kPrintedTable = R"(
| 0 | Calculation | no | (none) | (no parameters) |
| 1 | Cycles | yes | CALCULATION | (Integer) |
| 2 | DerivationBothSide | yes | CALCULATION | (Boolean) |
| 3 | Stabilization | yes | CALCULATION | (Enumerator)[Marquardt,Damping,None] |
| 4 | RapidyRecalcule | yes | CALCULATION | (Boolean) |
| 5 | CalculeProfileInPeak | yes | CALCULATION | (Boolean) |
| 6 | DynamicLambda | yes | CALCULATION | (Boolean) |
| 7 | ManageHighCorrelation | yes | CALCULATION | (Boolean) |
| 8 | HighCorrelationLimit | yes | CALCULATION | (Decimal) |
| 9 | Experimental | no | (none) | (String)filename[1..n]; (String)label (String)filename[1..n] |
| 10 | Capillary | no | group A | (Decimal)mur; (Decimal)mur (Decimal)displ (Decimal)dispv |
| 11 | ShiftPolynomialTan | no | group A | (Decimal)coefficient[1..n] |
| 12 | EnableIntensity | yes | Capillary | (Boolean) |
| 13 | EnableShift | yes | Capillary | (Boolean) |
| 14 | ExcludeRegion | no | group B | (ArrayDecimal)range[1..n] |
| 15 | BackgroundFile | no | group B | (String)file[1..n] |
| 16 | Chebyshev | no | group B | (Decimal)coefficient[1..n] |
| 17 | CosineFourier | no | group B | (Decimal)coefficient[1..n] |
| 18 | DebyeLike | no | group A | (Decimal)lenght (Decimal)w |
| 19 | Function | no | group B | (Decimal)func |
| 20 | Interpolation | no | group B | (ArrayDecimal)points[2..n] |
| 21 | Inverse | no | group B | (Decimal)coefficient |
| 22 | Polynomial | no | group B | (Decimal)coefficient[1..n] |
| 23 | CenteredInMiddle | yes | Polynomial | (Boolean) |
| 24 | Logistic | no | group B | (Decimal)x0 (Decimal)imax (Decimal)w; (Decimal)x0 (Decimal)imax (Decimal)wl (Decimal)wr |
| 25 | FunctionArctangent | no | group B | (Decimal)x0 (Decimal)imax (Decimal)w; (Decimal)x0 (Decimal)imax (Decimal)wl (Decimal)wr |
| 26 | Cutoff | yes | group A | (Decimal) |
| 27 | Zero | yes | group A | (Decimal) |
| 28 | Displacement | yes | group A | (Decimal) |
| 29 | MonochromatorTwoTheta | yes | group A | (Decimal) |
| 30 | Polarization | yes | group A | (Decimal) |
| 31 | ScatteringFactor | no | group A | (String)atom (Decimal)fn1 (Decimal)fn2 |
| 32 | VariableSlit | yes | group A | (Boolean) |
| 33 | IncidentAngle | yes | group A | (Decimal) |
| 34 | SpecimenThickness | yes | group A | (Decimal) |
| 35 | AbsorptionFunction | yes | group A | (Decimal) |
| 36 | UseAnomalousScattering | yes | group A | (Boolean) |
| 37 | FFTResolution | yes | group A | (Integer) |
| 38 | ProfileSMax | yes | group A | (Decimal) |
| 39 | ProfileXMax | yes | group A | (Decimal) |
| 40 | Phase | no | group A | (no parameters); (String)label |
| 41 | PeakXI | no | Phase | (Decimal)x0 (Decimal)inten |
| 42 | ReflectionXI | no | Phase | (Decimal)x0 (Decimal)inten |
| 43 | Scale | yes | Phase | (Decimal) |
| 44 | Marchdollase | no | Phase | (ArrayInteger)uvw (Decimal)tau (Decimal)k |
| 45 | Ellipsoidal | no | Phase | (ArrayInteger)uvw (Decimal)tau (Decimal)k |
| 46 | POSphericalHarmonic | no | Phase | (Decimal)cs[1..27] |
| 47 | Weight | yes | POSPHERICALHARMONIC | (Decimal) |
| 48 | Alpha | yes | POSPHERICALHARMONIC | (Decimal) |
| 49 | Cell | no | Phase | (String)spaceGroup (Decimal)latticeParameter[1..6] |
| 50 | Uanis | no | Atom | (Decimal)u11 (Decimal)u22 (Decimal)u33 (Decimal)u12 (Decimal)u13 (Decimal)u23 |
| 51 | ReflectionHKL | no | Cell | (ArrayInteger)hkl (Decimal)inten |
| 52 | Shift | yes | ReflectionHKL | (Decimal) |
| 53 | Multiplicity | yes | ReflectionHKL | (Integer) |
| 54 | Z | yes | Cell | (Integer) |
| 55 | Radiation | no | group A | (Decimal)lambda (Decimal)intensity |
| 56 | ProfileFunction | no | group C | (Decimal)func; (Decimal)function (Decimal)fwhm |
| 57 | ProfileFunctionFT | no | group C | (Decimal)funcreal; (Decimal)funcreal (Decimal)funcimag |
| 58 | ConvolutionType | yes | PROFILE | (Enumerator)[FFT,Numerical] |
| 59 | Gauss | no | group C | (Decimal)fwhm; (Decimal)gu (Decimal)gv (Decimal)gw (Decimal)gz |
| 60 | Lorentz | no | group C | (Decimal)lx (Decimal)ly; (Decimal)fwhm |
| 61 | psVoigt | no | group C | (Decimal)fwhm (Decimal)eta; (Decimal)gu (Decimal)gv (Decimal)gw (Decimal)gp (Decimal)lx (Decimal)ly; (Decimal)psu (Decimal)psv (Decimal)psw (Decimal)psp (Decimal)eta0 (Decimal)eta1 (Decimal)eta2 |
| 62 | Split | no | ProfileBell | (Decimal)mu0 (Decimal)mu1 (Decimal)mu2 (Decimal)twoThetaMax; (Decimal)mu0 (Decimal)mu1 (Decimal)mu2; (Decimal)mu (Decimal)twoThetaMax; (Decimal)mu |
| 63 | AngularDependency | yes | Split, Circle | (Enumerator)[SinLike,QuadraticLike,FPALike] |
| 64 | Voigt | no | group C | (Decimal)fwhmG (Decimal)fwhmL; (Decimal)gu (Decimal)gv (Decimal)gw (Decimal)gp (Decimal)lx (Decimal)ly; (Decimal)vU (Decimal)vV (Decimal)vW (Decimal)vp (Decimal)eta0 (Decimal)eta1 (Decimal)eta2 |
| 65 | GaussWavelength | no | group C | (Decimal)lambda (Decimal)fwhmLambda |
| 66 | LorentzWavelength | no | group C | (Decimal)lambda (Decimal)fwhmLambda |
| 67 | VoigtWavelength | no | group C | (Decimal)lambda (Decimal)fwhmLambda (Decimal)eta |
| 68 | PsvoigtWavelength | no | group C | (Decimal)lambda (Decimal)fwhmLambda (Decimal)eta |
| 69 | VoigtianSize | no | group C | (Decimal)size (Decimal)eta; (Decimal)size (Decimal)eta (Decimal)k |
| 70 | VoigtianStrain | no | group C | (Decimal)strain (Decimal)eta; (Decimal)strain (Decimal)eta (Decimal)k |
| 71 | Shape | yes | VoigtianSize, VoigtianStrain, SizeDistribution | (Enumerator)[Sphere,Ellipsoidal,Cylinder]; (Enumerator)[Sphere,Ellipsoidal]; (Enumerator)[Sphere,Cube,Tetrahedron,Octahedron] |
| 72 | Direction | yes | VoigtianSize, VoigtianStrain | (ArrayInteger) |
| 73 | Width | yes | VoigtianSize, VoigtianStrain | (Decimal) |
| 74 | ShiftFT | no | group C | (Decimal)deltax |
| 75 | InverseProfile | no | group C | (Decimal)cutInv |
| 76 | Circle | no | group C | (Decimal)cutCir; (Decimal)mu0 (Decimal)mu1 (Decimal)mu2; (Decimal)mu0 (Decimal)mu1 (Decimal)mu2 (Decimal)xmaxasy |
| 77 | Box | no | group C | (Decimal)width |
| 78 | Exponential | no | group C | (Decimal)wexp; (Decimal)wexp (Decimal)cutexp; (Decimal)mu0 (Decimal)mu1 (Decimal)mu2 |
| 79 | AxialDivergence | no | group C | (Decimal)lAxial |
| 80 | Defocusing | no | group C | (Decimal)delR |
| 81 | EquatorialDivergence | no | group C | (Decimal)alphadiv |
| 82 | ReceivingSlitWidth | no | group C | (Decimal)wslitrec |
| 83 | TargetWidth | no | group C | (Decimal)wtar |
| 84 | Tilt | no | group C | (Decimal)delt |
| 85 | Transparency | no | group C | (Decimal)mu; (Decimal)mu (Decimal)thickness |
| 86 | SizeDistribution | no | group C | (Decimal)mu (Decimal)sigma |
| 87 | DistributionType | yes | SizeDistribution | (Enumerator)[Lognormal,Gamma] |
| 88 | MeanstandardDeviation | yes | SizeDistribution | (Boolean) |
| 89 | Fault | no | group C | (Decimal)faultAlpha (Decimal)faultBeta |
| 90 | Dislocation | no | group C | (Decimal)rho (Decimal)re (Decimal)burgers (Decimal)disla (Decimal)dislb; (Decimal)rho (Decimal)re (Decimal)burgers (Decimal)dislaedge (Decimal)dislbedge (Decimal)dislascrew (Decimal)dislbedgscrew (Decimal)fractedge |
| 91 | DislocationPopa | no | group C | (Decimal)rho (Decimal)re (Decimal)burgers (Decimal)es[2..15] |
| 92 | MicrostrainPAH | no | group C | (Decimal)alpha (Decimal)beta (Decimal)es[2..15] |
| 93 | MicrostrainWUAH | no | group C | (Decimal)alpha (Decimal)beta (Decimal)e1 (Decimal)e2 |
| 94 | Simulation | no | (none) | (no parameters) |
| 95 | Interval | no | Simulation, DataSimulation | (Decimal)xi (Decimal)xf (Decimal)step (String)fileName (Decimal)noise; (Decimal)xi (Decimal)xf (Decimal)step (String)fileName |
| 96 | Data | no | (none) | (String)label (String)filename[1..n]; (String)file[1..n] |
| 97 | DataSimulation | no | (none) | (no parameters) |
| 98 | AtomSymbol | no | Cell | (Decimal)x (Decimal)y (Decimal)z (Decimal)Oc (Decimal)Uiso; (String)label (Decimal)x (Decimal)y (Decimal)z (Decimal)Oc (Decimal)Uiso |
| 99 | DislocationShift | no | Dislocation, DislocationPopa, MicrostrainPAH, MicrostrainWUAH | (Decimal)s1 (Decimal)s2 |
| 100 | SHParameters | no | VoigtianSize | (Decimal)SHPar[1..28] |
)";

// Expands the group names used in the parents column. The order inside each list matters, because
// the expanded list is compared with Parents() element by element. A group name must fill its cell
// alone, since the whole cell is the lookup key.
const std::map<std::string, std::vector<std::string>> kGroups{
    {"group A", {"Experimental", "Simulation"}},
    {"group B", {"Experimental", "Simulation", "Data", "DataSimulation"}},
    {"group C",
     {"Experimental", "Simulation", "Radiation", "Phase", "ReflectionXI", "ReflectionHKL", "PeakXI"}},
};

// Strips spaces at both ends but leaves tabs and line breaks alone. Text made of spaces gives an
// empty string. Past that check a non-space character exists, so the second search cannot fail.
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Cuts at each separator and trims the parts. Empty parts in the middle or at the front are kept,
// but a separator at the very end adds none, and empty input gives no parts. So "| a | b |" cut at
// the bar gives "", "a" and "b".
std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(s);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(Trim(part));
  return parts;
}

// What one printed line says a class should contain, in the shape that ClassInfo returns it, so
// the fields can be compared directly.
struct PrintedRow {
  std::string word;
  bool isProperty = false;
  std::vector<std::string> parents;
  std::vector<std::string> forms;  // printed whole, word included
};

// Parses the printed table in three cuts: lines, then cells at the bars, then parents at commas
// and forms at semicolons. Cells are read with at(), so a line with too few of them throws instead
// of giving a partly filled row.
std::vector<PrintedRow> ReadPrintedTable() {
  std::vector<PrintedRow> rows;
  for (const std::string& line : Split(kPrintedTable, '\n')) {
    // The raw string opens with a line break, which makes its first line empty.
    if (line.empty()) continue;
    // The bar that starts each line produces the empty first cell, which puts the word at index 2.
    // The printed number at index 1 is not read; a row's place in the text is what counts.
    const std::vector<std::string> cells = Split(line, '|');  // "", #, word, prop, parents, forms
    PrintedRow row;
    row.word = cells.at(2);
    row.isProperty = cells.at(3) == "yes";
    const std::string& parents = cells.at(4);
    // Three cases: a group name is replaced by its list, "(none)" leaves the parents empty, and
    // other text is a comma list, so "Split, Circle" becomes two parents.
    if (kGroups.contains(parents))
      row.parents = kGroups.at(parents);
    else if (parents != "(none)")
      row.parents = Split(parents, ',');
    // Puts the word back in front of each form to match DeclarationInfo::ToString(). Phase, with
    // "(no parameters); (String)label", gives "Phase" and "Phase (String)label". Commas inside an
    // enumerator list do no harm here because forms are cut at semicolons.
    for (const std::string& part : Split(cells.at(5), ';'))
      row.forms.push_back(part == "(no parameters)" ? row.word : row.word + " " + part);
    rows.push_back(row);
  }
  return rows;
}

// Compares the table with the printed text by position, so moving, adding or removing a class
// needs the same change in the printed table. The two fixed totals must then be updated as well.
TEST(ClassListTest, EveryRowAndFormPrintsAsTabled) {
  const std::vector<PrintedRow> expected = ReadPrintedTable();
  const std::vector<ClassInfo>& classes = ClassList::Classes();
  // The fixed count also guards the parser: if the text were read as no rows and the table were
  // empty too, the loop would have nothing to compare. Both size checks stop the test because the
  // loop indexes the two lists with the same i.
  ASSERT_EQ(expected.size(), 101u);
  ASSERT_EQ(classes.size(), expected.size());
  std::size_t forms = 0;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    // Adds the row number and word to each failure message inside the loop, which would otherwise
    // not tell which of the classes differs.
    SCOPED_TRACE("row " + std::to_string(i) + " " + expected[i].word);
    const ClassInfo& info = classes[i];
    EXPECT_EQ(info.ObjectClass(), expected[i].word);
    EXPECT_EQ(info.IsProperty(), expected[i].isProperty);
    EXPECT_EQ(info.Parents(), expected[i].parents);
    std::vector<std::string> printed;
    for (const DeclarationInfo& form : info.Declarations()) {
      printed.push_back(form.ToString());
      // The word is stored in the class and again in each of its forms, and the two must agree in
      // letter case too.
      EXPECT_EQ(form.Word(), info.ObjectClass());
      // Repeat fields are 0 unless a repeat is printed; two rows carry -1.
      const bool unbounded = info.ObjectClass() == "AtomSymbol" || info.ObjectClass() == "DislocationShift";
      // Forms whose text shows a range such as [1..n] are left out here. The bounds behind a
      // selection of those are checked in RepeatFieldsBehindThePrintedRepeat.
      if (printed.back().find("..") == std::string::npos) {
        EXPECT_EQ(form.MinRepeat(), unbounded ? -1 : 0);
        EXPECT_EQ(form.MaxRepeat(), unbounded ? -1 : 0);
      }
    }
    // Comparing whole vectors checks the number and order of the forms as well as their text.
    EXPECT_EQ(printed, expected[i].forms);
    forms += printed.size();
  }
  // The total over all classes, a second guard beside the row count: losing a form from both the
  // table and the printed text would still show here.
  EXPECT_EQ(forms, 130u);
}

// Checks the stored bounds, which the printed text shows only in part. An upper bound of -1 prints
// as n, so 2 and -1 give Interpolation its [2..n], while 2 and 15 give [2..15]. With both at -1,
// as in AtomSymbol, or both at 0, as in Cycles, no range is printed.
TEST(ClassListTest, RepeatFieldsBehindThePrintedRepeat) {
  // The form field is a zero-based index into Declarations(), so 1 for Experimental means its
  // second form, the one with a label.
  struct Case {
    const char* word;
    std::size_t form;
    int min, max;
  };
  for (const Case& c : {Case{"Interpolation", 0, 2, -1}, Case{"DislocationPopa", 0, 2, 15},
                        Case{"POSphericalHarmonic", 0, 1, 27}, Case{"Experimental", 1, 1, -1},
                        Case{"AtomSymbol", 1, -1, -1}, Case{"Cycles", 0, 0, 0}}) {
    SCOPED_TRACE(c.word);
    const ClassInfo* info = ClassList::GetClassInfo(c.word);
    // Stops the test before the pointer is used, should the word have no row.
    ASSERT_NE(info, nullptr);
    const DeclarationInfo& form = info->Declarations().at(c.form);
    EXPECT_EQ(form.MinRepeat(), c.min);
    EXPECT_EQ(form.MaxRepeat(), c.max);
  }
}

// The whole word must match apart from letter case. A shorter word, a longer one or a trailing
// blank finds nothing, because the lookup neither trims nor matches prefixes.
TEST(ClassListTest, LookupIgnoresLetterCase) {
  struct Case {
    const char* word;
    const char* row;  // nullptr: no row
  };
  // Atom, ProfileBell and PROFILE occur in the table as parents but have no row of their own, so
  // looking them up gives null. Code that follows a parent name back into the table has to expect
  // that.
  for (const Case& c : {Case{"cell", "Cell"}, Case{"CELL", "Cell"}, Case{"Cell", "Cell"},
                        Case{"MeanStandardDeviation", "MeanstandardDeviation"},
                        Case{"POSPHERICALHARMONIC", "POSphericalHarmonic"}, Case{"PSVOIGT", "psVoigt"},
                        Case{"z", "Z"}, Case{"Atom", nullptr}, Case{"ProfileBell", nullptr},
                        Case{"WeightPoint", nullptr}, Case{"PROFILE", nullptr}, Case{"", nullptr},
                        Case{"Cel", nullptr}, Case{"Cells", nullptr}, Case{"Cell ", nullptr}}) {
    // The quotes make blanks visible in a failure message, so that "Cell " can be told from
    // "Cell".
    SCOPED_TRACE(std::string("'") + c.word + "'");
    const ClassInfo* info = ClassList::GetClassInfo(c.word);
    if (c.row == nullptr) {
      EXPECT_EQ(info, nullptr);
    } else {
      ASSERT_NE(info, nullptr);
      // The row found carries the table's own spelling, not the caller's: "PSVOIGT" finds
      // "psVoigt".
      EXPECT_EQ(info->ObjectClass(), c.row);
    }
  }
}

// Compares addresses, not contents: the lookup must return a pointer to the element in Classes()
// and not to a copy. Two rows with the same word would also fail, since one word can lead to only
// one address.
TEST(ClassListTest, LookupGivesTheRowOfTheTable) {
  // Must stay a reference. A copied vector would hold its elements at other addresses, and the
  // comparison below would fail for each row.
  const std::vector<ClassInfo>& classes = ClassList::Classes();
  for (const ClassInfo& info : classes) EXPECT_EQ(ClassList::GetClassInfo(info.ObjectClass()), &info);
}

// Empty text, a single space and a mix of tab, space and line breaks all count as blank. Both
// constructors throw std::invalid_argument, each with its own message.
TEST(ClassListTest, ConstructorsRefuseBlankWords) {
  for (const char* blank : {"", " ", "\t \r\n"}) {
    SCOPED_TRACE(std::string("'") + blank + "'");
    try {
      // The line after the constructor is reached only if no exception came. ADD_FAILURE records
      // that and goes on, so the remaining blanks are still tried, which FAIL would prevent.
      ClassInfo(blank, {}, false, {});
      ADD_FAILURE() << "ClassInfo accepted a blank word";
    } catch (const std::invalid_argument& e) {
      // what() returns a C string, so the comparison has to be by content and not by pointer.
      EXPECT_STREQ(e.what(), "Object class cannot be null or whitespace.");
    }
    try {
      DeclarationInfo(blank, 0, 0, {});
      ADD_FAILURE() << "DeclarationInfo accepted a blank word";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Word cannot be null or whitespace.");
    }
  }
}

TEST(ClassListTest, RepeatGoesToEveryParameterLikeTheLast) {
  using enum Enumerators::ParameterType;
  // The repeat text marks the parameters equal in name and type to the last.
  const DeclarationInfo form("Word", 1, 3, {{"a", Decimal}, {"a", Integer}, {"a", Decimal}});
  // The last parameter is a Decimal named a. The first is equal to it in both name and type and
  // gets [1..3] too, while the middle one shares the name but is an Integer and stays without a
  // range.
  EXPECT_EQ(form.ToString(), "Word (Decimal)a[1..3] (Integer)a (Decimal)a[1..3]");
  // A word with blanks around it prints trimmed at both ends.
  EXPECT_EQ(DeclarationInfo(" Word ", 0, 0, {}).ToString(), "Word");
}

// ---- scattering keywords --------------------------------------------------

TEST(AtomsTest, KeywordsInOrder) {
  // The list has two parts whose border the checks below rely on: indexes 0 to 100 hold the
  // neutral species and 101 to 216 the ions. A keyword added to the first part moves that border,
  // and the 101 used in this test must move with it.
  const auto& keys = Atoms::ScatteringKeys();
  ASSERT_EQ(keys.size(), 217u);
  EXPECT_EQ(keys.front(), "H");
  EXPECT_EQ(keys[3], "HISO");
  EXPECT_EQ(keys[4], "HE");
  EXPECT_EQ(keys[100], "CF");
  EXPECT_EQ(keys[101], "H1-");
  EXPECT_EQ(keys.back(), "PU6+");

  // All upper case and distinct; every ion names a neutral species followed
  // by charge digit and sign (or VAL), and the ions follow their elements'
  // order.
  const std::vector<std::string_view> neutral(keys.begin(), keys.begin() + 101);
  // String views are ordered by their text, so two equal keywords are found even when they are
  // stored in different places.
  std::set<std::string_view> seen;
  // Index in the neutral part of the element that the previous ion belonged to. It starts at 0, so
  // the first ion may belong to the first element.
  std::size_t lastElement = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view key = keys[i];
    SCOPED_TRACE(std::string(key));
    // insert() reports false in second when the text was already in the set.
    EXPECT_TRUE(seen.insert(key).second) << "duplicate";
    EXPECT_FALSE(key.empty());
    // Rejects just the letters a to z, which lets the digits and signs of the ions pass.
    EXPECT_TRUE(std::none_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
    // Neutral species have no charge to take apart, so the ion checks begin at index 101.
    if (i < 101) continue;
    std::string_view symbol = key;
    // Reduces an ion to its element by cutting the ending. "SIVAL" loses three characters and
    // becomes "SI"; "FE3+" loses two and becomes "FE".
    if (symbol.ends_with("VAL"))
      symbol.remove_suffix(3);
    else {
      // With three characters or more, the index size() - 2 cannot wrap around and at least one
      // character remains for the element. The test stops here otherwise, as the next lines index
      // into the text.
      ASSERT_GE(symbol.size(), 3u);
      EXPECT_TRUE(symbol.back() == '+' || symbol.back() == '-');
      EXPECT_TRUE(symbol[symbol.size() - 2] >= '1' && symbol[symbol.size() - 2] <= '6');
      symbol.remove_suffix(2);
    }
    const auto element = std::find(neutral.begin(), neutral.end(), symbol);
    // Stops the test when the element is not found, because the index computed next would point
    // past the neutral list.
    ASSERT_NE(element, neutral.end()) << "no neutral species " << symbol;
    const auto index = static_cast<std::size_t>(element - neutral.begin());
    // Equal indexes are allowed, since one element may have several ions in a row. A smaller index
    // means that an ion stands after those of a later element.
    EXPECT_GE(index, lastElement) << "out of element order";
    lastElement = index;
  }
}

// IsScatteringKey compares text as it is: lower case, sign before digit and a charge without its
// sign are all refused. GetSyntaxError still answers "fe3+" with the atom forms, so letter case is
// dealt with outside this method.
TEST(AtomsTest, KeywordsComparedExactly) {
  const ClassListLookup& lookup = ClassListLookup::Instance();
  for (const char* key : {"FE3+", "HISO", "CVAL", "SIVAL", "D", "PU6+", "H"}) EXPECT_TRUE(lookup.IsScatteringKey(key)) << key;
  for (const char* word : {"FE+3", "fe3+", "ES", "Fe", "", "FE3"}) EXPECT_FALSE(lookup.IsScatteringKey(word)) << word;
}

// ---- the error messages over the real table ---------------------------------

// Installs the table for the one-argument message builders and restores the
// empty view afterwards.
class InstalledTable : public ::testing::Test {
 protected:
  // The lookup is set through a static function and so is shared by the whole program. gtest calls
  // TearDown after a failed test body too, which keeps the installed table from leaking into later
  // tests.
  void SetUp() override { ErrorMethods::SetClassSyntaxLookup(&ClassListLookup::Instance()); }
  void TearDown() override { ErrorMethods::SetClassSyntaxLookup(nullptr); }
};

// The message depends on the row found. A property names its parents with "is a property of",
// another class with parents uses "can be child of", and a class without parents "can't be child
// of other object". These share code 1113, while a word without a row gives 1110.
TEST_F(InstalledTable, ObjectsErrorNamesParentsOrProperty) {
  struct Case {
    const char* word;
    const char* message;
    int code;
  };
  // Known words are printed in the table's spelling, so "cycles" comes back as Cycles. An unknown
  // word is quoted just as it was passed.
  for (const Case& c : {
           Case{"Phase", "Phase can be child of Experimental, Simulation", 1113},
           Case{"cycles", "Cycles is a property of CALCULATION", 1113},
           Case{"calculation", "Calculation can't be child of other object", 1113},
           Case{"CONVOLUTIONTYPE", "ConvolutionType is a property of PROFILE", 1113},
           Case{"uanis", "Uanis can be child of Atom", 1113},
           Case{"shape", "Shape is a property of VoigtianSize, VoigtianStrain, SizeDistribution", 1113},
           Case{"Gauss",
                "Gauss can be child of Experimental, Simulation, Radiation, Phase, ReflectionXI, "
                "ReflectionHKL, PeakXI",
                1113},
           Case{"foo", "Unrecognized object or property: \"foo\"", 1110},
           Case{"WeightPoint", "Unrecognized object or property: \"WeightPoint\"", 1110},
       }) {
    SCOPED_TRACE(c.word);
    // The builder returns message and code as a pair, and both are checked because the code
    // separates a misplaced class from an unknown word.
    const auto [message, code] = ErrorMethods::GetObjectsError(c.word);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(code, c.code);
  }
}

TEST_F(InstalledTable, SyntaxErrorListsTheForms) {
  // Expected answer for each scattering keyword below. Every form ends with CR LF, the last one
  // included, and the heading has a blank before its line break.
  const std::string atom =
      "Correct syntax: \r\n"
      "AtomSymbol (Decimal)x (Decimal)y (Decimal)z (Decimal)Oc (Decimal)Uiso\r\n"
      "AtomSymbol (String)label (Decimal)x (Decimal)y (Decimal)z (Decimal)Oc (Decimal)Uiso\r\n";
  struct Case {
    const char* word;
    std::string text;
  };
  // Three outcomes are covered. A class word lists its forms in table order, as the four of split
  // show. A scattering keyword in any of the tried spellings lists the forms of AtomSymbol,
  // although it has no row itself. "Fe+3" and "es" are neither, and give a fixed sentence without
  // a line break at its end.
  for (const Case& c : {
           Case{"cycles", "Correct syntax: \r\nCycles (Integer)\r\n"},
           Case{"calculation", "Correct syntax: \r\nCalculation\r\n"},
           Case{"split",
                "Correct syntax: \r\n"
                "Split (Decimal)mu0 (Decimal)mu1 (Decimal)mu2 (Decimal)twoThetaMax\r\n"
                "Split (Decimal)mu0 (Decimal)mu1 (Decimal)mu2\r\n"
                "Split (Decimal)mu (Decimal)twoThetaMax\r\n"
                "Split (Decimal)mu\r\n"},
           Case{"interpolation", "Correct syntax: \r\nInterpolation (ArrayDecimal)points[2..n]\r\n"},
           Case{"fe3+", atom},
           Case{"hiso", atom},
           Case{"sival", atom},
           Case{"Fe+3", "Syntax information about this object/property has not yet been implemented in this message"},
           Case{"es", "Syntax information about this object/property has not yet been implemented in this message"},
       }) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(ErrorMethods::GetSyntaxError(c.word), c.text);
  }
}

// Uses plain TEST and not the fixture, so no table is installed while it runs. An answer from the
// table can then come only from the lookup passed as the second argument.
TEST(ClassListLookupTest, AnswersWithoutInstallation) {
  // The two-argument builders read the table that is passed in.
  const ClassListLookup& lookup = ClassListLookup::Instance();
  // Takes just the message from the returned pair; the codes are checked in
  // ObjectsErrorNamesParentsOrProperty.
  EXPECT_EQ(ErrorMethods::GetObjectsError("Phase", lookup).first, "Phase can be child of Experimental, Simulation");
  EXPECT_EQ(ErrorMethods::GetSyntaxError("CYCLES", lookup), "Correct syntax: \r\nCycles (Integer)\r\n");
}

}  // namespace
