/*
 * Cuts excluded abscissa ranges out of segmented data, keeping the x, y, e and step lists
 * parallel. Apply drives the work: it prepares the node and its parameters, checks the ranges,
 * then cuts, looking for a cancelled run between these stages. The ranges are read from the
 * parameters again at each use, once for the check and once for the cut. The cut edits the
 * caller's vectors in place, so a segment may shrink, vanish or become two, and later segment
 * indexes shift.
 */
#include "data/ExcludeRegion.h"

#include <cstddef>
#include <span>
#include <string>

#include "foundation/NumberFormat.h"
#include "language/math/GeneralMethods.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyArrayDecimal.h"

namespace Dovrakel::Objects::Data {

using Math::GeneralMethods;

namespace {

using Points = std::vector<double>;

// A null step list becomes an empty span, so the index search can be called the same way with or
// without steps.
std::span<const double> StepsOf(const std::vector<double>* steps)
{
    return steps != nullptr ? std::span<const double>(*steps) : std::span<const double>();
}

// The last index whose abscissa is below a (the segment's first point is below a).
std::size_t LowerCut(const Segments& x, std::size_t s, std::span<const double> steps, double a)
{
    // GetIndexX only gives a starting index; the two loops then walk to the exact one, which
    // relies on ascending abscissas. For 1, 2, 3, 4 with a = 3 and a start at index 3, the walk
    // back ends at index 1: the point equal to a is not below it, so it is cut.
    const Points& xs = x[s];
    auto i = static_cast<std::size_t>(GeneralMethods::GetIndexX(x, static_cast<int>(s), steps, a));
    while (i + 1 < xs.size() && xs[i + 1] < a) ++i;
    while (i > 0 && !(xs[i] < a)) --i;
    return i;
}

// The first index whose abscissa exceeds b (the segment's last point exceeds b).
std::size_t UpperCut(const Segments& x, std::size_t s, std::span<const double> steps, double b)
{
    // Mirror of LowerCut: a point equal to b is passed over and so is cut too. For 1, 2, 3, 4 with
    // b = 3 the result is index 3.
    const Points& xs = x[s];
    auto i = static_cast<std::size_t>(GeneralMethods::GetIndexX(x, static_cast<int>(s), steps, b));
    while (i + 1 < xs.size() && !(xs[i] > b)) ++i;
    while (i > 0 && xs[i - 1] > b) --i;
    return i;
}

// Half-open copy: the point at `to` is left out.
Points Slice(const Points& values, std::size_t from, std::size_t to)
{
    return Points(values.begin() + static_cast<std::ptrdiff_t>(from), values.begin() + static_cast<std::ptrdiff_t>(to));
}

// The arrays of one segment cut together: y and e like x, an e without points stays so.
struct SegmentArrays {
    Segments& x;
    Segments* y;
    Segments* e;
    std::vector<double>* steps;

    bool HasY(std::size_t s) const { return y != nullptr && s < y->size(); }
    bool HasE(std::size_t s) const { return e != nullptr && s < e->size() && !(*e)[s].empty(); }

    // Tests the size of e rather than HasE, because an empty e entry must go as well, or the later
    // entries would no longer match their segments.
    void Erase(std::size_t s)
    {
        x.erase(x.begin() + static_cast<std::ptrdiff_t>(s));
        if (y != nullptr && s < y->size()) y->erase(y->begin() + static_cast<std::ptrdiff_t>(s));
        if (e != nullptr && s < e->size()) e->erase(e->begin() + static_cast<std::ptrdiff_t>(s));
        if (steps != nullptr && s < steps->size()) steps->erase(steps->begin() + static_cast<std::ptrdiff_t>(s));
    }

    // Keeps the points [from, to) of segment s.
    void Keep(std::size_t s, std::size_t from, std::size_t to)
    {
        x[s] = Slice(x[s], from, to);
        if (HasY(s)) (*y)[s] = Slice((*y)[s], from, to);
        if (HasE(s)) (*e)[s] = Slice((*e)[s], from, to);
    }

