/*
 * Compares the quantities a value may depend on with those it has; one table drives both the test
 * and the text, so they agree on which entries count.
 */
#include "language/objects/DependenceCheck.h"

namespace Dovrakel::Objects {

namespace {

// The quantities of the mask in the order they are checked and named.
struct MaskQuantity {
    std::size_t Index;
    const char* Name;
};
constexpr MaskQuantity CheckedQuantities[] = {
    {0, "x"},         {1, "xpeak"},     {2, "dreflection"}, {3, "ipeak"},
    {4, "fwhm"},      {7, "Variables"}, {6, "xmin; xmax; ymin; ymax"}, {8, "Refinable Variable"},
};

}  // namespace

std::string DeniedDependences(const DependenceMask& mask)
{
    std::string names;
    for (const MaskQuantity& q : CheckedQuantities) {
        // True means permitted. With only entries 0 and 6 false the text is "x; xmin; xmax; ymin;
        // ymax".
        if (mask[q.Index]) continue;
        if (!names.empty()) names += "; ";
        names += q.Name;
    }
    return names;
}

bool ViolatesMask(const DependenceMask& mask, const DependenceMask& has)
{
    for (const MaskQuantity& q : CheckedQuantities)
        if (!mask[q.Index] && has[q.Index]) return true;
    return false;
}

}  // namespace Dovrakel::Objects
