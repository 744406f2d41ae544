// The Laue equivalents of a triple per lattice system: a raw list generated
// from (h, k, l) itself, cleaned of repeated and opposite entries (the earliest
// of each stays), sorted descending. The order of generation decides which
// member of a Friedel pair stays.
#include "crystal/LatticeSystems.h"

namespace Dovrakel::Objects::Crystallography {

using Dovrakel::Crystallography::LaueClass;

namespace {

bool Is(const LaueCode& laue, LaueClass value) { return laue.has_value() && *laue == value; }

}  // namespace

void LatticeBase::VerifyAfterLaueMultiplicity(FamilyList& family)
{
    for (std::size_t i = family.size(); i-- > 1;) {
        for (std::size_t j = i; j-- > 0;) {
            if (MatchesUpToSign(family[i], family[j])) {
                family.erase(family.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
}

FamilyList Triclinic::LaueMultiplicity(LaueCode, std::int32_t h, std::int32_t k, std::int32_t l) const
{
    return {{h, k, l}};
}

FamilyList Monoclinic::LaueMultiplicity(LaueCode, std::int32_t h, std::int32_t k, std::int32_t l) const
{
    FamilyList raw{{h, k, l}};
    switch (axisChoice) {
    case 0: raw.push_back({-h, k, -l}); break;  // unique axis b
    case 1: raw.push_back({-h, -k, l}); break;  // unique axis c
    case 2: raw.push_back({h, -k, -l}); break;  // unique axis a
    default: break;
    }
    return FinishFamily(std::move(raw));
}

FamilyList Orthorhombic::LaueMultiplicity(LaueCode, std::int32_t h, std::int32_t k, std::int32_t l) const
{
    return FinishFamily({{h, k, l}, {h, -k, -l}, {-h, k, -l}, {-h, -k, l}});
}

FamilyList Tetragonal::LaueMultiplicity(LaueCode laue, std::int32_t h, std::int32_t k, std::int32_t l) const
{
    FamilyList raw{{h, k, l}, {-h, -k, l}, {-k, h, l}, {k, -h, l}};
    if (!laue || Is(laue, LaueClass::FourMmm))
        raw.insert(raw.end(), {{-h, k, -l}, {h, -k, -l}, {k, h, -l}, {-k, -h, -l}});
    return FinishFamily(std::move(raw));
}

FamilyList Rhombohedral::LaueMultiplicity(LaueCode laue, std::int32_t h, std::int32_t k, std::int32_t l) const
{
    FamilyList raw{{h, k, l}, {l, h, k}, {k, l, h}};
    if (Is(laue, LaueClass::Minus3M)) raw.insert(raw.end(), {{k, h, l}, {h, l, k}, {l, k, h}});
    return FinishFamily(std::move(raw));
}

FamilyList Hexagonal::LaueMultiplicity(LaueCode laue, std::int32_t h, std::int32_t k, std::int32_t l) const
{
    const std::int32_t i = -h - k;
    FamilyList raw{{h, k, l}, {i, h, l}, {k, i, l}};
    if (Is(laue, LaueClass::Minus3M)) {
        // The two settings of -3m differ in where the mirrors lie: -31m (axis
        // choice 11 once evaluated, 10 before) maps (h, k, l) onto (k, h, l),
        // -3m1 onto (k, h, -l).
        if (axisChoice == 10 || axisChoice == 11)
            raw.insert(raw.end(), {{k, h, l}, {h, i, l}, {i, k, l}});
        else
            raw.insert(raw.end(), {{k, h, -l}, {i, k, -l}, {h, i, -l}});
        return FinishFamily(std::move(raw));
    }
    const bool sixFold = !laue || Is(laue, LaueClass::SixM) || Is(laue, LaueClass::SixMmm);
    if (sixFold) raw.insert(raw.end(), {{-h, -k, l}, {-k, h + k, l}, {h + k, -h, l}});
    if (!laue || Is(laue, LaueClass::SixMmm))
        raw.insert(raw.end(), {{k, h, l}, {h + k, -k, l}, {h, i, l}, {-k, -h, l}, {i, k, l}, {-h, h + k, l}});
    return FinishFamily(std::move(raw));
}

FamilyList Cubic::LaueMultiplicity(LaueCode laue, std::int32_t h, std::int32_t k, std::int32_t l) const
{
    FamilyList raw;
    // The three cyclic permutations, then (with m-3m) the three others, each
    // with its sign changes of one index.
    const auto addWithSigns = [&raw](std::int32_t x, std::int32_t y, std::int32_t z) {
        raw.insert(raw.end(), {{x, y, z}, {-x, y, z}, {x, -y, z}, {x, y, -z}});
    };
    addWithSigns(h, k, l);
    addWithSigns(k, l, h);
    addWithSigns(l, h, k);
    if (!laue || Is(laue, LaueClass::MMinus3M)) {
        addWithSigns(k, h, l);
        addWithSigns(l, k, h);
        addWithSigns(h, l, k);
    }
    return FinishFamily(std::move(raw));
}

}  // namespace Dovrakel::Objects::Crystallography
