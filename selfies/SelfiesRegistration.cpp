/*
 * Makes the selfie components known to the engine's type registry and lists GallerySaver's statics
 * in the global table, where the picture settings go in by address and the capture's state through
 * getters.
 */
#include "selfies/SelfiesRegistration.h"

#include "engine/StaticFields.h"
#include "engine/TypeRegistry.h"
#include "selfies/GallerySaver.h"
#include "selfies/MakeSelfiePoze.h"
#include "selfies/TakeSelfie.h"

void RegisterSelfiesTypes(engine::TypeRegistry& registry) {
    registry.Register<MakeSelfiePoze>();
    registry.Register<TakeSelfie>();
    auto& statics = engine::StaticFields::Global();
    statics.Register("GallerySaver.format", &GallerySaver::format);
    statics.Register("GallerySaver.folder", &GallerySaver::folder);
    statics.Register("GallerySaver.captureWidth", &GallerySaver::captureWidth);
    statics.Register("GallerySaver.captureHeight", &GallerySaver::captureHeight);
    statics.Register("GallerySaver.counter", &GallerySaver::counter);
    // The capture's own state, read only: the target's size ("WIDTHxHEIGHT" or none) and the rectangle.
    statics.RegisterGetter("GallerySaver.renderTexture", [] {
        // Taken by reference and tested first, as there may be no target: one of 640 by 480 reads
        // "640x480".
        const auto& target = GallerySaver::renderTexture;
        return target ? std::to_string(target->width()) + "x" + std::to_string(target->height()) : std::string("none");
    });
    // The rectangle is converted to a glm::vec4 afresh at each call.
    statics.RegisterGetter("GallerySaver.rect", [] { return glm::vec4(GallerySaver::rect); });
}
