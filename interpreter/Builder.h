#pragma once
// The second stage of a script run: from the reader's tokens it creates the
// variables in the run state (explicit declarations under keys 0, 1, 2, ...
// in text order, hidden variables under -1, -2, ...), then the top-level
// objects (experimental data, data, simulations, the calculation settings),
// and finally evaluates the variables and pre-calculates the objects.
// Progress goes to the terminal at level 1; script errors go to the run
// state, and every stage stops once an error is recorded. Exceptions are not
// caught here: the interpreter queues them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/PoolObjects.h"
#include "interpreter/PoolDovrakelToken.h"

namespace Dovrakel {

class IPools;

class Builder {
public:
    explicit Builder(IPools& pools) : Pools(pools) {}

    // Builds the variables and objects of one read.
    void Build(PoolDovrakelToken& tokens);

    // The objects of the run; created by the first build after a reset.
    std::unique_ptr<Objects::PoolObjects> PoolObjects;
    IPools& Pools;
    std::int16_t TerminalLevel = 1;

private:
    void VariableListConstructor(PoolDovrakelToken& tokens);
    void ObjectsConstructor(const std::vector<ObjectFields>& records);
    void InitialCalculation();
    // The first evaluation of the variables, each after those it depends on.
    void EvaluateInOrder(const std::vector<Math::Nodes::Variable*>& order);
    void DetailLine(const std::string& text, std::chrono::steady_clock::duration start);
};

}  // namespace Dovrakel
