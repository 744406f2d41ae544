/*
 * Models the preferred orientation of crystallites as a factor on each reflection's intensity.
 * Script records become a phase's list of models; PreCalcule then stores a model's fraction K and,
 * for the axial kinds, Tau, and CalculeIntensity combines these with the reflection's cosines.
 * CalculatePOToReflection sums the models into one factor, using the fraction total T. Because K
 * and Tau are stored, a changed parameter has no full effect until PreCalcule runs again; both
 * uncertainty methods shift a node, pre-calculate, evaluate and then restore on that basis.
 */
#include "diffraction/PreferredOrientation.h"

#include "diffraction/POSphericalHarmonic.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "foundation/Constants.h"
#include "language/CarrierReflection.h"
#include "language/math/DiffractionMethods.h"
#include "language/nodes/Node.h"
#include "language/objects/ProgrammingFaults.h"
#include "language/objects/PropertyArrayInteger.h"
#include "language/objects/PropertyDecimal.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Diffraction {

namespace {

using Plinthos::NaN;

// An object without pools counts as not cancelled.
bool IsCancelled(const ObjectBase& object) { return object.pools() != nullptr && object.pools()->get_IsCancel(); }

// Gives each model class the same function signature, so that ProcessPOrientation can keep the
// chosen one in a single pointer.
template <class T>
std::shared_ptr<PreferredOrientationBase> NewModel(const Dovrakel::ObjectFields& record)
{
    return ObjectBase::Create<T>(record, true);
}

// The decimal holders of a model whose node carries an uncertainty to propagate.
std::vector<Node*> RefinedNodes(const PreferredOrientationBase& model)
{
    std::vector<Node*> nodes;
    const auto add = [&nodes](const PropertyBase* holder) {
        const auto* decimal = dynamic_cast<const PropertyDecimal*>(holder);
        if (decimal == nullptr) return;
        Node* node = decimal->get_Value();
        if (node == nullptr) return;
        const double esd = node->get_ESD();
        // A NaN or zero uncertainty would add nothing, so leaving the node out saves two full
        // evaluations of the list.
        if (std::isnan(esd) || esd == 0.0) return;
        nodes.push_back(node);
    };
    if (model.Parameters)
        for (const auto& p : *model.Parameters) add(p.get());
    for (const auto& p : model.Properties) add(p.get());
    return nodes;
}

// Every model pre-calculated at the phase level again, and their fraction total.
double PreCalculeAll(const PreferredOrientationBase::POList& list, const CarrierToCalcule* data)
{
    // Calls PreCalcule without a reflection, so a tau that depends on the indices is not settled
    // here; CalculeIntensity evaluates it later. The total must come from this same pass, since a
    // shifted fraction changes it.
    double total = 0.0;
    for (const auto& model : list) {
        model->PreCalcule(data, nullptr);
        total += model->K;
    }
    return total;
}

}  // namespace

// ---------------------------------------------------------------- base

void PreferredOrientationBase::PreCalcule(const CarrierToCalcule* data, const CarrierReflection* reflection)
{
    ObjectBase::PreCalcule(data, reflection);
    Node* k = get_nK();
    // A model without a fraction node counts with a fraction of 1.
    K = k != nullptr ? k->GetValue(data, reflection, nullptr) : 1.0;
}

// Must be overridden: CalculeEsd asks for the index as soon as it meets a parameter with an
// uncertainty.
std::int32_t PreferredOrientationBase::get_KIndex() const
{
    throw std::logic_error("A preferred-orientation model must name its fraction parameter");
}

double PreferredOrientationBase::CalculeIntensity(const CarrierToCalcule*, const CarrierPhase*,
                                                  const CarrierReflection*) const
{
    throw NotImplementedException("A preferred-orientation model must compute its own value");
}

