#pragma once
// The dependence check of decimal values: which quantities an expression
// depends on, against the mask of the quantities it may depend on.

#include <string>

#include "language/objects/SyntaxTables.h"

namespace Dovrakel::Objects {

// True when, in the order x, xpeak, dreflection, ipeak, fwhm, variables, data
// extremes, refinable variable, some quantity the mask denies is one the value
// has (`has` uses the layout of the mask; entry 5 is not looked at).
bool ViolatesMask(const DependenceMask& mask, const DependenceMask& has);

// The names of every quantity the mask denies, in that order, joined by "; ".
std::string DeniedDependences(const DependenceMask& mask);

}  // namespace Dovrakel::Objects
