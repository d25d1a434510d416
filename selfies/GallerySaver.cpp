/*
 * Renders a camera into an off-screen target, shows the pixels in the UI and has a worker thread
 * encode and save them. TakeShot draws and names the picture on the calling thread, then gives the
 * job its own copy of the pixels and settings, so changing the static settings later does not
 * touch a write under way. The job uses the PictureBytes and SaveToGallery overloads that hand
 * errors back as text. Shots are chained through `lastWrite`: a new job starts only after the
 * previous one has finished.
 */
#include "selfies/GallerySaver.h"

#include <stb/stb_image_write.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/render/ImageFile.h"

namespace {

constexpr int kJpgQuality = 90;
// Bounds the search in SaveToGallery: the plain name, then the suffixes -1 to -9999.
constexpr int kMaxFreeNames = 10000;

// stb calls this many times per image, each time with the next piece of the file, so it must
// append. `context` is the vector PictureBytes passed in.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

std::vector<std::uint8_t> Rgb(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    // The alpha byte of each pixel is dropped, so 8 bytes in give 6 out. The bound `i + 3` keeps
    // the reads inside the buffer if the last pixel is incomplete.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

}  // namespace

const char* GallerySaver::Extension(Format fmt) {
    switch (fmt) {
        case Format::RAW: return "raw";
        case Format::JPG: return "jpg";
        case Format::PNG: return "png";
        case Format::PPM: return "ppm";
    }
    return "png";
}

std::string GallerySaver::uniqueFilename(int width, int height) {
    if (folder.empty()) folder = "/storage/sdcard0/Pemberlin";
    // The folder is only part of the name: SafeFileName cuts it off before a file is written, and
    // GalleryDirectory decides the real place.
    std::string name = fmt::format("{0}/screen_{1}x{2}_{3}.{4}", folder, width, height, counter, Extension(format));
    ++counter;
    return name;
}

std::vector<std::uint8_t> GallerySaver::PictureBytes(Format fmt, int width, int height,
                                                     const std::vector<std::uint8_t>& rgba, int headerWidth,
                                                     int headerHeight) {
    std::string error;
    std::vector<std::uint8_t> bytes = PictureBytes(fmt, width, height, rgba, headerWidth, headerHeight, error);
    if (!error.empty()) engine::Log::Error(error);
    return bytes;
}

std::vector<std::uint8_t> GallerySaver::PictureBytes(Format fmt, int width, int height,
                                                     const std::vector<std::uint8_t>& rgba, int headerWidth,
                                                     int headerHeight, std::string& error) {
    error.clear();
    // Negative sizes are clamped first, as they would become huge when converted to size_t, and
    // the product is taken in size_t so it does not overflow int. A 960x540 picture needs
    // 2,073,600 bytes.
    const auto expected = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4;
    if (width < 1 || height < 1 || rgba.size() != expected) {
        error = fmt::format("GallerySaver: a {}x{} picture needs {} bytes of RGBA, got {}", width, height, expected,
                            rgba.size());
        return {};
    }
    switch (fmt) {
        case Format::PNG: return engine::EncodePng(width, height, rgba, error);
        case Format::JPG: {
            std::vector<std::uint8_t> out;
            if (!stbi_write_jpg_to_func(&AppendBytes, &out, width, height, 4, rgba.data(), kJpgQuality)) {
                error = "GallerySaver: the JPG could not be encoded";
                // Pieces may already have been appended when the encoder fails; clearing them
                // keeps the rule that a failure returns no bytes.
                out.clear();
            }
            return out;
        }
        case Format::RAW: return Rgb(rgba);
        case Format::PPM: {
            const std::string header = fmt::format("P6\n{0} {1}\n255\n", headerWidth, headerHeight);
            std::vector<std::uint8_t> out(header.begin(), header.end());
            const auto rgb = Rgb(rgba);
            out.insert(out.end(), rgb.begin(), rgb.end());
            return out;
        }
    }
    return {};
}

std::filesystem::path GallerySaver::GalleryDirectory() {
    if (!directory.empty()) return directory;
    const std::filesystem::path& store = engine::SettingsStore::Current().FilePath();
    const std::filesystem::path base = store.empty() ? engine::SettingsStore::DefaultDirectory() : store.parent_path();
    return base / "gallery";
}

std::string GallerySaver::SafeFileName(const std::string& name) {
    const auto slash = name.find_last_of("/\\");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    for (char& c : file) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores: "a/my pic.png"
        // gives "my_pic.png". A name that ends in a slash or holds only dots comes out empty and
        // falls back to "picture" below.
        if (!plain) c = '_';
    }
    // A leading dot would make it hidden, or "." / ".." a folder.
    const auto first = file.find_first_not_of('.');
    file = first == std::string::npos ? std::string() : file.substr(first);
    return file.empty() ? "picture" : file;
}

