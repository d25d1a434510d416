/*
 * Describes Transform to the type registry as named fields, each tied to a getter and, where it
 * may be written, to a setter, so a change made by name runs through the transform's own methods.
 */
#include "engine/EngineTypes.h"

#include "engine/Transform.h"
#include "engine/TypeRegistry.h"

namespace engine {

void RegisterEngineTypes(TypeRegistry& registry) {
    // Every object has its transform already, so files and the console set fields on that one.
    TypeInfo* transform = registry.Register<Transform>();
    // Without a type entry there is no field list to fill.
    if (!transform) return;
    Fields& f = transform->fields;
    f.field("localPosition", &Transform::localPosition, &Transform::SetLocalPosition);
    f.field("localRotation", &Transform::localRotation, &Transform::SetLocalRotation);
    f.field("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles);
    f.field("localScale", &Transform::localScale, &Transform::SetLocalScale);
    f.field("position", &Transform::position, &Transform::SetPosition);
    f.field("rotation", &Transform::rotation, &Transform::SetRotation);
    f.field("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles);
    // These have a getter alone and cannot be set by name.
    f.readOnly("lossyScale", &Transform::lossyScale);
    f.readOnly("forward", &Transform::forward);
    f.readOnly("childCount", &Transform::childCount);
}

}  // namespace engine
