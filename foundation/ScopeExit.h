#pragma once
// An action run when the enclosing scope ends, however it ends (a return, a
// break or an exception): the way the code puts back a flag, a borrowed value
// or a detached list it changed for the length of a block.
//
//     const Plinthos::ScopeExit restore([&] { node.InDerivative = false; });

#include <utility>

namespace Plinthos {

template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

private:
    Action action_;
};

}  // namespace Plinthos
