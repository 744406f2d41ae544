#pragma once
// A test model for the least-squares engine: a pattern y(x) = f(x, p) over a
// fixed set of points, whose parameters p are refinable variables of a run
// state. Derivatives are finite differences through the variables' own
// derivative steps, central or one-sided (from the last calculated pattern),
// as a data object computes them. The model logs what the engine asked of it.

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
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

// The reference answers: "start", "value" and "sigma" by name, "corr" by the
// pair of parameter positions.
struct Solution {
    std::map<std::string, double> start, value, sigma;
    std::map<std::pair<int, int>, double> corr;
};

inline double ParseDouble(const std::string& text)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) throw std::runtime_error("bad number " + text);
    return v;
}

inline std::string ReferencePath(const std::string& file) { return std::string(DOVRAKEL_SOURCE_DIR) + "/tests/lsq/" + file; }

inline Pattern LoadPattern(const std::string& name)
{
    std::ifstream in(ReferencePath(name + ".tsv"));
    if (!in) throw std::runtime_error("missing " + name);
    Pattern p;
    std::string a, b, c;
    while (in >> a >> b >> c) {
        p.x.push_back(ParseDouble(a));
        p.yo.push_back(ParseDouble(b));
        p.w.push_back(ParseDouble(c));
    }
    return p;
}

inline Solution LoadSolution(const std::string& name)
{
    std::ifstream in(ReferencePath(name + "_solution.txt"));
    if (!in) throw std::runtime_error("missing solution " + name);
    Solution s;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, first, second, third;
        words >> kind >> first >> second;
        if (kind == "corr") {
            words >> third;
            s.corr[{std::stoi(first), std::stoi(second)}] = ParseDouble(third);
        } else if (kind == "start") {
            s.start[first] = ParseDouble(second);
        } else if (kind == "value") {
            s.value[first] = ParseDouble(second);
        } else if (kind == "sigma") {
            s.sigma[first] = ParseDouble(second);
        }
    }
    return s;
}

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
