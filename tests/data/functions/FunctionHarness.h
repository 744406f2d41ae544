#pragma once
// Background functions made from their script blocks as the function factory
// makes new ones, pre-calculated and calculated over given points with a
// data carrier of chosen wavelength; and the recorded errors.

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "data/FunctionFactory.h"
#include "data/Polynomial.h"
#include "data/functions/AnalyticFunctionKinds.h"
#include "foundation/NumberServices.h"
#include "language/DovrakelTextServices.h"
#include "language/LineEnds.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/objects/WordText.h"

namespace BackgroundTest {

using Dovrakel::Objects::Functions::DataCarrier;
using Dovrakel::Objects::Functions::DataPoints;
using Dovrakel::Objects::Functions::FunctionBase;
using Dovrakel::Objects::Functions::Segments;

// (line, code, source, detail) of a recorded error.
using ErrorRow = std::tuple<int, int, std::string, std::string>;

// The first block of `script` as a new function under a parent of the given
// kind, made as the function factory makes a new one: created, properties
// initialised, processed, told its parent. None when the word names no function.
inline std::shared_ptr<FunctionBase> MakeFunction(Dovrakel::IPools& pools, const std::string& script,
                                                  bool underExperimental = false)
{
    pools.set_Lines(Dovrakel::Methods::GetLineList(script));
    const Dovrakel::ObjectFields record = pools.get_DovrakelTextServices()->GetObjects(script, &pools).at(0);
    const std::string word = Dovrakel::Objects::ToUpperAscii(record.Word.value_or(""));
    const auto* kind = Dovrakel::Objects::Functions::FindAnalyticFunctionKind(word);
    std::shared_ptr<FunctionBase> made;
    if (kind != nullptr)
        made = kind->Make();
    else if (word == "POLYNOMIAL")
        made = std::make_shared<Dovrakel::Objects::Functions::Polynomial>();
    if (!made) return nullptr;
    made->IsErrorParameters = false;
    made->InitializeProperties(record.Pools);
    made->Process(record);
    made->NewUnderParent(underExperimental);
    return made;
}

class FunctionHarness {
public:
    FunctionHarness()
        : pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                std::make_shared<Plinthos::Numbers::NumberServices>())
    {
    }

    std::shared_ptr<FunctionBase> Make(const std::string& script, bool underExperimental = false)
    {
        return MakeFunction(pools, script, underExperimental);
    }

    // One segment of points; the data extremes are the smallest and largest x.
    void SetPoints(const std::vector<double>& x, double lambda = 0.0)
    {
        points.xValues = Segments{x};
        carrier.Lambda = lambda;
        if (x.empty()) return;
        const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        carrier.XMin.X = *lo;
        carrier.XMax.X = *hi;
    }

    // Pre-calculation and calculation into a zeroed target; the values at the points.
    std::vector<double> Calculate(FunctionBase& function)
    {
        function.PreCalcule(carrier, points);
        Segments target{std::vector<double>(points.xValues->at(0).size(), 0.0)};
        function.CalculeYc(target, carrier, points);
        return target.at(0);
    }

    std::vector<ErrorRow> Errors() const
    {
        std::vector<ErrorRow> rows;
        for (const Dovrakel::Error& e : pools.ErrorsRead()) rows.emplace_back(e.Line, e.Code, e.Object, e.Detail);
        return rows;
    }

    Dovrakel::Pools pools;
    DataCarrier carrier;
    DataPoints points;
};

}  // namespace BackgroundTest
