#pragma once
// The general results record of one script object: its class word, its
// construction parameters and its properties by kind, each with its name (and,
// for a parameter, its position in the object's parameter line), and the
// records of its child objects. The report writers turn it into the object's
// construction line, property lines and nested child blocks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/NumberESD.h"

namespace Dovrakel::Results {

using Plinthos::Numbers::NumberESD;

// One construction parameter: its identifier, its position in the parameter
// line and its value.
struct ParameterDecimalEntry {
    std::string Name;
    std::int32_t Position = 0;
    NumberESD Value;
};
struct ParameterArrayDecimalEntry {
    std::string Name;
    std::optional<std::vector<NumberESD>> Value;  // producers always give one
    std::int32_t Position = 0;
};
struct ParameterIntegerEntry {
    std::string Name;
    std::int32_t Position = 0;
    std::int32_t Value = 0;
};
struct ParameterArrayIntegerEntry {
    std::string Name;
    std::optional<std::vector<std::int32_t>> Value;  // none: the entry is passed over
    std::int32_t Position = 0;
};
struct ParameterBooleanEntry {
    std::string Name;
    std::int32_t Position = 0;
    bool Value = false;
};
struct ParameterStringEntry {
    std::string Name;
    std::string Value;
    std::int32_t Position = 0;
};

// One property: its name and its value.
struct PropertyDecimalEntry {
    std::string Name;
    NumberESD Value;
};
struct PropertyArrayDecimalEntry {
    std::string Name;
    std::vector<NumberESD> Value;
};
struct PropertyIntegerEntry {
    std::string Name;
    std::int32_t Value = 0;
};
struct PropertyArrayIntegerEntry {
    std::string Name;
    std::vector<std::int32_t> Value;
};
struct PropertyBooleanEntry {
    std::string Name;
    bool Value = false;
};
// String and enumerated properties (an enumerated value as its name).
struct PropertyStringEntry {
    std::string Name;
    std::string Value;
};

class ResultsObjectsGeneral {
public:
    ResultsObjectsGeneral() = default;
    virtual ~ResultsObjectsGeneral() = default;
    ResultsObjectsGeneral(const ResultsObjectsGeneral&) = default;
    ResultsObjectsGeneral& operator=(const ResultsObjectsGeneral&) = default;
    ResultsObjectsGeneral(ResultsObjectsGeneral&&) = default;
    ResultsObjectsGeneral& operator=(ResultsObjectsGeneral&&) = default;

    // The object's own name, or ObjectClass when the own name is null, empty
    // or white space.
    std::string get_Name() const;
    void set_Name(std::optional<std::string> name) { name_ = std::move(name); }
    const std::optional<std::string>& StoredName() const { return name_; }

    std::string ObjectClass;  // the object's class word

    // Created by whoever fills them; none until then.
    std::optional<std::vector<ParameterDecimalEntry>> ParametersDecimal;
    std::optional<std::vector<ParameterArrayDecimalEntry>> ParametersArrayDecimal;
    std::optional<std::vector<ParameterIntegerEntry>> ParametersInteger;
    std::optional<std::vector<ParameterArrayIntegerEntry>> ParametersArrayInteger;
    std::optional<std::vector<ParameterBooleanEntry>> ParametersBoolean;
    std::optional<std::vector<ParameterStringEntry>> ParametersString;

    std::optional<std::vector<PropertyDecimalEntry>> PropertiesDecimal;
    std::optional<std::vector<PropertyArrayDecimalEntry>> PropertiesArrayDecimal;
    std::optional<std::vector<PropertyIntegerEntry>> PropertiesInteger;
    std::optional<std::vector<PropertyArrayIntegerEntry>> PropertiesArrayInteger;
    std::optional<std::vector<PropertyBooleanEntry>> PropertiesBoolean;
    std::optional<std::vector<PropertyStringEntry>> PropertiesString;

    // The child objects' records, in the object's child order.
    std::vector<ResultsObjectsGeneral> Children;

    // The six parameter lists, respectively property lists, back to none.
    void SetNullAllParameters();
    void SetNullAllProperties();

private:
    std::optional<std::string> name_;
};

}  // namespace Dovrakel::Results
