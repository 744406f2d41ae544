/*
 * Adds one peak, whole or split, the number of coefficients choosing the form. PreCalcule derives
 * the scale factors of the split form and CalculeYc reads them, so it must run again whenever the
 * coefficients change.
 */
#include "data/functions/FunctionPsVoigt.h"

#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

namespace {
// The order matches the signatures, since these values index both the coefficients and the bound
// tables.
enum Parameter : std::int32_t { X0, Inten, Fwhm, Eta, Mu };
}

const SignatureTable* FunctionPsVoigt::ParametersType() const
{
    static const SignatureTable table{
        std::vector<PropertyType>(4, PropertyType::Decimal),
        std::vector<PropertyType>(5, PropertyType::Decimal),
    };
    return &table;
}

const IdentifierTable* FunctionPsVoigt::ParametersIdentifier() const
{
    static const IdentifierTable table{{"x0", "inten", "fwhm", "eta"}, {"x0", "inten", "fwhm", "eta", "mu"}};
    return &table;
}

// fwhm > 0 in both forms; 0 <= eta <= 1 unsplit, eta >= 0 split; -1 < mu < 1.
const ParameterTable<BoundEntry>* FunctionPsVoigt::ParameterMin() const
{
    // Each row belongs to the signature at the same position, four parameters first and five
    // second.
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{0.0, Fwhm, false}, {0.0, Eta, true}},
        std::vector<BoundEntry>{{0.0, Fwhm, false}, {0.0, Eta, true}, {-1.0, Mu, false}},
    };
    return &table;
}

const ParameterTable<BoundEntry>* FunctionPsVoigt::ParameterMax() const
{
    static const ParameterTable<BoundEntry> table{
        std::vector<BoundEntry>{{1.0, Eta, true}},
        std::vector<BoundEntry>{{1.0, Mu, false}},
    };
    return &table;
}

void FunctionPsVoigt::PreCalcule(const DataCarrier& data, const DataPoints& points)
{
    FunctionBase::PreCalcule(data, points);
    // Resetting first keeps factors of an earlier split form from surviving the early return.
    factorLeft = 1.0;
    factorRight = 1.0;
    if (!values || values->size() != 5) return;
    const std::vector<double>& c = *values;
    const Formulas::SplitFactors f = Formulas::SplitPseudoVoigtFactors(c[Fwhm], c[Eta], c[Mu]);
    factorLeft = f.factorLeft;
    factorRight = f.factorRight;
}

void FunctionPsVoigt::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped()) return;
    const std::vector<double>& c = *values;
    if (c.size() == 4) {
        ForEachPoint(target, points, [&](double x, double& y) {
            y += Formulas::PseudoVoigt(x - c[X0], c[Inten], c[Fwhm], c[Eta]);
        });
    } else if (c.size() == 5) {
        const Formulas::SplitFactors f{factorLeft, factorRight};
        // With fwhm 0.2 and mu 0.25, the width is 0.15 up to and including x0 and 0.25 beyond it.
        ForEachPoint(target, points, [&](double x, double& y) {
            y += Formulas::SplitPseudoVoigt(x, c[X0], c[Inten], c[Fwhm], c[Eta], c[Mu], f);
        });
    }
}

}  // namespace Dovrakel::Objects::Functions
