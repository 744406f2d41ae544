/*
 * Keeps one pointer per thread to the open displacement, set by the constructor and cleared by the
 * destructor, through which the static functions answer for the calling thread alone.
 */
#include "language/nodes/ThreadDisplacement.h"

#include <stdexcept>

namespace Dovrakel::Math::Nodes {

namespace {
thread_local ThreadDisplacement* current = nullptr;
}

ThreadDisplacement::ThreadDisplacement(const Variable* variable, double step) : variable_(variable), step_(step)
{
    // Thrown before current is set; no destructor runs then, so the displacement already open
    // stays registered.
    if (current != nullptr) throw std::logic_error("A derivative displacement is already open on this thread");
    current = this;
}

ThreadDisplacement::~ThreadDisplacement() { current = nullptr; }

bool ThreadDisplacement::Isolated() { return current != nullptr; }

bool ThreadDisplacement::StepOf(const Variable* variable, double& step)
{
    // The null test keeps a displacement without a variable from matching a null argument.
    if (current == nullptr || current->variable_ != variable || variable == nullptr) return false;
    step = current->step_;
    return true;
}

bool ThreadDisplacement::Suppress()
{
    if (current == nullptr) return false;
    current->failed_ = true;
    return true;
}

}  // namespace Dovrakel::Math::Nodes
