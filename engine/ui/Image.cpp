/*
 * Describes an image on top of the shared graphic fields and guards its fill amount.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace engine {

void Image::describe(Fields& f) {
    Graphic::describe(f);
    f.field("sprite", &Image::sprite);
    f.field("fillMethod", &Image::fillMethod);
    f.field("fillOrigin", &Image::fillOrigin);
    f.field("fillClockwise", &Image::fillClockwise);
    // Goes through the setter, so a described value is checked too.
    f.field("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
}

void Image::SetFillAmount(float amount) {
    // Must precede the clamp, which would let NaN through and turn infinity into 0 or 1.
    if (!std::isfinite(amount)) {
        Log::Errorf("Fill amount {} of the image on '{}' is not a number; kept {}", amount, gameObject().Path(),
                    fillAmount_);
        return;
    }
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

}  // namespace engine
