/*
 * Checks how a text is cut into lines and how one process-wide stopwatch behaves.
 * Methods::GetLineList turns a text into ascending byte positions, one for each break plus a last
 * entry one past the text length, and Methods::GetLine searches such a list for the 1-based line
 * of a position. The stopwatch test reads one shared object from the main thread and from four
 * others.
 */
#include "language/DovrakelStatic.h"
#include "language/LineEnds.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

using Dovrakel::Methods;

TEST(LineEnds, LineList)
{
    const std::vector<std::pair<std::string, std::vector<std::int32_t>>> rows = {
        {"a", {2}},
        {"a\nb", {1, 4}},
        {"a\n", {1, 3}},
        {"", {1}},
        {"a\rb", {1, 4}},
        {"a\r\nb\r\n", {2, 5, 7}},       // CR LF texts list their LFs
        {"a\rb\nc\r", {3, 7}},           // an LF anywhere makes LF the only break
        {"\n\n", {0, 1, 3}},
        {"θ\nx", {2, 5}},                // byte positions
    };
    for (const auto& [text, list] : rows) EXPECT_EQ(Methods::GetLineList(text), list) << text;
}

TEST(LineEnds, LineOfAPosition)
{
    const std::vector<std::int32_t> list = {1, 4};
    const std::vector<std::pair<std::int32_t, std::int32_t>> rows = {
        {0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {9, 3}, {-5, 1}};
    for (const auto& [position, line] : rows) EXPECT_EQ(Methods::GetLine(list, position), line) << position;
    EXPECT_EQ(Methods::GetLine({}, 0), 0);

    // Every character of a CR LF text gets the line it stands on; each break the following line.
    const std::string text = "ab\r\ncd\r\n";
    const auto crlf = Methods::GetLineList(text);
    const std::vector<std::int32_t> lines = {1, 1, 1, 2, 2, 2, 2, 3};
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(Methods::GetLine(crlf, static_cast<std::int32_t>(i)), lines[i]) << i;
}

TEST(Stopwatch, OneRunningStopwatchForTheProcess)
{
    using Dovrakel::Basic::DovrakelStatic;
    const auto& stopwatch = DovrakelStatic::Stopwatch();
    const auto first = stopwatch.Elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto second = DovrakelStatic::Stopwatch().Elapsed();
    EXPECT_EQ(&stopwatch, &DovrakelStatic::Stopwatch());
    EXPECT_GE(second - first, std::chrono::milliseconds(2));
    EXPECT_GE(stopwatch.ElapsedMilliseconds(), 2);

    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([] {
            auto last = DovrakelStatic::Stopwatch().Elapsed();
            for (int k = 0; k < 1000; ++k) {
                const auto now = DovrakelStatic::Stopwatch().Elapsed();
                EXPECT_GE(now, last);
                last = now;
            }
        });
    // Joined before the vector goes out of scope, because destroying a joinable std::thread
    // terminates the process.
    for (auto& reader : readers) reader.join();
}

}  // namespace
