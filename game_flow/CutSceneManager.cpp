/*
 * Runs one timeline cut-scene at a time on a chosen player. PlayFromTimelines checks both indices,
 * switches the cinematic camera on, starts the player and notes its length. Update then follows
 * that player's clock through directorindex for as long as checkingTime is set, and hands over to
 * AfterCutScene near the end. AfterCutScene undoes the set-up and lets the level manager's
 * behaviours carry on with the scene.
 */
#include "game_flow/CutSceneManager.h"

#include <algorithm>
#include <cstddef>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/kits/CinematicCameraController.h"
#include "engine/kits/TimelineAssetField.h"
#include "game_flow/LevelManager.h"

namespace Managers {

namespace {
// Gives an empty reference both for a missing camera object and for one without the controller, so
// callers need a single test.
engine::Ref<engine::CinematicCameraController> CinematicOn(const engine::Ref<engine::GameObject>& cam) {
    if (!cam) return {};
    return cam->GetComponent<engine::CinematicCameraController>();
}
}  // namespace

void CutSceneManager::PlayFromTimelines(int director, int timelineIndex) {
    // A player or timeline the scene does not provide is the calling script's mistake: nothing plays.
    if (director < 0 || static_cast<std::size_t>(director) >= timelinePlayers.size() ||
        !timelinePlayers[static_cast<std::size_t>(director)]) {
        engine::Log::Errorf("CutSceneManager on {}: no timeline player {} ({} players)", gameObject().name, director,
                            timelinePlayers.size());
        return;
    }
    if (timelines.empty() || timelineIndex < 0) {
        engine::Log::Errorf("CutSceneManager on {}: no timeline {} ({} timelines)", gameObject().name, timelineIndex,
                            timelines.size());
        return;
    }
    // An index past the end plays the last timeline: with 3 timelines, 7 becomes 2. The empty list
    // was turned away above, so size() - 1 cannot wrap round.
    const std::size_t chosen = std::min(static_cast<std::size_t>(timelineIndex), timelines.size() - 1);
    if (!timelines[chosen]) {
        engine::Log::Errorf("CutSceneManager on {}: timeline {} is empty", gameObject().name, chosen);
        return;
    }

    // Stored only once every check has passed, so a refused request leaves the tracking of a
    // running cut-scene as it was.
    directorindex = director;
    // The follow camera is switched off and back on here once it exists on `cam`.
    if (auto cinematic = CinematicOn(cam))
        cinematic->SetEnabled(true);
    else
        engine::Log::Error("CutSceneManager on " + gameObject().name + ": cam has no cinematic camera controller");

    engine::TimelinePlayer& player = *timelinePlayers[static_cast<std::size_t>(director)];
    if (!player.gameObject().activeInHierarchy()) {
        player.gameObject().SetActive(true);
        player.SetEnabled(true);
    }
    player.Play(timelines[chosen]);
    // Read after Play, so that length and position belong to the timeline just started.
    totalTime = player.duration();
    curntTime = player.time();
    checkingTime = true;
}

void CutSceneManager::Update() {
    if (!checkingTime) return;
    // directorindex is an exposed field; a negative value turns into a huge unsigned one here and
    // fails the size test below.
    const auto index = static_cast<std::size_t>(directorindex);
    if (index >= timelinePlayers.size() || !timelinePlayers[index]) {
        engine::Log::Error("CutSceneManager on " + gameObject().name + ": the timeline player in use is gone");
        checkingTime = false;
        return;
    }
    // A 12-second timeline ends at 11. One of 0.8 seconds gives a limit of -0.2 and so ends at the
    // first check.
    curntTime = timelinePlayers[index]->time();
    // One second early, so the follow camera has settled when the story resumes.
    if (curntTime >= totalTime - 1.0) {
        AfterCutScene();
        checkingTime = false;
    }
}

// Also exposed as an operation, so it may run with no cut-scene playing; each step therefore tests
// its own target first.
void CutSceneManager::AfterCutScene() {
    const auto index = static_cast<std::size_t>(directorindex);
    if (index < timelinePlayers.size() && timelinePlayers[index]) timelinePlayers[index]->SetEnabled(false);
    if (auto cinematic = CinematicOn(cam)) cinematic->SetEnabled(false);
    if (m_TalkPanel && m_TalkPanel->activeInHierarchy()) m_TalkPanel->SetActive(false);
    if (LevelManager::instance)
        LevelManager::instance->lbehaviours.AfterCutSceneLogic();
    else
        engine::Log::Error("CutSceneManager on " + gameObject().name + ": no level manager to restore the scene");
}

void CutSceneManager::describe(engine::Fields& f) {
    f.field("timelinePlayers", &CutSceneManager::timelinePlayers);
    f.field("timelines", &CutSceneManager::timelines);
    f.field("cam", &CutSceneManager::cam);
    f.field("m_TalkPanel", &CutSceneManager::m_TalkPanel);
    f.field("directorindex", &CutSceneManager::directorindex);
    f.field("curntTime", &CutSceneManager::curntTime);
    f.field("totalTime", &CutSceneManager::totalTime);
    f.field("checkingTime", &CutSceneManager::checkingTime);
    f.op("AfterCutScene", &CutSceneManager::AfterCutScene);
    f.op("PlayFromTimelines", &CutSceneManager::PlayFromTimelinesBound);
}

}  // namespace Managers
