#include "engine/render/Light.h"

#include "engine/render/RenderList.h"

namespace engine {

Light::~Light() { RenderList<Light>::Remove(*this); }
void Light::OnEnable() { RenderList<Light>::Add(*this); }
void Light::OnDisable() { RenderList<Light>::Remove(*this); }
const std::vector<Light*>& Light::All() { return RenderList<Light>::Items(); }

}  // namespace engine
