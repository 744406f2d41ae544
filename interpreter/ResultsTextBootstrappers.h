#pragma once
// The registrations of the report writers in the shared service container:
// one lazy singleton per service, each made with no collaborators given, so
// that a writer built from the container takes its collaborators from the
// container too. The start-up registrations construct it once.

namespace Dovrakel {

class ResultsTextBootstrappers
{
public:
    // Runs ServiceLocator.
    ResultsTextBootstrappers();

    // In order: the results service, the number service (an instance
    // registered earlier answers first), then the writers.
    static void ServiceLocator();
};

} // namespace Dovrakel
