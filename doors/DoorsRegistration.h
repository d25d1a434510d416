/*
 * Declares the call that registers the door behaviours.
 */
#pragma once

namespace engine {
class TypeRegistry;
}

void RegisterDoorsTypes(engine::TypeRegistry& registry);
