#pragma once
// INTERVAL: a range of abscissae of a simulated pattern. Its line gives the
// first and last abscissa, the step, the file the simulated interval is
// written to ("data.xye" by default) and an optional Gaussian noise, an
// absolute standard deviation in intensity units. It takes no properties and
// no children; its values may use script variables but nothing refinable and
// nothing of the data or the peaks.

#include <string>

#include "language/objects/ObjectBase.h"

namespace Dovrakel::Objects::Data {

class Interval final : public ObjectBase {
public:
    enum ParameterIndex : std::int32_t { XiIndex = 0, XfIndex = 1, StepIndex = 2, FileNameIndex = 3, NoiseIndex = 4 };

    const DependenceMask& Dependences() const override;
    const SignatureTable* ParametersType() const override;
    const ParameterTable<BoundEntry>* ParameterMin() const override;
    std::int32_t TerminalLevel() const override { return 1; }

    // A present but empty file name, or a blank one: 2410 "String file name
    // is empty"; a name without extension: 2410 with the extension example.
    void VerifyProcess() override;
    // The parameters' own checks (NaN, Step > 0, Noise >= 0), then VerifyPreCalcule.
    void PreCalcule(const Math::CarrierToCalcule* data, const Math::CarrierReflection* reflection) override;
    // Xi below Xf, and Step below Xf - Xi, each its own 2500.
    using ObjectBase::VerifyPreCalcule;
    void VerifyPreCalcule(const Math::CarrierToCalcule* data);
    // An interval is never calculated as a pattern: a programming fault.
    void CalculeYc() override;

    // The values of the parameters' expressions; NaN for a missing number.
    double Xi() const;
    double Xf() const;
    double Step() const;
    // The file name as written, "data.xye" without a fourth parameter.
    std::string FileName() const;
    // NaN without a fifth parameter: no noise.
    double Noise() const;

    // The step the abscissae are built with: Step evaluated again and rounded
    // to five significant digits.
    double GetStep() const;
    // Makes this the default interval, as if its line were
    // INTERVAL 4 150 0.01 "data.xye".
    void SetStandard();

private:
    double NumberAt(std::int32_t index) const;
};

}  // namespace Dovrakel::Objects::Data
