#pragma once
// The fuzz targets: each feeds one input to a reader of the program along the
// path a user's file takes. The fuzz engine calls them with generated inputs;
// the corpus replay test calls them once with every committed input. A target
// that meets a fault the sanitizers cannot see (an internal exception, a
// broken promise of a reader) prints what it found and aborts.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace DovrakelFuzz {

using Target = void (*)(const std::uint8_t* data, std::size_t size);

struct NamedTarget {
    std::string_view name; // also the name of its folder under tests/fuzz/corpus/
    Target run;
};

// A whole script run from the bytes of its file in a temporary folder, in the
// interpret mode, through loading, reading, building, interpreting and the
// post-run output with the rewrite; the data files it names are absent.
void ScriptRun(const std::uint8_t* data, std::size_t size);
// The same with a small valid XYE file "data.xye" beside the script.
void ScriptRunWithData(const std::uint8_t* data, std::size_t size);
// The bytes of an XYE data file decoded and read into points.
void XyeReader(const std::uint8_t* data, std::size_t size);
// A text read as a number by the number reader and by the script's number
// literal; what reads as a finite number must come back from its text.
void NumberReader(const std::uint8_t* data, std::size_t size);
// A text parsed as an expression and, when it parsed, evaluated.
void ExpressionParser(const std::uint8_t* data, std::size_t size);

const std::vector<NamedTarget>& Targets();

} // namespace DovrakelFuzz
