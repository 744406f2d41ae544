// Every committed fuzz input fed once to its target, so that an input that
// once found a fault keeps guarding against it in every test run. A target
// that finds a fault aborts, which fails this program.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

} // namespace

namespace DovrakelFuzz {

void PrintTo(const NamedTarget& target, std::ostream* os)
{
    *os << target.name;
}

} // namespace DovrakelFuzz

namespace {

class CorpusReplay : public ::testing::TestWithParam<DovrakelFuzz::NamedTarget>
{
};

TEST_P(CorpusReplay, EveryInputRunsWithoutAFinding)
{
    const fs::path folder = fs::path(DOVRAKEL_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / GetParam().name;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << folder;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(DovrakelFuzz::Targets()),
                         [](const ::testing::TestParamInfo<DovrakelFuzz::NamedTarget>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
