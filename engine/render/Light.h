#pragma once
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

class Fields;

enum class LightType { Directional };

template <class E>
struct EnumNames;
template <>
struct EnumNames<LightType> {
    static constexpr std::pair<LightType, const char*> values[] = {{LightType::Directional, "Directional"}};
};

// The sun of a scene: light travelling along the object's forward (+Z) axis, with the ambient
// light that fills the shade. The first enabled directional light lights everything; with none
// in the scene, shapes show their plain colours.
class Light : public Behaviour {
public:
    Light() { receivesUpdates_ = false; }
    ~Light() override;

    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.9f};  // alpha unused
    float intensity = 0.7f;
    Color ambientColor{0.45f, 0.46f, 0.5f};
    bool shadows = true;
    float shadowStrength = 0.6f;  // 0: no darkening, 1: only ambient light in the shade
    float shadowDistance = 40.0f; // metres from the camera that get shadows

    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<Light*>& All();
    static void describe(Fields& f);
};

}  // namespace engine
