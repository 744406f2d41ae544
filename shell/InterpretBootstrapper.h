#pragma once
// The start-up registrations of the interpreter's services in the shared
// container, then those of the report writers.

namespace Dovrakel {

class InterpretBootstrapper
{
public:
    InterpretBootstrapper();
    static void ServiceLocator();
};

} // namespace Dovrakel
