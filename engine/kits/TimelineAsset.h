#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

namespace engine {

// A cut-scene: camera keyframes, objects switched on for stretches of time, and
// animator parameters set at given times. Stored as JSON in content/timelines/:
//
//   { "duration": 10,
//     "camera":     [ { "time": 0, "position": [0, 2, -6], "rotation": [10, 0, 0] }, ... ],
//     "activation": [ { "object": "/Level/Bus", "start": 1, "end": 4, "after": "leave" }, ... ],
//     "animation":  [ { "object": "/Tina", "time": 2, "trigger": "wave" },
//                     { "object": "/Tina", "time": 3, "bool": "sitting", "value": true }, ... ] }
//
// Rotations are Euler angles in degrees. An object is active while the time is in
// one of its [start, end) stretches and inactive outside them; "after" says what it
// is once the timeline stops: "leave" (as it was last set, the default), "revert"
// (as before the timeline played), "active" or "inactive". Without "duration" the
// timeline lasts until its last key or stretch ends.
class TimelineAsset {
public:
    struct CameraKey {
        double time = 0.0;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    enum class After { Leave, Revert, Active, Inactive };
    struct ActivationTrack {
        std::string object;  // scene path
        std::vector<std::pair<double, double>> stretches;
        After after = After::Leave;
        bool ActiveAt(double t) const;
    };
    struct AnimationKey {
        enum class Kind { Trigger, Bool, Int, Float };
        std::string object;  // scene path of the object with the animator
        double time = 0.0;
        Kind kind = Kind::Trigger;
        std::string parameter;
        float value = 0.0f;  // for Bool: 0 or 1
    };
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
    };

    std::string name;
    double duration = 0.0;
    std::vector<CameraKey> camera;             // by time
    std::vector<ActivationTrack> activations;  // one per object
    std::vector<AnimationKey> animations;      // by time

    // The camera pose at time t, between the keys around it; none without keys.
    std::optional<Pose> CameraAt(double t) const;

    // content/timelines/<name>.json, cached. Problems are logged with file and field;
    // bad entries are left out. Null when the file is missing or is not a JSON object.
    static std::shared_ptr<const TimelineAsset> Load(const std::string& name);
    static std::shared_ptr<const TimelineAsset> LoadFile(const std::string& file, const std::string& name);
    static std::shared_ptr<const TimelineAsset> Parse(const nlohmann::json& json, const std::string& name,
                                                      const std::string& source);
    static void ClearCache();
    // Folder that holds "timelines/"; the source tree's content folder unless changed (--content).
    static void SetContentRoot(const std::string& folder);
    static const std::string& ContentRoot();
    static std::string PathOf(const std::string& name);
    // Every problem of every <contentDir>/timelines/*.json, for the content check (each is logged too).
    static std::vector<std::string> CheckAll(const std::string& contentDir);
};

using TimelineAssetPtr = std::shared_ptr<const TimelineAsset>;

}  // namespace engine
