#pragma once
// A test model for the least-squares engine: a pattern y(x) = f(x, p) over a
// fixed set of points, whose parameters p are refinable variables of a run
// state. Derivatives are finite differences through the variables' own
// derivative steps, central or one-sided (from the last calculated pattern),
// as a data object computes them. The model logs what the engine asked of it.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/refinement/IRefinementModel.h"
#include "foundation/NumberServices.h"
#include "language/DovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"
#include "language/nodes/Variable.h"

namespace LsqTest {

using Dovrakel::Math::Nodes::Variable;

// x, observed y and weight of every point.
struct Pattern {
    std::vector<double> x, yo, w;
};

constexpr double FourLn2 = 2.772588722239781;

// Area-normalised pseudo-Voigt of full width fwhm: eta L + (1 - eta) G.
inline double PseudoVoigt(double x, double area, double x0, double fwhm, double eta)
{
    const double dx = (x - x0) / fwhm;
    const double lorentz = (0.6366197723675814 / fwhm) / (1.0 + 4.0 * dx * dx);
    const double gauss = 0.9394372786996513 / fwhm * std::exp(-FourLn2 * dx * dx);
    return area * (eta * lorentz + (1.0 - eta) * gauss);
}

inline double Quadratic(double x, double b0, double b1, double b2, double centre, double half)
{
    const double u = (x - centre) / half;
    return b0 + b1 * u + b2 * u * u;
}

// A run state with the real services.
struct RunState {
    Dovrakel::Pools pools{std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                          std::make_shared<Dovrakel::Objects::DovrakelTextServices>(),
                          std::make_shared<Plinthos::Numbers::NumberServices>()};

    // Adds refinable variables with these names and values; keys 0, 1, ...
    // and lines 1, 2, ... in order.
    std::vector<int32_t> AddVariables(const std::vector<std::pair<std::string, double>>& variables)
    {
        std::vector<int32_t> keys;
        for (const auto& [name, value] : variables) {
            auto v = std::make_shared<Variable>(&pools);
            v->Refine = true;
            v->Identifier = name;
            v->Value = value;
            v->Key = static_cast<int32_t>(keys.size());
            v->Line = v->Key + 1;
            pools.VariablesTryAdd(v);
            keys.push_back(v->Key);
        }
        pools.VariablesProcessKeyList();
        return keys;
    }

    Variable& Var(int32_t key) { return *pools.VariablesRead(key); }
};

class FunctionModel : public Dovrakel::Objects::Refinement::IRefinementModel {
public:
    using Function = std::function<double(double x, const std::vector<double>& p)>;

    FunctionModel(Dovrakel::Pools& pools, Pattern pattern, std::vector<int32_t> keys, Function f)
        : pools_(pools), pattern_(std::move(pattern)), keys_(std::move(keys)), f_(std::move(f))
    {
    }

    bool bothSides = true;
    // "P" for a pattern, "D<key>" for a derivative, "|" after each cycle.
    std::vector<std::string> events;
    // The variables' values at the end of every cycle.
    std::vector<std::vector<double>> valuesPerCycle;

    std::span<const double> Observed() const override { return pattern_.yo; }
    std::span<const double> Weights() const override { return pattern_.w; }

    bool CalculatePattern(std::span<double> yc) override
    {
        events.push_back("P");
        Fill(yc);
        last_.assign(yc.begin(), yc.end());
        return true;
    }

    bool CalculateDerivative(int32_t key, std::span<double> row) override
    {
        events.push_back("D" + std::to_string(key));
        Variable& v = *pools_.VariablesRead(key);
        std::vector<double> plus(row.size()), minus(row.size());
        v.CalculeDeltaDerivative(false);
        v.InDerivative = true;
        const double forward = v.Delta;
        Fill(plus);
        if (bothSides) {
            v.CalculeDeltaDerivative(true);
            const double backward = v.Delta;
            Fill(minus);
            for (size_t k = 0; k < row.size(); ++k) row[k] = (plus[k] - minus[k]) / (forward - backward);
        } else {
            for (size_t k = 0; k < row.size(); ++k) row[k] = (plus[k] - last_[k]) / forward;
        }
        v.InDerivative = false;
        for (const double d : row)
            if (d != 0) return false;
        return true;
    }

    void UpDateYcToExperimental(std::span<const double>) override
    {
        events.push_back("|");
        std::vector<double> values;
        for (const int32_t key : keys_) values.push_back(pools_.VariablesRead(key)->Value);
        valuesPerCycle.push_back(values);
    }

    // The events as one text: "P D0 D1 | ...".
    std::string EventText() const
    {
        std::string text;
        for (const auto& e : events) text += (text.empty() ? "" : " ") + e;
        return text;
    }

    const Pattern& pattern() const { return pattern_; }

private:
    void Fill(std::span<double> y) const
    {
        std::vector<double> p;
        for (const int32_t key : keys_) p.push_back(pools_.VariablesRead(key)->get_Value());
        for (size_t k = 0; k < y.size(); ++k) y[k] = f_(pattern_.x[k], p);
    }

    Dovrakel::Pools& pools_;
    Pattern pattern_;
    std::vector<int32_t> keys_;
    Function f_;
    std::vector<double> last_;
};

}  // namespace LsqTest
