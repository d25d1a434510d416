#include "selfies/GalleryWrite.h"

#include <system_error>
#include <utility>

#include "engine/Log.h"

std::shared_ptr<GalleryWrite> GalleryWrite::Start(std::function<Outcome()> job) {
    auto write = std::make_shared<GalleryWrite>();
    auto shared = std::make_shared<std::function<Outcome()>>(std::move(job));
    auto run = [shared]() -> Outcome {
        try {
            return (*shared)();
        } catch (const std::exception& e) {  // out of memory, a file system error: reported, never thrown on
            return {{}, std::string("GallerySaver: the picture could not be written: ") + e.what()};
        }
    };
    try {
        write->future_ = std::async(std::launch::async, run);
    } catch (const std::system_error&) {
        // No thread to be had: the picture is written here, as it would have been on the worker.
        std::promise<Outcome> done;
        done.set_value(run());
        write->future_ = done.get_future();
    }
    return write;
}

const std::filesystem::path& GalleryWrite::Finish() {
    if (finished_) return path_;
    finished_ = true;
    if (!future_.valid()) return path_;
    Outcome outcome = future_.get();
    if (!outcome.error.empty()) engine::Log::Error(outcome.error);
    path_ = std::move(outcome.path);
    return path_;
}

GalleryWrite::~GalleryWrite() { Finish(); }
