#pragma once
// Stand-in for the variable-statement test of the variables work
// (Variable::IsWordVariable): whether a block line begins with the name of a
// declared variable, letter case significant. Replace its one call with
// Variable::IsWordVariable once that exists.

#include <string>

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects {

bool PendingIsWordVariable(const std::string& word, IPools* pools);

}  // namespace Dovrakel::Objects
