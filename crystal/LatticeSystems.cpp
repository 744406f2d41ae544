// Parameters, closed forms and enumeration regions of the seven lattice systems.
#include "crystal/LatticeSystems.h"

#include <cmath>
#include <stdexcept>

#include "language/CarrierToCalcule.h"
#include "language/IPools.h"

namespace Dovrakel::Objects::Crystallography {

namespace {

double Square(double x) { return x * x; }

// The casts make each product a double; as 32-bit integers, an index above 46340 would overflow
// when squared.
double SumOfSquares(std::int32_t h, std::int32_t k)
{
    return static_cast<double>(h) * h + static_cast<double>(k) * k;
}

}  // namespace

// ---- Cubic ----

void Cubic::CalculeLatticeParameters()
{
    a = NodeValue(0);
    // On cancellation the new edge stays in a, but PreviousA and the derived values keep their
    // earlier state, so the next evaluation that runs through still compares against the last
    // completed one.
    if (pools.get_IsCancel()) return;
    DetectChange({{a, &PreviousA}});
    LatticeBase::CalculeLatticeParameters();
}

// All three reciprocal edges are equal, so one factor AStar² serves h² + k² + l². The result is
// only as current as the last CalculeLatticeParameters, which fills AStar. The triple 0 0 0
// divides by zero and gives an infinite d.
double Cubic::CalculeD(const HKLTriple& hkl) const
{
    return 1.0 / std::sqrt(AStar * AStar * (SumOfSquares(hkl[0], hkl[1]) + Square(hkl[2])));
}

void Cubic::CalculeVolume() { Volume = a * a * a; }

void Cubic::CalculeMaxOrdem(double dMin) { MaxOrdemOneEdge(dMin); }

void Cubic::CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier, bool everyTriple)
{
    // h starts at 1: a triple with h = 0 is reached through its cyclic
    // permutations, which are equivalent in every cubic class.
    const double m = MaxOrder(a, carrier.DMin);
    // h takes m values, k and l take m + 1 each: a = 10 and DMin = 1.5 give m = 6 and 6·7·7 = 294.
    // An edge shorter than DMin gives m = 0, no triples and an empty h run from 1 to 0.
    const double triples = m * (m + 1) * (m + 1);
    // The size is checked as a double before CalculeMaxOrdem turns the maxima into 32-bit indices,
    // which relies on them being within the limit. The other systems keep the same order.
    if (!AcceptEnumeration(carrier, triples)) return;
    CalculeMaxOrdem(carrier.DMin);
    Enumerate(reflections, carrier, {1, MaxH, false, true, false, MaxH, MaxH, triples}, everyTriple);
}

// ---- Hexagonal ----

void Hexagonal::CalculeLatticeParameters()
{
    a = NodeValue(0);
    c = NodeValue(1);
    if (pools.get_IsCancel()) return;
    // C() stands in for c because a NaN handed over here would leave PreviousC NaN, and that
    // counts as a change on every call. A cell without its own c is thus compared with c = a.
    DetectChange({{a, &PreviousA}, {C(), &PreviousC}});
    // The -31m family keeps its own axis choice; it selects its Laue equivalents.
    axisChoice = (axisChoice == 10 || axisChoice == 11) ? 11 : 0;
    LatticeBase::CalculeLatticeParameters();
}

double Hexagonal::CalculeD(const HKLTriple& hkl) const
{
    const double a2 = AStar * AStar;
    return 1.0 / std::sqrt(2.0 * hkl[0] * hkl[1] * a2 * CosGammaStar +
                           (Square(hkl[2] * CStar) + SumOfSquares(hkl[0], hkl[1]) * a2));
}

// The base is a rhombus of area a²·sin 120°, that is a²·√3/2.
void Hexagonal::CalculeVolume() { Volume = a * a * 1.7320508075688772 * C() * 0.5; }

void Hexagonal::CalculeMaxOrdem(double dMin) { MaxOrdemTwoEdges(dMin); }

void Hexagonal::CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,
                                      bool everyTriple)
{
    // h >= 0 and -h <= k <= h: a 90° wedge of the hk plane, which meets every
    // set of six 60°-spaced images of a triple.
    const double m = MaxOrder(a, carrier.DMin), n = MaxOrder(C(), carrier.DMin);
    // The wedge has 2h + 1 values of k for each h, which sum to (m + 1)²: for m = 2, 1 + 3 + 5 =
    // 9. l runs through both signs, hence 2n + 1.
    const double triples = (m + 1) * (m + 1) * (2 * n + 1);
    if (!AcceptEnumeration(carrier, triples)) return;
    CalculeMaxOrdem(carrier.DMin);
    // kMax is passed as 0 because a wedge takes its k limits from h.
    Enumerate(reflections, carrier, {0, MaxH, false, false, true, 0, MaxL, triples}, everyTriple);
}

