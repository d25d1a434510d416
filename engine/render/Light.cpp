/*
 * Keeps enabled lights in a shared list and names a light's settings for Fields. The renderer
 * takes the first directional one of its engine as the sun, so the order of enabling decides; the
 * destructor also removes, leaving no dangling pointer.
 */
#include "engine/render/Light.h"

#include "engine/Fields.h"
#include "engine/render/RenderList.h"

namespace engine {

Light::~Light() { RenderList<Light>::Remove(*this); }
void Light::OnEnable() { RenderList<Light>::Add(*this); }
void Light::OnDisable() { RenderList<Light>::Remove(*this); }
const std::vector<Light*>& Light::All() { return RenderList<Light>::Items(); }

void Light::describe(Fields& f) {
    f.field("type", &Light::type);
    f.field("color", &Light::color);
    f.field("intensity", &Light::intensity);
    f.field("ambientColor", &Light::ambientColor);
    f.field("shadows", &Light::shadows);
    f.field("shadowStrength", &Light::shadowStrength);
    f.field("shadowDistance", &Light::shadowDistance);
}

}  // namespace engine
