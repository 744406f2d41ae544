// The progress line of a long stage: its text, silence within the interval,
// lines at every interval of a longer stage and none once the stage ended.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ProgressLine.h"

namespace {

using namespace std::chrono_literals;
using Plinthos::ProgressLine;

// Sets the interval of the stages begun in a test, and puts the default back.
struct IntervalFor {
    explicit IntervalFor(ProgressLine::Clock::duration interval) { ProgressLine::SetInterval(interval); }
    ~IntervalFor() { ProgressLine::SetInterval(5s); }
};

struct Lines {
    std::mutex lock;
    std::vector<std::string> written;
    ProgressLine::Writer Writer()
    {
        return [this](const std::string& line) {
            const std::lock_guard guard(lock);
            written.push_back(line);
        };
    }
    std::vector<std::string> Read()
    {
        const std::lock_guard guard(lock);
        return written;
    }
};

struct TextCase {
    const char* name;
    const char* doing;
    std::size_t total;
    const char* unit;
    std::size_t done;
    const char* text;
};

TEST(ProgressLine, SaysWhatTheStageDoesAndHowFarItIs)
{
    const TextCase cases[] = {
        {"StageOnly", nullptr, 0, "", 0, "Cycle 2 (12 s)"},
        {"Doing", "the step", 0, "", 0, "Cycle 2, the step (12 s)"},
        {"Counted", "derivatives", 203, "variables", 45, "Cycle 2, derivatives: 45 of 203 variables (12 s)"},
        {"CountedWithoutUnit", "reflections", 10, "", 3, "Cycle 2, reflections: 3 of 10 (12 s)"},
    };
    Lines lines;
    for (const TextCase& c : cases) {
        ProgressLine progress("Cycle 2", lines.Writer());
        if (c.doing != nullptr) progress.Doing(c.doing, c.total, c.unit);
        progress.Done(c.done);
        EXPECT_EQ(progress.Text(12500ms), c.text) << c.name;
    }
    EXPECT_TRUE(lines.Read().empty());
}

TEST(ProgressLine, AShortStageWritesNothing)
{
    Lines lines;
    {
        ProgressLine progress("Generating the reflections", lines.Writer());
        progress.Doing("index triples");
    }
    EXPECT_TRUE(lines.Read().empty());
}

TEST(ProgressLine, ALongStageWritesAtEveryIntervalUntilItEnds)
{
    const IntervalFor interval(20ms);
    Lines lines;
    const auto begun = ProgressLine::Clock::now();
    {
        ProgressLine progress("Collecting the results of phase 1", lines.Writer());
        progress.Doing("reflections", 100);
        progress.Done(40);
        std::this_thread::sleep_for(130ms);
    }
    const auto lasted = ProgressLine::Clock::now() - begun;
    const std::vector<std::string> written = lines.Read();
    ASSERT_GE(written.size(), 3u);
    // One line for each interval that passed, none at the start.
    EXPECT_LE(static_cast<long>(written.size()), static_cast<long>(lasted / 20ms));
    // A loaded machine may let an interval pass before the stage says how far it is;
    // the lines after that say it.
    EXPECT_EQ(written.back(), "Collecting the results of phase 1, reflections: 40 of 100 (0 s)");
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(lines.Read().size(), written.size());
}

}  // namespace
