/*
 * Hides the menu canvases while the start-up video runs and brings them back afterwards. Start
 * begins an eight-second sequence, and either its end or a press seen in Update leads to Finish,
 * which restores the menu and switches this object off.
 */
#include "front_end/VideoLogo.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/kits/VideoPlayer.h"

using namespace engine;

void VideoLogo::describe(Fields& f) { f.field("canvases", &VideoLogo::canvases); }

void VideoLogo::Start() {
    if (!showlogo) return;
    ShowCanvases(false);
    playing_ = true;
    StartSequence(VideoLoop());
}

void VideoLogo::Update() {
    if (!playing_ || !Input::AnyPressDown()) return;
    // Without this the waiting VideoLoop could call Finish a second time.
    StopAllSequences();
    Finish();
}

Sequence VideoLogo::VideoLoop() {
    co_await Wait(8.0);
    Finish();
}

bool VideoLogo::playingOrJustEnded() const { return playing_ || endedFrame_ == Time::frameCount; }

void VideoLogo::Finish() {
    playing_ = false;
    // Lets playingOrJustEnded stay true for the rest of this frame, although playing_ is already
    // false.
    endedFrame_ = Time::frameCount;
    if (auto player = GetComponent<VideoPlayer>())
        player->SetEnabled(false);
    else
        Log::Errorf("VideoLogo: no VideoPlayer on {}", gameObject().Path());
    ShowCanvases(true);
    gameObject().SetActive(false);
}

void VideoLogo::ShowCanvases(bool show) {
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        if (!canvases[i]) {
            Log::Errorf("VideoLogo: canvases[{}] is missing on {}", i, gameObject().Path());
            continue;
        }
        canvases[i]->gameObject().SetActive(show);
    }
}
