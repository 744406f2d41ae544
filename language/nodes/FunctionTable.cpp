/*
 * Turns a function name into a new expression node: a fixed table pairs the name with a pointer to
 * a maker instantiated for one node class, and the lookup walks the rows in order and calls the
 * matching maker with the given run state. A new function needs a row here.
 */
#include "language/nodes/FunctionTable.h"

#include <array>

#include "language/nodes/Functions.h"
#include "language/nodes/ListFunctions.h"
#include "language/nodes/PsVoigt.h"

namespace Dovrakel::Math::Nodes {

namespace {

using Maker = std::unique_ptr<Node> (*)(IPoolNode*);

template <class T>
std::unique_ptr<Node> Make(IPoolNode* pools)
{
    return std::make_unique<T>(pools);
}

struct Entry {
    std::string_view Name;
    Maker Create;
};

// The size must match the rows: a larger one leaves an entry with an empty name and a null maker,
// which an empty upperName would match and call.
constexpr std::array<Entry, 21> Table{{
    {"LN", &Make<LogarithmNatural>},
    {"ABS", &Make<Absolute>},
    {"COS", &Make<Cossine>},
    {"DEG", &Make<Degree>},
    {"LOG", &Make<Logarithm>},
    {"RAD", &Make<Radian>},
    {"SIN", &Make<Sine>},
    {"TAN", &Make<Tangent>},
    {"SQRT", &Make<SquareRoot>},
    {"ASIN", &Make<ArcSine>},
    {"ATAN", &Make<ArcTangent>},
    {"ACOS", &Make<ArcCossine>},
    {"RANDON", &Make<Randon>},
    {"RANDONGAUSS", &Make<RandonGauss>},
    {"LOGDIST", &Make<LogDistribution>},
    {"PSVOIGTH", &Make<psVoigtH>},
    {"PSVOIGTETA", &Make<psVoigtEta>},
    {"PSVOIGTBETA", &Make<psVoigtBeta>},
    {"PSVOIGTHBETA", &Make<psVoigtHBeta>},
    {"PSVOIGTHGAUSS", &Make<psVoigtHG>},
    {"PSVOIGTHLORENTZ", &Make<psVoigtHL>},
}};

}  // namespace

std::unique_ptr<Node> FunctionTable::Create(std::string_view upperName, IPoolNode* pools)
{
    for (const Entry& entry : Table)
        if (entry.Name == upperName) return entry.Create(pools);
    return nullptr;
}

}  // namespace Dovrakel::Math::Nodes
