#pragma once
#include <utility>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

// How much of a filled image shows.
//   Horizontal: origin 0 fills from the left, 1 from the right.
//   Vertical:   origin 0 fills from the bottom, 1 from the top.
//   Radial360:  a sweep about the centre starting at origin 0 bottom, 1 right, 2 top, 3 left,
//               clockwise unless fillClockwise is cleared.
enum class FillMethod { None, Horizontal, Vertical, Radial360 };

template <class E>
struct EnumNames;
template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<FillMethod, const char*> values[] = {
        {FillMethod::None, "None"},
        {FillMethod::Horizontal, "Horizontal"},
        {FillMethod::Vertical, "Vertical"},
        {FillMethod::Radial360, "Radial360"},
    };
};

// A sprite tinted by its colour (alpha included); a filled image shows only the share
// `fillAmount` (0..1) of itself.
class Image : public Graphic {
public:
    Sprite sprite;
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1; a value that is not a number is logged and leaves the fill as it was.
    void SetFillAmount(float amount);

    static void describe(Fields& f);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine
