/*
 * Reads cut-scene timelines from JSON and answers what the camera pose and object activity are at
 * a given time. Load looks in a cache keyed by name, then goes through LoadFile to Parse, which
 * reads each section entry by entry with a Reader and drops the entries that have problems.
 * Problems go through Report to the log and, while CheckAll runs, to its list as well. CheckAll
 * calls LoadFile directly, so a check neither reads nor fills the cache. The content root and the
 * cache are shared by the whole process, and changing the root empties the cache.
 */
#include "engine/kits/TimelineAsset.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/JsonError.h"
#include "engine/Log.h"

#ifndef SCHOOLDAY_CONTENT_DIR
// Used when the build does not define the folder: a relative path, so it is resolved against the
// working directory.
#define SCHOOLDAY_CONTENT_DIR "content"
#endif

namespace engine {

namespace {

using nlohmann::json;

// The content check's list while it reads the timelines; every problem is logged as well.
std::vector<std::string>* checkProblems = nullptr;

// Formats the problem once, so the log and the check's list carry the same text. Outside CheckAll
// the list pointer is null and the problem is only logged.
template <class... Args>
void Report(fmt::format_string<Args...> format, Args&&... args) {
    std::string text = fmt::format(format, std::forward<Args>(args)...);
    if (checkProblems) checkProblems->push_back(text);
    Log::Error(text);
}

// The bound lies below the largest float (about 3.4e38), so a number that passes stays finite when
// it is narrowed from double.
bool FitsFloat(const json& v) { return v.is_number() && std::fabs(v.get<double>()) < 1e30; }

// Reads one entry's fields, logging each problem with the file and the field's place.
class Reader {
public:
    // Keeps a reference to the source name, which must outlive the reader; the place is moved in,
    // so a temporary will do.
    Reader(const std::string& source, std::string where) : source_(source), where_(std::move(where)) {}
    bool ok = true;

