#pragma once
// Texts of the interpreter's timing lines: elapsed milliseconds without
// decimals, and the local date and time of a command header.

#include <chrono>
#include <string>

namespace Dovrakel {

// Milliseconds since `start` (a reading of the shared stopwatch), rounded, no decimals.
std::string ElapsedMillisecondsText(std::chrono::steady_clock::duration start);
// The current local time as 12/31/2025 23:59:58.
std::string LocalDateTimeText();
// The same for a given moment (seconds since the epoch), in the process's time zone.
std::string LocalDateTimeText(std::time_t moment);

}  // namespace Dovrakel
