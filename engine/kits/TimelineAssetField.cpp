/*
 * Lets the field system read and write a TimelineAssetPtr as the timeline's name; text input is
 * wrapped as a JSON string and goes through FromJson, so both forms follow the same rules.
 */
#include "engine/kits/TimelineAssetField.h"

#include <fmt/format.h>

namespace engine {

namespace {

class TimelineAssetType final : public ValueType {
public:
    std::string Name() const override { return "TimelineAsset"; }
    json ToJson(const void* value) const override {
        const auto& asset = *static_cast<const TimelineAssetPtr*>(value);
        return asset ? json(asset->name) : json(nullptr);
    }
    std::string ToText(const void* value) const override {
        const auto& asset = *static_cast<const TimelineAssetPtr*>(value);
        return asset ? asset->name : "none";
    }
    bool FromJson(void* value, const json& in, ReadContext& ctx) const override {
        auto& asset = *static_cast<TimelineAssetPtr*>(value);
        if (in.is_null()) {
            asset.reset();
            return true;
        }
        if (!in.is_string()) {
            ctx.Problem("expected the name of a timeline or null");
            return false;
        }
        const std::string name = in.get<std::string>();
        // "none" is what ToText prints for a null pointer, so printed text can be read back in.
        if (name.empty() || name == "none") {
            asset.reset();
            return true;
        }
        // The pointer is assigned before the check, so a failed load leaves the field null, while
        // a value of the wrong JSON type above leaves it as it was.
        asset = TimelineAsset::Load(name);
        if (!asset) {
            ctx.Problem(fmt::format("timeline '{}' could not be loaded", name));
            return false;
        }
        return true;
    }
    bool FromText(void* value, std::string_view text, ReadContext& ctx) const override {
        return FromJson(value, json(std::string(text)), ctx);
    }
};

}  // namespace

const ValueType& ValueTypeFor<TimelineAssetPtr>::Get() {
    // Built on the first call and shared by every field of this type, which works because it holds
    // no data of its own.
    static const TimelineAssetType type;
    return type;
}

}  // namespace engine
