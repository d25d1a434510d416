#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "npc/AIDialogTypes.h"
#include "npc/DialogCollection.h"
#include "npc/DialogSystem.h"

namespace engine {
class Fields;
}

// Conversations with passers-by, on the level manager's object: collects the people who can talk
// at start, and arms a conversation drawn from a list of sets of lines when the player steps into
// a talk volume. The talk button plays it while the game manager's isPopulation is set.
class AIDialogManager : public engine::Behaviour {
public:
    std::string PlayerName;
    bool useTrafficPeople = false;
    bool otherPeople = false;
    engine::Ref<engine::GameObject> trafficParent;
    engine::Ref<engine::GameObject> m_AIParent;
    std::vector<AIDialogTypes> people;
    std::vector<DialogCollection> dialogCollection;
    // Shared so that a conversation replaced while it plays runs on to its end.
    std::shared_ptr<Serialized::Dialog::DialogSystem> activeDialog =
        std::make_shared<Serialized::Dialog::DialogSystem>();
    int dialog = 0;
    int count = 0;
    std::string Notes =
        "1. Give the player name.\n"
        "2. Either tick useTrafficPeople for the traffic pedestrians, or put all talking NPCs under one parent "
        "object and assign it as m_AIParent.\n"
        "3. Put the talk trigger in front of the traffic pedestrians, where the player's sensor makes them stop.\n"
        "4. Make the level's own NPCs stop near the player.\n"
        "5. Add AIDialog together with a trigger volume (required) as a child of each talking NPC.";

    // A uniform whole number in lo..hi (both included); replaceable so a test can script the draws.
    std::function<int(int lo, int hi)> draw;
    // The seed of the draws of managers made from now on; none: a fresh random one each, as in play.
    // Recorded and replayed runs set it so that the passers-by say the same lines again.
    static inline std::optional<std::uint32_t> drawSeed;

    AIDialogManager();

    void SetUpForDialog(engine::Ref<engine::GameObject> firstPerson, engine::Ref<engine::GameObject> secondPerson);
    void UsePersonSpecificDialogs(engine::Ref<engine::GameObject> firstPerson,
                                  engine::Ref<engine::GameObject> secondPerson,
                                  const std::vector<DialogCollection>& dialogList);
    // The talk button while the player stands in a talk volume: the next exchange, long mode.
    void Talk();

    void Start() override;

    const Serialized::Dialog::DialogSystem& activeDialogRecord() const { return *activeDialog; }
    static void describe(engine::Fields& f);

private:
    void Arm(const engine::Ref<engine::GameObject>& firstPerson, const engine::Ref<engine::GameObject>& secondPerson,
             const std::vector<DialogCollection>& dialogList);
    // Index of the set to play: a second draw, from the last index up, when the first repeats it.
    int DrawSet(int sets);
    void Collect(const engine::GameObject& parent, bool cutCopyNumber);

    std::mt19937 random_;
};
