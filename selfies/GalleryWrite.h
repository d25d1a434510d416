#pragma once
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

// One gallery picture's file, encoded and written on a worker thread so that the shutter does not
// hold the game up for the PNG's compression. The worker touches nothing of the game's and never
// writes to the log: what went wrong comes back with the result and is logged on the main thread,
// once, by whoever waits for it first (the picture's file asked for, the gallery opened, the next
// picture taken, or the picture dropped when its scene goes).
class GalleryWrite {
public:
    // The encoding's and writing's result, as the worker hands it back.
    struct Outcome {
        std::filesystem::path path;  // empty when nothing was written
        std::string error;           // empty when all went well
    };

    // Runs `job` on a worker thread (here and now when no thread can be had). The job owns what it
    // works on (its own copy of the pixels) and must not touch the log or the game.
    static std::shared_ptr<GalleryWrite> Start(std::function<Outcome()> job);
    // Waits for it: the path written, or empty (with the reason logged, the first time).
    const std::filesystem::path& Finish();
    bool finished() const { return finished_; }

    GalleryWrite() = default;
    ~GalleryWrite();  // waits: a picture is never left half written
    GalleryWrite(const GalleryWrite&) = delete;
    GalleryWrite& operator=(const GalleryWrite&) = delete;

private:
    std::future<Outcome> future_;
    std::filesystem::path path_;
    bool finished_ = false;
};
