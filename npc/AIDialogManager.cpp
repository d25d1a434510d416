/*
 * Gathers the animated humans of the level and arms roadside conversations for them. Start fills
 * the people list from the traffic container, the assigned parent or both. The two set-up calls
 * differ only in the list of sets they pass to Arm, which draws one, builds a new conversation
 * from it and shows the talk button. Talk then plays whichever conversation was armed last.
 */
#include "npc/AIDialogManager.h"

#include <exception>
#include <stdexcept>

#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"
#include "game_flow/LevelManager.h"

using engine::GameObject;
using engine::Log;
using engine::Ref;

AIDialogManager::AIDialogManager() : random_(drawSeed ? *drawSeed : std::random_device{}()) {
    // The lambda holds a pointer to this manager and uses its random_, so it is valid only while
    // this object exists.
    draw = [this](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); };
}

void AIDialogManager::Start() {
    if (useTrafficPeople) {
        trafficParent = GameObject::Find("TrafficCarsContainer");
        if (!trafficParent)
            Log::Errorf("AIDialogManager on {}: no scene object named TrafficCarsContainer; no pedestrians talk",
                        gameObject().Path());
        else
            Collect(*trafficParent, true);
    }
    if (m_AIParent) {
        otherPeople = true;
        Collect(*m_AIParent, false);
    }
}

void AIDialogManager::Collect(const GameObject& parent, bool cutCopyNumber) {
    for (GameObject* child : parent.ChildObjects()) {
        auto person = child->GetComponent<engine::Animator>();
        if (!person || !person->isHuman()) continue;
        // The traffic kit names its copies "Walker (3)": the person is "Walker ".
        std::string name = child->name;
        // For "Walker (3)" find gives 7 and the first 7 characters stay, trailing space included.
        // A name without a parenthesis gives npos, which keeps it whole.
        if (cutCopyNumber) name = name.substr(0, name.find('('));
        people.emplace_back(name, person, AIDialogTypes::KNOWLEDGE::NOTKNOW);
    }
}

void AIDialogManager::SetUpForDialog(Ref<GameObject> firstPerson, Ref<GameObject> secondPerson) {
    Arm(firstPerson, secondPerson, dialogCollection);
}

void AIDialogManager::UsePersonSpecificDialogs(Ref<GameObject> firstPerson, Ref<GameObject> secondPerson,
                                               const std::vector<DialogCollection>& dialogList) {
    Arm(firstPerson, secondPerson, dialogList);
}

int AIDialogManager::DrawSet(int sets) {
    int a = draw(0, sets - 1);
    // With 3 sets and count 1, a first draw of 0 or 2 stands, while a 1 leads to a second draw
    // from 1..2. A count left by a longer list cannot equal a, so the range never turns upside
    // down.
    if (a == count) a = draw(a, sets - 1);  // the second draw stands, even on a repeat
    // draw can be replaced from outside, so its result is checked before it is used as an index;
    // Arm catches the exception.
    if (a < 0 || a >= sets) throw std::out_of_range("the draw gave a set outside the list");
    return a;
}

void AIDialogManager::Arm(const Ref<GameObject>& firstPerson, const Ref<GameObject>& secondPerson,
                          const std::vector<DialogCollection>& dialogList) {
    try {
        if (dialogList.empty()) throw std::out_of_range("there are no sets of lines to draw from");
        const int drawn = DrawSet(static_cast<int>(dialogList.size()));
        // One count serves the manager's own list and the person-specific ones, so an index played
        // from one list counts as a repeat in the next.
        count = drawn;

        // A new record for each arming leaves a conversation that is still playing its own lines
        // and position.
        auto conversation = std::make_shared<Serialized::Dialog::DialogSystem>();
        conversation->dialogs = dialogList[static_cast<std::size_t>(drawn)].dialogs;
        const auto& story = Managers::LevelManager::instance->lbehaviours;
        conversation->InitateDialog(story.m_TalkPanel, story.m_TalkButton, false,
                                    firstPerson->GetComponent<engine::Animator>(),
                                    secondPerson->GetComponent<engine::Animator>());
        Ref<GameObject> talkButton = story.m_TalkButton;
        talkButton->SetActive(true);
        // Assigned last: if a step above throws, the error is logged and the previous conversation
        // stays the active one.
        activeDialog = conversation;
    } catch (const std::exception& e) {
        Log::Errorf("AIDialogManager on {}: {}", gameObject().Path(), e.what());
    }
}

// Before the first arming activeDialog has no lines, so a press goes straight to CloseDialog.
void AIDialogManager::Talk() { activeDialog->Dialog(1); }

void AIDialogManager::describe(engine::Fields& f) {
    f.field("PlayerName", &AIDialogManager::PlayerName);
    f.field("useTrafficPeople", &AIDialogManager::useTrafficPeople);
    f.field("otherPeople", &AIDialogManager::otherPeople);
    f.field("trafficParent", &AIDialogManager::trafficParent);
    f.field("m_AIParent", &AIDialogManager::m_AIParent);
    f.field("people", &AIDialogManager::people);
    f.field("dialogCollection", &AIDialogManager::dialogCollection);
    f.readOnly("activeDialog", &AIDialogManager::activeDialogRecord);
    f.field("dialog", &AIDialogManager::dialog);
    f.field("count", &AIDialogManager::count);
    f.field("Notes", &AIDialogManager::Notes);
    f.op("Talk", &AIDialogManager::Talk);
    f.op("SetUpForDialog", &AIDialogManager::SetUpForDialog);
}
