#pragma once
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/ui/Canvas.h"

// Plays the start-up video over the main menu: the menu's canvases stay hidden while it runs.
// The video player sits on this component's own object. Any press (key, click, touch, pad button) ends
// the video at once.
class VideoLogo : public engine::Behaviour {
public:
    // True at launch; cleared for good by the returns to the main menu from the level selection and
    // the play scene, so that later entries show the menu at once.
    static inline bool showlogo = true;

    std::vector<engine::Ref<engine::Canvas>> canvases;  // hidden while the video plays

    void Start() override;
    void Update() override;

    bool playing() const { return playing_; }
    // Playing, or ended in this frame (by its time or by a press).
    bool playingOrJustEnded() const;

    static void describe(engine::Fields& f);

private:
    bool playing_ = false;
    std::int64_t endedFrame_ = -1;

    engine::Sequence VideoLoop();
    void Finish();
    void ShowCanvases(bool show);
};
