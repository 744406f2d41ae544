#include "language/DovrakelStatic.h"

namespace Dovrakel::Basic
{

const RunningStopwatch& DovrakelStatic::Stopwatch()
{
    static const RunningStopwatch stopwatch;  // initialised once, thread-safely, at first use
    return stopwatch;
}

}  // namespace Dovrakel::Basic
