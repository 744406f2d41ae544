#pragma once
// A writer dependency that is not an instance of the writer class it must be;
// carries the name of the constructor parameter.

#include <stdexcept>
#include <string>

namespace Dovrakel::Results::Text {

class InvalidCastException : public std::logic_error {
public:
    InvalidCastException(const std::string& message, std::string paramName)
        : std::logic_error(message), paramName_(std::move(paramName))
    {
    }
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

}  // namespace Dovrakel::Results::Text
