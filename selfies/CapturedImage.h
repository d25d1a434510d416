#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ui/UiTexture.h"

// One picture of the in-game gallery: its generated name and its pixels.
struct CapturedImage {
    std::string name;
    std::shared_ptr<engine::UiTexture> texture;
    // Where the picture's file went in the gallery folder; empty when it could not be written.
    std::filesystem::path file;

    CapturedImage(std::string naam, std::shared_ptr<engine::UiTexture> text)
        : name(std::move(naam)), texture(std::move(text)) {}
};