// ---- Tetragonal ----

void Tetragonal::CalculeLatticeParameters()
{
    a = NodeValue(0);
    c = NodeValue(1);
    if (pools.get_IsCancel()) return;
    DetectChange({{a, &PreviousA}, {C(), &PreviousC}});
    LatticeBase::CalculeLatticeParameters();
}

double Tetragonal::CalculeD(const HKLTriple& hkl) const
{
    return 1.0 / std::sqrt(SumOfSquares(hkl[0], hkl[1]) * (AStar * AStar) + Square(hkl[2] * CStar));
}

void Tetragonal::CalculeVolume() { Volume = a * a * C(); }

void Tetragonal::CalculeMaxOrdem(double dMin) { MaxOrdemTwoEdges(dMin); }

void Tetragonal::CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,
                                       bool everyTriple)
{
    const double m = MaxOrder(a, carrier.DMin), n = MaxOrder(C(), carrier.DMin);
    // h and k both run over their full range, since h k l and k h l are not equivalent in the
    // lower tetragonal class 4/m. With m = 4 and n = 6 this makes 5·5·7 = 175 triples.
    const double triples = (m + 1) * (m + 1) * (n + 1);
    if (!AcceptEnumeration(carrier, triples)) return;
    CalculeMaxOrdem(carrier.DMin);
    Enumerate(reflections, carrier, {0, MaxH, false, true, false, MaxH, MaxL, triples}, everyTriple);
}

// ---- Rhombohedral ----

void Rhombohedral::CalculeLatticeParameters()
{
    a = NodeValue(0);
    alpha = NodeValue(1);
    // Only alpha has a node; the other two angles copy it through Alpha(), so a NaN alpha makes
    // them 90.
    beta = Alpha();
    gamma = Alpha();
    if (pools.get_IsCancel()) return;
    DetectChange({{a, &PreviousA}, {Alpha(), &PreviousAlpha}});
    axisChoice = 2;
    LatticeBase::CalculeLatticeParameters();
}

double Rhombohedral::CalculeD(const HKLTriple& hkl) const
{
    const std::int32_t h = hkl[0], k = hkl[1], l = hkl[2];
    const double a2 = AStar * AStar;
    // The sum hk + hl + kl replaces three separate cross terms, as the three reciprocal edges and
    // angles are equal. It is negative for triples such as 1 -1 0, so d depends on the signs of
    // the indices.
    const double cross = static_cast<double>(h) * k + static_cast<double>(h) * l + static_cast<double>(k) * l;
    return 1.0 / std::sqrt(a2 * (2.0 * cross) * CosAlphaStar + a2 * (SumOfSquares(h, k) + Square(l)));
}

void Rhombohedral::CalculeVolume()
{
    // 2a³·sqrt(sin(3α/2)·sin³(α/2)), the same as a³·sqrt(1 − 3cos²α + 2cos³α).
    const double s1 = std::sin(Alpha() * Plinthos::DegToRad * 1.5);
    const double s2 = std::sin(Alpha() * 0.5 * Plinthos::DegToRad);
    // At 90° both sines are 0.7071, the root is 0.5 and the volume is a³. Towards 120° the first
    // sine falls to zero and the cell flattens; beyond it the root is of a negative number and the
    // volume is NaN.
    Volume = 2.0 * a * a * a * std::sqrt(s1 * s2 * s2 * s2);
}

void Rhombohedral::CalculeMaxOrdem(double dMin) { MaxOrdemOneEdge(dMin); }

void Rhombohedral::CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,
                                         bool everyTriple)
{
    const double m = MaxOrder(a, carrier.DMin);
    // Signs matter to d here, so each index runs from -m to m: m = 2 gives 5³ = 125 triples. The
    // outer run goes from -MaxH up with h = -i, so h itself descends like k and l.
    const double triples = (2 * m + 1) * (2 * m + 1) * (2 * m + 1);
    if (!AcceptEnumeration(carrier, triples)) return;
    CalculeMaxOrdem(carrier.DMin);
    Enumerate(reflections, carrier, {-MaxH, MaxH, true, false, false, MaxH, MaxH, triples}, everyTriple);
}

// ---- Orthorhombic ----

