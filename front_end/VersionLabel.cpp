/*
 * Joins "v" and the SCHOOLDAY_VERSION literal at compile time and writes the result into the
 * object's Text when the component awakes.
 */
#include "front_end/VersionLabel.h"

#include "SchooldayVersion.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"

void VersionLabel::Awake() {
    if (auto text = GetComponent<engine::Text>())
        text->text = "v" SCHOOLDAY_VERSION;
    else
        engine::Log::Errorf("VersionLabel on '{}' has no Text to write the version into", gameObject().name);
}

void VersionLabel::describe(engine::Fields&) {}
