/*
 * Runs the logo screen on the first entry of a run and skips it on later ones. Awake either
 * switches straight to the menu canvases or lets the bar run, Update fills it frame by frame, and
 * a full bar starts a sequence that waits before handing over. A press cancels that wait and takes
 * the same exit, StartMainCanvas, which picks the name screen or the menu from the stored
 * NameAdded value.
 */
#include "front_end/LogoPresetation.h"

#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"

using namespace engine;

namespace {

Ref<Image> BarImage(const Ref<GameObject>& filler, const GameObject& owner) {
    Ref<Image> image = filler->GetComponent<Image>();
    if (!image) Log::Errorf("LogoPresetation: loadingBarFiller {} has no Image (on {})", filler->Path(), owner.Path());
    return image;
}

}  // namespace

void LogoPresetation::describe(Fields& f) {
    f.field("mainCanvas", &LogoPresetation::mainCanvas);
    f.field("ExitCanvas", &LogoPresetation::ExitCanvas);
    f.field("NameCanvas", &LogoPresetation::NameCanvas);
    f.field("loadSceneAfter", &LogoPresetation::loadSceneAfter);
    f.field("loadobj", &LogoPresetation::loadobj);
    f.field("loadingBarFiller", &LogoPresetation::loadingBarFiller);
    f.field("Speed", &LogoPresetation::Speed);
    f.readOnly("execution", &LogoPresetation::running);
    f.op("StartMainCanvas", &LogoPresetation::StartMainCanvas);
}

void LogoPresetation::Awake() {
    SettingsStore& store = SettingsStore::Current();
    // The defaults go in only where a key is absent, so a stored name or confirmation is not reset
    // here.
    if (!store.HasKey("PlayerName")) store.SetString("PlayerName", "Tiger");
    if (!store.HasKey("NameAdded")) store.SetInt("NameAdded", 0);
    if (!firstLaunch) {
        mainCanvas->SetActive(true);
        ExitCanvas->SetActive(true);
        gameObject().SetActive(false);
        return;
    }
    firstLaunch = false;
    mainCanvas->SetActive(false);
    ExitCanvas->SetActive(false);
    execution = true;
}

void LogoPresetation::Start() {
    if (auto bar = BarImage(loadingBarFiller, gameObject())) bar->SetFillAmount(0.0f);
}

void LogoPresetation::Update() {
    // If the last update was in frame 41, a press in frame 42 counts; after a gap in updates the
    // first one is ignored.
    const bool shownBefore = lastUpdate_ == Time::frameCount - 1;
    lastUpdate_ = Time::frameCount;
    if (shownBefore && Input::AnyPressDown()) {
        execution = false;
        // Drops a pending StartMainCanvasLater, so the delayed hand-over cannot follow this
        // immediate one.
        StopAllSequences();
        StartMainCanvas();
        return;
    }
    if (!execution) return;
    Ref<Image> bar = BarImage(loadingBarFiller, gameObject());
    if (!bar) {
        execution = false;  // one error, not one a frame
        return;
    }
    // At the default Speed of 0.2 the bar takes about 5 seconds to fill.
    bar->SetFillAmount(bar->fillAmount() + Speed * Time::deltaTime);
    if (bar->fillAmount() < 1.0f) return;
    // Cleared before the sequence starts, otherwise each later frame would find a full bar and
    // start another.
    execution = false;
    loadobj->SetActive(false);
    StartSequence(StartMainCanvasLater());
}

Sequence LogoPresetation::StartMainCanvasLater() {
    co_await Wait(loadSceneAfter);
    StartMainCanvas();
}

void LogoPresetation::StartMainCanvas() {
    if (SettingsStore::Current().GetInt("NameAdded") != 0) {
        NameCanvas->SetActive(false);
        ExitCanvas->SetActive(true);
        mainCanvas->SetActive(true);
    } else {
        NameCanvas->SetActive(true);
    }
    gameObject().SetActive(false);
}
