#pragma once
// The results service of the script objects: an object's construction
// parameters and properties into a general results record, and a list of
// objects into a list of records.
//
// GetParameters and GetProperties read the typed parameter and property
// holders of an object and are defined with the data objects; GetPropertyList
// is the list form over them. The filler is a template argument so that the
// list form can serve any holder of those two operations.

#include <memory>
#include <string>
#include <vector>

#include "foundation/ContainerExceptions.h"
#include "foundation/NumberESD.h"
#include "interpreter/results/ResultsObjectsGeneral.h"
#include "language/nodes/Node.h"

namespace Dovrakel::Math {
class CarrierToCalcule;
class CarrierReflection;
class CarrierAlias;
}  // namespace Dovrakel::Math

namespace Dovrakel::Objects {
class ObjectBase;
}

namespace Dovrakel::Results {

// The evaluation contexts an object recomputes its node uncertainties with; any may be null.
struct ResultsCarriers {
    const Math::CarrierToCalcule* Data = nullptr;
    const Math::CarrierReflection* Reflection = nullptr;
    const Math::CarrierAlias* Point = nullptr;
};

class GetterResultsObjects {
public:
    // A node's value with its uncertainty recomputed in the carriers, its text and the format
    // used when there is no uncertainty; the empty number for an absent node.
    static Plinthos::Numbers::NumberESD GetNumberESD(Math::Nodes::Node* node, const char* format,
                                                     const ResultsCarriers& carriers)
    {
        if (node == nullptr) return Plinthos::Numbers::NumberESD{};
        node->CalculeESD(carriers.Data, carriers.Reflection, carriers.Point);
        Plinthos::Numbers::NumberESD number;
        number.Value = node->GetValue(carriers.Data, carriers.Reflection, carriers.Point);
        number.ESD = node->get_ESD();
        number.Text = node->GetNodeString(false);
        number.Format = format;
        number.HasValue = true;
        return number;
    }

    // Appends the object's construction parameters (identifier and position in
    // the parameter line) and its properties (name) to the record's lists by
    // kind, numbers with their uncertainties and the format "G9";
    // GetProperties sets the property lists to none for an object without
    // properties.
    static void GetParameters(Objects::ObjectBase& object, ResultsObjectsGeneral& record,
                              const ResultsCarriers& carriers);
    static void GetProperties(Objects::ObjectBase& object, ResultsObjectsGeneral& record,
                              const ResultsCarriers& carriers);

    // One general record per object, in order, into resultList (cleared
    // first): Name "", the object's node uncertainties recomputed with the
    // carriers, ObjectClass, then its parameter and property lists. A null
    // resultList is an ArgumentException naming "resultList". T is any object
    // with CalculeAllESDNode(data, reflection, point) and ObjectClass();
    // Filler any class with the static GetParameters and GetProperties above.
    template <class T, class Filler = GetterResultsObjects>
    static void GetPropertyList(const std::vector<std::shared_ptr<T>>& objects,
                                std::vector<ResultsObjectsGeneral>* resultList, const ResultsCarriers& carriers)
    {
        if (resultList == nullptr)
            throw Plinthos::DependencyInjection::ArgumentException("Value cannot be null. (Parameter 'resultList')",
                                                                   "resultList");
        resultList->clear();
        for (const std::shared_ptr<T>& object : objects) {
            ResultsObjectsGeneral record;
            record.set_Name(std::string());
            object->CalculeAllESDNode(carriers.Data, carriers.Reflection, carriers.Point);
            record.ObjectClass = object->ObjectClass();
            Filler::GetParameters(*object, record, carriers);
            Filler::GetProperties(*object, record, carriers);
            resultList->push_back(std::move(record));
        }
    }
};

}  // namespace Dovrakel::Results
