#pragma once
// One reflection of a cell: its indices, d-spacing, squared structure factor
// and the Laue family that gives its multiplicity. The cell keeps its records
// in a dictionary under the 64-bit reflection key of its lattice.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "crystal/ReflectionLinkSeam.h"
#include "foundation/DictionarySlim.h"

namespace Dovrakel::Objects::Crystallography {

using HKLTriple = std::array<std::int32_t, 3>;
// Symmetry-equivalent triples, one member of each Friedel pair, the family's
// representative first. Shared by every record of the family, never changed.
using FamilyList = std::vector<HKLTriple>;

class ReflectionHKL;
struct StructureFactorTerms;
// Reflection key → record.
using ReflectionDictionary = Plinthos::Collections::DictionarySlim<std::int64_t, std::shared_ptr<ReflectionHKL>>;

inline bool MatchesUpToSign(const HKLTriple& t, const HKLTriple& member)
{
    return t == member || (t[0] == -member[0] && t[1] == -member[1] && t[2] == -member[2]);
}

class ReflectionHKL {
public:
    IReflectionLink* link = nullptr;       // the REFLECTIONHKL object, owned by the cell
    HKLTriple ownHKL{0, 0, 0};
    std::shared_ptr<const FamilyList> Equivalents;
    double D = std::numeric_limits<double>::quiet_NaN();
    double F2 = 1.0;
    double FResults = 0.0;
    // The per-atom terms of |F|² the cell's structure-factor step keeps for this record while
    // its cache fits the budget; none otherwise. Owned by the record alone.
    std::unique_ptr<StructureFactorTerms> Terms;
    std::int32_t computedMultiplicity = 0;
    std::int32_t line = 0;
    bool LinkVerified = false;
    bool MarkedForRemoval = false;
    bool F2Formed = false;  // F2 was formed from the atoms at least once

    ReflectionHKL();
    ~ReflectionHKL();
    ReflectionHKL(const ReflectionHKL&) = delete;
    ReflectionHKL& operator=(const ReflectionHKL&) = delete;

    // A linked record without indices of its own.
    bool IsUserCreated() const;
    // The linked object's triple for a user-created record, else ownHKL.
    HKLTriple& HKL();
    const HKLTriple& HKL() const;
    // The linked object's non-zero "Multiplicity", else the computed one (0 read as 1).
    std::int32_t Multiplicity() const;
    bool HasEquivalentReflections() const;
    std::string ObjectType() const;

    // Stores the family; a non-empty one also gives the record its
    // representative indices (in place, so a user-created record rewrites the
    // linked object's triple).
    void SetEquivalentReflections(std::shared_ptr<const FamilyList> family);
};

}  // namespace Dovrakel::Objects::Crystallography