// Uncertainty of this model's own contribution, by a one-sided difference for each refined
// parameter, added in quadrature without correlations. The second number is the uncertainty of the
// fraction parameter alone, 0 if that is not refined. A missing or null first parameter gives NaN
// for both.
std::pair<double, double> PreferredOrientationBase::CalculeEsd(const CarrierToCalcule* data, const CarrierPhase* phase,
                                                              const CarrierReflection* reflection)
{
    if (!Parameters || Parameters->empty() || !(*Parameters)[0] || (*Parameters)[0]->IsNull()) return {NaN, NaN};
    double sum = 0.0;
    double sigmaK = 0.0;
    for (std::size_t i = 0; i < Parameters->size(); ++i) {
        const auto* decimal = dynamic_cast<const PropertyDecimal*>((*Parameters)[i].get());
        Node* node = decimal != nullptr ? decimal->get_Value() : nullptr;
        if (node == nullptr) continue;
        const double sigma = node->get_ESD();
        if (std::isnan(sigma) || sigma == 0.0) continue;
        const double p = CalculeIntensity(data, phase, reflection);
        // The order matters. The unshifted value is taken first, then the node is shifted and
        // PreCalcule refreshes K and any other stored value; without that refresh the intensity
        // would still be computed from the old ones.
        node->BeforeCalculeDerivative(data, reflection, nullptr, false);
        PreCalcule(data, reflection);
        const double shifted = CalculeIntensity(data, phase, reflection);
        // With an uncertainty of 0.02, values of 0.50 and 0.53 and a step of 0.01, the term is
        // 0.02 * 0.03 / 0.01 = 0.06. A second parameter with 0.08 makes the result sqrt(0.0036 +
        // 0.0064) = 0.1.
        const double term = sigma * (shifted - p) / node->Delta;
        sum += term * term;
        node->InDerivative = false;
        if (static_cast<std::int32_t>(i) == get_KIndex()) sigmaK += sigma;
        // Runs after InDerivative is cleared, so the stored values return to the unshifted
        // parameter before the next one is tried.
        PreCalcule(data, reflection);
    }
    return {std::sqrt(sum), sigmaK};
}

// Takes one script record and returns whether its word names a model, ignoring case. The count is
// the number of models met so far and picks the slot in the list, so the caller must carry it from
// one record to the next. It is raised first and taken back for a foreign word, which leaves count
// and list untouched.
bool PreferredOrientationBase::ProcessPOrientation(const Dovrakel::ObjectFields& record, std::optional<POList>& list,
                                                   std::int32_t& count)
{
    ++count;
    const std::string word = ToUpperAscii(record.Word.value_or(""));
    std::shared_ptr<PreferredOrientationBase> (*make)(const Dovrakel::ObjectFields&) = nullptr;
    bool (*isSame)(const PreferredOrientationBase*) = nullptr;
    if (word == "ELLIPSOIDAL") {
        make = &NewModel<Ellipsoidal>;
        isSame = [](const PreferredOrientationBase* o) { return typeid(*o) == typeid(Ellipsoidal); };
    } else if (word == "MARCHDOLLASE") {
        make = &NewModel<MarchDollase>;
        isSame = [](const PreferredOrientationBase* o) { return typeid(*o) == typeid(MarchDollase); };
    } else if (word == "POSPHERICALHARMONIC") {
        make = [](const Dovrakel::ObjectFields& r) {
            auto model = NewModel<POSphericalHarmonic>(r);
            // Only a model that has no harmonic set yet receives a new one.
            if (!model->HarmonicSet) model->HarmonicSet = std::make_shared<Math::SHJarvinen>();
            return model;
        };
        isSame = [](const PreferredOrientationBase* o) { return typeid(*o) == typeid(POSphericalHarmonic); };
    } else {
        --count;
        return false;
    }
    if (!list) list.emplace();
    const auto n = static_cast<std::size_t>(count);
    // The list grows by one model at a time. On a later pass over the script the slots already
    // exist and are updated or replaced below.
    if (list->size() < n) {
        list->push_back(make(record));
        return true;
    }
    std::shared_ptr<PreferredOrientationBase>& slot = (*list)[n - 1];
    // The exact type is compared, so a model is updated in place only if the record still asks for
    // the same class. A slot that held MarchDollase and now reads Ellipsoidal gets a new object,
    // and holders of the old pointer no longer see the list's model.
    if (slot && isSame(slot.get())) {
        slot->Update(record);
    } else {
        slot = make(record);
    }
    return true;
}

// ---------------------------------------------------------------- axial models

const SignatureTable* AxialPreferredOrientation::ParametersType() const
{
    static const SignatureTable table{
        std::vector<PropertyType>{PropertyType::ArrayInteger, PropertyType::Decimal, PropertyType::Decimal}};
    return &table;
}

const IdentifierTable* AxialPreferredOrientation::ParametersIdentifier() const
{
    // The positions are relied on elsewhere: get_Direction reads 0, PreCalcule takes tau from 1
    // and get_nK takes k from 2. Reordering the names means changing those too.
    static const IdentifierTable table{{"uvw", "tau", "k"}};
    return &table;
}

const ParameterTable<BoundEntry>* AxialPreferredOrientation::ParameterMin() const
{
    static const ParameterTable<BoundEntry> table{std::vector<BoundEntry>{{0.0, 1, false}, {0.0, 2, false}}};
    return &table;
}

