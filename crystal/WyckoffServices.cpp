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

}  // namespace Dovrakel::Objects::Atoms
