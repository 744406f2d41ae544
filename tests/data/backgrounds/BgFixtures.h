#pragma once
// A run state with the real text services, script text read into records,
// and a data grid helper for the background and exclusion tests.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/NumberServices.h"
#include "language/DovrakelTextServices.h"
#include "language/LineEnds.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"

namespace BgFilesTest {

using Grid = std::vector<std::vector<double>>;

inline std::unique_ptr<Dovrakel::Pools> NewPools()
{
    return std::make_unique<Dovrakel::Pools>(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                                             std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                                             std::make_shared<Plinthos::Numbers::NumberServices>());
}

// The first record of a script text, read as the reader reads it.
inline Dovrakel::ObjectFields ReadOne(Dovrakel::Pools& pools, const std::string& text)
{
    pools.set_Lines(Dovrakel::Methods::GetLineList(text));
    return pools.get_DovrakelTextServices()->GetObjects(text, &pools).at(0);
}

// (line, code, source, detail) of every recorded error.
using ErrorRow = std::tuple<int, int, std::string, std::string>;
inline std::vector<ErrorRow> Errors(const Dovrakel::Pools& pools)
{
    std::vector<ErrorRow> rows;
    for (const Dovrakel::Error& e : pools.ErrorsRead()) rows.emplace_back(e.Line, e.Code, e.Object, e.Detail);
    return rows;
}

// from, from + step, ..., to (inclusive), computed without accumulating error.
inline std::vector<double> Range(double from, double to, double step)
{
    std::vector<double> x;
    const int n = static_cast<int>((to - from) / step + 0.5);
    for (int i = 0; i <= n; ++i) x.push_back(from + i * step);
    return x;
}

}  // namespace BgFilesTest
