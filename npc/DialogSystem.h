#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/animation/Animator.h"
#include "engine/ui/Text.h"

namespace engine {
class Fields;
}

namespace Serialized::Dialog {

// A conversation between two characters: its lines alternate between the first person (even
// positions) and the second (odd ones). Each press of the talk button plays one exchange on the
// level manager, so the exchange goes on whatever happens to the speakers.
//
// A running exchange keeps its conversation alive when the conversation is held by a shared_ptr
// (the roadside conversations replace theirs while one may still be playing). A conversation held
// by value (the level behaviours' list) lives in the level manager, which hosts its exchanges;
// should the record be destroyed or overwritten meanwhile, its exchange just stops.
class DialogSystem : public std::enable_shared_from_this<DialogSystem> {
public:
    std::vector<std::string> dialogs;
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::GameObject> talkButton;
    bool onFinish = false;
    engine::Ref<engine::Text> teext;
    int iterator = 0;
    bool isFinished = false;
    engine::Ref<engine::Animator> firstPerson;
    engine::Ref<engine::Animator> SecondPerson;
    std::string talkAnimOne = "talkA";
    std::string talkAnimTwo = "talkB";

    // Arms the conversation from its first line. Shows nothing: the caller shows the talk button.
    void InitateDialog(engine::Ref<engine::GameObject> DialogPanel, engine::Ref<engine::GameObject> TalkButton,
                       bool onfinish, engine::Ref<engine::Animator> fperson, engine::Ref<engine::Animator> sperson);
    // A press of the talk button: 0 plays a normal exchange, 1 a long one.
    void Dialog(int type);
    void normalDelay();
    void longDelay();
    void CloseDialog();

    engine::Sequence normalDialog();
    engine::Sequence longDialog();

    static void describe(engine::Fields& f);

private:
    // A fresh token for every record, also for a copy or an overwritten record, so an exchange
    // can tell that the conversation it plays is no longer there.
    struct Liveness {
        std::shared_ptr<int> token = std::make_shared<int>(0);
        Liveness() = default;
        Liveness(const Liveness&) : Liveness() {}
        Liveness& operator=(const Liveness&) {
            token = std::make_shared<int>(0);
            return *this;
        }
    };

    enum class Mode { Normal, Long };
    engine::Sequence Exchange(Mode mode);
    void StartExchange(Mode mode);
    // One speaker's turn: the line at `iterator`, or the close when every line was shown.
    void SpeakLine(const engine::Ref<engine::Animator>& speaker, const std::string& trigger,
                   const std::string& lastLineTrigger, bool skipPlayerOnLastLine);
    bool EndReached(Mode mode) const;
    void SetJoystickEnabled(bool enabled) const;

    Liveness liveness_;
};

}  // namespace Serialized::Dialog
