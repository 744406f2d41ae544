/*
 * Turns script text into tokens in a fixed order: the hidden-variable transform runs first, and
 * the line list and all three scans work on its output, so they share one set of positions.
 */
#include "interpreter/Reader.h"

#include <stdexcept>

#include "language/IDovrakelTextServices.h"
#include "language/IPools.h"
#include "language/LineEnds.h"

namespace Dovrakel {

Reader::Reader(IPools& pools) : Pools(pools) {}

void Reader::Read(const std::string& text) {
  if (Pools.get_IsCancel()) return;
  if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
    Pools.ErrorsWrite(0, 310, "Interpreter", "");
    return;
  }
  // Checked before anything is cleared, so a missing service throws with the previous read still
  // intact.
  Objects::IDovrakelTextServices* services = Pools.get_DovrakelTextServices();
  if (!services) throw std::logic_error("Reader: the run state has no script text services");

  Lines.clear();
  Text = services->TransformVariableImplicit(text);
  // Every later error record numbers its lines on the transformed text.
  Lines = Methods::GetLineList(*Text);
  Pools.set_Lines(Lines);

  Tokens.VariablesExplicit = services->ReadVariableExplicit(*Text, &Pools);
  Tokens.VariablesImplicit = services->ReadVariableImplicit(*Text, &Pools);
  Tokens.Objects = services->GetObjects(*Text, &Pools);
}

}  // namespace Dovrakel
