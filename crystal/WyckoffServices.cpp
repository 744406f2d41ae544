#include "crystal/IWyckoffServices.h"

#include <Eigen/Dense>

#include <cmath>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "crystal/AtomMethods.h"
#include "crystal/HallConstructor.h"
#include "crystal/SymmetryClosure.h"
#include "spacegroups/Symbols.h"

namespace Dovrakel::Objects::Atoms {
namespace {

using Crystallography::Position;
using Crystallography::SeitzMatrix;

constexpr double MinimumTolerance = 1e-12;

double Operand(WyckPosOper token, double x, double y, double z)
{
    switch (token) {
    case WyckPosOper::x: return x;
    case WyckPosOper::y: return y;
    case WyckPosOper::z: return z;
    case WyckPosOper::f0: return 0.0;
    case WyckPosOper::f2: return 2.0;
    case WyckPosOper::f1b2: return 1.0 / 2;
    case WyckPosOper::f1b3: return 1.0 / 3;
    case WyckPosOper::f2b3: return 2.0 / 3;
    case WyckPosOper::f1b4: return 1.0 / 4;
    case WyckPosOper::f3b4: return 3.0 / 4;
    case WyckPosOper::f1b6: return 1.0 / 6;
    case WyckPosOper::f5b6: return 5.0 / 6;
    case WyckPosOper::f1b8: return 1.0 / 8;
    case WyckPosOper::f3b8: return 3.0 / 8;
    case WyckPosOper::f5b8: return 5.0 / 8;
    case WyckPosOper::f7b8: return 7.0 / 8;
    default: break;
    }
    throw std::invalid_argument("Unknown operation: " + std::to_string(static_cast<int>(token)));
}

// The operators of one row of the table with their inverses, identity first.
struct RowOperators {
    std::vector<SeitzMatrix> Forward;
    std::vector<SeitzMatrix> Inverse;
};

// Rotations of the table are whole-number matrices of determinant +-1, so their inverses are
// whole numbers too: rounding removes the inversion's rounding error.
SeitzMatrix InverseOf(const SeitzMatrix& op)
{
    const Eigen::Matrix3d rotation = op.topLeftCorner<3, 3>().inverse().array().round().matrix();
    SeitzMatrix inverse = SeitzMatrix::Identity();
    inverse.topLeftCorner<3, 3>() = rotation;
    inverse.topRightCorner<3, 1>() = -(rotation * op.topRightCorner<3, 1>());
    return inverse;
}

const RowOperators& OperatorsOfRow(std::size_t index)
{
    static std::array<std::once_flag, Crystallography::Symbols::Count> once;
    static std::array<RowOperators, Crystallography::Symbols::Count> rows;
    std::call_once(once.at(index), [index] {
        const auto row = Crystallography::Symbols::Table()[index];
        const Crystallography::HallOperation hall = Crystallography::HallConstructor::Process(row.Hall);
        Crystallography::OperatorArray operators(hall.Order);
        Crystallography::SGMethods::AllPositionsGeneration(operators, hall);
        RowOperators& target = rows[index];
        for (const auto& op : operators) {
            if (!op) continue;
            target.Forward.push_back(*op);
            target.Inverse.push_back(InverseOf(*op));
        }
    });
    return rows[index];
}

// The operators of the table row whose site list `sites` is; none for any other list.
const RowOperators* OperatorsOf(WyckoffList sites)
{
    const auto table = Crystallography::Symbols::Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].Wyckoff.data() == sites.data() && table[i].Wyckoff.size() == sites.size())
            return &OperatorsOfRow(i);
    }
    return nullptr;
}

// Which coordinates of the orbit point `inverse` x site do not move with the free parameters:
// the rows of (inverse rotation) x (the site's coefficients of x, y, z) that are zero.
std::array<bool, 3> FixedCoordinates(const WyckoffInfo& site, const Eigen::Matrix3d& inverseRotation)
{
    const std::array<const WyckoffInfo::TokenList*, 3> lists = {&site.X, &site.Y, &site.Z};
    Eigen::Matrix3d coefficients;
    for (int j = 0; j < 3; ++j) {
        const double origin = WyckoffServices::ApplyOperation(*lists[j], 0, 0, 0);
        coefficients(j, 0) = WyckoffServices::ApplyOperation(*lists[j], 1, 0, 0) - origin;
        coefficients(j, 1) = WyckoffServices::ApplyOperation(*lists[j], 0, 1, 0) - origin;
        coefficients(j, 2) = WyckoffServices::ApplyOperation(*lists[j], 0, 0, 1) - origin;
    }
    const Eigen::Matrix3d dependence = inverseRotation * coefficients;
    std::array<bool, 3> fixed{};
    for (int i = 0; i < 3; ++i) fixed[i] = dependence.row(i).cwiseAbs().maxCoeff() < 1e-9;
    return fixed;
}

// The distance of two coordinates in [0, 1) across the cell edge.
double WrappedDistance(double a, double b)
{
    const double d = a - b;
    return std::fabs(d - std::round(d));
}