std::filesystem::path GallerySaver::SaveToGallery(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string error;
    std::filesystem::path written = SaveToGallery(GalleryDirectory(), name, bytes, error);
    if (!error.empty()) engine::Log::Error(error);
    return written;
}

std::filesystem::path GallerySaver::SaveToGallery(const std::filesystem::path& dir, const std::string& name,
                                                  const std::vector<std::uint8_t>& bytes, std::string& error) {
    error.clear();
    std::error_code ec;
    // A folder that already exists is no error here, and the error_code overload reports failure
    // without throwing.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = fmt::format("GallerySaver: the gallery folder '{}' cannot be made: {}", dir.string(), ec.message());
        return {};
    }
    const std::filesystem::path safe = SafeFileName(name);
    const std::string stem = safe.stem().string();
    const std::string ext = safe.extension().string();

    // The bytes go to a hidden file of their own first and take the picture's name only once complete, so a
    // game stopped in the middle (a signal, a kill, a power cut) never leaves a cut-off picture under a
    // gallery name. No gallery name starts with a dot, so the two never meet.
    std::string part = (dir / fmt::format(".{}.part-XXXXXX", safe.string())).string();
    // mkstemp replaces the X's in `part` itself, so from here on `part` names the real file. It
    // lies in the gallery folder because neither a hard link nor a rename can cross file systems.
    const int fd = ::mkstemp(part.data());
    if (fd < 0) {
        error = fmt::format("GallerySaver: '{}' cannot be written: {}", (dir / safe).string(), std::strerror(errno));
        return {};
    }
    // mkstemp makes the file for its owner alone; a picture is readable like any file the player saves
    // (umask is process-wide and this runs on the writer thread, so it is not read here).
    int failure = ::fchmod(fd, 0644) == 0 ? 0 : errno;
    std::size_t done = 0;
    while (done < bytes.size() && failure == 0) {
        // write may take fewer bytes than offered, so the loop goes on from `done`; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR) failure = errno;
    }
    // The data is forced to disk before the picture's name exists, so that name cannot outlive a
    // crash with its contents missing.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    // The descriptor is closed even after a failure, and the first error is the one kept for the
    // message.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    auto dropPart = [&] { std::filesystem::remove(part, ec); };
    if (failure != 0) {
        error = fmt::format("GallerySaver: '{}' could not be written in full: {}", (dir / safe).string(),
                            std::strerror(failure));
        dropPart();
        return {};
    }
    // Names repeat between runs: a later picture takes the next free name, never an earlier file. A hard
    // link takes a name only when it is free, and at once.
    for (int n = 0; n < kMaxFreeNames; ++n) {
        // If "screen_1920x1080_0.png" is taken, the next tries are "screen_1920x1080_0-1.png" and
        // "screen_1920x1080_0-2.png".
        const std::filesystem::path path = dir / (n == 0 ? safe.string() : fmt::format("{}-{}{}", stem, n, ext));
        int rc = ::link(part.c_str(), path.c_str());
        // A file system without hard links: a rename that never replaces does the same.
        if (rc != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
            // The rename uses up the hidden file, so success returns without dropPart. On failure
            // errno now comes from this call, and the EEXIST test below serves both ways of taking
            // a name.
            rc = ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
            if (rc == 0) return path;
        }
        if (rc == 0) {
            // After a link the file has two names; removing the hidden one leaves the picture in
            // place.
            dropPart();
            return path;
        }
        if (errno == EEXIST) continue;
        // The message is built before dropPart, whose own system calls could change errno.
        error = fmt::format("GallerySaver: '{}' cannot be written: {}", path.string(), std::strerror(errno));
        dropPart();
        return {};
    }
    dropPart();
    error = fmt::format("GallerySaver: no free name for '{}' in '{}'", safe.string(), dir.string());
    return {};
}