    // Segment s becomes its points 0 .. i1, followed by a new segment of its points i2 .. last.
    void Split(std::size_t s, std::size_t i1, std::size_t i2)
    {
        // The length is read before x is shortened, since y and e are still to be sliced up to the
        // old end.
        const std::size_t n = x[s].size();
        const auto at = static_cast<std::ptrdiff_t>(s + 1);
        x.insert(x.begin() + at, Slice(x[s], i2, n));
        x[s].resize(i1 + 1);
        if (HasY(s)) {
            y->insert(y->begin() + at, Slice((*y)[s], i2, n));
            (*y)[s].resize(i1 + 1);
        }
        // An empty e entry still gets an empty partner for the new segment, which keeps the
        // indexes of e in line with x.
        if (e != nullptr && s < e->size()) {
            const bool withE = HasE(s);
            e->insert(e->begin() + at, withE ? Slice((*e)[s], i2, n) : Points());
            if (withE) (*e)[s].resize(i1 + 1);
        }
        // Both halves keep the step of the segment they came from.
        if (steps != nullptr && s < steps->size()) steps->insert(steps->begin() + at, (*steps)[s]);
    }
};

}  // namespace

// Bounds are inclusive. With x = 10, 11, 12, 13, 14 and the range 11 to 12, LowerCut gives 0 and
// UpperCut gives 3, leaving the segments {10} and {13, 14}. A range falling between two
// neighbouring points removes nothing but still splits the segment there.
void RemoveRanges(const std::vector<ExcludedRange>& ranges, Segments& x, Segments* y, Segments* e,
                  std::vector<double>* steps)
{
    SegmentArrays arrays{x, y, e, steps};
    std::size_t s = 0;
    while (s < x.size()) {
        bool changed = false;
        for (const ExcludedRange& range : ranges) {
            // An empty segment has no front or back to compare; it is left in place.
            if (x[s].empty()) break;
            const double a = range.First, b = range.Second;
            const double first = x[s].front(), last = x[s].back();
            // Taken afresh for each range, as a cut may reallocate the step list and leave an
            // older span dangling.
            const std::span<const double> stepList = StepsOf(steps);
            if (a <= first && b >= last) {
                arrays.Erase(s);
            } else if (first < a && b < last) {
                arrays.Split(s, LowerCut(x, s, stepList, a), UpperCut(x, s, stepList, b));
            } else if (a <= first && first <= b && b < last) {
                arrays.Keep(s, UpperCut(x, s, stepList, b), x[s].size());
            } else if (first < a && a <= last && last <= b) {
                arrays.Keep(s, 0, LowerCut(x, s, stepList, a) + 1);
            } else {
                continue;  // the range lies wholly outside the segment
            }
            // After a cut, s is not advanced and all ranges are tried again, because index s now
            // holds a shortened segment or, after an erase, the next one. The second half of a
            // split gets its turn when s reaches it.
            changed = true;
            break;
        }
        if (!changed) ++s;
    }
}

const DependenceMask& ExcludeRegion::Dependences() const
{
    static constexpr DependenceMask mask{false, false, false, false, false, false, true, true, false};
    return mask;
}

const SignatureTable* ExcludeRegion::ParametersType() const
{
    static const SignatureTable table{Signature{{PropertyType::ArrayDecimal, PropertyType::MoreOfLast}}};
    return &table;
}

const IdentifierTable* ExcludeRegion::ParametersIdentifier() const
{
    static const IdentifierTable table{{"range"}};
    return &table;
}

const ParameterTable<ValueEntry>* ExcludeRegion::ParameterPossibilities() const
{
    static const ParameterTable<ValueEntry> table{std::vector<ValueEntry>{{std::vector<std::int32_t>{2}, 0}}};
    return &table;
}

// Throws if called through this class; Apply names the ObjectBase version explicitly and so does
// not come here.
void ExcludeRegion::PreCalcule(const Math::CarrierToCalcule*, const Math::CarrierReflection*)
{
    throw NotImplementedException("ExcludeRegion::PreCalcule");
}

void ExcludeRegion::CalculeYc() { throw NotImplementedException("ExcludeRegion::CalculeYc"); }

// Parameters of another type, without a value, or not holding exactly two numbers are skipped
// silently; with no parameters the list is empty and nothing is cut.
std::vector<ExcludedRange> ExcludeRegion::Ranges(const Math::CarrierToCalcule* data) const
{
    std::vector<ExcludedRange> ranges;
    if (!Parameters) return ranges;
    for (const auto& parameter : *Parameters) {
        const auto* array = dynamic_cast<const PropertyArrayDecimal*>(parameter.get());
        if (array == nullptr || !array->Value) continue;
        const auto values = array->Value->GetValue(data, nullptr, nullptr);
        if (!values || values->size() != 2) continue;
        ranges.push_back({(*values)[0], (*values)[1]});
    }
    return ranges;
}

void ExcludeRegion::VerifyPreCalcule(const Math::CarrierToCalcule* data)
{
    for (const ExcludedRange& range : Ranges(data)) {
        // Equal bounds are reported too, so 5 to 5 is an error. Each faulty range gets its own
        // message.
        if (range.First < range.Second) continue;
        pools()->ErrorsWrite(Line(), 2500, ObjectClass(),
                             "The second decimal (" + Plinthos::Numbers::ShortestText(range.Second) +
                                 ") of arrayFloat parameter must be more than first (" +
                                 Plinthos::Numbers::ShortestText(range.First) + ")");
    }
}

void ExcludeRegion::Calcule(const Math::CarrierToCalcule* data, Segments& x, Segments* y, Segments* e,
                            std::vector<double>* steps) const
{
    RemoveRanges(Ranges(data), x, y, e, steps);
}

// Without a run state the answer is false, so the work goes on.
bool ExcludeRegion::IsCancelled() const { return pools() != nullptr && pools()->get_IsCancel(); }

bool ExcludeRegion::Apply(const Math::CarrierToCalcule* data, Segments& x, Segments* y, Segments* e,
                          std::vector<double>* steps)
{
    if (IsCancelled()) return false;
    PreCalculeNode();
    if (IsCancelled()) return false;
    ObjectBase::PreCalcule(data, nullptr);
    VerifyPreCalcule(data);
    if (IsCancelled()) return false;
    Calcule(data, x, y, e, steps);
    // False here can follow a completed cut, so it does not tell the caller that the arrays are
    // unchanged.
    return !IsCancelled();
}

}  // namespace Dovrakel::Objects::Data
