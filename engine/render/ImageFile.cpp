#include "engine/render/ImageFile.h"

// Debian's libstb carries the implementation; only the declarations are wanted here.
#include <stb/stb_image_write.h>

#include <fmt/format.h>

#include <algorithm>

#include "engine/Log.h"

namespace engine {

namespace {
// Empty when the size fits the pixels, else why not.
std::string Mismatch(const char* what, const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& rgba) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return fmt::format("{} '{}' not written: size {}x{} is outside 1..65535", what, path, width, height);
    const auto expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() != expected)
        return fmt::format("{} '{}' not written: {}x{} needs {} bytes of RGBA, got {}", what, path, width, height,
                           expected, rgba.size());
    return {};
}

bool Matches(const char* what, const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    const std::string why = Mismatch(what, path, width, height, rgba);
    if (!why.empty()) Log::Error(why);
    return why.empty();
}

// stb tries all five row filters on every row and keeps the best; Paeth alone gives files of about
// the same size in well under the time (a selfie is encoded while the game plays). stb keeps the
// choice in a global: it is set once, by whichever thread encodes first, so that an encoder on a
// worker thread never reads it while another thread writes it.
void UsePaethRows() {
    static const bool set = [] {
        stbi_write_force_png_filter = 4;
        return true;
    }();
    (void)set;
}

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool SavePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (!Matches("PNG", path, width, height, rgba)) return false;
    UsePaethRows();
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Errorf("PNG '{}' could not be written", path);
        return false;
    }
    return true;
}

bool SaveJpg(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, int quality) {
    if (!Matches("JPG", path, width, height, rgba)) return false;
    if (!stbi_write_jpg(path.c_str(), width, height, 4, rgba.data(), std::clamp(quality, 1, 100))) {
        Log::Errorf("JPG '{}' could not be written", path);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string error;
    std::vector<std::uint8_t> out = EncodePng(width, height, rgba, error);
    if (!error.empty()) Log::Error(error);
    return out;
}

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error) {
    std::vector<std::uint8_t> out;
    error = Mismatch("PNG", "(in memory)", width, height, rgba);
    if (!error.empty()) return out;
    UsePaethRows();
    if (!stbi_write_png_to_func(&AppendBytes, &out, width, height, 4, rgba.data(), width * 4)) {
        error = "PNG could not be encoded";
        out.clear();
    }
    return out;
}

}  // namespace engine
