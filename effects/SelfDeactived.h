#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Sequence.h"
#include "engine/physics/Collider.h"

// A waypoint or goal marker that vanishes when a visitor with the tag m_Tag reaches
// it, moving on the trail it belongs to.
class SelfDeactived : public engine::Behaviour {
public:
    bool b_RemoveMaker = false;  // also take its minimap marker off the map
    std::string m_Tag;

    void OnTriggerEnter(engine::Collider& other) override;

    static void describe(engine::Fields& f);

private:
    engine::Sequence RemoveIt();
};
