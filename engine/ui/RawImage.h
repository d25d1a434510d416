#pragma once
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/UiTexture.h"

namespace engine {

// Shows a texture as it is: pixels made at run time (`texture`), or else the picture
// asset named `textureName`.
class RawImage : public Graphic {
public:
    std::shared_ptr<UiTexture> texture;
    std::string textureName;

    bool HasPicture() const { return (texture && texture->Valid()) || !textureName.empty(); }

    static void describe(Fields& f);
};

}  // namespace engine
