/*
 * Plays a two-person conversation one exchange at a time, as a coroutine hosted by the level
 * manager. InitateDialog must come first to set the panel, button and speakers; each Dialog call
 * then locks the joystick and starts an exchange of up to two lines. The iterator carries the
 * position from one press to the next, and SpeakLine advances it. CloseDialog hides the panel and
 * button, gives the joystick back and, if asked, tells the level.
 */
#include "npc/DialogSystem.h"

#include <exception>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"

namespace Serialized::Dialog {

using engine::Log;
using engine::Ref;

namespace {

// A conversation that was never armed has no panel or button: nothing to show or hide.
void SetActiveIfThere(const Ref<engine::GameObject>& object, bool value) {
    if (object) object->SetActive(value);
}

// How long a line stays up in each kind of exchange.
constexpr double kNormalLineTime = 2.0;
// With the 1 second pause between the speakers, a normal exchange takes about 2 + 1 + 2 = 5
// seconds and a long one 5 + 1 + 5 = 11.
constexpr double kLongLineTime = 5.0;

}  // namespace

void DialogSystem::InitateDialog(Ref<engine::GameObject> DialogPanel, Ref<engine::GameObject> TalkButton,
                                 bool onfinish, Ref<engine::Animator> fperson, Ref<engine::Animator> sperson) {
    panel = DialogPanel;
    // Cleared first, so that arming again with an unusable panel does not go on writing to the
    // Text of the earlier one.
    teext = nullptr;
    if (!panel) {
        Log::Error("DialogSystem: the talk panel is missing; the conversation shows no lines");
    } else if (panel->transform().childCount() == 0) {
        Log::Errorf("DialogSystem: the talk panel {} has no child for the line", panel->Path());
    } else {
        auto& line = panel->transform().GetChild(0).gameObject();
        teext = line.GetComponent<engine::Text>();
        if (!teext) Log::Errorf("DialogSystem: {} has no Text for the line", line.Path());
    }
    talkButton = TalkButton;
    if (!talkButton) Log::Error("DialogSystem: the talk button is missing");
    // Starts again from the first line; dialogs itself is not touched, so the caller fills it
    // separately.
    iterator = 0;
    firstPerson = fperson;
    SecondPerson = sperson;
    isFinished = false;
    onFinish = onfinish;
}

void DialogSystem::Dialog(int type) {
    if (type != 0 && type != 1) {
        Log::Errorf("DialogSystem: unknown dialog type {} (0 normal, 1 long)", type);
        return;
    }
    // The player cannot walk while the exchange plays.
    SetJoystickEnabled(false);
    // The cast keeps the comparison signed. A negative iterator would otherwise turn into a huge
    // number and close silently, instead of reaching the error in SpeakLine.
    if (iterator >= static_cast<int>(dialogs.size())) {
        CloseDialog();
        return;
    }
    if (type == 0)
        normalDelay();
    else
        longDelay();
}

void DialogSystem::normalDelay() { StartExchange(Mode::Normal); }
void DialogSystem::longDelay() { StartExchange(Mode::Long); }

void DialogSystem::StartExchange(Mode mode) {
    // Hidden before the exchange starts, since another press during it would start a second
    // exchange on the same iterator.
    SetActiveIfThere(talkButton, false);
    auto host = Managers::LevelManager::instance;
    if (!host) {
        Log::Error("DialogSystem: there is no level manager to play the exchange on");
        return;
    }
    host->StartSequence(Exchange(mode));
}

// These two return the bare sequence for a caller to host; unlike StartExchange they do not hide
// the talk button.
engine::Sequence DialogSystem::normalDialog() { return Exchange(Mode::Normal); }
engine::Sequence DialogSystem::longDialog() { return Exchange(Mode::Long); }

engine::Sequence DialogSystem::Exchange(Mode mode) {
    // Held for the whole exchange when the conversation is shared; otherwise watched.
    const std::shared_ptr<DialogSystem> keep = weak_from_this().lock();
    // The token expires when the record is destroyed or assigned over. This weak pointer lives in
    // the coroutine, so it can be tested even when the record is gone.
    const std::weak_ptr<int> alive = liveness_.token;
    const double lineTime = mode == Mode::Normal ? kNormalLineTime : kLongLineTime;

    // 1. The first person's line.
    SpeakLine(firstPerson, talkAnimOne, talkAnimTwo, false);
    co_await engine::Wait(lineTime);
    // After each wait this test has to come before any use of a member, because the record may
    // have vanished in the meantime.
    if (alive.expired()) co_return;

    // 2. First end test.
    if (EndReached(mode)) {
        // The exchange does not stop at this close. In a normal one with no line left, SpeakLine
        // below just closes again; in a long one the closing line is still to be spoken.
        CloseDialog();
        co_await engine::NextFrame();
        if (alive.expired()) co_return;
        co_await engine::Wait(1.0);
    } else {
        SetActiveIfThere(panel, false);
        co_await engine::Wait(1.0);
    }
    if (alive.expired()) co_return;

    // 3. The second person's line; in a long exchange the player does not play the closing one.
    SpeakLine(SecondPerson, talkAnimTwo, talkAnimOne, mode == Mode::Long);
    co_await engine::Wait(lineTime);
    if (alive.expired()) co_return;

    // 4. Second end test: close, or wait for the next press.
    if (EndReached(mode)) {
        CloseDialog();
    } else {
        SetActiveIfThere(panel, false);
        // After a long exchange that closed at the first test, isFinished is set and the button
        // stays hidden.
        if (!isFinished) SetActiveIfThere(talkButton, true);
    }
}

void DialogSystem::SpeakLine(const Ref<engine::Animator>& speaker, const std::string& trigger,
                             const std::string& lastLineTrigger, bool skipPlayerOnLastLine) {
    SetActiveIfThere(panel, true);
    const int n = static_cast<int>(dialogs.size());
    if (iterator < 0) {
        Log::Errorf("DialogSystem: line index {} is below 0; the conversation closes", iterator);
        CloseDialog();
        return;
    }
    // Closing here also takes down the panel that was switched on at the top of this call.
    if (iterator >= n) {
        CloseDialog();
        return;
    }
    // The last line swaps the gestures: with the default names the first person plays "talkB"
    // instead of "talkA", and the second the reverse.
    const bool lastLine = iterator == n - 1;
    if (!lastLine) {
        if (teext && !teext->gameObject().activeSelf()) teext->gameObject().SetActive(true);
        if (speaker) speaker->SetTrigger(trigger);
    } else if (speaker && !(skipPlayerOnLastLine && speaker->CompareTag("Player"))) {
        speaker->SetTrigger(lastLineTrigger);
    }
    if (teext)
        teext->text = dialogs[static_cast<std::size_t>(iterator)];
    else
        Log::Errorf("DialogSystem: no Text to show the line \"{}\"", dialogs[static_cast<std::size_t>(iterator)]);
    // Advances even when there is no Text to write to, so the conversation still reaches its end.
    ++iterator;
}

bool DialogSystem::EndReached(Mode mode) const {
    const int n = static_cast<int>(dialogs.size());
    return mode == Mode::Normal ? iterator == n : iterator == n - 1;
}

// Can run more than once in a conversation: with 3 normal lines, the third line's exchange closes
// at the first end test, in SpeakLine and at the second end test. Clearing onFinish keeps the
// repeats from telling the level again.
void DialogSystem::CloseDialog() {
    SetActiveIfThere(panel, false);
    SetActiveIfThere(talkButton, false);
    if (onFinish) {
        // The level hears of this conversation once per arming.
        if (auto level = Managers::LevelManager::instance) {
            Log::Info("DialogSystem: conversation finished, the level is told");
            level->DialogFinished();
        } else {
            Log::Error("DialogSystem: there is no level manager to tell that the conversation finished");
        }
        onFinish = false;
    }
    isFinished = true;
    SetJoystickEnabled(true);
    if (auto game = Managers::GameManagerMaster::instance)
        game->PauseCamMovement();
    else
        Log::Error("DialogSystem: there is no game manager to pause the camera");
}

// A standard exception from the joystick lookup is logged here and goes no further, so the
// exchange or the close that called this carries on.
void DialogSystem::SetJoystickEnabled(bool enabled) const {
    try {
        Utility::CharacterUtil::JoyStick()->SetEnabled(enabled);
    } catch (const std::exception& e) {
        Log::Errorf("DialogSystem: the joystick cannot be {}: {}", enabled ? "enabled" : "disabled", e.what());
    }
}

void DialogSystem::describe(engine::Fields& f) {
    f.field("dialogs", &DialogSystem::dialogs);
    f.field("panel", &DialogSystem::panel);
    f.field("talkButton", &DialogSystem::talkButton);
    f.field("onFinish", &DialogSystem::onFinish);
    f.field("teext", &DialogSystem::teext);
    f.field("iterator", &DialogSystem::iterator);
    f.field("isFinished", &DialogSystem::isFinished);
    f.field("firstPerson", &DialogSystem::firstPerson);
    f.field("SecondPerson", &DialogSystem::SecondPerson);
    f.field("talkAnimOne", &DialogSystem::talkAnimOne);
    f.field("talkAnimTwo", &DialogSystem::talkAnimTwo);
    // Reached as "lbehaviours.dialogs.N.Dialog" and the like on the level manager.
    f.op("InitateDialog", &DialogSystem::InitateDialog);
    f.op("Dialog", &DialogSystem::Dialog);
    f.op("normalDelay", &DialogSystem::normalDelay);
    f.op("longDelay", &DialogSystem::longDelay);
    f.op("CloseDialog", &DialogSystem::CloseDialog);
}

}  // namespace Serialized::Dialog
