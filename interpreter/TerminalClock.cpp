/*
 * Formats the times shown on the terminal: an elapsed span from the shared stopwatch, and a local
 * date and time built field by field, independent of the locale.
 */
#include "interpreter/TerminalClock.h"

#include <ctime>

#include "foundation/NumberFormat.h"
#include "language/DovrakelStatic.h"

namespace Dovrakel {

namespace {

void AppendTwoDigits(std::string& out, int value)
{
    // Keeps the last two digits, with a leading zero: 7 gives "07".
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string ElapsedMillisecondsText(std::chrono::steady_clock::duration start)
{
    const auto elapsed = Basic::DovrakelStatic::Stopwatch().Elapsed() - start;
    return Plinthos::Numbers::Format(std::chrono::duration<double, std::milli>(elapsed).count(), "F0");
}

std::string LocalDateTimeText()
{
    return LocalDateTimeText(std::time(nullptr));
}

std::string LocalDateTimeText(std::time_t moment)
{
    std::tm local{};
    // Fills the caller's own buffer, so threads share no static result.
    localtime_r(&moment, &local);
    std::string out;
    // tm_mon counts from 0 and tm_year from 1900: 11 and 125 give month 12 and year 2025.
    AppendTwoDigits(out, local.tm_mon + 1);
    out.push_back('/');
    AppendTwoDigits(out, local.tm_mday);
    out.push_back('/');
    out += std::to_string(local.tm_year + 1900);
    out.push_back(' ');
    AppendTwoDigits(out, local.tm_hour);
    out.push_back(':');
    AppendTwoDigits(out, local.tm_min);
    out.push_back(':');
    AppendTwoDigits(out, local.tm_sec);
    return out;
}

}  // namespace Dovrakel
