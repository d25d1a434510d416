#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"

namespace engine {
class Fields;
}

// Steps through the tutorial pages (the ordered children of the panel's object).
class Tutorials : public engine::Behaviour {
public:
    engine::Ref<engine::Image> tutorialPanel;
    int progress = 0;  // index of the next page to show

    // Shows the next page, or closes the panel after the last one.
    void tutorialOk();

    static void describe(engine::Fields& f);
};
