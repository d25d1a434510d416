// Timeline assets: the bytes are written as a timeline file and loaded; a rejected file (or entry) must be
// reported with the file and the place, and a loaded timeline must answer its camera pose and activation
// at any time without trouble.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/kits/TimelineAsset.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::SharedEngine();
    const std::string file = (fuzz::ScratchDir() / "fuzzed.json").string();
    fuzz::WriteFile(file, data, size);
    engine::Log::Clear();

    const engine::TimelineAssetPtr timeline = engine::TimelineAsset::LoadFile(file, "fuzzed");
    const std::vector<std::string> errors = fuzz::TakeErrors();
    if (!timeline) fuzz::Require(!errors.empty(), "a rejected timeline logged no error");
    for (const std::string& error : errors)
        fuzz::Require(error.rfind(file + ": ", 0) == 0 && error.size() > file.size() + 2,
                      "an error does not name the file and the place: " + error);
    if (!timeline) return 0;

    double end = timeline->duration;
    for (const auto& key : timeline->camera) end = std::fmax(end, key.time);
    const double times[] = {-1.0, 0.0, end * 0.25, end * 0.5, end, end + 1.0,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (const double t : times) {
        if (auto pose = timeline->CameraAt(t)) {
            (void)pose->position;
        }
        for (const auto& track : timeline->activations) (void)track.ActiveAt(t);
    }
    for (const auto& key : timeline->camera) (void)timeline->CameraAt(key.time);
    engine::Log::Clear();
    return 0;
}
