#pragma once
// The anglesite example (examples/anglesite) read, built and calculated once by an
// interpreter, for the benchmarks that time the program on it or set a floor by it.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "interpreter/Builder.h"
#include "interpreter/Interpreter.h"
#include "language/nodes/Variable.h"
#include "shell/InterpretBootstrapper.h"
#include "tests/support/TempFolder.h"

namespace BenchExample {

namespace fs = std::filesystem;

inline const fs::path Example = fs::path(DOVRAKEL_SOURCE_DIR) / "examples" / "anglesite";

inline std::string Script() { return TestSupport::ReadBytes(Example / "anglesite.dvk"); }

// An interpreter that has read, built and calculated the script once. The program folder is
// the program's (the bin folder beside this bench's own), where the element data files are;
// without them every pattern reports.
inline std::unique_ptr<Dovrakel::Interpreter> Prepared(const std::string& script, int threads)
{
    static const Dovrakel::InterpretBootstrapper services;  // the program's services, the atom data among them
    auto interpreter = std::make_unique<Dovrakel::Interpreter>();
    interpreter->get_Pools().CountThreadsWrite(threads);
    interpreter->SetTerminalSink([](const std::string&) {});
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    if (!fs::is_directory(program / "HenkeASF")) throw std::runtime_error("no element data in " + program.string());
    interpreter->SetProgramFolder(program.string());
    interpreter->SetWorkFolder(Example.string(), "anglesite");
    fs::current_path(Example);  // the script names its pattern file relative to its own folder
    interpreter->ExecuteTaskAsync('I', script).get();
    if (interpreter->ErrorCount() != 0) throw std::runtime_error("the example recorded errors");
    return interpreter;
}

inline Dovrakel::Objects::PoolObjects& Objects(const Dovrakel::Interpreter& interpreter)
{
    return *interpreter.get_Builder()->PoolObjects;
}

inline Dovrakel::Math::Nodes::Variable& Named(Dovrakel::IPools& pools, const std::string& name)
{
    for (const auto& [key, variable] : pools.VariablesRead())
        if (variable->Identifier == name) return *variable;
    throw std::runtime_error("no variable " + name);
}

}  // namespace BenchExample
