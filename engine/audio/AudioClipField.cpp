/*
 * Stores an audio clip field as the clip's name and loads the clip again when read. Text input is
 * wrapped as a JSON string and goes through FromJson, so both forms follow the same rules.
 */
#include "engine/audio/AudioClipField.h"

#include <fmt/format.h>

namespace engine {

namespace {

class AudioClipType final : public ValueType {
public:
    std::string Name() const override { return "AudioClip"; }
    json ToJson(const void* value) const override {
        const auto& clip = *static_cast<const AudioClipPtr*>(value);
        return clip ? json(clip->name()) : json(nullptr);
    }
    std::string ToText(const void* value) const override {
        const auto& clip = *static_cast<const AudioClipPtr*>(value);
        return clip ? clip->name() : "none";
    }
    bool FromJson(void* value, const json& in, ReadContext& ctx) const override {
        auto& clip = *static_cast<AudioClipPtr*>(value);
        if (in.is_null()) {
            clip.reset();
            return true;
        }
        if (!in.is_string()) {
            ctx.Problem("expected the name of an audio clip or null");
            return false;
        }
        const std::string name = in.get<std::string>();
        // "none" is what ToText prints for an empty field, so printed text reads back unchanged. A
        // clip file called "none" therefore cannot be chosen here.
        if (name.empty() || name == "none") {
            clip.reset();
            return true;
        }
        // Assigned before the check, so after a failed load the field still holds the empty clip
        // and writes its name back out.
        clip = AudioClip::Load(name);
        if (clip->missing()) {
            ctx.Problem(fmt::format("audio clip '{}' could not be loaded", name));
            return false;
        }
        return true;
    }
    bool FromText(void* value, std::string_view text, ReadContext& ctx) const override {
        return FromJson(value, json(std::string(text)), ctx);
    }
};

}  // namespace

const ValueType& ValueTypeFor<AudioClipPtr>::Get() {
    static const AudioClipType type;
    return type;
}

}  // namespace engine
