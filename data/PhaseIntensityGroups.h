#pragma once
// The peaks of a phase as contributors of its experimental pattern
// (PatternContributor.h) for the variables that reach only their
// intensities: the phase's scale and its atoms (coordinates, occupancies,
// Uiso). Such a variable moves no peak and changes no shape, so its central
// difference is
//     Σₖ (Iₖ(p + s₊) − Iₖ(p + s₋)) / (s₊ − s₋) · curveₖ
// with curveₖ peak k as drawn at p, per unit intensity: only the intensities
// are computed at the two steps (scale, structure factors from the kept
// per-atom terms, the stored instrument factors), and no profile is drawn
// again. The curves are those the pattern was made of, taken by drawing each
// peak once per Jacobian pass. A peak of no more than the drawing threshold
// adds nothing to the pattern; at a step that lifts it above the threshold it
// adds its intensity × its curve, as the whole pattern drawn there would, and
// a peak the step takes down to the threshold adds nothing there. So a peak
// below the threshold at p has its curve drawn too (at unit intensity), for
// the rows only; one of intensity 0 (or negative, or NaN) has none, and a step
// that lifts it above the threshold leaves the row to the whole pattern.
//
// The reflections are split into groups of neighbouring peaks, each a
// contributor of its own, so that the groups of one variable run in parallel
// and each touches only the points its peaks reach. A phase whose pattern the
// curves cannot stand for is no contributor and all its variables take the
// whole pattern: user reflections (REFLECTIONXI, PEAKXI, REFLECTIONHKL), fault
// sub-reflections, a profile or orientation expression that reads the peak
// intensity, kept structure-factor terms or intensity factors that do not give
// the calculated intensities, or a pattern not calculated at the present
// values.
//
// The curves are a cache on the process's budget (Plinthos::CacheBudget): each
// group reserves the bytes of its curves once they are drawn. When a group is
// refused, the Jacobian pass gives back every group's curves (Release) and all
// their variables take the whole pattern, so that which way a row is made
// depends only on what the curves need, never on the order the threads ran in.
// A group holds its curves at their length, and only for the pass: the rows
// give them back when the pass ends (DerivativeRows::Clear).
//
// Threads: Prepare runs on the calling thread (the drawing in parallel over
// the groups, each group drawing only its own reflections); a group's
// contributor is then run by one task at a time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "crystal/DisplacedStructureFactors.h"
#include "data/DataPoints.h"
#include "data/PatternContributor.h"
#include "foundation/CacheBudget.h"

namespace Dovrakel::Math {
class CarrierToCalcule;
}
namespace Dovrakel::Math::Nodes {
class ThreadDisplacement;
class Variable;
}  // namespace Dovrakel::Math::Nodes
namespace Dovrakel::Objects::AllCarriers {
class CarrierExperimental;
}
namespace Dovrakel::Objects::Diffraction {
class Phase;
class ReflectionXI;
}  // namespace Dovrakel::Objects::Diffraction

namespace Dovrakel::Objects::Data {

class PhaseIntensityGroups {
public:
    PhaseIntensityGroups();
    ~PhaseIntensityGroups();
    PhaseIntensityGroups(const PhaseIntensityGroups&) = delete;
    PhaseIntensityGroups& operator=(const PhaseIntensityGroups&) = delete;

    // Reflections per group: enough work per task, and groups enough for the threads.
    static constexpr std::size_t GroupSize = 32;

    // Checks that the phase can be differentiated from its curves and makes
    // its groups. False when it cannot; it then lists no contributor. The
    // curves are drawn by the contributors' Ready; every group gives back the
    // bytes it held for the curves of the pass before.
    bool Prepare(Diffraction::Phase& phase, const AllCarriers::CarrierExperimental& experimental,
                 const Segments& shape);
    bool Eligible() const { return eligible_; }
    // No contributor until the next Prepare; the groups' curves given back.
    void Clear();

    // The variables the intensities depend on: the scale's and the atoms'.
    std::vector<std::int32_t> IntensityVariables() const;
    // The phase's other variables: its label, its terms, orientation models and
    // user reflections, the cell's lattice, properties and REFLECTIONHKL objects.
    static std::vector<std::int32_t> OtherVariables(const Diffraction::Phase& phase);

    // One contributor per group, valid until the next Prepare.
    void AppendContributors(ContributorList& list);

