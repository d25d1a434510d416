#pragma once
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/RawImage.h"
#include "selfies/CapturedImage.h"

// Turns the selfie camera's own rendering (never the screen, so no HUD) into a gallery picture.
class GallerySaver {
public:
    enum class Format { RAW = 0, JPG = 1, PNG = 2, PPM = 3 };

    static inline Format format = Format::PNG;
    static inline std::string folder;  // directory part of the generated names; set on first use
    static inline std::shared_ptr<engine::RenderTexture> renderTexture;
    static inline glm::ivec4 rect{0, 0, 0, 0};  // x, y, width, height
    static inline int captureWidth = 1920;
    static inline int captureHeight = 1080;
    static inline int counter = 0;

    // Renders the camera once into a new half-size target, shows the picture in `imageholder`
    // (activating it) and appends it to `pics`. Its file is encoded and written into the gallery
    // folder on a worker thread, after the previous picture's file is complete (so names are taken
    // in the order the pictures were).
    static void TakeShot(engine::Ref<engine::Camera> m_Camera, engine::Ref<engine::RawImage> imageholder,
                         std::vector<CapturedImage>& pics);
    // Waits until the last picture's file is complete (every earlier one is by then); its error, if
    // any, is logged now.
    static void FinishWrites();
    // The next generated name, e.g. "/storage/sdcard0/Pemberlin/screen_1920x1080_0.png".
    static std::string uniqueFilename(int width, int height);

    // The picture's bytes in `fmt` from RGBA8 pixels (rows top down): the encoded file for PNG and
    // JPG, RGB triplets for RAW, the same behind a "P6" header naming headerWidth × headerHeight for PPM.
    static std::vector<std::uint8_t> PictureBytes(Format fmt, int width, int height,
                                                  const std::vector<std::uint8_t>& rgba, int headerWidth,
                                                  int headerHeight);
    // The same without the log (for the worker thread): empty, with the reason in `error`, on failure.
    static std::vector<std::uint8_t> PictureBytes(Format fmt, int width, int height,
                                                  const std::vector<std::uint8_t>& rgba, int headerWidth,
                                                  int headerHeight, std::string& error);

    // Where pictures go instead, when set: a replay or a monkey run keeps its settings in memory, and
    // its pictures must not land in the player's own gallery.
    static inline std::filesystem::path directory;
    // `directory` when set; else "gallery/" beside the settings store's file (the default data
    // directory for a store in memory).
    static std::filesystem::path GalleryDirectory();
    // Writes the bytes into the gallery folder under the last part of `name`, made safe (no folder
    // can be named through it), taking a free name rather than overwriting an earlier picture.
    // The path written, or empty (with the reason in the error log).
    static std::filesystem::path SaveToGallery(const std::string& name, const std::vector<std::uint8_t>& bytes);
    // The same into `directory`, without the log (for the worker thread): the reason goes to `error`.
    static std::filesystem::path SaveToGallery(const std::filesystem::path& directory, const std::string& name,
                                               const std::vector<std::uint8_t>& bytes, std::string& error);
    // The file-name part of `name` with anything but letters, digits, '.', '-' and '_' replaced.
    static std::string SafeFileName(const std::string& name);

    static const char* Extension(Format fmt);

private:
    static inline std::weak_ptr<GalleryWrite> lastWrite;  // the picture whose file was started last
};

namespace engine {
template <class E>
struct EnumNames;
template <>
struct EnumNames<GallerySaver::Format> {
    static constexpr std::pair<GallerySaver::Format, const char*> values[] = {
        {GallerySaver::Format::RAW, "RAW"},
        {GallerySaver::Format::JPG, "JPG"},
        {GallerySaver::Format::PNG, "PNG"},
        {GallerySaver::Format::PPM, "PPM"},
    };
};
}  // namespace engine
