#pragma once
// A call a button (or any event list in a file) makes when pressed: an object path, a component type on
// that object, one of the type's operations, and an optional argument.
//
// In scene files:
//     { "target": "/GameManager", "component": "Managers::GameManagerMaster",
//       "operation": "LoadLevel", "argument": 3 }
// "target" may also be "./Child" inside a prefab (from the prefab instance's root); "argument" is left out
// (or null) for an operation without one, and is a list of them for an operation of several
// ("argument": [2, 0] for PlayFromTimelines(int director, int timelineIndex)). The loader checks, once every object exists, that the object,
// the component on it and the operation exist and that the argument fits; a problem names all three.

#include <string>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {

class TypeRegistry;

struct BoundCall {
    std::string target;     // object path
    std::string component;  // type name, with or without namespace
    std::string operation;
    json argument;  // null: none

    // Checks target, component and operation against the objects that exist now (paths through ctx) and
    // keeps the target object and the registry. Returns the error naming all three, or empty.
    std::string Resolve(ReadContext& ctx);
    // Same against the loaded scenes.
    std::string Resolve(const TypeRegistry& registry);

    // Runs the call: finds the component on the target now, then the operation through the registry.
    // Any failure (object gone, component removed, operation throwing) is logged; never throws.
    // Returns true when the operation ran to its end.
    bool Invoke() const;

    // "/GameManager [Managers::GameManagerMaster].LoadLevel(3)", for messages.
    std::string Describe() const;

    // The resolved state (set by Resolve).
    Ref<GameObject> resolvedTarget;
    const TypeRegistry* registry = nullptr;
    std::weak_ptr<const TypeRegistry*> registryLife;
};

// The kind of BoundCall values: the JSON object above, resolved while reading.
template <>
struct ValueTypeFor<BoundCall> {
    static const ValueType& Get();
};

}  // namespace engine
