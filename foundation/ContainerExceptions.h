#pragma once
// The two errors the service container raises for a wrong registration.

#include <stdexcept>
#include <string>

namespace Plinthos::DependencyInjection {

// A registration that the container's current state forbids.
class InvalidOperationException : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// An argument of the wrong kind; carries the name of the argument.
class ArgumentException : public std::invalid_argument
{
public:
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(message), paramName_(std::move(paramName))
    {
    }
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

} // namespace Plinthos::DependencyInjection
