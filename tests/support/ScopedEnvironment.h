/*
 * Set records a variable's prior state in saved_ before its first change and the destructor
 * replays that map, so the changes reach this process and the programs it starts while the object
 * lives.
 */
#pragma once
// Sets or clears environment variables for one test and puts the old values
// back afterwards.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace TestSupport {

class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        // Only the first Set of a name records it; a second record would take the test's own value
        // for the old one.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    // An empty optional means the variable was not set at all, which is restored by unsetting it.
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace TestSupport
