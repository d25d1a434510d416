#pragma once
#include <string>
#include <utility>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

template <class E>
struct EnumNames;
template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<TextAnchor, const char*> values[] = {
        {TextAnchor::UpperLeft, "UpperLeft"},     {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},   {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},     {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"},
    };
};

// A line or block of text. Labels are no raycast target unless asked, so that a caption
// laid over the HUD never swallows a press meant for a button.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    std::string font = "DejaVuSans";
    int fontSize = 32;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;

    static void describe(Fields& f);
};

}  // namespace engine