    // Joins the place and the field with a dot only when both are there: "camera[0]" and "time"
    // give "camera[0].time", while an empty place gives just "duration". It also clears `ok`,
    // which callers test before they use the values they read.
    void Fail(const std::string& field, const std::string& problem) {
        const char* dot = where_.empty() || field.empty() ? "" : ".";
        Report("{}: {}{}{}: {}", source_, where_, dot, field, problem);
        ok = false;
    }
    // An empty result means either absent or wrong. Absence of an optional field leaves `ok` set,
    // but a value of the wrong type fails the entry even when the field is optional.
    std::optional<double> Number(const json& j, const char* field, bool required = true) {
        auto it = j.find(field);
        if (it == j.end()) {
            if (required) Fail(field, "missing");
            return std::nullopt;
        }
        if (!it->is_number() || !std::isfinite(it->get<double>())) {
            Fail(field, "expected a number");
            return std::nullopt;
        }
        return it->get<double>();
    }
    std::optional<std::string> Text(const json& j, const char* field, bool required = true) {
        auto it = j.find(field);
        if (it == j.end()) {
            if (required) Fail(field, "missing");
            return std::nullopt;
        }
        if (!it->is_string() || it->get<std::string>().empty()) {
            Fail(field, "expected a non-empty text");
            return std::nullopt;
        }
        return it->get<std::string>();
    }
    std::optional<glm::vec3> Vec3(const json& j, const char* field) {
        auto it = j.find(field);
        if (it == j.end()) {
            Fail(field, "missing");
            return std::nullopt;
        }
        if (!it->is_array() || it->size() != 3 || !std::all_of(it->begin(), it->end(), FitsFloat)) {
            Fail(field, "expected three numbers [x, y, z]");
            return std::nullopt;
        }
        return glm::vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
    }

private:
    const std::string& source_;
    std::string where_;
};

std::optional<TimelineAsset::After> ParseAfter(const std::string& text) {
    if (text == "leave") return TimelineAsset::After::Leave;
    if (text == "revert") return TimelineAsset::After::Revert;
    if (text == "active") return TimelineAsset::After::Active;
    if (text == "inactive") return TimelineAsset::After::Inactive;
    return std::nullopt;
}

// Null both for an absent section and for one that is not a list; only the second is reported.
// Either way the caller skips that section and the rest of the timeline still loads. The pointer
// leads into `root`, so it is valid only as long as that is.
const json* ListOf(const json& root, const char* field, const std::string& source) {
    auto it = root.find(field);
    if (it == root.end()) return nullptr;
    if (!it->is_array()) {
        Report("{}: {}: expected a list", source, field);
        return nullptr;
    }
    return &*it;
}

// A static inside a function is built on first use, so it is ready even when another file's static
// initialiser asks for a timeline.
std::map<std::string, TimelineAssetPtr>& cache() {
    static std::map<std::string, TimelineAssetPtr> c;
    return c;
}

std::string& contentRoot() {
    static std::string root = SCHOOLDAY_CONTENT_DIR;
    return root;
}

}  // namespace

// The end is exclusive: with [1, 4) alone the object is off at 4, and with [4, 6) added it is on
// there. Stretches may overlap or stand in any order, since one match is enough.
bool TimelineAsset::ActivationTrack::ActiveAt(double t) const {
    for (const auto& [start, end] : stretches)
        if (t >= start && t < end) return true;
    return false;
}

std::optional<TimelineAsset::Pose> TimelineAsset::CameraAt(double t) const {
    if (camera.empty()) return std::nullopt;
    // Written as "not after the first key" so that a NaN time lands here too instead of past the last key.
    if (!(t > camera.front().time)) return Pose{camera.front().position, camera.front().rotation};
    if (t >= camera.back().time) return Pose{camera.back().position, camera.back().rotation};
    // Finds the first key later than t, which relies on the keys being sorted by time. The two
    // returns above ensure that a key exists on both sides. Where several keys share a time, the
    // last of them becomes `a`, so two keys at one time make a cut instead of a blend.
    auto next = std::upper_bound(camera.begin(), camera.end(), t,
                                 [](double value, const CameraKey& k) { return value < k.time; });
    const CameraKey& b = *next;
    const CameraKey& a = *(next - 1);
    const double span = b.time - a.time;
    // The share of the way from `a` to `b`: with keys at 0, 2 and 6 and t = 3, a is at 2, b at 6,
    // and f = (3 - 2) / 4 = 0.25.
    const float f = span > 0.0 ? static_cast<float>((t - a.time) / span) : 1.0f;
    return Pose{glm::mix(a.position, b.position, f), glm::slerp(a.rotation, b.rotation, f)};
}

TimelineAssetPtr TimelineAsset::Parse(const json& root, const std::string& name, const std::string& source) {
    if (!root.is_object()) {
        Report("{}: a timeline must be a JSON object", source);
        return nullptr;
    }
    auto asset = std::make_shared<TimelineAsset>();
    asset->name = name;
    // The latest time among accepted entries; rejected ones do not lengthen the timeline.
    double end = 0.0;

    if (const json* keys = ListOf(root, "camera", source)) {
        for (size_t i = 0; i < keys->size(); ++i) {
            const json& k = (*keys)[i];
            Reader r(source, fmt::format("camera[{}]", i));
            if (!k.is_object()) {
                r.Fail("", "expected an object");
                continue;
            }
            auto time = r.Number(k, "time");
            auto position = r.Vec3(k, "position");
            auto rotation = r.Vec3(k, "rotation");
            // Tested before `ok` is looked at, so one pass reports all the problems of an entry
            // and not just the first.
            if (time && *time < 0) r.Fail("time", "must not be negative");
            // Each failed read above has cleared `ok`, so past this line the optionals hold values
            // and can be dereferenced.
            if (!r.ok) continue;
            asset->camera.push_back({*time, *position, glm::quat(glm::radians(*rotation))});
            end = std::max(end, *time);
        }
        // CameraAt searches by time, while the file may list keys in any order. The stable sort
        // keeps keys of equal time in file order, which decides which side of a cut comes first.
        std::stable_sort(asset->camera.begin(), asset->camera.end(),
                         [](const CameraKey& a, const CameraKey& b) { return a.time < b.time; });
    }

    if (const json* clips = ListOf(root, "activation", source)) {
        for (size_t i = 0; i < clips->size(); ++i) {
            const json& c = (*clips)[i];
            Reader r(source, fmt::format("activation[{}]", i));
            if (!c.is_object()) {
                r.Fail("", "expected an object");
                continue;
            }
            auto object = r.Text(c, "object");
            auto start = r.Number(c, "start");
            auto stop = r.Number(c, "end");
            auto afterText = r.Text(c, "after", false);
            std::optional<After> after;
            if (afterText && !(after = ParseAfter(*afterText)))
                r.Fail("after", fmt::format("'{}' is not one of leave, revert, active, inactive", *afterText));
            if (start && stop && !(*start >= 0 && *stop > *start))
                r.Fail("end", "a stretch needs 0 <= start < end");
            if (!r.ok) continue;
            // Entries that name the same object share one track. Two entries for "/Level/Bus", 1
            // to 4 and 6 to 8, give one track with two stretches.
            auto track = std::find_if(asset->activations.begin(), asset->activations.end(),
                                      [&](const ActivationTrack& t) { return t.object == *object; });
            if (track == asset->activations.end()) {
                asset->activations.push_back({*object, {}, After::Leave});
                track = asset->activations.end() - 1;
            }
            track->stretches.emplace_back(*start, *stop);
            // The last accepted entry that names an "after" wins; an entry without one leaves the
            // earlier choice alone.
            if (after) track->after = *after;
            end = std::max(end, *stop);
        }
    }

    if (const json* keys = ListOf(root, "animation", source)) {
        for (size_t i = 0; i < keys->size(); ++i) {
            const json& k = (*keys)[i];
            Reader r(source, fmt::format("animation[{}]", i));
            if (!k.is_object()) {
                r.Fail("", "expected an object");
                continue;
            }
            AnimationKey key;
            auto object = r.Text(k, "object");
            auto time = r.Number(k, "time");
            if (time && *time < 0) r.Fail("time", "must not be negative");
            int kinds = 0;
            const std::pair<const char*, AnimationKey::Kind> names[] = {{"trigger", AnimationKey::Kind::Trigger},
                                                                        {"bool", AnimationKey::Kind::Bool},
                                                                        {"int", AnimationKey::Kind::Int},
                                                                        {"float", AnimationKey::Kind::Float}};
            for (const auto& [field, kind] : names) {
                // Counts the fields present, even one whose text is bad, so an empty "trigger" is
                // reported once for its text and not also as a missing kind.
                if (!k.contains(field)) continue;
                ++kinds;
                if (auto p = r.Text(k, field)) {
                    key.parameter = *p;
                    key.kind = kind;
                }
            }
            if (kinds != 1) r.Fail("", "needs exactly one of trigger, bool, int, float");
            // A trigger needs no value. For the rest the order of the branches matters: an int of
            // 2.5 or 1e20 is caught before the general number branch would take it, while 3.0
            // passes as whole. A bool takes only true or false, stored as 1 or 0, so the number 1
            // is refused.
            if (kinds == 1 && key.kind != AnimationKey::Kind::Trigger) {
                auto v = k.find("value");
                if (v == k.end())
                    r.Fail("value", "missing");
                else if (key.kind == AnimationKey::Kind::Bool && v->is_boolean())
                    key.value = v->get<bool>() ? 1.0f : 0.0f;
                else if (key.kind == AnimationKey::Kind::Int && v->is_number() &&
                         !(v->get<double>() == std::floor(v->get<double>()) && std::fabs(v->get<double>()) <= 16777216.0))
                    // Kept as a float on the way: whole numbers that a float holds exactly.
                    r.Fail("value", "expected a whole number between -16777216 and 16777216");
                else if (key.kind != AnimationKey::Kind::Bool && FitsFloat(*v))
                    key.value = v->get<float>();
                else
                    r.Fail("value", key.kind == AnimationKey::Kind::Bool ? "expected true or false" : "expected a number");
            }
            if (!r.ok) continue;
            key.object = *object;
            key.time = *time;
            asset->animations.push_back(key);
            end = std::max(end, *time);
        }
        // Stable, so keys set for the same moment stay in the order the file gives them.
        std::stable_sort(asset->animations.begin(), asset->animations.end(),
                         [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
    }

    // A stated duration replaces this even when it is shorter than the last key. A bad or negative
    // one is reported and the computed end stays.
    asset->duration = end;
    if (root.contains("duration")) {
        Reader r(source, "");
        if (auto d = r.Number(root, "duration")) {
            if (*d < 0)
                Report("{}: duration: must not be negative", source);
            else
                asset->duration = *d;
        }
    }
    return asset;
}

TimelineAssetPtr TimelineAsset::LoadFile(const std::string& file, const std::string& name) {
    std::ifstream in(file);
    if (!in) {
        Report("Timeline '{}' not found: {}", name, file);
        return nullptr;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    std::optional<json> root = ParseContentJson(text, error, "not valid JSON", /*allowComments=*/false);
    if (!root) {
        Report("{}: {}", file, error);
        return nullptr;
    }
    return Parse(*root, name, file);
}

TimelineAssetPtr TimelineAsset::Load(const std::string& name) {
    // Only successful loads are cached, so a missing or broken file is read and reported again on
    // each call.
    if (auto it = cache().find(name); it != cache().end()) return it->second;
    // The empty test comes first because front() needs at least one character. An inner slash is
    // allowed: "intro/bus" reads timelines/intro/bus.json.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        Log::Errorf("Timeline name '{}' is not valid", name);
        return nullptr;
    }
    auto asset = LoadFile(PathOf(name), name);
    if (asset) cache().emplace(name, asset);
    return asset;
}

// Assets already handed out live on through their shared pointers; the next Load of a name reads
// its file again.
void TimelineAsset::ClearCache() { cache().clear(); }

void TimelineAsset::SetContentRoot(const std::string& folder) {
    contentRoot() = folder;
    // Cache keys are bare names without the folder, so entries from the old root would otherwise
    // answer for the new one.
    cache().clear();
}

const std::string& TimelineAsset::ContentRoot() { return contentRoot(); }

std::string TimelineAsset::PathOf(const std::string& name) { return contentRoot() + "/timelines/" + name + ".json"; }

std::vector<std::string> TimelineAsset::CheckAll(const std::string& contentDir) {
    std::vector<std::string> problems;
    const std::filesystem::path folder = std::filesystem::path(contentDir) / "timelines";
    std::error_code ec;
    // The error_code forms used here report through `ec` instead of throwing.
    if (!std::filesystem::is_directory(folder, ec)) return problems;  // a game without cut-scenes is no fault
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) problems.push_back(fmt::format("{}: cannot be listed: {}", folder.string(), ec.message()));
    // Directory order is unspecified; sorting gives the problems the same order on each run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Set only around the load, because it points at a local list that is gone once this
        // function returns.
        checkProblems = &problems;
        LoadFile(f.string(), f.stem().string());
        checkProblems = nullptr;
    }
    return problems;
}

}  // namespace engine
