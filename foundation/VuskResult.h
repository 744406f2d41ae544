#pragma once
// The operation result: a success flag, a message and an optional exception.
// Every step of the program shell and of the update service returns one
// instead of throwing.

#include <exception>
#include <optional>
#include <string>

namespace Plinthos {

struct VuskResult
{
    std::exception_ptr Exception;          // the exception that made the operation fail, or null
    std::optional<std::string> Message;    // what happened, or null
    bool IsSuccess = false;

    explicit VuskResult(bool success) : IsSuccess(success) {}
    VuskResult(bool success, std::string message) : Message(std::move(message)), IsSuccess(success) {}
    VuskResult(bool success, std::exception_ptr exception, std::string message)
        : Exception(std::move(exception)), Message(std::move(message)), IsSuccess(success)
    {
    }

    // The message, or the empty text when there is none.
    const std::string& MessageOrEmpty() const
    {
        static const std::string empty;
        return Message ? *Message : empty;
    }
};

} // namespace Plinthos
