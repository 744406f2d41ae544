// The fuzz engine's entry into one target, chosen when the program is built:
// DOVRAKEL_FUZZ_TARGET is the target's name in DovrakelFuzz::Targets().
#include "fuzz/FuzzTargets.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

DovrakelFuzz::Target Chosen()
{
    for (const DovrakelFuzz::NamedTarget& target : DovrakelFuzz::Targets())
        if (target.name == DOVRAKEL_FUZZ_TARGET)
            return target.run;
    std::fprintf(stderr, "no fuzz target named %s\n", DOVRAKEL_FUZZ_TARGET);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DovrakelFuzz::Target run = Chosen();
    run(data, size);
    return 0;
}