const ParameterTable<ValueEntry>* AxialPreferredOrientation::ParameterPossibilities() const
{
    static const ParameterTable<ValueEntry> table{std::vector<ValueEntry>{{std::vector<std::int32_t>{3}, 0}}};
    return &table;
}

const ParameterTable<DependenceEntry>* AxialPreferredOrientation::ParameterDependences() const
{
    // tau may also depend on the reflection's indices; the check does not restrict those.
    static const ParameterTable<DependenceEntry> table{std::vector<DependenceEntry>{
        {DependenceMask{false, false, false, false, false, true, true, true, true}, 1}}};
    return &table;
}

// Returns null for a missing list, an index past its end or a holder that is not decimal, so
// callers need one null test only.
Node* AxialPreferredOrientation::DecimalParameter(std::size_t index) const
{
    if (!Parameters || index >= Parameters->size()) return nullptr;
    const auto* decimal = dynamic_cast<const PropertyDecimal*>((*Parameters)[index].get());
    return decimal != nullptr ? decimal->get_Value() : nullptr;
}

// Yields the axis only when the first parameter is an integer array of exactly three values. The
// zero vector is passed through; VerifyProcess is what reports it.
std::optional<std::array<std::int32_t, 3>> AxialPreferredOrientation::get_Direction() const
{
    if (!Parameters || Parameters->empty()) return std::nullopt;
    const auto* holder = dynamic_cast<const PropertyArrayInteger*>((*Parameters)[0].get());
    if (holder == nullptr || !holder->Value) return std::nullopt;
    const auto values = holder->Value->GetValue(nullptr);
    if (!values || values->size() != 3) return std::nullopt;
    return std::array<std::int32_t, 3>{(*values)[0], (*values)[1], (*values)[2]};
}

Node* AxialPreferredOrientation::get_nK() const { return DecimalParameter(2); }

void AxialPreferredOrientation::VerifyProcess()
{
    const auto direction = get_Direction();
    // An absent direction is not reported here; only an explicit 0 0 0 is.
    if (!direction || *direction != std::array<std::int32_t, 3>{0, 0, 0}) return;
    pools()->ErrorsWrite(Line(), 2500, ObjectClass(),
                         "The direction [0 0 0] is not an axis: u, v and w can't all be zero");
}

void AxialPreferredOrientation::PreCalcule(const CarrierToCalcule* data, const CarrierReflection* reflection)
{
    PreferredOrientationBase::PreCalcule(data, reflection);
    Node* tau = DecimalParameter(1);
    // NaN marks a tau without a value at this level and sends CalculeIntensity to evaluate the
    // node with the reflection.
    Tau = tau != nullptr ? tau->GetValue(data, reflection, nullptr) : NaN;
}

void AxialPreferredOrientation::CalculeYc()
{
    throw NotImplementedException("A preferred-orientation model adds nothing to a pattern");
}

// Looks up the cosines already stored in the reflection for this axis. Directions must match
// number for number, so [0 0 2] does not find the entry of [0 0 1]. The pointer refers into the
// reflection's data and must not outlive it.
const std::vector<double>* AxialPreferredOrientation::GetCosPhis(const std::array<std::int32_t, 3>& direction,
                                                                 const CarrierReflection* reflection)
{
    if (reflection == nullptr || !reflection->HKL || !reflection->CosPhi) return nullptr;
    for (const Math::DirectionCosines& entry : *reflection->CosPhi)
        if (entry.Direction == direction) return entry.Cosines ? &*entry.Cosines : nullptr;
    return nullptr;
}

double AxialPreferredOrientation::CalculeIntensity(const CarrierToCalcule* data, const CarrierPhase*,
                                                   const CarrierReflection* reflection) const
{
    if (reflection == nullptr || !reflection->HKL) return 0.0;
    double tau = Tau;
    // NaN fails this comparison and goes on to the next test, so only a known tau of 0 or less
    // ends here with no intensity.
    if (tau <= 0.0) return 0.0;
    if (std::isnan(tau)) {
        // A tau written with the reflection's indices has no phase-level value.
        Node* node = DecimalParameter(1);
        tau = node != nullptr ? node->GetValue(data, reflection, nullptr) : NaN;
        if (std::isnan(tau)) return NaN;
    }
    const auto direction = get_Direction();
    const std::vector<double>* c = direction ? GetCosPhis(*direction, reflection) : nullptr;
    // Without cosines the reflection is taken as untextured: k times 1, so
    // that the combination leaves its factor at 1.
    if (c == nullptr || c->empty()) return K;
    return K * Mean(*c, tau);
}

