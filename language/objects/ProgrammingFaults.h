#pragma once
// Exceptions for faults in a script class's own syntax tables or overrides.
// Script text never raises these: its errors are records in the run state.

#include <stdexcept>
#include <string>

namespace Dovrakel::Objects {

// A member that the class had to provide and did not.
class NotImplementedException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A table value of the wrong type for the property it is given to.
class InvalidCastException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace Dovrakel::Objects
