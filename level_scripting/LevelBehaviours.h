#pragma once
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "characters/HumanActions.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"
#include "engine/Transform.h"
#include "level_scripting/NextItem.h"
#include "level_scripting/StatePreserver.h"
#include "npc/DialogSystem.h"

namespace Managers {
class LevelManager;
}

namespace Serialized {

// The story hub of a level, held by value in the level manager (`lbehaviours`) and filled in the
// editor. Every hook switches on the current level and, where a level has several steps, on
// `actionCount`; cases a level does not script do nothing. Timed steps run on the level manager.
struct LevelBehaviours {
    // The story cast and props.
    engine::Ref<engine::GameObject> m_Bike;       // has an "Arrow" child and a TakeLeaveVehicle
    engine::Ref<engine::GameObject> m_Friend;     // Tina
    engine::Ref<engine::GameObject> m_MissJean;
    engine::Ref<engine::GameObject> m_Tim;        // the boy in the classroom (level 2)
    engine::Ref<engine::GameObject> m_MrPetter;   // "Petter"
    engine::Ref<engine::GameObject> m_MissRose;   // "Rose"
    engine::Ref<engine::GameObject> m_Timmy;      // waits in the cafeteria (level 4)
    engine::Ref<engine::GameObject> m_Principal;
    engine::Ref<engine::GameObject> m_Mother;
    engine::Ref<engine::GameObject> m_Baby;
    engine::Ref<engine::GameObject> m_Son;        // Thomas
    engine::Ref<engine::GameObject> m_launch;     // the downstairs room group of the house
    engine::Ref<engine::GameObject> m_TrollyPlacer;  // the zone whose next state level 1's NPC placements set

    std::vector<StatePreserver> CutSceneInvisibles;  // shown again when a cut-scene ends
    std::vector<NextItem> next;                      // next-state lists per level

    engine::Ref<engine::GameObject> m_TalkPanel;   // the dialog panel handed to the dialog system
    engine::Ref<engine::GameObject> m_TalkButton;  // the talk button handed to the dialog system
    std::vector<Dialog::DialogSystem> dialogs;     // the level's conversations, lines authored in the editor
    int dialog = 0;                                // index of the current conversation in `dialogs`

    Hearth::HumanActions actions;  // sit, get up, sleep, wake

    // Run-time state, 0 with every load of the play scene (public for the console and the set-ups).
    int actionCount = 0;     // story step counter of the current level
    int placingActions = 0;  // NPC placements handled in level one

    // Story steps.
    void GenericTrigger();
    void Generic2Trigger();
    void GeneralPurposeMethod();
    void AfterCutSceneLogic();
    void ChangeObjectState();
    // Sequences: start them with PlaySequence (they run on the level manager).
    engine::Sequence AddDelay(float delay);
    engine::Sequence CameraSwitch(float delay, engine::Ref<engine::GameObject> Person,
                                  engine::Ref<engine::Transform> switchPoint);
    void PlaySequence(engine::Sequence sequence);
    engine::Ref<Managers::LevelManager> lManager() const;
    void StartDialog(engine::Ref<engine::GameObject> firstPerson, engine::Ref<engine::GameObject> secondPerson,
                     bool onFinish);

    // Callbacks from jobs, dialogs, selfies and vehicles.
    void PickUpAction(engine::Ref<engine::GameObject> item);
    void ItemStatechangeAction(engine::Ref<engine::GameObject> Item);
    void ItemPlaceAction(engine::Ref<engine::GameObject> Item);
    void PerformAnimationAction();
    void UncarryAction(engine::Ref<engine::GameObject> Item);
    void AIPickUpAction(engine::Ref<engine::GameObject> item);
    void AIItemPlaceAction(engine::Ref<engine::GameObject> Item);
    void AIPerformAnimationAction(engine::Ref<engine::GameObject> CallingAI, glm::vec3 position, glm::quat rotation);
    void DialogClosed();
    void TalkWrapper2();
    void SelfieTakenWith(engine::Ref<engine::GameObject> Person);
    void PlayerSitOnVehicle();
    void AfterSoundPlayed();
    void AIMeetDestination();
    void PlaceAndUpdateState(engine::Ref<engine::GameObject> place, const std::vector<NextItem>& nextItems);

    static void describe(engine::Fields& f);

private:
    void BedtimePickUp();                                   // level 3, player and NPC pick-ups
    void Placement(const engine::Ref<engine::GameObject>& Item);  // levels 5, 6, 8, 9, player and NPC placements
};

}  // namespace Serialized
