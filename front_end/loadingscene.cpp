/*
 * Runs the scene load as a sequence that resumes once per frame, copying the load's progress to
 * the bar until the operation reports done.
 */
#include "front_end/loadingscene.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"

using namespace engine;

void loadingscene::describe(Fields& f) {
    f.field("loadobj", &loadingscene::loadobj);
    f.field("loadingBarFiller", &loadingscene::loadingBarFiller);
    f.field("levelName", &loadingscene::levelName);
}

void loadingscene::Start() { StartSequence(LoadPlayScene()); }

Sequence loadingscene::LoadPlayScene() {
    Ref<Image> bar = loadingBarFiller->GetComponent<Image>();
    if (!bar) Log::Errorf("loadingscene: loadingBarFiller {} has no Image", loadingBarFiller->Path());
    const auto load = Engine::Get().scenes().LoadSceneAsync(kPlaySceneIndex);
    // Without an Image the bar is skipped, but the load is still awaited.
    while (!load->isDone) {
        if (bar) {
            bar->SetFillAmount(load->progress);
            // For example, progress 0.5 shows half a bar, while 0.85 shows a full one.
            if (bar->fillAmount() > 0.8f) bar->SetFillAmount(1.0f);  // the last stretch shows as full
        }
        co_await NextFrame();
    }
    // Leaves loadobj active after a failure.
    if (load->failed) co_return;  // the scene manager has said why
    Log::Info("Loading complete");
    loadobj->SetActive(false);
}
