#pragma once
// A whole script run by the interpreter without the shell, in a temporary
// work folder, with the terminal text collected (times, dates and progress lines masked).

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/NumberServices.h"
#include "interpreter/Interpreter.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Variable.h"
#include "support/TempFolder.h"

namespace TestSupport {

using Dovrakel::Error;
using Dovrakel::Interpreter;

struct ScriptRun {
  TestSupport::TempFolder work;
  std::unique_ptr<Interpreter> interpreter;
  mutable std::mutex lock;
  std::string terminal;

  explicit ScriptRun(std::shared_ptr<Dovrakel::Objects::IDovrakelTextServices> services = nullptr) {
    if (!services) services = std::make_shared<Dovrakel::Objects::DovrakelTextServices>();
    interpreter = std::make_unique<Interpreter>(std::make_unique<Dovrakel::Pools>(
        std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(), services,
        std::make_shared<Plinthos::Numbers::NumberServices>()));
    interpreter->SetTerminalSink([this](const std::string& text) {
      std::lock_guard guard(lock);
      terminal += text;
    });
  }

  void Execute(const std::optional<std::string>& text, char command = 'I', const std::string& folder = "{work}") {
    interpreter->SetWorkFolder(folder == "{work}" ? work.Path().string() : folder, "x");
    interpreter->ExecuteTaskAsync(command, text).get();
  }

  std::vector<Error> Errors() const { return interpreter->get_Pools().ErrorsRead(); }

  // Identifier -> key of every variable in the table.
  std::map<std::string, std::int32_t> Keys() const {
    std::map<std::string, std::int32_t> keys;
    for (const auto& [key, variable] : interpreter->get_Pools().VariablesRead())
      if (variable) keys[variable->Identifier] = key;
    return keys;
  }

  std::string Terminal() const {
    std::lock_guard guard(lock);
    // A stage that outlasts the progress interval writes lines whose number depends on the
    // machine's speed (a sanitizer build on a loaded machine writes some where a plain build
    // writes none): they go, as the clock figures are masked.
    std::string text =
        std::regex_replace(terminal, std::regex("[^\\r\\n]* \\([0-9]+ s\\)\\r\\n"), "");
    text = std::regex_replace(text, std::regex("\\[[0-9]+ms\\]"), "[#ms]");
    text = std::regex_replace(text, std::regex("total time [0-9]+ms"), "total time #ms");
    return std::regex_replace(text, std::regex("\\([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9:]{8}\\)"), "(date)");
  }
};

// The text of a file of the bundled examples, `name` relative to examples/.
inline std::string ExampleText(const std::string& name) {
  std::ifstream in(std::string(DOVRAKEL_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace TestSupport
