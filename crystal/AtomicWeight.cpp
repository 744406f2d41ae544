/*
 * Holds the periodic table as a compile-time array and answers two requests from it: the whole
 * table by reference, or the atomic number for a symbol in any letter case. Rows stand in order of
 * Z without gaps, so the row of an element is at index Z - 1. The figures are float literals, good
 * to about seven significant digits, and widening them to double restores nothing. An
 * electronegativity of 0, as for He, means no figure is given and must not enter a calculation as
 * a real value.
 */
#include "crystal/AtomicWeight.h"

#include <algorithm>

namespace Dovrakel::Objects::Atoms {
namespace {

// Standard atomic weights with their uncertainties (IUPAC); Ge, Sn, Sb, Te, Dy and Bi
// carry the IUPAC uncertainties 0.008, 0.007, 0.001, 0.03, 0.001 and 0.00001.
// Columns: symbol, name, weight, uncertainty, electronegativity, Z.
constexpr std::array<AtomicWeightInfo, AtomicWeight::Count> kElements{{
    {"H", "Hydrogen", 1.008f, 0.0f, 2.2f, 1},
    {"He", "Helium", 4.002602f, 0.000002f, 0.0f, 2},
    {"Li", "Lithium", 6.94f, 0.0f, 0.98f, 3},
    {"Be", "Beryllium", 9.012183f, 0.0000005f, 1.57f, 4},
    {"B", "Boron", 10.81f, 0.0f, 2.04f, 5},
    {"C", "Carbon", 12.011f, 0.0f, 2.55f, 6},
    {"N", "Nitrogen", 14.007f, 0.0f, 3.04f, 7},
    {"O", "Oxygen", 15.999f, 0.0f, 3.5f, 8},
    {"F", "Fluorine", 18.998404f, 0.0f, 3.98f, 9},
    {"Ne", "Neon", 20.1797f, 0.0006f, 0.0f, 10},
    {"Na", "Sodium", 22.989769f, 0.00000002f, 0.93f, 11},
    {"Mg", "Magnesium", 24.305f, 0.0f, 1.31f, 12},
    {"Al", "Aluminium", 26.981539f, 0.0000003f, 1.61f, 13},
    {"Si", "Silicon", 28.085f, 0.0f, 1.9f, 14},
    {"P", "Phosphorus", 30.973763f, 0.000000005f, 2.19f, 15},
    {"S", "Sulfur", 32.06f, 0.0f, 2.58f, 16},
    {"Cl", "Chlorine", 35.45f, 0.0f, 3.16f, 17},
    {"Ar", "Argon", 39.948f, 0.001f, 0.0f, 18},
    {"K", "Potassium", 39.0983f, 0.0001f, 0.82f, 19},
    {"Ca", "Calcium", 40.078f, 0.004f, 1.0f, 20},
    {"Sc", "Scandium", 44.95591f, 0.000005f, 1.36f, 21},
    {"Ti", "Titanium", 47.867f, 0.001f, 1.54f, 22},
    {"V", "Vanadium", 50.9415f, 0.0001f, 1.63f, 23},
    {"Cr", "Chromium", 51.9961f, 0.0006f, 1.66f, 24},
    {"Mn", "Manganese", 54.93804f, 0.000002f, 1.55f, 25},
    {"Fe", "Iron", 55.845f, 0.002f, 1.83f, 26},
    {"Co", "Cobalt", 58.933193f, 0.000003f, 1.88f, 27},
    {"Ni", "Nickel", 58.6934f, 0.0004f, 1.91f, 28},
    {"Cu", "Copper", 63.546f, 0.003f, 1.9f, 29},
    {"Zn", "Zinc", 65.38f, 0.02f, 1.65f, 30},
    {"Ga", "Gallium", 69.723f, 0.001f, 1.81f, 31},
    {"Ge", "Germanium", 72.63f, 0.008f, 2.01f, 32},
    {"As", "Arsenic", 74.92159f, 0.000006f, 2.18f, 33},
    {"Se", "Selenium", 78.971f, 0.008f, 2.55f, 34},
    {"Br", "Bromine", 79.904f, 0.0f, 2.96f, 35},
    {"Kr", "Krypton", 83.798f, 0.002f, 3.0f, 36},
    {"Rb", "Rubidium", 85.4678f, 0.0003f, 0.82f, 37},
    {"Sr", "Strontium", 87.62f, 0.01f, 0.95f, 38},
    {"Y", "Yttrium", 88.90584f, 0.00001f, 1.22f, 39},
    {"Zr", "Zirconium", 91.224f, 0.002f, 1.33f, 40},
    {"Nb", "Niobium", 92.90637f, 0.00001f, 1.6f, 41},
    {"Mo", "Molybdenum", 95.95f, 0.01f, 2.16f, 42},
    {"Tc", "Technetium", 97.0f, 0.0f, 1.9f, 43},
    {"Ru", "Ruthenium", 101.07f, 0.02f, 2.2f, 44},
    {"Rh", "Rhodium", 102.90549f, 0.00002f, 2.28f, 45},
    {"Pd", "Palladium", 106.42f, 0.01f, 2.2f, 46},
    {"Ag", "Silver", 107.8682f, 0.0002f, 1.93f, 47},
    {"Cd", "Cadmium", 112.414f, 0.004f, 1.69f, 48},
    {"In", "Indium", 114.818f, 0.001f, 1.78f, 49},
    {"Sn", "Tin", 118.71f, 0.007f, 1.96f, 50},
    {"Sb", "Antimony", 121.76f, 0.001f, 2.05f, 51},
    {"Te", "Tellurium", 127.6f, 0.03f, 2.1f, 52},
    {"I", "Iodine", 126.90447f, 0.00003f, 2.66f, 53},
    {"Xe", "Xenon", 131.293f, 0.006f, 2.6f, 54},
    {"Cs", "Caesium", 132.90546f, 0.00000006f, 0.79f, 55},
    {"Ba", "Barium", 137.327f, 0.007f, 0.89f, 56},
    {"La", "Lanthanum", 138.90547f, 0.00007f, 1.1f, 57},
    {"Ce", "Cerium", 140.116f, 0.001f, 1.12f, 58},
    {"Pr", "Praseodymium", 140.90765f, 0.00001f, 1.13f, 59},
    {"Nd", "Neodymium", 144.242f, 0.003f, 1.14f, 60},
    {"Pm", "Promethium", 145.0f, 0.0f, 0.0f, 61},
    {"Sm", "Samarium", 150.36f, 0.02f, 1.17f, 62},
    {"Eu", "Europium", 151.964f, 0.001f, 0.0f, 63},
    {"Gd", "Gadolinium", 157.25f, 0.03f, 1.2f, 64},
    {"Tb", "Terbium", 158.925f, 0.0f, 0.0f, 65},
    {"Dy", "Dysprosium", 162.5f, 0.001f, 1.22f, 66},
    {"Ho", "Holmium", 164.93033f, 0.000007f, 1.23f, 67},
    {"Er", "Erbium", 167.259f, 0.003f, 1.24f, 68},
    {"Tm", "Thulium", 168.93422f, 0.000006f, 1.25f, 69},
    {"Yb", "Ytterbium", 173.045f, 0.01f, 0.0f, 70},
    {"Lu", "Lutetium", 174.9668f, 0.0001f, 1.27f, 71},
    {"Hf", "Hafnium", 178.486f, 0.006f, 1.3f, 72},
    {"Ta", "Tantalum", 180.94788f, 0.00002f, 1.5f, 73},
    {"W", "Tungsten", 183.84f, 0.01f, 2.36f, 74},
    {"Re", "Rhenium", 186.207f, 0.001f, 1.9f, 75},
    {"Os", "Osmium", 190.23f, 0.03f, 2.2f, 76},
    {"Ir", "Iridium", 192.217f, 0.002f, 2.2f, 77},
    {"Pt", "Platinum", 195.084f, 0.009f, 2.28f, 78},
    {"Au", "Gold", 196.96657f, 0.00004f, 2.54f, 79},
    {"Hg", "Mercury", 200.592f, 0.003f, 2.0f, 80},
    {"Tl", "Thallium", 204.38f, 0.0f, 1.62f, 81},
    {"Pb", "Lead", 207.2f, 0.1f, 2.33f, 82},
    {"Bi", "Bismuth", 208.9804f, 0.00001f, 2.02f, 83},
    {"Po", "Polonium", 209.0f, 0.0f, 2.0f, 84},
    {"At", "Astatine", 210.0f, 0.0f, 2.2f, 85},
    {"Rn", "Radon", 222.0f, 0.0f, 0.0f, 86},
    {"Fr", "Francium", 223.0f, 0.0f, 0.0f, 87},
    {"Ra", "Radium", 226.0f, 0.0f, 0.9f, 88},
    {"Ac", "Actinium", 227.0f, 0.0f, 1.1f, 89},
    {"Th", "Thorium", 232.0377f, 0.0004f, 1.3f, 90},
    {"Pa", "Protactinium", 231.03587f, 0.00001f, 1.5f, 91},
    {"U", "Uranium", 238.02892f, 0.00003f, 1.38f, 92},
    {"Np", "Neptunium", 237.0f, 0.0f, 1.36f, 93},
    {"Pu", "Plutonium", 244.0f, 0.0f, 1.28f, 94},
    {"Am", "Americium", 243.0f, 0.0f, 1.3f, 95},
    {"Cm", "Curium", 247.0f, 0.0f, 1.3f, 96},
    {"Bk", "Berkelium", 247.0f, 0.0f, 1.3f, 97},
    {"Cf", "Californium", 251.0f, 0.0f, 1.3f, 98},
    {"Es", "Einsteinium", 252.0f, 0.0f, 1.3f, 99},
    {"Fm", "Fermium", 257.0f, 0.0f, 1.3f, 100},
    {"Md", "Mendelevium", 258.0f, 0.0f, 1.3f, 101},
    {"No", "Nobelium", 259.0f, 0.0f, 1.3f, 102},
    {"Lr", "Lawrencium", 262.0f, 0.0f, 0.0f, 103},
    {"Rf", "Rutherfordium", 267.0f, 0.0f, 0.0f, 104},
    {"Db", "Dubnium", 270.0f, 0.0f, 0.0f, 105},
    {"Sg", "Seaborgium", 269.0f, 0.0f, 0.0f, 106},
    {"Bh", "Bohrium", 270.0f, 0.0f, 0.0f, 107},
    {"Hs", "Hassium", 270.0f, 0.0f, 0.0f, 108},
    {"Mt", "Meitnerium", 278.0f, 0.0f, 0.0f, 109},
    {"Ds", "Darmstadtium", 281.0f, 0.0f, 0.0f, 110},
    {"Rg", "Roentgenium", 281.0f, 0.0f, 0.0f, 111},
    {"Cn", "Copernicium", 285.0f, 0.0f, 0.0f, 112},
    {"Nh", "Nihonium", 286.0f, 0.0f, 0.0f, 113},
    {"Fl", "Flerovium", 289.0f, 0.0f, 0.0f, 114},
    {"Mc", "Moscovium", 289.0f, 0.0f, 0.0f, 115},
    {"Lv", "Livermorium", 293.0f, 0.0f, 0.0f, 116},
    {"Ts", "Tennessine", 293.0f, 0.0f, 0.0f, 117},
    {"Og", "Oganesson", 294.0f, 0.0f, 0.0f, 118},
}};

// Guards the length and the ends of the table at compile time. If a row were lost while Count
// stayed the same, the array would be padded at its end with a zeroed row, and the test for Z 118
// would fail; surplus rows do not compile at all. The middle is not checked: two swapped rows
// would pass, yet break indexing by Z - 1. Adding an element means changing Count, the table and
// this line together.
static_assert(kElements.front().Z == 1 && kElements.back().Z == 118 && kElements.back().Symbol == "Og");

// Works on ASCII letters only and ignores the locale: 'e' gives 101 - 97 + 65 = 69, which is 'E'.
// Digits, signs and bytes outside ASCII come back as they are, including negative char values, for
// which std::toupper is undefined.
constexpr char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualUpper(std::string_view a, std::string_view b) {
    // Passing both end iterators makes a difference in length a mismatch, so "C" does not match
    // "CO" and the shorter text is never read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace

// The reference is to a constant with static storage, so pointers to its rows stay valid while the
// program runs. Iron, Z 26, is at index 25. A cleared AtomInfo has Z 0, which has no row, so test
// for it before subtracting 1.
const std::array<AtomicWeightInfo, AtomicWeight::Count>& AtomicWeight::AtomicWeightInfos() {
    return kElements;
}

// Scans from hydrogen on and returns at the first match, which is the only one because no symbol
// occurs twice: "fe" passes 25 rows and returns 26. The whole text must be the symbol, so "FE3+"
// or " Fe" finds nothing, and a charge or blank has to be removed beforehand. As case is ignored,
// "CO" is cobalt, 27.
std::optional<std::int16_t> AtomicWeight::FindZ(std::string_view symbol) {
    for (const AtomicWeightInfo& row : kElements)
        if (EqualUpper(row.Symbol, symbol)) return row.Z;
    // Empty text also ends here, since it equals no symbol. The absent result keeps an unknown
    // symbol distinct from Z 0, which marks a cleared AtomInfo.
    return std::nullopt;
}

}  // namespace Dovrakel::Objects::Atoms