// A site as an affine map of its free parameters: origin o and the columns B of the parameters
// it uses, so the site's points are o + B t.
struct SiteMap {
    Eigen::Vector3d origin;
    Eigen::Matrix3d columns;  // the first `free` columns are used
    int free = 0;
};

SiteMap MapOf(const WyckoffInfo& site)
{
    const std::array<const WyckoffInfo::TokenList*, 3> lists = {&site.X, &site.Y, &site.Z};
    SiteMap map;
    for (int j = 0; j < 3; ++j) map.origin[j] = WyckoffServices::ApplyOperation(*lists[j], 0, 0, 0);
    for (int parameter = 0; parameter < 3; ++parameter) {
        Eigen::Vector3d column;
        for (int j = 0; j < 3; ++j) {
            const double unit[3] = {parameter == 0 ? 1.0 : 0.0, parameter == 1 ? 1.0 : 0.0,
                                    parameter == 2 ? 1.0 : 0.0};
            column[j] = WyckoffServices::ApplyOperation(*lists[j], unit[0], unit[1], unit[2]) - map.origin[j];
        }
        if (column.cwiseAbs().maxCoeff() > 0) map.columns.col(map.free++) = column;
    }
    return map;
}

// The projector that takes a fractional vector to its part G-orthogonal to the site's free
// directions: the distance of a point from the site's plane (or line, or point) is the G-norm
// of that part.
Eigen::Matrix3d ComplementProjector(const SiteMap& map, const Eigen::Matrix3d& metric)
{
    if (map.free == 0) return Eigen::Matrix3d::Identity();
    const Eigen::MatrixXd b = map.columns.leftCols(map.free);
    const Eigen::MatrixXd normal = b.transpose() * metric * b;
    const Eigen::MatrixXd along = b * normal.ldlt().solve(b.transpose() * metric);
    return Eigen::Matrix3d::Identity() - along;
}

bool IsPositiveMetric(const Eigen::Matrix3d& metric)
{
    if (!metric.allFinite()) return false;
    const Eigen::LLT<Eigen::Matrix3d> factor(metric);
    return factor.info() == Eigen::Success;
}

}  // namespace

double WyckoffServices::ApplyOperation(std::span<const WyckPosOper> tokens, double x, double y, double z)
{
    double sum = 0.0;
    WyckPosOper pending = WyckPosOper::plus;
    for (const WyckPosOper token : tokens) {
        if (token == WyckPosOper::minus || token == WyckPosOper::plus || token == WyckPosOper::mult) {
            pending = token;
            continue;
        }
        const double v = Operand(token, x, y, z);
        if (pending == WyckPosOper::minus)
            sum -= v;
        else if (pending == WyckPosOper::mult)
            sum *= v;
        else
            sum += v;
        pending = WyckPosOper::plus;
    }
    return sum;
}

std::array<double, 3> WyckoffServices::CalculePosition(const WyckoffInfo& site, double x, double y, double z) const
{
    return {AtomMethods::BoundAtomPosition(ApplyOperation(site.X, x, y, z)),
            AtomMethods::BoundAtomPosition(ApplyOperation(site.Y, x, y, z)),
            AtomMethods::BoundAtomPosition(ApplyOperation(site.Z, x, y, z))};
}

bool WyckoffServices::IsFixedPosition(std::span<const WyckPosOper> tokens) const
{
    for (const WyckPosOper token : tokens) {
        if (token == WyckPosOper::x || token == WyckPosOper::y || token == WyckPosOper::z) return false;
    }
    return true;
}

std::optional<WyckoffMatch> WyckoffServices::FindSite(const std::optional<WyckoffList>& sites, double x, double y,
                                                      double z, double tx, double ty, double tz)
{
    if (!sites || sites->empty()) return std::nullopt;
    const std::array<double, 3> tolerance = {tx == 0 ? MinimumTolerance : tx, ty == 0 ? MinimumTolerance : ty,
                                             tz == 0 ? MinimumTolerance : tz};
    const Position p(AtomMethods::BoundAtomPosition(x), AtomMethods::BoundAtomPosition(y),
                     AtomMethods::BoundAtomPosition(z), 1.0);
    const WyckoffServices services;
    const RowOperators* operators = OperatorsOf(*sites);

    for (auto site = sites->rbegin(); site != sites->rend(); ++site) {
        if (operators == nullptr) {
            // A list of no table row: the site's own point, compared without wrap-around.
            const std::array<double, 3> m = services.CalculePosition(*site, p[0], p[1], p[2]);
            bool on = true;
            for (int i = 0; i < 3; ++i) {
                on = on && std::fabs(AtomMethods::BoundAtomPosition(m[i]) - p[i]) < tolerance[i];
            }
            if (!on) continue;
            return WyckoffMatch{&*site, m,
                                {services.IsFixedPosition(site->X), services.IsFixedPosition(site->Y),
                                 services.IsFixedPosition(site->Z)}};
        }
        // The point of the orbit member g^-1 (site) nearest p is g^-1 site(g p).
        for (std::size_t k = 0; k < operators->Forward.size(); ++k) {
            const Position q = operators->Forward[k] * p;
            const std::array<double, 3> r = services.CalculePosition(*site, q[0], q[1], q[2]);
            Position m = operators->Inverse[k] * Position(r[0], r[1], r[2], 1.0);
            Crystallography::SGMethods::RoundPosition(m);
            bool on = true;
            for (int i = 0; i < 3; ++i) on = on && WrappedDistance(m[i], p[i]) < tolerance[i];
            if (!on) continue;
            return WyckoffMatch{&*site,
                                {m[0], m[1], m[2]},
                                FixedCoordinates(*site, operators->Inverse[k].topLeftCorner<3, 3>())};
        }
    }
    return std::nullopt;
}

