#pragma once
// The base of the background and fit functions of a data object, and the
// factory entry that turns a child block of a data object into one.
//
// Adding a function class:
//  1. Derive it from FunctionBase (namespace Dovrakel::Objects::Functions),
//     one class per file pair under data/ named after the class.
//  2. Describe its syntax with the ObjectBase table getters it needs
//     (ParametersType, ParametersIdentifier, ParameterMin, ParameterMax,
//     ParameterDeny, PropertiesType, PropertyNames, PropertyDefault ...). The
//     default ParametersType here is {Decimal, MoreOfLast} or
//     {String, Decimal, MoreOfLast}; a leading text takes no part in the sum.
//  3. Implement CalculeYc: add the function's value at every point,
//     target[s][j] += term for x = points.xValues[s][j], nothing when
//     IsCalculeSkipped() holds. Read only `values` (the decimal parameters in
//     order, evaluated by PreCalcule) and constants derived in PreCalcule; a
//     CalculeYc changes no state of the object.
//  4. Override PreCalcule only to derive constants: call
//     FunctionBase::PreCalcule first. VerifyBeforePreCalcule and
//     VerifyPreCalcule are the hooks at its start and end.
//  5. Register the keyword in the table of FunctionFactory.cpp.
// Coefficient expressions may depend on the data extremes and on variables,
// not on x or peak quantities (the ObjectBase default mask).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/DataPoints.h"
#include "language/CarrierToCalcule.h"
#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Functions {

using Data::DataPoints;
using Data::Segments;
// The data carrier of the owning data object: extremes, wavelength, steps of the grid.
using DataCarrier = Math::CarrierToCalcule;

class FunctionBase;
// The functions of a data object in block order; none before the first.
using FunctionList = std::optional<std::vector<std::shared_ptr<FunctionBase>>>;

class FunctionBase : public ObjectBase {
public:
    // The coefficients: one entry per decimal parameter, in parameter order.
    // None before the first pre-calculation; a new zeroed array only when the
    // number of decimal parameters changes.
    std::optional<std::vector<double>> values;

    const SignatureTable* ParametersType() const override;
    std::int32_t TerminalLevel() const override { return 3; }

    // Evaluates the coefficients for the current values of the variables with
    // the data carrier: VerifyBeforePreCalcule, `values` from the decimal
    // parameters (each verified against its bounds, denied values and NaN:
    // 2220, 2230, 2210), then VerifyPreCalcule. Without a decimal parameter
    // VerifyPreCalcule is not called.
    virtual void PreCalcule(const DataCarrier& data, const DataPoints& points);
    using ObjectBase::PreCalcule;

    // Adds the function's value at every point into target (shaped like points.xValues).
    virtual void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const = 0;

    // CalculeYc adds at each point a value of that point's x and the
    // function's coefficients alone, and reports nothing: the pattern may be
    // summed over blocks of points in parallel, each point receiving the same
    // additions in the same order. False unless a class says so.
    virtual bool IsPointwise() const { return false; }

    virtual void VerifyBeforePreCalcule(const DataCarrier&) {}
    virtual void VerifyPreCalcule(const DataCarrier&) {}

    // Called once on a new object made by the factory, after its first
    // processing; `parentIsExperimental` is true under EXPERIMENTAL and SIMULATION.
    virtual void NewUnderParent(bool /*parentIsExperimental*/) {}

    // The block `record` as the count-th function of its parent (count is
    // incremented first): the object at that position is processed again
    // when it is of the keyword's class, else a new one is made there or
    // appended. False, with the count restored, when the word (any letter
    // case) names no function.
    static bool FunctionConstruct(const Dovrakel::ObjectFields& record, FunctionList& functions,
                                  std::int32_t& count, bool parentIsExperimental);

protected:
    // A CalculeYc adds nothing when the run is cancelled or there are no coefficients.
    bool IsCalculeSkipped() const;
};

}  // namespace Dovrakel::Objects::Functions
