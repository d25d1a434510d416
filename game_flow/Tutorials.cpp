/*
 * Steps through the tutorial pages, the children of tutorialPanel, one per tutorialOk call, and
 * closes the panel after the last. Each call also stores 0 under "Tutorial", even when no panel is
 * set.
 */
#include "game_flow/Tutorials.h"

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Transform.h"

void Tutorials::tutorialOk() {
    engine::SettingsStore::Current().SetInt("Tutorial", 0);
    if (!tutorialPanel) {
        engine::Log::Error("Tutorials on " + gameObject().name + ": tutorialPanel is not set");
        return;
    }
    engine::GameObject& panel = tutorialPanel->gameObject();
    engine::Transform& pages = panel.transform();
    // With three pages, calls one to three show pages 0 to 2 and the fourth closes the panel. A
    // panel without pages closes at once.
    if (progress > pages.childCount() - 1) {
        panel.SetActive(false);
        return;
    }
    if (progress < 0) {
        engine::Log::Error("Tutorials on " + gameObject().name + ": progress is negative");
        return;
    }
    panel.SetActive(true);
    pages.GetChild(progress).gameObject().SetActive(true);
    if (progress > 0) pages.GetChild(progress - 1).gameObject().SetActive(false);
    ++progress;
}

void Tutorials::describe(engine::Fields& f) {
    f.field("tutorialPanel", &Tutorials::tutorialPanel);
    f.field("progress", &Tutorials::progress);
    f.op("tutorialOk", &Tutorials::tutorialOk);
}
