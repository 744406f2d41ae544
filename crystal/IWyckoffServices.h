#pragma once
// The Wyckoff-site service of the crystal objects: the site of a space group's site list on
// which an atom position lies, the position a site gives, and which coordinates a site fixes.
// Registered at start-up as a lazy singleton; the cell hands it to every atom it creates.

#include <array>
#include <optional>
#include <span>

#include <Eigen/Core>

#include "spacegroups/WyckoffInfo.h"

namespace Dovrakel::Objects::Atoms {

// The sites of one space-group setting: the general position first, letter "a" last.
using WyckoffList = std::span<const WyckoffInfo>;

// A site found for a position, with the point of the site's orbit on which the position lies.
// On that point the coordinates the site fixes hold the site's exact values (1/3, not 0.3333);
// the free ones hold the position's own values. All three are reduced into [0, 1).
struct WyckoffMatch {
    const WyckoffInfo* Site = nullptr;
    std::array<double, 3> Position{};
    std::array<bool, 3> Fixed{};  // x, y, z: set where the orbit point does not move with the free parameters

    // (x, y, z) with each fixed coordinate replaced by the site's exact value.
    std::array<double, 3> Coordinates(double x, double y, double z) const
    {
        return {Fixed[0] ? Position[0] : x, Fixed[1] ? Position[1] : y, Fixed[2] ? Position[2] : z};
    }
};

// A special position near an atom: the site, the move that puts the atom on it and its length.
struct SpecialPositionSnap {
    const WyckoffInfo* Site = nullptr;
    std::array<double, 3> Shift{};  // fractional move of x, y, z onto the site's orbit
    double Distance = 0.0;          // length of the move, angstrom
};

class IWyckoffServices {
public:
    virtual ~IWyckoffServices() = default;

    // The most special site of the list (nearest letter "a") on which (x, y, z) lies, the
    // tolerance of each coordinate taken from its written decimals (GetToleranceForPosition);
    // none for an absent or empty list or a NaN coordinate.
    virtual const WyckoffInfo* GetWyckoffInfo(const std::optional<WyckoffList>& sites, double x, double y,
                                              double z) const = 0;
    // The same with the given tolerances; a tolerance of 0 counts as 1e-12.
    virtual const WyckoffInfo* GetWyckoffInfo(const std::optional<WyckoffList>& sites, double x, double y,
                                              double z, double tx, double ty, double tz) const = 0;
    // The site GetWyckoffInfo finds, with the orbit point it was found on.
    virtual std::optional<WyckoffMatch> FindWyckoffSite(const std::optional<WyckoffList>& sites, double x,
                                                        double y, double z) const = 0;
    // The three coordinates the site's token lists give for (x, y, z), each reduced into [0, 1).
    virtual std::array<double, 3> CalculePosition(const WyckoffInfo& site, double x, double y,
                                                  double z) const = 0;
    // True when the coordinate's token list holds none of the operands x, y, z.
    virtual bool IsFixedPosition(std::span<const WyckPosOper> tokens) const = 0;
    // The special site of a whole row's list (every site but the general position) that lies
    // nearest (x, y, z) in angstrom under the metric tensor G (a_i . a_j, square angstrom), over
    // the orbit of each site and across the cell edges. Of the sites closer than `reach` the one
    // of highest symmetry (smallest multiplicity) wins, the nearer one on a tie. A site is passed
    // over when reaching it would move, or it would fix, a coordinate whose `keep` flag is set.
    // None for a list of no table row, a NaN coordinate or a metric that is not positive; none
    // from a service that does not search.
    virtual std::optional<SpecialPositionSnap> NearestSpecialPosition(const std::optional<WyckoffList>& sites,
                                                                      const std::array<double, 3>& position,
                                                                      const Eigen::Matrix3d& metric, double reach,
                                                                      const std::array<bool, 3>& keep) const
    {
        (void)sites, (void)position, (void)metric, (void)reach, (void)keep;
        return std::nullopt;
    }
};

// The default implementation. A site list that is a whole row's list of the space-group table
// is searched over the orbit of each site (every operator of that row applied to the site's
// point, distances taken modulo 1), so a position typed from any equivalent of a site finds it.
// Any other list is searched on each site's own point alone, without wrap-around. The operators
// of a row are built once, at first use, and shared read-only by every thread.
class WyckoffServices final : public IWyckoffServices {
public:
    WyckoffServices() = default;

    const WyckoffInfo* GetWyckoffInfo(const std::optional<WyckoffList>& sites, double x, double y,
                                      double z) const override;
    const WyckoffInfo* GetWyckoffInfo(const std::optional<WyckoffList>& sites, double x, double y, double z,
                                      double tx, double ty, double tz) const override;
    std::optional<WyckoffMatch> FindWyckoffSite(const std::optional<WyckoffList>& sites, double x, double y,
                                                double z) const override;
    std::array<double, 3> CalculePosition(const WyckoffInfo& site, double x, double y, double z) const override;
    bool IsFixedPosition(std::span<const WyckPosOper> tokens) const override;
    std::optional<SpecialPositionSnap> NearestSpecialPosition(const std::optional<WyckoffList>& sites,
                                                              const std::array<double, 3>& position,
                                                              const Eigen::Matrix3d& metric, double reach,
                                                              const std::array<bool, 3>& keep) const override;

    // The value of a coordinate's token list, read left to right without precedence: operands
    // combine with the running value by the pending operator (plus at first and after each
    // operand), so [f1b2, minus, x] is 1/2 - x and [f2, mult, x] is 2x; an empty list is 0. A
    // token above f7b8 is a programming fault: std::invalid_argument "Unknown operation: N".
    static double ApplyOperation(std::span<const WyckPosOper> tokens, double x, double y, double z);

    // FindWyckoffSite with explicit tolerances (0 counts as 1e-12).
    static std::optional<WyckoffMatch> FindSite(const std::optional<WyckoffList>& sites, double x, double y,
                                                double z, double tx, double ty, double tz);
};

}  // namespace Dovrakel::Objects::Atoms