void Orthorhombic::CalculeLatticeParameters()
{
    a = NodeValue(0);
    b = NodeValue(1);
    c = NodeValue(2);
    if (pools.get_IsCancel()) return;
    DetectChange({{a, &PreviousA}, {B(), &PreviousB}, {C(), &PreviousC}});
    LatticeBase::CalculeLatticeParameters();
}

double Orthorhombic::CalculeD(const HKLTriple& hkl) const
{
    // With all axes perpendicular there are no cross terms, and changing the sign of an index
    // leaves d as it is; this is why the enumeration visits only indices of zero or more.
    return 1.0 / std::sqrt(Square(hkl[0] * AStar) + Square(hkl[1] * BStar) + Square(hkl[2] * CStar));
}

void Orthorhombic::CalculeVolume() { Volume = a * B() * C(); }

void Orthorhombic::CalculeMaxOrdem(double dMin) { MaxOrdemThreeEdges(dMin); }

void Orthorhombic::CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,
                                         bool everyTriple)
{
    // Each axis contributes its own maximum plus one for the zero index: edges 5, 10 and 7 with
    // DMin = 1 give 6·11·8 = 528.
    const double triples = (MaxOrder(a, carrier.DMin) + 1) * (MaxOrder(B(), carrier.DMin) + 1) *
                           (MaxOrder(C(), carrier.DMin) + 1);
    if (!AcceptEnumeration(carrier, triples)) return;
    CalculeMaxOrdem(carrier.DMin);
    Enumerate(reflections, carrier, {0, MaxH, false, true, false, MaxK, MaxL, triples}, everyTriple);
}

// ---- Monoclinic ----

void Monoclinic::CalculeLatticeParameters()
{
    a = NodeValue(0);
    b = NodeValue(1);
    c = NodeValue(2);
    // The axis choice picks the one angle that the fourth node fills; the other two are not
    // written here. An invalid choice throws before that node is evaluated.
    double* unique = nullptr;
    switch (axisChoice) {
    case 0: unique = &beta; break;
    case 1: unique = &gamma; break;
    case 2: unique = &alpha; break;
    default: throw std::logic_error("Internal error, AxisChoice must be 0, 1 or 2 for monoclinic lattice");
    }
    *unique = NodeValue(3);
    if (pools.get_IsCancel()) return;
    // Whichever angle is unique, its last value is kept in PreviousBeta, so the comparison needs
    // no separate field per axis choice.
    const double uniqueAngle = axisChoice == 0 ? Beta() : (axisChoice == 1 ? Gamma() : Alpha());
    DetectChange({{a, &PreviousA}, {B(), &PreviousB}, {C(), &PreviousC}, {uniqueAngle, &PreviousBeta}});
    LatticeBase::CalculeLatticeParameters();
}

// An edge divided by dMin bounds its index even in an oblique cell, because the index is the
// projection of the reciprocal vector, of length 1/d, on that edge.
void Monoclinic::CalculeMaxOrdem(double dMin) { MaxOrdemThreeEdges(dMin); }

void Monoclinic::CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,
                                       bool everyTriple)
{
    // d is not monotonic in l here: an l run that ends early at some l <= 0
    // may pass over a triple in range, whose Friedel mate (positive l) is
    // always visited.
    EnumerateBox(reflections, carrier, everyTriple);
}

// ---- Triclinic ----

void Triclinic::CalculeLatticeParameters()
{
    a = NodeValue(0);
    b = NodeValue(1);
    c = NodeValue(2);
    alpha = NodeValue(3);
    beta = NodeValue(4);
    gamma = NodeValue(5);
    if (pools.get_IsCancel()) return;
    // All six values are compared after their defaults are applied. If the node of b gives NaN,
    // B() follows a, and a move of a then shows in both entries.
    DetectChange({{a, &PreviousA},
                  {B(), &PreviousB},
                  {C(), &PreviousC},
                  {Alpha(), &PreviousAlpha},
                  {Beta(), &PreviousBeta},
                  {Gamma(), &PreviousGamma}});
    LatticeBase::CalculeLatticeParameters();
}

void Triclinic::CalculeMaxOrdem(double dMin) { MaxOrdemThreeEdges(dMin); }

void Triclinic::CalculeListReflection(ReflectionDictionary& reflections, const CarrierToCalcule& carrier,
                                      bool everyTriple)
{
    // d is not monotonic in l here: an l run that ends early at some l <= 0
    // may pass over a triple in range, whose Friedel mate (positive l) is
    // always visited.
    EnumerateBox(reflections, carrier, everyTriple);
}

}  // namespace Dovrakel::Objects::Crystallography
