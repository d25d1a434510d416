#pragma once
#include "engine/Component.h"
#include "engine/Fields.h"

// Writes the game's version ("v0.9.0") into the Text on its object, so the main menu shows which build
// a player has (the one a crash report names too).
class VersionLabel : public engine::Behaviour {
public:
    void Awake() override;

    static void describe(engine::Fields& f);
};
