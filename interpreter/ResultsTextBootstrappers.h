#pragma once
// SEAM: the registrations of the report writers in the shared container. The
// report writers are not built yet, so it registers nothing; the start-up
// sequence already creates it in its place.

namespace Dovrakel {

class ResultsTextBootstrappers
{
public:
    ResultsTextBootstrappers();
};

} // namespace Dovrakel
