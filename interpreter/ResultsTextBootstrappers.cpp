#include "interpreter/ResultsTextBootstrappers.h"

namespace Dovrakel {

ResultsTextBootstrappers::ResultsTextBootstrappers() = default;

} // namespace Dovrakel