std::optional<WyckoffMatch> WyckoffServices::FindWyckoffSite(const std::optional<WyckoffList>& sites, double x,
                                                             double y, double z) const
{
    return FindSite(sites, x, y, z, AtomMethods::GetToleranceForPosition(x), AtomMethods::GetToleranceForPosition(y),
                    AtomMethods::GetToleranceForPosition(z));
}

const WyckoffInfo* WyckoffServices::GetWyckoffInfo(const std::optional<WyckoffList>& sites, double x, double y,
                                                   double z) const
{
    const auto match = FindWyckoffSite(sites, x, y, z);
    return match ? match->Site : nullptr;
}

const WyckoffInfo* WyckoffServices::GetWyckoffInfo(const std::optional<WyckoffList>& sites, double x, double y,
                                                   double z, double tx, double ty, double tz) const
{
    const auto match = FindSite(sites, x, y, z, tx, ty, tz);
    return match ? match->Site : nullptr;
}

std::optional<SpecialPositionSnap> WyckoffServices::NearestSpecialPosition(const std::optional<WyckoffList>& sites,
                                                                         const std::array<double, 3>& position,
                                                                         const Eigen::Matrix3d& metric, double reach,
                                                                         const std::array<bool, 3>& keep) const
{
    if (!sites || sites->size() < 2 || !IsPositiveMetric(metric)) return std::nullopt;
    for (const double c : position)
        if (!std::isfinite(c)) return std::nullopt;
    const RowOperators* operators = OperatorsOf(*sites);
    if (operators == nullptr) return std::nullopt;
    // A coordinate counts as moved beyond the rounding of the projection.
    constexpr double Unmoved = 1e-9;

    const Eigen::Vector3d p(position[0], position[1], position[2]);
    std::optional<SpecialPositionSnap> best;
    // The general position is the first entry; every other site is special.
    for (std::size_t s = 1; s < sites->size(); ++s) {
        const WyckoffInfo& site = (*sites)[s];
        if (best && site.Multiplicity > best->Site->Multiplicity) continue;
        const SiteMap map = MapOf(site);
        const Eigen::Matrix3d complement = ComplementProjector(map, metric);
        for (std::size_t k = 0; k < operators->Forward.size(); ++k) {
            const Eigen::Matrix3d rotation = operators->Forward[k].topLeftCorner<3, 3>();
            const Eigen::Vector3d translation = operators->Forward[k].topRightCorner<3, 1>();
            // The image of the atom relative to the site's origin, brought near the origin cell.
            Eigen::Vector3d u = rotation * p + translation - map.origin;
            u -= u.array().round().matrix();
            // The nearest point of the site's plane among its lattice translates.
            Eigen::Vector3d away = complement * u;
            double nearest = away.dot(metric * away);
            for (int n = 0; n < 27; ++n) {
                const Eigen::Vector3d cell(n % 3 - 1, n / 3 % 3 - 1, n / 9 - 1);
                const Eigen::Vector3d candidate = complement * (u - cell);
                const double d2 = candidate.dot(metric * candidate);
                if (d2 < nearest) {
                    nearest = d2;
                    away = candidate;
                }
            }
            if (!(std::sqrt(nearest) < reach)) continue;
            // The move in the atom's own frame, and the coordinates the site fixes there.
            const Eigen::Matrix3d inverseRotation = operators->Inverse[k].topLeftCorner<3, 3>();
            const Eigen::Vector3d shift = -(inverseRotation * away);
            const double distance = std::sqrt(shift.dot(metric * shift));
            if (!(distance < reach)) continue;
            if (best && site.Multiplicity == best->Site->Multiplicity && !(distance < best->Distance)) continue;
            const std::array<bool, 3> fixed = FixedCoordinates(site, inverseRotation);
            bool allowed = true;
            for (int i = 0; i < 3; ++i)
                if (keep[i] && (fixed[i] || std::fabs(shift[i]) > Unmoved)) allowed = false;
            if (!allowed) continue;
            best = SpecialPositionSnap{&site, {shift[0], shift[1], shift[2]}, distance};
        }
    }
    return best;
}

}  // namespace Dovrakel::Objects::Atoms
