#pragma once
#include "doors/DoorOpenInside.h"

namespace engine {
class Fields;
}

// An inside door trigger that also moves the level's story on, once per opening.
class DoorOpenExtension : public DoorOpenInside {
public:
    void Update() override;
    static void describe(engine::Fields& f);
};
