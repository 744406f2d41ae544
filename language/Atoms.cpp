/*
 * Holds the fixed table of scattering keywords and hands it out by reference. The table is built
 * at compile time and its two parts are tied to the counts in the header, so the list and the
 * counts must change together.
 */
#include "language/Atoms.h"

namespace Dovrakel::Basic {

namespace {

// From HE on, a neutral species sits at its atomic number plus 2, because D, T and HISO follow H:
// FE, number 26, is entry 28 and CF, number 98, is entry 100. The ions start at entry 101 with
// H1-.
constexpr std::array<std::string_view, Atoms::KeyCount> kScatteringKeys{
    // neutral species, 0 to 100
    "H", "D", "T", "HISO", "HE", "LI", "BE", "B", "C", "N", "O", "F", "NE", "NA", "MG", "AL",
    "SI", "P", "S", "CL", "AR", "K", "CA", "SC", "TI", "V", "CR", "MN", "FE", "CO", "NI", "CU",
    "ZN", "GA", "GE", "AS", "SE", "BR", "KR", "RB", "SR", "Y", "ZR", "NB", "MO", "TC", "RU", "RH",
    "PD", "AG", "CD", "IN", "SN", "SB", "TE", "I", "XE", "CS", "BA", "LA", "CE", "PR", "ND", "PM",
    "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM", "YB", "LU", "HF", "TA", "W", "RE", "OS", "IR",
    "PT", "AU", "HG", "TL", "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH", "PA", "U", "NP",
    "PU", "AM", "CM", "BK", "CF",
    // ions and valence species, 101 to 216
    "H1-", "D1-", "T1-", "LI1+", "BE2+", "CVAL", "O1-", "O2-", "F1-", "NA1+", "MG2+", "AL3+",
    "SIVAL", "SI4+", "CL1-", "K1+", "CA2+", "SC3+", "TI2+", "TI3+", "TI4+", "V2+", "V3+", "V5+",
    "CR2+", "CR3+", "MN2+", "MN3+", "MN4+", "FE2+", "FE3+", "CO2+", "CO3+", "NI2+", "NI3+",
    "CU1+", "CU2+", "ZN2+", "GA3+", "GE4+", "BR1-", "RB1+", "SR2+", "Y3+", "ZR4+", "NB3+", "NB5+",
    "MO3+", "MO5+", "MO6+", "RU3+", "RU4+", "RH3+", "RH4+", "PD2+", "PD4+", "AG1+", "AG2+",
    "CD2+", "IN3+", "SN2+", "SN4+", "SB3+", "SB5+", "I1-", "CS1+", "BA2+", "LA3+", "CE3+", "CE4+",
    "PR3+", "PR4+", "ND3+", "PM3+", "SM3+", "EU2+", "EU3+", "GD3+", "TB3+", "DY3+", "HO3+",
    "ER3+", "TM3+", "YB2+", "YB3+", "LU3+", "HF4+", "TA5+", "W6+", "OS4+", "IR3+", "IR4+", "PT2+",
    "PT4+", "AU1+", "AU3+", "HG1+", "HG2+", "TL1+", "TL3+", "PB2+", "PB4+", "BI3+", "BI5+",
    "RA2+", "AC3+", "TH4+", "U3+", "U4+", "U6+", "NP3+", "NP4+", "NP6+", "PU3+", "PU4+", "PU6+",};

// A short initialiser list would leave empty entries at the end.
static_assert(kScatteringKeys[Atoms::NeutralCount - 1] == "CF" && kScatteringKeys.back() == "PU6+");

}  // namespace

// The table and the literals its views point to live as long as the program, so a caller may keep
// the reference.
const std::array<std::string_view, Atoms::KeyCount>& Atoms::ScatteringKeys() { return kScatteringKeys; }

}  // namespace Dovrakel::Basic
