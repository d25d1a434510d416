#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Fields.h"
#include "engine/ui/UiTexture.h"
#include "selfies/GalleryWrite.h"

// One picture of the in-game gallery: its generated name and its pixels.
struct CapturedImage {
    std::string name;
    std::shared_ptr<engine::UiTexture> texture;
    // Its file on the way into the gallery folder; none when no file was asked for.
    std::shared_ptr<GalleryWrite> write;

    CapturedImage() = default;
    CapturedImage(std::string naam, std::shared_ptr<engine::UiTexture> text)
        : name(std::move(naam)), texture(std::move(text)) {}

    // "WIDTHxHEIGHT" of the picture, or "none".
    std::string textureSize() const {
        return texture ? std::to_string(texture->width) + "x" + std::to_string(texture->height) : "none";
    }
    static void describe(engine::Fields& f) {
        f.readOnly("name", &CapturedImage::name);
        f.readOnly("texture", &CapturedImage::textureSize);
    }

    // Where the picture's file went in the gallery folder, waiting for it to be complete; empty when it
    // could not be written.
    const std::filesystem::path& file() const {
        static const std::filesystem::path none;
        return write ? write->Finish() : none;
    }
};
