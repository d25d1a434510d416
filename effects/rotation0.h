#pragma once
#include "engine/Component.h"

// Puts its object back to no rotation whenever it is switched on.
class rotation0 : public engine::Behaviour {
public:
    void OnEnable() override;
};
