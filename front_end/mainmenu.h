#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

class Allads;
class LogoPresetation;
class VideoLogo;

// The main menu: play, menu music on/off, rating, reset of all data (after a confirmation) and the exit
// confirmation on the back key. The click sound plays on this object's audio source; the store page the
// rating button opens is one of the game's links (content/settings/links.json).
class mainmenu : public engine::Behaviour {
public:
    engine::Ref<engine::Canvas> exitscreen;          // the exit confirmation, hidden by disabling the canvas
    engine::Ref<engine::GameObject> playerButton;    // the play button, shown 4 s after the menu starts
    engine::AudioClipPtr click;
    engine::Ref<engine::GameObject> resetPanel;
    engine::Ref<engine::GameObject> resetConfirm;    // "Delete all progress?" with Delete and Cancel
    engine::Ref<engine::AudioSource> music;          // the menu music
    engine::Ref<engine::Image> volum;                // the sound button's picture
    engine::Ref<engine::Text> volumLabel;            // its caption: "SOUND ON" / "SOUND OFF"
    engine::Sprite on;
    engine::Sprite off;
    // The start-up screens in front of the menu: a back press made over them skips them and never asks
    // to exit.
    engine::Ref<VideoLogo> videoLogo;
    engine::Ref<LogoPresetation> logoScreen;

    void Start() override;
    void Update() override;

    void PlayLevel();
    void sound();
    void Exiitscreen();
    void Exit();
    void noexit();
    void Rateus();
    void more();
    void yt();
    void AskResetData();
    void ResetData();
    void CancelResetData();
    void ClosePanel();

    int soundPresses() const { return x; }

    static void describe(engine::Fields& f);

private:
    int x = 0;  // presses of the sound button since the scene started
    bool backSkipped_ = false;  // the held back key went down over the start-up screens

    engine::Sequence ShowPlayButton();
    void ShowSound(bool soundOn);
    bool StartUpScreensShowing() const;
    void Click();
    static Allads* Ads();
};