    // ---- for the contributors ----
    struct Line {
        double intensity = 0.0;       // at the present values
        std::size_t begin = 0;        // first flat point of the curve
        std::size_t count = 0;        // points of the curve; 0 for a peak not drawn
        std::size_t values = 0;       // offset of the curve in the group's values
        bool drawn = false;           // its curve was drawn (count may still be 0: no point reached)
    };
    struct Member {
        Diffraction::ReflectionXI* reflection = nullptr;
        std::size_t firstLine = 0;
        std::size_t lineCount = 0;
    };
    struct Group {
        std::vector<Member> members;
        std::vector<Line> lines;
        std::vector<double> values;   // the curves per unit intensity
        PointRange points;
        Crystallography::DisplacedStructureFactors factors;
        Crystallography::StructureFactorTerms scratch;  // for a step prepared by the phase (F2)
        std::vector<double> plus, minus;  // intensities of the lines at two steps
        Plinthos::CacheReservation kept;  // the bytes of `values` on the process's budget
        bool usable = false;              // its curves are drawn and held on the budget
        bool keepsRoom = false;           // its room may be kept from one pass to the next (KeepsRoom)
        std::size_t drawnValues = 0;      // the values of its last drawing
    };
    // Draws the group's curves (on the calling thread); false when the budget
    // refused the bytes they need (the group is then not usable).
    bool Ready(Group& group) const;
    // The group's curves given back at the end of a pass; the group is not
    // usable. A room the allocator maps afresh each time it is made (of at
    // least MappedRoomBytes) is kept instead, and its place on the budget,
    // for the next pass, while the pattern is small (KeepsScratch) and the
    // phase's curves hold at most KeptRoomValues values: drawn again into
    // the same storage, the curves fault no new pages in (measured on a
    // phase of 383 reflections, 12 groups of 160 KB: a seventh of the time
    // of a refinement on one thread, and less memory on four).
    static void EndPass(Group& group);
    static bool KeepsRoom(const Group& group);
    static constexpr std::size_t KeptRoomValues = std::size_t{1} << 20;
    static constexpr std::size_t MappedRoomBytes = std::size_t{128} << 10;
    // The curves and their room given back to the budget.
    static void Release(Group& group);

    // The intensities of a group's lines at the values the calling thread sees,
    // each as it adds to the pattern (0 at or below the drawing threshold);
    // false when one is not usable (NaN, infinite, negative, a scale at its
    // limit, a limit check that reported, a peak above the threshold that has
    // no curve).
    // Under `displacement` (the calling thread's, of one variable), the atoms
    // as its step leaves them are worked out once per pass and thread and
    // then serve every group the thread runs for the same step.
    bool Intensities(Group& group, std::vector<double>& out,
                     const Math::Nodes::ThreadDisplacement* displacement = nullptr) const;
    // out[k] over the group's points = Σ (plus − minus) / d · curve.
    static void AddCurves(const Group& group, const std::vector<double>& plus, const std::vector<double>* minus,
                          double factor, std::span<double> out);

private:
    struct PreparedStep;
    // A thread's shortcut to a step it has taken in a pass: no lock once
    // found. Entries of an earlier pass are taken again.
    struct StepShortcut {
        std::uint64_t pass = 0;
        const Math::Nodes::Variable* variable = nullptr;
        std::uint64_t step = 0;  // the bits of the step
        PreparedStep* entry = nullptr;
    };
    static thread_local std::vector<StepShortcut> stepShortcuts_;
    bool Draw(Group& group, Segments& scratch) const;
    // The phase at the calling thread's step, prepared once in the pass for
    // every group and thread; null when it cannot be kept (the displacement
    // had failed before).
    PreparedStep* PreparedFor(const Math::Nodes::ThreadDisplacement& displacement,
                              const Math::CarrierToCalcule* data) const;

    Diffraction::Phase* phase_ = nullptr;
    const AllCarriers::CarrierExperimental* experimental_ = nullptr;
    std::vector<std::size_t> segmentOffsets_;
    std::vector<std::int32_t> keys_;  // IntensityVariables, for the contributors
    std::vector<std::unique_ptr<Group>> groups_;
    std::size_t groupCount_ = 0;  // groups in use (the others kept for their storage)
    std::uint64_t pass_ = 0;      // this Prepare's number among all of the process
    const Segments* shape_ = nullptr;
    bool eligible_ = false;
    // The steps prepared in this pass, by variable and the bits of the step.
    mutable std::mutex stepsLock_;
    mutable std::map<std::pair<const Math::Nodes::Variable*, std::uint64_t>, std::unique_ptr<PreparedStep>> steps_;
};

}  // namespace Dovrakel::Objects::Data
