#pragma once
// The CALCULATION object of a run: the refinement settings, the pattern
// calculation and refinement of every experimental object, its fit figures,
// and the propagation of uncertainties to the variables after a run.
//
// MINIMAL: the settings block is kept as a record, the pre-calculation checks
// nothing and Calcule calculates no pattern (it answers false for a run with
// experimental objects, so the interpreter reports the failed calculation).
// The uncertainty propagation of CalculeESD is complete. The data subsystem
// derives it from the script object base and fills the calculation.

#include <limits>
#include <memory>
#include <vector>

#include "language/ObjectFields.h"

namespace Dovrakel {
class IPools;
namespace Math {
class CarrierToCalcule;
class CarrierReflection;
}  // namespace Math
}  // namespace Dovrakel

namespace Dovrakel::Objects::Data {
class DataXYE;
}

namespace Dovrakel::Objects {

class Calculation {
public:
    // A new calculation is processed as an empty block: every setting takes its default.
    explicit Calculation(const ObjectFields& record);

    // Script-object protocol: the parameter error flag, and the block processed.
    bool IsErrorParameters = false;
    void Process(const ObjectFields& record);
    // Returns every setting to its default (a script without CALCULATION).
    void Reset();

    // The initial calculation of the builder: the settings' nodes evaluated,
    // then their checks (no carriers).
    void PreCalculeNode();
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection);

    // Computes the pattern of every experimental object and runs the
    // refinement cycles the command ('I', 'S', 'W', 'M') asks for; false
    // when the calculation failed (Chi2 is NaN then).
    bool Calcule(const std::vector<std::shared_ptr<Data::DataXYE>>& experimentals, char command);

    // After a run without errors: every variable defined by an expression gets
    // the uncertainty propagated through its expression; a plain variable
    // without one gets 0.
    void CalculeESD();

    // Fit figures; NaN until a pattern was calculated. Chi2 NaN or exactly 0
    // means that the run has no fit.
    double Chi2 = std::numeric_limits<double>::quiet_NaN();
    double Rwp = std::numeric_limits<double>::quiet_NaN();
    double Rexp = std::numeric_limits<double>::quiet_NaN();
    double R2 = std::numeric_limits<double>::quiet_NaN();

    IPools* Pools = nullptr;
    ObjectFields Record;  // the settings block last processed
};

}  // namespace Dovrakel::Objects
