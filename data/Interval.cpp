/*
 * Describes, checks and serves the numbers of a simulated range. Processing checks the file name;
 * pre-calculation evaluates the parameters and then compares both ends and the step with one
 * another. The plain getters read the values the expressions already hold, while GetStep evaluates
 * its expression first. SetStandard sends a default line through the same parameter processing as
 * a written one.
 */
#include "data/Interval.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/nodes/Node.h"
#include "language/objects/PropertyString.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Data {

namespace {

using Plinthos::NaN;
constexpr const char* DefaultFileName = "data.xye";

using Plinthos::Numbers::Format;
using Type = Enumerators::PropertyType;

}  // namespace

const DependenceMask& Interval::Dependences() const
{
    // Script variables only: no abscissa, peak quantity, data extreme or refinable variable.
    static constexpr DependenceMask mask{false, false, false, false, false, false, false, true, false};
    return mask;
}

const SignatureTable* Interval::ParametersType() const
{
    // The forms grow from the left, so a noise can be given only after a file name.
    static const SignatureTable table{
        std::vector<Type>{Type::Decimal, Type::Decimal, Type::Decimal},
        std::vector<Type>{Type::Decimal, Type::Decimal, Type::Decimal, Type::String},
        std::vector<Type>{Type::Decimal, Type::Decimal, Type::Decimal, Type::String, Type::Decimal}};
    return &table;
}

const ParameterTable<BoundEntry>* Interval::ParameterMin() const
{
    // One row per signature, in the same order. The flag tells whether the bound itself is
    // allowed: a step of 0 is refused, a noise of 0 is accepted.
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, StepIndex, false}},
        std::vector<BoundEntry>{{0.0, StepIndex, false}},
        std::vector<BoundEntry>{{0.0, StepIndex, false}, {0.0, NoiseIndex, true}}};
    return &table;
}

double Interval::NumberAt(std::int32_t index) const
{
    const Math::Nodes::Node* node = GetParameterNode(static_cast<std::size_t>(index));
    return node != nullptr ? node->get_Value() : NaN;
}

double Interval::Xi() const { return NumberAt(XiIndex); }
double Interval::Xf() const { return NumberAt(XfIndex); }
double Interval::Step() const { return NumberAt(StepIndex); }
double Interval::Noise() const { return NumberAt(NoiseIndex); }

std::string Interval::FileName() const
{
    if (!Parameters || Parameters->size() <= static_cast<std::size_t>(FileNameIndex)) return DefaultFileName;
    const auto* text = dynamic_cast<const PropertyString*>((*Parameters)[FileNameIndex].get());
    return text != nullptr ? text->ToString() : std::string(DefaultFileName);
}

double Interval::GetStep() const
{
    // Rounding to five significant digits turns a step of 0.0123456 into 0.012346.
    Math::Nodes::Node* step = GetParameterNode(StepIndex);
    if (step == nullptr) return NaN;
    step->PreCalculeNode();
    return pools()->get_NumberServices()->RoundAlgharisms(step->get_Value(), 5);
}

void Interval::VerifyProcess()
{
    // A line without a file name passes, because FileName then returns the default, which has an
    // extension.
    const std::string name = FileName();
    if (IsBlank(name)) {
        pools()->ErrorsWrite(Line(), 2410, ObjectClass(), "String file name is empty");
    } else if (!std::filesystem::path(name).has_extension()) {
        pools()->ErrorsWrite(Line(), 2410, ObjectClass(),
                             "String file name must be a extension (exemple \".xye\")");
    }
}

void Interval::PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection)
{
    // The base call comes first because the comparisons read the evaluated numbers.
    ObjectBase::PreCalcule(data, reflection);
    VerifyPreCalcule(data);
}

void Interval::VerifyPreCalcule(const Math::CarrierToCalcule*)
{
    const double xi = Xi(), xf = Xf(), step = Step();
    // Written as a negation so that a NaN end is reported too, as are equal ends.
    if (!(xi < xf))
        pools()->ErrorsWrite(Line(), 2500, ObjectClass(),
                             "Xi (" + Format(xi, "G6") + ") must be less than Xf (" + Format(xf, "G6") + ")");
    // With Xi 10, Xf 5 and step 0.01 the range is -5, so this reports as well as the test above. A
    // NaN makes the comparison false and adds no second message.
    if (step >= xf - xi)
        pools()->ErrorsWrite(Line(), 2500, ObjectClass(),
                             "Step (" + Format(step, "G6") + ") must be less than interval between Xf (" +
                                 Format(xf, "G6") + ") and Xi (" + Format(xi, "G6") + ")");
}

void Interval::CalculeYc() { throw NotImplementedException("An interval is never calculated as a pattern"); }

void Interval::SetStandard()
{
    using ProcessCodeBasic::NodeType;
    // Works on a copy of the record, so everything but the tokens stays as it was.
    Dovrakel::ObjectFields record = ObjectFields;
    record.Tokens = std::vector<ObjectToken>{{"4", NodeType::Number},
                                             {"150", NodeType::Number},
                                             {"0.01", NodeType::Number},
                                             {"\"data.xye\"", NodeType::String}};
    ObjectFields = record;
    // The old parameters and their error flag are dropped before the new tokens are processed.
    Parameters.reset();
    IsErrorParameters = false;
    ProcessAllParameters();
    if (Parameters)
        for (const auto& p : *Parameters)
            if (p) {
                // Evaluating here lets the getters return 4, 150 and 0.01 without waiting for
                // PreCalcule.
                p->ProcessDependence();
                p->PreCalculeNode();
            }
    VerifyProcess();
}

}  // namespace Dovrakel::Objects::Data
