#pragma once

namespace engine {
class TypeRegistry;
}

// The selfie components and the picture capture's statics (for the console).
void RegisterSelfiesTypes(engine::TypeRegistry& registry);