void GallerySaver::FinishWrites() {
    // The weak pointer keeps no finished write alive; when it is empty there is nothing to wait
    // for.
    if (const std::shared_ptr<GalleryWrite> write = lastWrite.lock()) write->Finish();
}

void GallerySaver::TakeShot(engine::Ref<engine::Camera> m_Camera, engine::Ref<engine::RawImage> imageholder,
                            std::vector<CapturedImage>& pics) {
    if (!m_Camera) {
        engine::Log::Error("GallerySaver: no camera to take the picture with");
        return;
    }
    // Gives up this class's hold on the previous target before the new one is made.
    renderTexture = nullptr;
    rect = {0, 0, captureWidth, captureHeight};
    // The default 1920x1080 capture is drawn at 960x540. The lower bound of 1 covers a capture
    // size of 1 or less.
    const int width = std::max(captureWidth / 2, 1);
    const int height = std::max(captureHeight / 2, 1);
    renderTexture = std::make_shared<engine::RenderTexture>(width, height, 24);
    auto image = std::make_shared<engine::UiTexture>();
    image->width = renderTexture->width();
    image->height = renderTexture->height();

    engine::Camera& camera = *m_Camera;
    camera.targetTexture = renderTexture;
    camera.Render();
    renderTexture->ReadPixels(image->rgba);
    // The target is set just for this one Render; afterwards the camera is left with none.
    camera.targetTexture = nullptr;
    if (!renderTexture->drawn())
        engine::Log::Warning("GallerySaver: nothing could be drawn, so the picture is blank");
    // Sets bytes 3, 7, 11 and so on, the alpha of each pixel, so whatever alpha the rendering left
    // does not show through in the preview or the PNG.
    for (std::size_t i = 3; i < image->rgba.size(); i += 4) image->rgba[i] = 255;  // an RGB picture

    const std::string name = uniqueFilename(rect.z, rect.w);
    image->name = name;
    ++image->revision;  // current for drawing

    if (imageholder) {
        imageholder->gameObject().SetActive(true);
        imageholder->texture = image;
    } else {
        // A missing preview is only logged; the picture is still saved and added to `pics`.
        engine::Log::Error("GallerySaver: no preview image to show the picture in");
    }
    CapturedImage picture(name, image);
    // One file at a time: the previous picture takes its free name before this one looks for one.
    FinishWrites();
    // The captures are evaluated here on the calling thread, including GalleryDirectory(), which
    // reads the settings store. The pixels are copied, so the job does not depend on the texture
    // the UI goes on using.
    picture.write = GalleryWrite::Start(
        [kind = format, width = image->width, height = image->height, rgba = image->rgba, header = rect,
         dir = GalleryDirectory(), name]() -> GalleryWrite::Outcome {
            GalleryWrite::Outcome outcome;
            const std::vector<std::uint8_t> bytes =
                PictureBytes(kind, width, height, rgba, header.z, header.w, outcome.error);
            // After an encoding error nothing is written, and the outcome carries that error with
            // its path left unset.
            if (outcome.error.empty()) outcome.path = SaveToGallery(dir, name, bytes, outcome.error);
            return outcome;
        });
    // Must come before the push_back, which moves `picture` and its write pointer away.
    lastWrite = picture.write;
    pics.push_back(std::move(picture));
}