double MarchDollase::Mean(const std::vector<double>& cosines, double tau) const
{
    return Math::DiffractionMethods::MarchDollase(cosines, tau);
}

// The ellipsoidal function divided by its mean over the sphere, so that, as
// March-Dollase's, it leaves the total intensity of a powder unchanged and the
// scale (and the weight fraction drawn from it) keeps its meaning.
double Ellipsoidal::Mean(const std::vector<double>& cosines, double tau) const
{
    // The sphere mean depends on tau alone, so it must be taken with the same tau as the function
    // above it, the shifted one included.
    return Math::DiffractionMethods::Ellipsoidal(cosines, tau) / Math::DiffractionMethods::EllipsoidalSphereMean(tau);
}

// ---------------------------------------------------------------- the phase's side

std::vector<std::array<std::int32_t, 3>> DirectionsOfModels(const std::optional<PreferredOrientationBase::POList>& list)
{
    // Collects each axis once, in the order of first appearance: two models along [0 0 1] give one
    // entry. Models that are not axial or have no valid direction are passed over.
    std::vector<std::array<std::int32_t, 3>> directions;
    if (!list) return directions;
    for (const auto& model : *list) {
        const auto* axial = dynamic_cast<const AxialPreferredOrientation*>(model.get());
        if (axial == nullptr) continue;
        const auto direction = axial->get_Direction();
        if (!direction) continue;
        bool known = false;
        for (const auto& d : directions) known = known || d == *direction;
        if (!known) directions.push_back(*direction);
    }
    return directions;
}

double CalculatePOToReflection(const std::optional<PreferredOrientationBase::POList>& list, double T,
                               const CarrierToCalcule* data, const CarrierPhase* phase,
                               const CarrierReflection* reflection)
{
    // No list or no indices means no correction, hence 1 and not 0.
    if (reflection == nullptr || !reflection->HKL || !list || list->empty()) return 1.0;
    double factor = 0.0;
    for (const auto& model : *list) {
        // A cancelled run gets the partial sum, without the normalisation by T.
        if (IsCancelled(*model)) return factor;
        factor += model->CalculeIntensity(data, phase, reflection);
    }
    if (IsCancelled(*list->front())) return factor;
    // Up to a total of 1 the remainder is untextured material with factor 1; above it the sum is
    // normalised. Fractions 0.3 and 0.4 whose functions are both 1 give 0.7 + 0.3 = 1, and
    // fractions of 0.9 and 0.6 give 1.5 / 1.5 = 1.
    if (T <= 1.0) return factor + (1.0 - T);
    return factor / T;
}

// Uncertainty of the whole factor, by a central difference for each refined parameter of every
// model, added in quadrature. It works on the models' stored values, so nothing else may read them
// while it runs.
double CalculePOEsd(const std::optional<PreferredOrientationBase::POList>& list, const CarrierToCalcule* data,
                    const CarrierPhase* phase, const CarrierReflection* reflection)
{
    if (!list || list->empty() || reflection == nullptr || !reflection->HKL) return 0.0;
    double sum = 0.0;
    for (const auto& model : *list) {
        for (Node* node : RefinedNodes(*model)) {
            const double sigma = node->get_ESD();
            double shifted[2];
            double delta = 0.0;
            // Forward fills place 0 and backward place 1. All models are pre-calculated after each
            // shift because T covers the whole list, and the factor is computed while InDerivative
            // is still set, so that a tau evaluated for this reflection sees the shift as well.
            for (const bool backward : {false, true}) {
                node->BeforeCalculeDerivative(data, reflection, nullptr, backward);
                if (!node->InDerivative) return NaN;  // cancelled run
                delta = std::fabs(node->Delta);
                const double T = PreCalculeAll(*list, data);
                shifted[backward ? 1 : 0] = CalculatePOToReflection(list, T, data, phase, reflection);
                node->InDerivative = false;
            }
            // The two points lie two steps apart, hence the 2: an uncertainty of 0.05, factors of
            // 1.02 and 0.98 and a step of 0.01 give 0.05 * 0.04 / 0.02 = 0.1.
            const double term = sigma * (shifted[0] - shifted[1]) / (2.0 * delta);
            sum += term * term;
        }
    }
    // The last backward shift is still in the stored K and Tau; this pass puts the unshifted
    // values back for whoever uses the models next.
    PreCalculeAll(*list, data);
    return std::sqrt(sum);
}

}  // namespace Dovrakel::Objects::Diffraction
