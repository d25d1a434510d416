#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Image files from RGBA8 pixels, rows from the top down (as RenderTexture::ReadPixels gives them).
// False, with the reason in the error log, when the size does not match the pixels or the file
// cannot be written.
bool SavePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
bool SaveJpg(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
             int quality = 90);
// The PNG file's bytes; empty (with an error logged) when the pixels do not match the size.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
// The same without touching the log, so that it may run on a worker thread: empty, with the reason
// in `error`, when the pixels do not match the size or stb fails.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace engine
