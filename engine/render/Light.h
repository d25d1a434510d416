#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/Component.h"

namespace engine {

enum class LightType { Directional };

// The sun of a scene: light travelling along the object's forward (+Z) axis, with the ambient
// light that fills the shade. The first enabled directional light lights everything; with none
// in the scene, shapes show their plain colours.
class Light : public Behaviour {
public:
    Light() { receivesUpdates_ = false; }
    ~Light() override;

    LightType type = LightType::Directional;
    glm::vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 0.7f;
    glm::vec3 ambientColor{0.45f, 0.46f, 0.5f};
    bool shadows = true;
    float shadowStrength = 0.6f;  // 0: no darkening, 1: only ambient light in the shade
    float shadowDistance = 40.0f; // metres from the camera that get shadows

    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<Light*>& All();
};

}  // namespace engine
