#pragma once
#include "vehicles/TailOptions.h"

// A tailgate whose watch leaves the pick-up button alone, with a pull handle that locks the item away.
class TailOptionsLevelSpecific : public TailOptions {
public:
    void Update() override;
    void PullExit();

    static void describe(engine::Fields& f);
};
