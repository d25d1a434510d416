/*
 * Rebuilds a recorded run by feeding its starting state and per-frame changes to an engine.
 * MakeStore, ApplyTimeZone and the first Prepare set up the store, zone and screen; Run then steps
 * the engine up to the recording's end frame. Before each frame it applies whatever the recording
 * holds for that number, and frames without an entry still run.
 */
#include "app/InputReplayer.h"

#include <cstdlib>
#include <ctime>

#include "engine/Engine.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"

namespace app {

std::unique_ptr<engine::SettingsStore> InputReplayer::MakeStore() const {
    auto store = engine::SettingsStore::InMemory();
    for (const auto& [key, value] : recording_.settings) {
        if (const int* i = std::get_if<int>(&value))
            store->SetInt(key, *i);
        else
            store->SetString(key, std::get<std::string>(value));
    }
    return store;
}

void InputReplayer::ApplyTimeZone() const {
    if (recording_.timeZone.empty()) return;
    ::setenv("TZ", recording_.timeZone.c_str(), 1);
    ::tzset();
}

void InputReplayer::Prepare(engine::Engine& engine) const {
    Prepare(engine, {recording_.screenWidth, recording_.screenHeight});
}

void InputReplayer::Prepare(engine::Engine& engine, glm::ivec2 screen) {
    if (auto* ui = engine.GetSystem<engine::UiSystem>()) ui->SetScreenSize(screen.x, screen.y);
}

void InputReplayer::Run(engine::Engine& engine, ReplayClock& clock, const std::function<void(bool)>& focus,
                        const std::function<void()>& frameDone) {
    const std::int64_t end = endFrame();
    std::size_t next = 0;
    // The step carries over: a dt recorded at frame 1 lasts until another entry sets one.
    float dt = engine.frameStep;
    for (std::int64_t frame = engine::Time::frameCount + 1; frame <= end; ++frame) {
        // The cursor moves only on an exact match, so entries must ascend and none may lie before
        // the engine's next frame, or all later ones would be passed over.
        if (next < recording_.frames.size() && recording_.frames[next].frame == frame) {
            const RecordedFrame& f = recording_.frames[next++];
            if (f.dt) dt = *f.dt;
            if (f.focus && focus) focus(*f.focus);
            if (f.clockJump != 0) clock.Jump(f.clockJump);
            engine::SettingsStore& store = engine::SettingsStore::Current();
            for (const auto& [key, value] : f.settings) {
                if (const int* i = std::get_if<int>(&value))
                    store.SetInt(key, *i);
                else
                    store.SetString(key, std::get<std::string>(value));
            }
            for (const std::string& key : f.deletedKeys) store.DeleteKey(key);
            if (f.timeScale) engine::Time::timeScale = *f.timeScale;
            if (f.screen) Prepare(engine, *f.screen);
            // Settings, time scale and screen size are already in place here, so the loading scene
            // sees them.
            if (f.scene && !engine.scenes().LoadSceneNow(*f.scene))
                engine::Log::Errorf("Replay: the recorded scene '{}' could not be loaded", *f.scene);
            for (const engine::InputEvent& e : f.events) engine::Input::Queue(e);
        }
        engine.Frame(dt);
        if (frameDone) frameDone();
    }
}

}  // namespace app
