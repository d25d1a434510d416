/*
 * Checks scenes against what the game's components expect at run time and reports each breach as
 * one line of text. ContentRules() is a table whose rows pair a rule's name, component, field and
 * reason with a check function; CheckSceneRules builds a RuleContext for one scene and runs every
 * row over it. The checks walk the scene, and the context supplies the playable characters, the
 * levels an object belongs to and the list of problems. Facts that span scenes, and the places
 * where types are used, are gathered scene by scene and judged by CheckGameContent after the last
 * one.
 */
#include "app/ContentRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "characters/AIController.h"
#include "characters/PickItem.h"
#include "characters/PlayerController.h"
#include "characters/PlayerSwitching.h"
#include "characters/UseIK.h"
#include "doors/DoorManager.h"
#include "doors/DoorOpenInside.h"
#include "doors/DoorOpenInsideSimple.h"
#include "doors/DoorOpenOutside.h"
#include "doors/InnerDoorOpenInside.h"
#include "doors/InnerDoorOpenOutside.h"
#include "effects/Pointer.h"
#include "engine/ContentCheck.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/TypeRegistry.h"
#include "engine/kits/MiniMapMarker.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "front_end/RateUsStarManager.h"
#include "front_end/gameplay.h"
#include "game_flow/SoundManager.h"
#include "game_flow/GameManagerMaster.h"
#include "game_flow/LevelManager.h"
#include "level_scripting/TransistionIntoState.h"
#include "level_scripting/TriggerLevelEnd.h"
#include "npc/HumanAIMovement.h"
#include "npc/PatrolRoute.h"
#include "vehicles/TakeLeaveVehicle.h"
#include "vehicles/TakePassenger.h"

namespace app {

using engine::GameObject;

namespace {

// Levels are numbered from 1, so loops over the level groups run from 1 to this value inclusive.
// The rows of kLevelIndexes name their levels by hand and do not follow it.
constexpr int kLevels = 10;

// Every component of type T in the scene, with its object, in tree order.
template <class T, class Fn>
void ForEach(const engine::Scene& scene, Fn&& fn) {
    // dynamic_cast also matches classes derived from T. An object with two matching components is
    // handed to fn twice, once per component.
    scene.ForEachObject([&](GameObject& object) {
        for (const auto& component : object.components())
            if (auto* c = dynamic_cast<T*>(component.get())) fn(object, *c);
    });
}

template <class T>
T* First(const engine::Scene& scene) {
    // The walk has no early exit, so later matches are visited and passed over; the result is the
    // first in tree order, or null when the scene has no T.
    T* found = nullptr;
    ForEach<T>(scene, [&](GameObject&, T& c) {
        if (!found) found = &c;
    });
    return found;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    // The separator goes in front of an item once something has been written: "a" and "b" give "a,
    // b", and an empty list gives an empty text.
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

// Whether the controller holds a hand copy of that name.
template <class Controller>
bool HasHandCopy(const Controller& controller, const std::string& name) {
    // Unset slots are skipped before their name is read. The match is on the exact name, case
    // included.
    return std::any_of(controller.m_InHandItems.begin(), controller.m_InHandItems.end(),
                       [&](const engine::Ref<GameObject>& copy) { return copy && copy->name == name; });
}

bool IsPickUpKind(PickItem::JOBTYPE kind) {
    // The kinds for which ZoneItem demands an item. SWITCH_ITEM_STATE is here but not in
    // UsesHandCopies: it needs an item to act on, yet no copy in a hand.
    return kind == PickItem::JOBTYPE::PICKUP_ITEM || kind == PickItem::JOBTYPE::IK_PICKUP_ITEM ||
           kind == PickItem::JOBTYPE::SWITCH_ITEM_STATE;
}

// Kinds that move the item through the hand copies (shown on taking, hidden on putting down).
bool UsesHandCopies(PickItem::JOBTYPE kind) {
    using J = PickItem::JOBTYPE;
    // HandCopies checks only zones of these kinds, so a kind that starts moving items through the
    // hand has to be added here to be covered.
    return kind == J::PICKUP_ITEM || kind == J::PLACE_ITEM || kind == J::IK_PICKUP_ITEM || kind == J::IK_PLACE_ITEM ||
           kind == J::DROP_ITEM;
}

// Kinds that read the zone's anchor (child 0) whatever else is set.
bool NeedsAnchor(const PickItem& zone) {
    using J = PickItem::JOBTYPE;
    const J kind = zone.jobtype;
    // A plain PICKUP_ITEM reads the anchor only when requirePosition is set, so it is the one kind
    // here with a second condition.
    return kind == J::PLACE_ITEM || kind == J::IK_PLACE_ITEM || kind == J::DROP_ITEM || kind == J::THROW_PARTICLES ||
           kind == J::PLAY_ANIMATION || (kind == J::PICKUP_ITEM && zone.requirePosition);
}

// The objects that carry the tag and the component a zone hands its job to.
template <class Controller>
std::vector<GameObject*> Carriers(const engine::Scene& scene, const std::string& tag) {
    std::vector<GameObject*> out;
    ForEach<Controller>(scene, [&](GameObject& object, Controller&) {
        // ForEach calls once per component, so an object with two controllers would come up twice;
        // the search keeps it single.
        if (object.CompareTag(tag) && std::find(out.begin(), out.end(), &object) == out.end()) out.push_back(&object);
    });
    return out;
}

std::vector<GameObject*> Vehicles(const engine::Scene& scene) {
    std::vector<GameObject*> out;
    // No duplicate test is needed: the list serves questions of the kind "is any vehicle like
    // this", which a repeated entry would not change.
    ForEach<TakeLeaveVehicle>(scene, [&](GameObject& object, TakeLeaveVehicle&) { out.push_back(&object); });
    return out;
}

// The entries named more than once, in the order they first appear, with their counts (unset entries,
// with an empty key, are not counted).
template <class T, class Key>
std::vector<std::pair<std::string, int>> Repeats(const std::vector<T>& list, Key&& key) {
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& entry : list) {
        const std::string k = key(entry);
        if (k.empty()) continue;
        // Counting by a linear search and not in a map keeps the order of first appearance. A list
        // of A, B, A gives A 2 and B 1, and the erase below leaves A 2.
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == k; });
        if (it == counts.end())
            counts.emplace_back(k, 1);
        else
            ++it->second;
    }
    std::erase_if(counts, [](const auto& c) { return c.second < 2; });
    return counts;
}

// ---------------------------------------------------------------- the checks

// Playable characters the zone's tags let in.
std::vector<const GameObject*> ServedPlayers(const RuleContext& context, const PickItem& zone) {
    std::vector<const GameObject*> out;
    // An NPC zone serves no player, so IkPairs finds nothing to check on it.
    if (zone.AI) return out;
    // Each player is added at most once, however many of the zone's tags it carries, and one that
    // matches none of them is left out.
    for (const GameObject* player : context.Players())
        if (std::any_of(zone.Tags.begin(), zone.Tags.end(), [&](const std::string& t) { return player->CompareTag(t); }))
            out.push_back(player);
    return out;
}

// Levels whose group holds `object`, or the world's: does level `level` reach it?
bool InLevel(const RuleContext& context, const GameObject& object, int level) {
    // No level group above the object means it belongs to the shared world, which counts as part
    // of every level, so the answer is yes for any level number.
    const std::vector<int> levels = context.LevelsOf(object);
    return levels.empty() || std::find(levels.begin(), levels.end(), level) != levels.end();
}

void ZoneItem(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        // The kind's integer value indexes the table of enum names, so that table has to list the
        // names in enumerator order for the message to name the right kind.
        if (IsPickUpKind(zone.jobtype) && !zone.item)
            context.Report(rule, object,
                           fmt::format("is not set, and a {} zone has nothing else to hand over{}",
                                       engine::EnumNames<PickItem::JOBTYPE>::values[static_cast<int>(zone.jobtype)].second,
                                       context.LevelNote(object)));
    });
}

void ZoneButton(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        if (!zone.AI && !zone.pickup) context.Report(rule, object, "is not set" + context.LevelNote(object));
    });
}

void VehicleReferences(RuleContext& context, const ContentRule& rule) {
    ForEach<TakeLeaveVehicle>(context.scene(), [&](GameObject& object, TakeLeaveVehicle& vehicle) {
        // Whatever is not a BIKE is judged as a car, so a further vehicle type would be held to
        // the car's canvas.
        const bool bike = vehicle.vehicleType == TakeLeaveVehicle::VehicleType::BIKE;
        // Names the single field that is unset. The row's own field text lists all three names and
        // would not tell which one to set.
        auto need = [&](bool set, const char* field) {
            if (!set) context.Report(rule, object, field, fmt::format("is not set (a {})", bike ? "bike" : "car"));
        };
        if (bike) {
            need(static_cast<bool>(vehicle.m_Enterance), "m_Enterance");
            need(static_cast<bool>(vehicle.m_BikeCanvas), "m_BikeCanvas");
        } else {
            need(static_cast<bool>(vehicle.m_CarCanvas), "m_CarCanvas");
        }
    });
}

void LevelGroups(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        // Both groups are tested for each level on its own, so one level can give two lines. Other
        // checks that use these groups skip unset ones and rely on this report.
        for (int level = 1; level <= kLevels; ++level) {
            if (!manager.getLevelGroup(level))
                context.Report(rule, object, fmt::format("m_l{}Specifics", level), "is not set");
            if (!manager.getSpawnGroup(level))
                context.Report(rule, object, fmt::format("m_l{}PlayerPosition", level), "is not set");
        }
    });
}

void HandCopies(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        // Without an item there is no name to look for. For pick-up kinds ZoneItem reports that
        // gap.
        if (!zone.item || !UsesHandCopies(zone.jobtype)) return;
        const std::string& name = zone.item->name;
        if (!zone.AI) {
            // On a player's zone each served character needs the copy, because any of them may be
            // the one played; each that lacks it gets its own line.
            for (const GameObject* player : ServedPlayers(context, zone)) {
                // A character without a PlayerController is passed over here; PlayerComponents
                // reports it in scenes that have a PlayerSwitching.
                const auto controller = player->GetComponent<PlayerController>();
                if (controller && !HasHandCopy(*controller, name))
                    context.Report(rule, object,
                                   fmt::format("the item {} has no hand copy named {} in {} [PlayerController].m_InHandItems{}",
                                               zone.item->Path(), Quoted(name), player->Path(), context.LevelNote(object)));
            }
            return;
        }
        // An NPC zone serves whoever of its tags walks in: one of them must be able to hold the item.
        std::vector<std::string> carriers;
        for (const auto& tag : zone.Tags)
            for (GameObject* npc : Carriers<Hearth::AI::AIController>(context.scene(), tag)) {
                // One NPC able to hold the item settles the zone, so this return leaves the lambda
                // and the names gathered so far are dropped. Carriers returned only objects with
                // an AIController, which is why the result is used without a test.
                if (HasHandCopy(*npc->GetComponent<Hearth::AI::AIController>(), name)) return;
                carriers.push_back(npc->Path());
            }
        // With no carrier the zone is not reported here: ZoneTagsCarried already says that nobody
        // suitable has the tag.
        if (!carriers.empty())
            context.Report(rule, object,
                           fmt::format("the item {} has no hand copy named {} in the m_InHandItems of any NPC it serves ({}){}",
                                       zone.item->Path(), Quoted(name), Joined(carriers), context.LevelNote(object)));
    });
}

// The direct child "Arrow" with a Pointer on `owner`.
void CheckArrow(RuleContext& context, const ContentRule& rule, const GameObject& owner, const GameObject& reporter,
                std::string_view field) {
    // owner is the object that should have the arrow and reporter is the one the problem is filed
    // under; they differ when the rule belongs to another component, as with PlayerSwitching and
    // its characters. The Pointer is asked for only once the child exists, so one call gives at
    // most one line.
    const engine::Ref<engine::Transform> arrow = owner.transform().Find("Arrow");
    if (!arrow)
        context.Report(rule, reporter, field, fmt::format("{} has no direct child named \"Arrow\"", owner.Path()));
    else if (!arrow->gameObject().GetComponent<Pointer>())
        context.Report(rule, reporter, field, fmt::format("{} has no Pointer", arrow->gameObject().Path()));
}

void PlayerArrows(RuleContext& context, const ContentRule& rule) {
    ForEach<PlayerSwitching>(context.scene(), [&](GameObject& object, PlayerSwitching&) {
        for (const GameObject* player : context.Players()) CheckArrow(context, rule, *player, object, rule.field);
    });
}

void VehicleArrows(RuleContext& context, const ContentRule& rule) {
    ForEach<TakeLeaveVehicle>(context.scene(), [&](GameObject& object, TakeLeaveVehicle&) {
        CheckArrow(context, rule, object, object, rule.field);
    });
}

void StoryBikeArrow(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        // An unset bike is skipped here because the lbehaviours.m_Bike row with RequireReference
        // reports it.
        if (manager.lbehaviours.m_Bike) CheckArrow(context, rule, *manager.lbehaviours.m_Bike, object, rule.field);
    });
}

void DoorChildren(RuleContext& context, const ContentRule& rule) {
    ForEach<DoorSystem::DoorManager>(context.scene(), [&](GameObject& object, DoorSystem::DoorManager&) {
        std::vector<std::string> missing;
        // All four names are tested before reporting, so a door lacking MoveIn and MoveOut gives
        // one line that names both.
        for (const char* name : {"GoInSide", "GoOutSide", "MoveIn", "MoveOut"})
            if (!object.transform().Find(name)) missing.push_back(Quoted(name));
        if (!missing.empty())
            context.Report(rule, object, fmt::format("has no child named {}{}", Joined(missing), context.LevelNote(object)));
    });
}

void ZoneAnchor(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        if (NeedsAnchor(zone) && object.transform().childCount() == 0)
            context.Report(rule, object, "this kind of job reads its anchor, child 0, and the zone has no child" +
                                             context.LevelNote(object));
    });
}

template <class Trigger>
void TriggerSpot(RuleContext& context, const ContentRule& rule) {
    // Written once for TransistionIntoState and TriggerLevelEnd, which both have a RequirePosition
    // member; a trigger with it off may do without a child.
    ForEach<Trigger>(context.scene(), [&](GameObject& object, Trigger& trigger) {
        if (trigger.RequirePosition && object.transform().childCount() == 0)
            context.Report(rule, object, "the visitor is put at child 0, and the trigger has no child" + context.LevelNote(object));
    });
}

void IkPairs(RuleContext& context, const ContentRule& rule) {
    // For each IK pick-up zone and each character it serves, three things have to hold in turn: a
    // UseIK, a pair number inside its list, and both hand targets in that pair. The first one that
    // fails is reported and the next character is tried, as the later questions have no meaning
    // without the earlier ones.
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        if (zone.jobtype != PickItem::JOBTYPE::IK_PICKUP_ITEM) return;
        for (const GameObject* player : ServedPlayers(context, zone)) {
            const auto ik = player->GetComponent<UseIK>();
            if (!ik) {
                context.Report(rule, object, fmt::format("{} has no UseIK to hold the item", player->Path()));
                continue;
            }
            // With three pairs the valid numbers are 0 to 2, so -1 and 3 are both reported. The
            // sign is tested before the cast, since the cast would turn -1 into a huge unsigned
            // number.
            if (zone.pair < 0 || static_cast<std::size_t>(zone.pair) >= ik->bodyTransform.size()) {
                context.Report(rule, object,
                               fmt::format("pair {} is not in {} [UseIK].bodyTransform ({} pairs){}", zone.pair,
                                           player->Path(), ik->bodyTransform.size(), context.LevelNote(object)));
                continue;
            }
            const HandPair& grips = ik->bodyTransform[static_cast<std::size_t>(zone.pair)];
            if (!grips.leftHand || !grips.rightHand)
                context.Report(rule, object,
                               fmt::format("{} [UseIK].bodyTransform.{} lacks a hand target", player->Path(), zone.pair));
        }
    });
}

void BabyBottleGrips(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        const engine::Ref<GameObject>& baby = manager.lbehaviours.m_Baby;
        if (!baby) return;
        // Only a bottle placed in level 6 (or in the world it shares) brings the baby's hands into play.
        bool bottle = false;
        // A nested walk over the zones answers one yes or no question: is there a zone reaching
        // level 6 whose item is named exactly "bottle"? Any kind of zone counts.
        ForEach<PickItem>(context.scene(), [&](GameObject& zoneObject, PickItem& zone) {
            if (InLevel(context, zoneObject, 6) && zone.item && zone.item->name == "bottle") bottle = true;
        });
        if (!bottle) return;
        const auto controller = baby->GetComponent<Hearth::AI::AIController>();
        // The tests run from the outside in: no controller, an empty list, an unset slot 0. The
        // order matters, as each one makes the next expression valid to evaluate.
        if (!controller || controller->m_InHandItems.empty() || !controller->m_InHandItems[0]) {
            context.Report(rule, object, fmt::format("{} has no hand copy 0 to take the bottle in", baby->Path()));
            return;
        }
        const GameObject& copy = *controller->m_InHandItems[0];
        // A copy with one child gives a line with the count 1; the UseIK test after it runs in
        // either case, so a baby can get both lines.
        if (copy.transform().childCount() < 2)
            context.Report(rule, object,
                           fmt::format("{} has {} children; level 6 holds the baby's hands at children 0 and 1", copy.Path(),
                                       copy.transform().childCount()));
        if (!baby->GetComponent<UseIK>()) context.Report(rule, object, fmt::format("{} has no UseIK", baby->Path()));
    });
}

void MoverPatrol(RuleContext& context, const ContentRule& rule) {
    std::set<const GameObject*> scripted;  // made to patrol by a level's story
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject&, Managers::LevelManager& manager) {
        // Collected before the movers are walked, because whether a mover is scripted depends on
        // managers that may come later in the tree.
        if (manager.lbehaviours.m_MissJean) scripted.insert(manager.lbehaviours.m_MissJean.Get());
    });
    ForEach<Hearth::AI::HumanAIMovement>(context.scene(), [&](GameObject& object, Hearth::AI::HumanAIMovement& mover) {
        if (!mover.patrolPoints.empty()) return;
        // The two reasons exclude each other, so a mover gets one line at most; a teacher with
        // isPetrolling already set is reported for that and not for the story. A mover with no
        // points that neither reason applies to is accepted.
        if (mover.isPetrolling)
            context.Report(rule, object, "is empty, and isPetrolling starts the patrol" + context.LevelNote(object));
        else if (scripted.count(&object))
            context.Report(rule, object, "is empty, and level 2's story makes the teacher (lbehaviours.m_MissJean) patrol");
    });
}

void RoutePatrol(RuleContext& context, const ContentRule& rule) {
    ForEach<Hearth::AI::PatrolRoute>(context.scene(), [&](GameObject& object, Hearth::AI::PatrolRoute& route) {
        // Whether the route is on at the moment is not asked, so one that starts switched off is
        // reported too.
        if (route.patrolPoints.empty())
            context.Report(rule, object, "is empty, and the route is walked for as long as it is on" + context.LevelNote(object));
    });
}

void PlayersListed(RuleContext& context, const ContentRule& rule) {
    ForEach<PlayerSwitching>(context.scene(), [&](GameObject& object, PlayerSwitching& switching) {
        // The check needs a PlayerSwitching to look at: a scene without one gets no line, as with
        // the other rules that walk a component type.
        if (switching.Players.empty()) context.Report(rule, object, "is empty");
    });
}

void ZoneTagsListed(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        // An empty list matches no visitor, so the zone could never hand over its job.
        // ZoneTagsCarried loops over the entries and would stay silent here.
        if (zone.Tags.empty()) context.Report(rule, object, "is empty" + context.LevelNote(object));
    });
}

void NextStates(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        bool placements = false;
        // Looks for an NPC zone that places or drops an item below level 1's group. The demands on
        // next and on the trolley placer apply only when there is one; an unset group counts as
        // none.
        if (const auto group = manager.getLevelGroup(1))
            ForEach<PickItem>(context.scene(), [&](GameObject& zoneObject, PickItem& zone) {
                const bool placing = zone.jobtype == PickItem::JOBTYPE::PLACE_ITEM || zone.jobtype == PickItem::JOBTYPE::DROP_ITEM;
                if (zone.AI && placing && zoneObject.transform().IsChildOf(group->transform())) placements = true;
            });
        if (!placements) return;
        const auto& next = manager.lbehaviours.next;
        // The entry is found by its level member and not by position, so the list may be in any
        // order. Should level 1 occur twice, the first entry is judged.
        const auto entry = std::find_if(next.begin(), next.end(), [](const Serialized::NextItem& n) { return n.level == 1; });
        // The size test has to come before the any_of, which reads exactly two entries from
        // begin(); with one entry, begin() + 2 would run past the end. Further entries are not
        // looked at.
        if (entry == next.end() || entry->things.size() < 2 ||
            std::any_of(entry->things.begin(), entry->things.begin() + 2, [](const auto& t) { return !t; }))
            context.Report(rule, object, "has no level 1 entry with two next states set, and level 1's group holds NPC placements");
        // Independent of the entry above, and reported under its own field because the row's field
        // names the next list.
        if (!manager.lbehaviours.m_TrollyPlacer || !manager.lbehaviours.m_TrollyPlacer->GetComponent<PickItem>())
            context.Report(rule, object, "lbehaviours.m_TrollyPlacer",
                           "is not a zone, and level 1's group holds NPC placements that retarget it");
    });
}

void ParallelLists(RuleContext& context, const ContentRule& rule) {
    ForEach<PlayerSwitching>(context.scene(), [&](GameObject& object, PlayerSwitching& switching) {
        // Players sets the length: with 3 Players, 2 camSettings give a line, while 4 pass, since
        // a surplus entry has no player that reads it.
        const std::size_t players = switching.Players.size();
        if (switching.camSettings.size() < players)
            context.Report(rule, object, "camSettings",
                           fmt::format("has {} entries for {} Players", switching.camSettings.size(), players));
        if (switching.CameraButton.size() < players)
            context.Report(rule, object, "CameraButton",
                           fmt::format("has {} entries for {} Players", switching.CameraButton.size(), players));
    });
}

void DistinctZoneTags(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        // A zone listing "Player", "Tina", "Player" gives one line saying that "Player" is listed
        // 2 times; the line comes once per tag, not once per copy.
        for (const auto& [tag, count] : Repeats(zone.Tags, [](const std::string& t) { return t; }))
            context.Report(rule, object, fmt::format("{} is listed {} times{}", Quoted(tag), count, context.LevelNote(object)));
    });
}

void DistinctDoorTags(RuleContext& context, const ContentRule& rule) {
    ForEach<DoorSystem::DoorManager>(context.scene(), [&](GameObject& object, DoorSystem::DoorManager& door) {
        // Only the Tag member is the key, so two entries with the same tag count as a repeat even
        // when the rest of them differs.
        for (const auto& [tag, count] : Repeats(door.Tags, [](const DoorSystem::Serialized::TagWithState& t) { return t.Tag; }))
            context.Report(rule, object, fmt::format("{} is listed {} times{}", Quoted(tag), count, context.LevelNote(object)));
    });
}

void PassengerLayer(RuleContext& context, const ContentRule& rule) {
    ForEach<TakePassenger>(context.scene(), [&](GameObject& object, TakePassenger&) {
        // Each character off the on-foot layer gets a line for each pick-up point, so one wrong
        // layer repeats as often as there are points.
        for (const GameObject* player : context.Players())
            if (player->layer() != TakePassenger::kOnFootLayer)
                context.Report(rule, object,
                               fmt::format("a visitor on foot is answered on layer {}, and {} is on layer {}: \"Come with a "
                                           "bike or Car\" never shows{}",
                                           TakePassenger::kOnFootLayer, player->Path(), player->layer(),
                                           context.LevelNote(object)));
    });
}

template <class Trigger>
void TriggerLayer(RuleContext& context, const ContentRule& rule) {
    const std::vector<GameObject*> vehicles = Vehicles(context.scene());
    ForEach<Trigger>(context.scene(), [&](GameObject& object, Trigger& trigger) {
        // Triggers that detect in another way have no layer to meet; TriggerTag covers those set
        // to TAG.
        if (trigger.detectionBase != Trigger::DetectionBase::LAYER) return;
        const int layer = trigger.playerLayer();
        const auto on = [&](const GameObject* who) { return who->layer() == layer; };
        // One character or vehicle on the layer is enough. With no characters and no vehicles,
        // none_of is true for both lists and the trigger is reported.
        if (std::none_of(context.Players().begin(), context.Players().end(), on) &&
            std::none_of(vehicles.begin(), vehicles.end(), on))
            context.Report(rule, object,
                           fmt::format("LAYER detection waits for layer {}, which no playable character or vehicle is on{}",
                                       layer, context.LevelNote(object)));
    });
}

void ZoneTagsCarried(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        for (const auto& tag : zone.Tags) {
            // The component is asked for together with the tag, so a tag carried only by scenery
            // counts as not served. Each unserved tag gets its own line, unlike HandCopies, where
            // one suitable NPC settles the whole zone.
            const bool served = zone.AI ? !Carriers<Hearth::AI::AIController>(context.scene(), tag).empty()
                                        : !Carriers<PlayerController>(context.scene(), tag).empty();
            if (!served)
                context.Report(rule, object,
                               fmt::format("{} is carried by no object with the {} the zone hands its job to{}", Quoted(tag),
                                           zone.AI ? "AIController" : "PlayerController", context.LevelNote(object)));
        }
    });
}

template <class Trigger>
void TriggerTag(RuleContext& context, const ContentRule& rule) {
    ForEach<Trigger>(context.scene(), [&](GameObject& object, Trigger& trigger) {
        if (trigger.detectionBase != Trigger::DetectionBase::TAG) return;
        bool carried = false;
        // Any object in the scene counts as a carrier, whatever its components. The or keeps a hit
        // from being overwritten by the objects visited after it.
        context.scene().ForEachObject([&](GameObject& o) { carried = carried || o.CompareTag(trigger.m_Tag); });
        if (!carried)
            context.Report(rule, object,
                           fmt::format("TAG detection waits for {}, which no object carries{}", Quoted(trigger.m_Tag),
                                       context.LevelNote(object)));
    });
}

void PassengerVehicleTag(RuleContext& context, const ContentRule& rule) {
    const std::vector<GameObject*> vehicles = Vehicles(context.scene());
    ForEach<TakePassenger>(context.scene(), [&](GameObject& object, TakePassenger&) {
        // One vehicle with the tag serves every pick-up point. A scene with pick-up points and no
        // vehicle is reported too, because none_of holds on an empty list.
        if (std::none_of(vehicles.begin(), vehicles.end(), [](const GameObject* v) { return v->CompareTag("PlayerCar"); }))
            context.Report(rule, object, "a vehicle tagged \"PlayerCar\" collects the person, and no vehicle carries that tag" +
                                             context.LevelNote(object));
    });
}

void BoardingTag(RuleContext& context, const ContentRule& rule) {
    ForEach<TakeLeaveVehicle>(context.scene(), [&](GameObject& object, TakeLeaveVehicle& vehicle) {
        // The return keeps the loop below from reading entry 0 of an empty list.
        if (vehicle.Tags.empty()) {
            context.Report(rule, object, "is empty: entry 0 is the tag of who may board");
            return;
        }
        // Every playable character must carry entry 0 itself; entries after it are not considered.
        for (const GameObject* player : context.Players())
            if (!player->CompareTag(vehicle.Tags[0]))
                context.Report(rule, object,
                               fmt::format("entry 0 {} is who may board, and {} is tagged {}", Quoted(vehicle.Tags[0]),
                                           player->Path(), Quoted(player->tag())));
    });
}

// What a level's set-up and story steps address by index: children of its level group and of its spawn group.
struct LevelIndex {
    int level;
    bool spawn;  // a spawn group child, else a level group child
    int child;
    const char* user;
};
// One row per index that some step uses: {2, false, 19} says that level 2's own group must have a
// child 19, that is at least 20 children. A set-up or story step that starts to address another
// child needs a row here, or the check stays silent about it. The last text goes into the message
// to say what would miss the child.
constexpr LevelIndex kLevelIndexes[] = {
    {1, true, 0, "the player's start"}, {2, true, 0, "the player's start"}, {3, true, 0, "the player's start"},
    {4, true, 0, "the player's start"}, {5, true, 0, "the player's start"}, {6, true, 0, "the player's start"},
    {7, true, 0, "the player's start"}, {8, true, 0, "the player's start"}, {9, true, 0, "the player's start"},
    {10, true, 0, "the player's start"},
    {1, true, 3, "the set-up places Tina"},          {1, false, 2, "the bag's zone, the first goal"},
    {1, false, 3, "the parking step switches it on"}, {1, false, 5, "the parking step aims the bike arrow at it"},
    {1, false, 7, "the parking step switches it off"}, {1, false, 10, "the cut-scene end switches it off"},
    {2, true, 1, "the set-up places Tina"},          {2, false, 1, "the knock at the classroom door, the first goal"},
    {2, false, 19, "Tina walks to her seat"},         {3, true, 3, "the set-up places Miss Rose"},
    {3, false, 6, "Thomas is put to bed there"},      {3, false, 7, "the car step switches it off"},
    {3, false, 8, "the car step switches it on"},     {4, true, 2, "the set-up places Timmy"},
    {4, false, 1, "the friends' table, the first goal; its child 0 is the seat"},
    {5, true, 1, "the set-up places Tina"},          {5, false, 1, "the fight, the first goal"},
    {6, true, 3, "the set-up places the bike"},      {7, true, 2, "the set-up places the bike"},
    {7, false, 3, "the bike, the first goal"},        {8, true, 2, "the set-up places Thomas"},
    {8, false, 1, "Thomas's zone, the first goal"},  {9, true, 2, "the set-up places Thomas"},
    {9, false, 1, "Mom's zone, the first goal"},     {10, true, 3, "the set-up places Tina"},
    {10, false, 2, "the first goal"},                 {10, false, 5, "Mom's thanks aim the arrow at it"},
};

void LevelIndexes(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        for (const LevelIndex& use : kLevelIndexes) {
            const engine::Ref<GameObject> group = use.spawn ? manager.getSpawnGroup(use.level) : manager.getLevelGroup(use.level);
            if (!group) continue;  // reported as unset
            // The field name is rebuilt to match the group the row speaks of: level 4 with spawn
            // true becomes m_l4PlayerPosition, with spawn false m_l4Specifics.
            const std::string field = "m_l" + std::to_string(use.level) + (use.spawn ? "PlayerPosition" : "Specifics");
            // A group with 19 children fails a row asking for child 19. The else branch looks one
            // step deeper for level 4's child 1 alone, and may call GetChild(1) because the first
            // test has shown that the child exists.
            if (group->transform().childCount() <= use.child)
                context.Report(rule, object, field,
                               fmt::format("{} has no child {} ({}; level {})", group->Path(), use.child, use.user, use.level));
            else if (!use.spawn && use.level == 4 && use.child == 1 &&
                     group->transform().GetChild(1).childCount() == 0)
                context.Report(rule, object, field,
                               fmt::format("{} has no child 0 (the seat the second step reveals; level 4)",
                                           group->transform().GetChild(1).gameObject().Path()));
        }
    });
}

// Hand copy 0, shown by a set-up or a story step.
void FirstHandCopies(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        const auto& story = manager.lbehaviours;
        // Reports a character whose job controller has no usable copy 0. The field is passed in
        // because the row covers several references, and levels only words the message.
        auto check = [&](const GameObject& who, std::string_view field, const char* levels) {
            // Null means no controller of either kind was found, which the message keeps apart
            // from a list that is empty or has slot 0 unset. An AIController is asked for first,
            // so its list is the one judged on an object with both.
            const std::vector<engine::Ref<GameObject>>* items = nullptr;
            if (auto npc = who.GetComponent<Hearth::AI::AIController>())
                items = &npc->m_InHandItems;
            else if (auto pc = who.GetComponent<PlayerController>())
                items = &pc->m_InHandItems;
            if (!items)
                context.Report(rule, object, field, fmt::format("{} has no job controller with hand copies ({})", who.Path(), levels));
            else if (items->empty() || !items->front())
                context.Report(rule, object, field, fmt::format("{} has no hand copy 0 to show ({})", who.Path(), levels));
        };
        for (const GameObject* player : context.Players()) check(*player, "m_Player", "levels 2 and 6 show it");
        // Unset cast members are skipped; their reference rows report them.
        if (story.m_Friend) check(*story.m_Friend, "lbehaviours.m_Friend", "levels 1, 2, 6 and 10 show it");
        if (story.m_Son) check(*story.m_Son, "lbehaviours.m_Son", "level 5's story shows it");
    });
}

bool Marked(const GameObject& o) { return static_cast<bool>(o.GetComponent<engine::MiniMapMarker>()); }

// Filed under the reporter, the object holding the link, while the message names the object
// lacking the marker. The level note follows the reporter too, as that is where the chain starts.
void NeedMarker(RuleContext& context, const ContentRule& rule, const GameObject& reporter, const GameObject& shown,
                const char* why) {
    if (!Marked(shown))
        context.Report(rule, reporter, fmt::format("{} has no MiniMapMarker, and {}{}", shown.Path(), why, context.LevelNote(reporter)));
}

void ChainMarkers(RuleContext& context, const ContentRule& rule) {
    ForEach<PickItem>(context.scene(), [&](GameObject& object, PickItem& zone) {
        // A zone at the end of its chain has no next object to show and needs no marker for this
        // rule.
        if (!zone.nextState) return;
        NeedMarker(context, rule, object, *zone.nextState, "the chain shows the next object on the minimap");
        // The zone itself needs a marker as well as the next one, so one link can give two lines.
        NeedMarker(context, rule, object, object, "the chain hides the zone it leaves from the minimap");
    });
}

void TriggerMarkers(RuleContext& context, const ContentRule& rule) {
    ForEach<Triggers::TransistionIntoState>(context.scene(), [&](GameObject& object, Triggers::TransistionIntoState& t) {
        if (!t.m_NextState) return;
        NeedMarker(context, rule, object, *t.m_NextState, "the trigger shows its next object on the minimap");
        NeedMarker(context, rule, object, object, "the trigger hides itself from the minimap");
    });
}

void CastMarkers(RuleContext& context, const ContentRule& rule) {
    auto marked = Marked;
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        const auto& story = manager.lbehaviours;
        // Pointers to the references, paired with field names, so that one loop covers the four
        // and each line names its own field. Unset ones are passed over, being reported by their
        // reference rows.
        const std::pair<const engine::Ref<GameObject>*, const char*> shown[] = {
            {&story.m_Friend, "lbehaviours.m_Friend"}, {&story.m_MissRose, "lbehaviours.m_MissRose"},
            {&story.m_MrPetter, "lbehaviours.m_MrPetter"}, {&story.m_Bike, "lbehaviours.m_Bike"}};
        for (const auto& [who, field] : shown)
            if (*who && !marked(**who))
                context.Report(rule, object, field,
                               fmt::format("{} has no MiniMapMarker, and levels 3 and 6 mark the cast on the minimap", (*who)->Path()));
    });
}

// An inside door trigger steps to the sibling named "Outside"; an outside one to its parent's first child.
template <class Trigger>
void DoorOpposite(RuleContext& context, const ContentRule& rule, bool inside) {
    ForEach<Trigger>(context.scene(), [&](GameObject& object, Trigger&) {
        // An object at the top of the tree has no parent and therefore no sibling, so both kinds
        // of door trigger are reported there.
        const GameObject* parent = object.ParentObject();
        if (inside) {
            if (!parent || !parent->transform().Find("Outside"))
                context.Report(rule, object, "has no sibling named \"Outside\" to switch on" + context.LevelNote(object));
        } else if (!parent || parent->transform().childCount() == 0 || &parent->transform().GetChild(0).gameObject() == &object) {
            context.Report(rule, object, "its parent's child 0 must be the inside trigger, not itself" + context.LevelNote(object));
        }
    });
}
// Fixes the third argument so that the result has the two parameters a table row's check is called
// with.
template <class Trigger>
void InsideDoorOpposite(RuleContext& context, const ContentRule& rule) { DoorOpposite<Trigger>(context, rule, true); }
template <class Trigger>
void OutsideDoorOpposite(RuleContext& context, const ContentRule& rule) { DoorOpposite<Trigger>(context, rule, false); }

// The conversations the levels open by index: 0 (level 5), 1 (level 7), 2 (level 8), 3 (level 9).
void Dialogs(RuleContext& context, const ContentRule& rule) {
    constexpr int kLevelOf[] = {5, 7, 8, 9};
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        const auto& dialogs = manager.lbehaviours.dialogs;
        // Runs over the expected four, not over the list's length, so conversations beyond the
        // fourth are ignored.
        for (std::size_t i = 0; i < std::size(kLevelOf); ++i) {
            const std::string field = fmt::format("lbehaviours.dialogs.{}", i);
            // The existence test guards the reads after it. Zero lines would pass the pair test, 0
            // being even, so an empty conversation has its own branch; 5 lines fail the pair test
            // with a remainder of 1.
            if (i >= dialogs.size())
                context.Report(rule, object, "lbehaviours.dialogs",
                               fmt::format("has no conversation {}, which level {} opens", i, kLevelOf[i]));
            else if (dialogs[i].dialogs.empty())
                context.Report(rule, object, field + ".dialogs",
                               fmt::format("has no lines, and level {} opens it", kLevelOf[i]));
            else if (dialogs[i].dialogs.size() % 2 != 0)
                context.Report(rule, object, field + ".dialogs",
                               fmt::format("has {} lines: the two persons speak in pairs (level {})", dialogs[i].dialogs.size(),
                                           kLevelOf[i]));
        }
    });
}

void TalkPanelLine(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        const engine::Ref<GameObject>& panel = manager.lbehaviours.m_TalkPanel;
        if (!panel) return;
        // childCount is tested first, so GetChild(0) is called only when there is a child; the
        // Text must sit on that child itself, not deeper.
        if (panel->transform().childCount() == 0 || !panel->transform().GetChild(0).gameObject().GetComponent<engine::Text>())
            context.Report(rule, object, fmt::format("{} has no child 0 with a Text for the line", panel->Path()));
    });
}

// The rating pop-up the game manager opens works through the star component on it.
void RatingStars(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::GameManagerMaster>(context.scene(), [&](GameObject& object, Managers::GameManagerMaster& manager) {
        if (manager.rateus && !manager.rateus->GetComponentInChildren<RateUsStarManager>(true))
            context.Report(rule, object,
                           fmt::format("{} holds no RateUsStarManager: no stars and no write-us button", manager.rateus->Path()));
    });
}

void FiveStars(RuleContext& context, const ContentRule& rule) {
    ForEach<RateUsStarManager>(context.scene(), [&](GameObject& object, RateUsStarManager& rating) {
        // A wrong count ends the check, so the single stars are judged only in a list of five.
        if (rating.stars.size() != 5) {
            context.Report(rule, object, fmt::format("has {} entries, not five", rating.stars.size()));
            return;
        }
        // Each bad entry is reported under its own name, for example stars.2 for the third star.
        for (std::size_t i = 0; i < rating.stars.size(); ++i)
            if (!rating.stars[i] || !rating.stars[i]->GetComponent<engine::Image>())
                context.Report(rule, object, fmt::format("stars.{}", i), "is not an object with an Image");
    });
}

// The components an object must carry, by registered name.
void NeedComponents(RuleContext& context, const ContentRule& rule, const GameObject& object, const GameObject& reporter,
                    std::initializer_list<const char*> types, const char* who) {
    std::vector<std::string> missing;
    // The types are given by registered name, which lets a list hold components whose headers are
    // not included here. The missing ones end up together in one line, and the error text of the
    // lookup is not used.
    for (const char* type : types) {
        std::string error;
        if (!context.registry().FindComponent(object, type, nullptr, &error)) missing.push_back(type);
    }
    if (!missing.empty())
        context.Report(rule, reporter, fmt::format("{} ({}) carries no {}", object.Path(), who, Joined(missing)));
}

void PlayerComponents(RuleContext& context, const ContentRule& rule) {
    ForEach<PlayerSwitching>(context.scene(), [&](GameObject& object, PlayerSwitching&) {
        // The characters come from the context and the lines are filed under the PlayerSwitching
        // object. A component that a character comes to depend on has to be added to this list to
        // be checked.
        for (const GameObject* player : context.Players())
            NeedComponents(context, rule, *player, object,
                           {"engine::Animator", "engine::CapsuleCollider", "engine::CharacterController", "JoystickEvent",
                            "UseIK", "PlayerController", "engine::BikeRiderAnimation", "TakeSelfie"},
                           "a playable character");
    });
}

void NpcComponents(RuleContext& context, const ContentRule& rule) {
    ForEach<Hearth::AI::AIController>(context.scene(), [&](GameObject& object, Hearth::AI::AIController&) {
        NeedComponents(context, rule, object, object, {"engine::Animator", "Hearth::AI::HumanAIMovement"}, "an NPC");
    });
}

void SoundCues(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::SoundManager>(context.scene(), [&](GameObject& object, Managers::SoundManager& sounds) {
        std::vector<std::string> missing;
        // Cues are positions in clips. A list of two entries with the first unset gives "0, 2":
        // cue 0 for the empty slot and cue 2 for the one past the end.
        for (std::size_t cue = 0; cue < 3; ++cue)
            if (cue >= sounds.clips.size() || !sounds.clips[cue]) missing.push_back(std::to_string(cue));
        if (!missing.empty()) context.Report(rule, object, fmt::format("has no clip {}: the story plays cues 0 to 2", Joined(missing)));
    });
}

// Noted here, compared once every scene was seen (ContentFacts::Problems).
void ShopChoices(RuleContext& context, const ContentRule&) {
    // Without a collector there is nowhere to keep the numbers, and this rule reports nothing by
    // itself.
    if (!context.facts()) return;
    ForEach<gameplay>(context.scene(), [&](GameObject& object, gameplay& shop) {
        context.facts()->shops.push_back({context.file() + ": " + object.Path(), shop.bikes.size()});
    });
    ForEach<PlayerSwitching>(context.scene(), [&](GameObject& object, PlayerSwitching& switching) {
        // The three lists are read with one index, so the shortest sets how many choices work: 5
        // Players, 5 camSettings and 4 CameraButton entries count as 4.
        const std::size_t shortest = std::min({switching.Players.size(), switching.camSettings.size(), switching.CameraButton.size()});
        context.facts()->players.push_back({context.file() + ": " + object.Path(), shortest});
    });
}

void SelfieNames(RuleContext& context, const ContentRule& rule) {
    ForEach<Managers::LevelManager>(context.scene(), [&](GameObject& object, Managers::LevelManager& manager) {
        const auto& story = manager.lbehaviours;
        // References to the manager's own fields, held for this call only, each with the name the
        // story compares and the field to report.
        const struct {
            const engine::Ref<GameObject>& who;
            const char* name;
            const char* field;
        } cast[] = {{story.m_Friend, "Tina", "lbehaviours.m_Friend"},
                    {story.m_MissRose, "Rose", "lbehaviours.m_MissRose"},
                    {story.m_MrPetter, "Petter", "lbehaviours.m_MrPetter"}};
        // The comparison is exact, so "tina" or "Tina (1)" is reported; an unset member is
        // skipped.
        for (const auto& member : cast)
            if (member.who && member.who->name != member.name)
                context.Report(rule, object, member.field,
                               fmt::format("{} is named {}: level 3 crosses selfies off by the name {}", member.who->Path(),
                                           Quoted(member.who->name), Quoted(member.name)));
    });
}

}  // namespace

// The rule's field of every component of the rule's type holds a live reference. The field is read
// through the registry, so one check serves every row naming a plain reference field.
void RequireReference(RuleContext& context, const ContentRule& rule) {
    // The row names its type as text, so a misspelt component would turn the row into one that
    // checks nothing.
    const engine::TypeInfo* type = context.registry().Find(rule.component);
    if (!type) return;  // a row for a type this build lacks checks nothing
    context.scene().ForEachObject([&](GameObject& object) {
        for (const auto& component : object.components()) {
            if (!type->isInstance(*component)) continue;
            // An unset reference reads as the text "none" through the registry. If no text comes
            // back for the field, the component is passed over without a line.
            const auto text = context.registry().GetText(*component, *type, rule.field);
            if (text && *text == "none") context.Report(rule, object, "is not set" + context.LevelNote(object));
        }
    });
}

// ---------------------------------------------------------------- the table

const std::vector<ContentRule>& ContentRules() {
    using Triggers::TransistionIntoState;
    using Triggers::TriggerLevelEnd;
    // Each row holds the rule's name, the component, the field, the reason and the check. Name,
    // component and field are printed in the report. RequireReference also looks the component and
    // field up, so in its rows they must match the registered type and the field path, such as
    // lbehaviours.m_Bike; elsewhere the field can be free text listing several names. The rows run
    // in this order, which is also the order of a scene's problems. The list is built once, on the
    // first call.
    static const std::vector<ContentRule> rules = {
        // Every reference a component follows at run time.
        {"reference-set", "TakePassenger", "particles", "the pick-up switches the point's marker off", RequireReference},
        {"reference-set", "TakePassenger", "helpingMale", "the pick-up hides the person waiting", RequireReference},
        {"reference-set", "TakePassenger", "endPosition", "the pick-up shows the ride's destination", RequireReference},
        {"reference-set", "TakePassenger", "startCanvas", "a visitor on foot is told to come back with a vehicle", RequireReference},
        {"reference-set", "TakePassenger", "startText", "a visitor on foot is told to come back with a vehicle", RequireReference},
        {"reference-set", "TakePassenger", "BlackPanel", "the pick-up fades from black", RequireReference},
        {"reference-set", "TakePassenger", "blackScreen", "the pick-up fades from black", RequireReference},
        {"reference-set", "PlayerSwitching", "joystick", "the joystick is pointed at the played character", RequireReference},
        {"reference-set", "PlayerSwitching", "cam", "the follow camera is pointed at the played character", RequireReference},
        {"reference-set", "PlayerSwitching", "levelManager", "the played character is handed to the level manager", RequireReference},
        {"reference-set", "PlayerController", "m_PickUpButton", "performing a job hides the pick-up button", RequireReference},
        {"reference-set", "JoystickEvent", "stick", "walking reads the on-screen joystick", RequireReference},
        {"reference-set", "TakeLeaveVehicle", "EnterCarButton", "walking up to a vehicle shows the button to board", RequireReference},
        {"reference-set", "TakeLeaveVehicle", "ExitCarButton", "riding shows the button to get off", RequireReference},
        {"reference-set", "TakeLeaveVehicle", "m_Enterance, m_BikeCanvas, m_CarCanvas",
         "a bike mounts and drops its rider at its entrance and shows its canvas; a car shows its own", VehicleReferences},
        {"reference-set", "Hearth::Trolly::TrollyController", "LeftHand", "the pusher's left hand holds this grip", RequireReference},
        {"reference-set", "Hearth::Trolly::TrollyController", "RightHand", "the pusher's right hand holds this grip", RequireReference},
        {"reference-set", "Hearth::Trolly::TrollyController", "m_PlayerPosition", "the pusher is placed at the handle", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "success", "the level's win opens the success pop-up", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "failSkip", "every second failure offers the skip", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "failed", "the countdown's end opens the failure pop-up", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "pause", "the pause button opens the pause pop-up", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "start", "each level opens with the start pop-up", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "rateus", "level 3 opens the rating prompt 10 s after its start", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "report", "the report button opens the report pop-up", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "joystick", "the pop-ups hide and show the joystick", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "m_LevelManager", "the pop-ups' buttons reach the level manager", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "m_InsPanel", "instructions are shown on the instruction panel", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "m_UpButton", "the instruction panel hides and shows the up button", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "m_InstructionText", "the level's instruction is written there", RequireReference},
        {"reference-set", "Managers::GameManagerMaster", "scoretext", "the coins are shown there", RequireReference},
        {"reference-set", "Managers::LevelManager", "m_GameManager", "the level manager takes the game manager from it at start", RequireReference},
        {"reference-set", "Managers::LevelManager", "m_Joystick", "the set-ups and cut-scenes hide and show the joystick", RequireReference},
        {"reference-set", "Managers::LevelManager", "m_PlayerCamera", "the set-ups steer the follow camera", RequireReference},
        {"reference-set", "Managers::LevelManager", "m_lNSpecifics, m_lNPlayerPosition",
         "each level's set-up activates its group and places the cast from child 0 on of its spawn group", LevelGroups},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_Bike", "levels 1, 6 and 7 ride the story bike", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_Friend", "Tina is in most levels' cast", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_MissJean", "level 2's teacher", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_Tim", "level 2's boy who flexes", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_MrPetter", "level 3's selfie with Mr. Petter", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_MissRose", "level 3's selfie with Miss Rose", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_Timmy", "level 4's friend in the cafeteria", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_Principal", "level 5's principal", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_Mother", "the mother of levels 1 and 7 to 10", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_Son", "Thomas, of levels 1 and 8 to 10", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_TalkPanel", "every dialog is shown on it", RequireReference},
        {"reference-set", "Managers::LevelManager", "lbehaviours.m_TalkButton", "every dialog goes on with it", RequireReference},
        {"reference-set", "PickItem", "item", "a pick-up or state-switch zone has no other item to hand over", ZoneItem},
        {"reference-set", "PickItem", "pickup", "a player's job waits for the pick-up button the zone shows", ZoneButton},
        // Every name a component looks up, in every level that uses it.
        {"hand-copy", "PickItem", "item",
         "taking and putting down show and hide the hand copy of exactly the item's name; without one she carries nothing",
         HandCopies},
        {"child-name", "PlayerSwitching", "Players",
         "every playable character aims the guidance arrow on its direct child \"Arrow\", which carries a Pointer",
         PlayerArrows},
        {"child-name", "TakeLeaveVehicle", "\"Arrow\"",
         "every vehicle takes the goal over on its direct child \"Arrow\", which carries a Pointer", VehicleArrows},
        {"child-name", "Managers::LevelManager", "lbehaviours.m_Bike",
         "level 1's parking step aims the story bike's \"Arrow\" child", StoryBikeArrow},
        {"child-name", "DoorSystem::DoorManager", "\"GoInSide\", \"GoOutSide\", \"MoveIn\", \"MoveOut\"",
         "the door finds its triggers and the points it walks visitors through among its children by name",
         DoorChildren},
        {"child-index", "PickItem", "jobtype",
         "placements, drops, the fire, played animations and positioned pick-ups read the zone's anchor, child 0",
         ZoneAnchor},
        {"child-index", "Triggers::TransistionIntoState", "RequirePosition", "the visitor is put at the trigger's child 0",
         TriggerSpot<TransistionIntoState>},
        {"child-index", "Triggers::TriggerLevelEnd", "RequirePosition", "the visitor is put at the trigger's child 0",
         TriggerSpot<TriggerLevelEnd>},
        {"ik-grips", "PickItem", "pair",
         "an IK pick-up holds both hands at that pair of the player's UseIK.bodyTransform", IkPairs},
        {"ik-grips", "Managers::LevelManager", "lbehaviours.m_Baby",
         "level 6's bottle is held by the baby's hands at children 0 and 1 of its hand copy 0", BabyBottleGrips},
        // Lists a component walks, wherever a level switches it on.
        {"non-empty", "Hearth::AI::HumanAIMovement", "patrolPoints",
         "a patrol with no points logs an error, then one every frame", MoverPatrol},
        {"non-empty", "Hearth::AI::PatrolRoute", "patrolPoints", "the route is walked point by point for ever", RoutePatrol},
        {"non-empty", "PlayerSwitching", "Players", "every level plays one of its entries", PlayersListed},
        {"non-empty", "PickItem", "Tags", "the zone serves only visitors with one of its tags", ZoneTagsListed},
        {"non-empty", "Managers::LevelManager", "lbehaviours.next",
         "level 1's NPC placements hand the trolley placer one next state each", NextStates},
        {"same-length", "PlayerSwitching", "camSettings, CameraButton",
         "indexed like Players: the played character's entry is read", ParallelLists},
        // Lists whose algorithm assumes distinct entries.
        {"distinct-entries", "PickItem", "Tags", "each entry the visitor carries hands the job over again", DistinctZoneTags},
        {"distinct-entries", "DoorSystem::DoorManager", "Tags", "each entry the visitor carries serves the visitor again",
         DistinctDoorTags},
        // Layers and tags the components test, carried by who is meant to pass.
        {"layer", "TakePassenger", "kOnFootLayer",
         "a pick-up point tells the girl on foot to come back with a vehicle by her layer", PassengerLayer},
        {"layer", "Triggers::TransistionIntoState", "detectionBase",
         "a layer-detecting story trigger fires for its player layer only", TriggerLayer<TransistionIntoState>},
        {"layer", "Triggers::TriggerLevelEnd", "detectionBase",
         "a layer-detecting level end fires for its player layer only", TriggerLayer<TriggerLevelEnd>},
        {"tag", "PickItem", "Tags", "a zone hands its job to a visitor with one of its tags and the controller it addresses",
         ZoneTagsCarried},
        {"tag", "Triggers::TransistionIntoState", "m_Tag", "a tag-detecting story trigger fires for that tag only",
         TriggerTag<TransistionIntoState>},
        {"tag", "Triggers::TriggerLevelEnd", "m_Tag", "a tag-detecting level end fires for that tag only",
         TriggerTag<TriggerLevelEnd>},
        {"tag", "TakePassenger", "\"PlayerCar\"", "a pick-up point collects its person for a vehicle tagged \"PlayerCar\"",
         PassengerVehicleTag},
        {"tag", "TakeLeaveVehicle", "Tags", "entry 0 is the tag of who may board: the playable characters",
         BoardingTag},
        {"child-index", "Managers::LevelManager", "m_lNSpecifics, m_lNPlayerPosition",
         "the set-ups and story steps address the children of a level's groups by index", LevelIndexes},
        {"child-index", "Managers::LevelManager", "lbehaviours.m_TalkPanel",
         "hints and dialog lines are written to the Text of the panel's child 0", TalkPanelLine},
        {"child-name", "DoorOpenInside", "\"Outside\"", "an inside door trigger switches its sibling \"Outside\" on",
         InsideDoorOpposite<DoorOpenInside>},
        {"child-name", "DoorOpenInsideSimple", "\"Outside\"", "an inside door trigger switches its sibling \"Outside\" on",
         InsideDoorOpposite<DoorOpenInsideSimple>},
        {"child-name", "InnerDoorOpenInside", "\"Outside\"", "an inside door trigger switches its sibling \"Outside\" on",
         InsideDoorOpposite<InnerDoorOpenInside>},
        {"child-index", "DoorOpenOutside", "child 0 of the parent", "an outside door trigger switches the inside one on",
         OutsideDoorOpposite<DoorOpenOutside>},
        {"child-index", "InnerDoorOpenOutside", "child 0 of the parent", "an outside door trigger switches the inside one on",
         OutsideDoorOpposite<InnerDoorOpenOutside>},
        {"hand-copy", "Managers::LevelManager", "m_InHandItems.0",
         "set-ups and story steps show hand copy 0 of the player, Tina and Thomas", FirstHandCopies},
        {"map-marker", "PickItem", "nextState",
         "a job chain shows its next object on the minimap and hides the zone it leaves, by their MiniMapMarker",
         ChainMarkers},
        {"map-marker", "Triggers::TransistionIntoState", "m_NextState",
         "a story trigger shows its next object on the minimap and hides itself, by their MiniMapMarker", TriggerMarkers},
        {"map-marker", "Managers::LevelManager", "lbehaviours.m_Friend, m_MissRose, m_MrPetter, m_Bike",
         "levels 3 and 6 mark their cast on the minimap by its MiniMapMarker", CastMarkers},
        {"non-empty", "Managers::LevelManager", "lbehaviours.dialogs",
         "levels 5, 7, 8 and 9 open conversations 0 to 3, whose lines the two persons speak in pairs", Dialogs},
        {"carries", "Managers::GameManagerMaster", "rateus",
         "the rating prompt shows its stars and the write-us button through the RateUsStarManager on it", RatingStars},
        {"reference-set", "RateUsStarManager", "buttonRateUs", "three stars or more offer the store rating", RequireReference},
        {"reference-set", "RateUsStarManager", "buttonWriteUs", "fewer stars offer the feedback mail", RequireReference},
        {"same-length", "RateUsStarManager", "stars", "the prompt lights five stars, each through its Image", FiveStars},
        {"carries", "PlayerSwitching", "Players",
         "a playable character walks, rides, does jobs, holds IK targets and takes selfies with its own components",
         PlayerComponents},
        {"carries", "Hearth::AI::AIController", "(its object)", "an NPC's jobs and walks run on its animator and mover",
         NpcComponents},
        {"non-empty", "Managers::SoundManager", "clips", "the story plays sound cues 0 to 2", SoundCues},
        {"same-length", "PlayerSwitching", "Players, camSettings, CameraButton",
         "indexed by the shop's choice: an entry per shop item (gameplay.bikes of the shop scene)", ShopChoices},
        {"cast-name", "Managers::LevelManager", "lbehaviours.m_Friend, m_MissRose, m_MrPetter",
         "level 3 crosses selfies off its list by the names \"Tina\", \"Rose\" and \"Petter\"", SelfieNames},
    };
    return rules;
}

// ---------------------------------------------------------------- the context

RuleContext::RuleContext(const engine::Scene& scene, std::string file, const engine::TypeRegistry& registry,
                         ContentFacts* facts)
    : scene_(scene), file_(std::move(file)), registry_(registry), facts_(facts) {
    // The list of the first PlayerSwitching decides who is playable, without unset or repeated
    // entries. Its mere presence rules out the fallback below, so an empty Players list leaves no
    // characters, which PlayersListed reports.
    if (auto* switching = First<PlayerSwitching>(scene)) {
        for (const auto& player : switching->Players)
            if (player && std::find(players_.begin(), players_.end(), player.Get()) == players_.end())
                players_.push_back(player.Get());
    } else {
        // A scene with no PlayerSwitching falls back to objects tagged "Player" that have a
        // PlayerController, so zone and layer checks still have characters to test.
        ForEach<PlayerController>(scene, [&](GameObject& object, PlayerController&) {
            if (object.CompareTag("Player")) players_.push_back(&object);
        });
    }
    // Stored in ascending level order, with unset groups left out. Two levels sharing one group
    // give two pairs, so an object below it is reported for both levels.
    if (auto* manager = First<Managers::LevelManager>(scene))
        for (int level = 1; level <= kLevels; ++level)
            if (const auto group = manager->getLevelGroup(level)) levelGroups_.emplace_back(level, group.Get());
}

std::vector<int> RuleContext::LevelsOf(const GameObject& object) const {
    // Stays empty for an object under none of the groups, which callers read as the shared world.
    // The numbers come out ascending, as the constructor stored them.
    std::vector<int> levels;
    for (const auto& [level, group] : levelGroups_)
        if (object.transform().IsChildOf(group->transform())) levels.push_back(level);
    return levels;
}

std::string RuleContext::LevelNote(const GameObject& object) const {
    const std::vector<int> levels = LevelsOf(object);
    // World objects get no note, so callers append the result without a test.
    if (levels.empty()) return "";
    std::vector<std::string> numbers;
    for (int level : levels) numbers.push_back(std::to_string(level));
    // Starts with a space so it can follow any message: one level gives " (level 3)", two give "
    // (levels 2, 5)".
    return fmt::format(" (level{} {})", levels.size() == 1 ? "" : "s", Joined(numbers));
}

void RuleContext::Report(const ContentRule& rule, const GameObject& object, const std::string& message) {
    Report(rule, object, rule.field, message);
}

void RuleContext::Report(const ContentRule& rule, const GameObject& object, std::string_view field,
                         const std::string& message) {
    // A zone without its item comes out as file: object [PickItem].item: reference-set: message.
    // The problem is only stored; CheckSceneRules collects the list after the last rule.
    problems_.push_back(fmt::format("{}: {} [{}].{}: {}: {}", file_, object.Path(), rule.component, field, rule.name, message));
}

std::vector<std::string> ContentFacts::Problems() const {
    std::vector<std::string> problems;
    // With no shop seen there is no number of choices to compare with.
    if (shops.empty()) return problems;
    std::size_t items = 0;
    std::string shop;
    // Finds the largest shop, as its choices reach furthest. The comparison is >= so that even a
    // shop with no items fills in its place; among equally large shops the last one seen is named.
    for (const Listed& s : shops)
        if (s.size >= items) {
            items = s.size;
            shop = s.where;
        }
    // Choices count from 0: with 4 shop items and lists of 3, choices 0 to 2 are covered and the
    // message says from choice 3 on.
    for (const Listed& p : players)
        if (p.size < items)
            problems.push_back(fmt::format("{} [PlayerSwitching].Players: same-length: Players, camSettings and CameraButton "
                                           "have {} entries for the {} items of the shop ({}): from choice {} on, the level logs an error and "
                                           "plays the first",
                                           p.where, p.size, items, shop, p.size));
    return problems;
}

std::vector<std::string> CheckSceneRules(const engine::CheckedScene& scene, const engine::TypeRegistry& registry,
                                         ContentFacts* facts) {
    // Each scene gets its own context, so characters, level groups and problems do not carry over;
    // facts is what the scenes share.
    RuleContext context(scene.scene, scene.file, registry, facts);
    // The rule is passed to its own check, since one function can serve many rows and learns its
    // component and field from it.
    for (const ContentRule& rule : ContentRules()) rule.check(context, rule);
    return context.problems();
}

// ---------------------------------------------------------------- registered types and their places

const std::map<std::string, std::string, std::less<>>& UnplacedTypeReasons() {
    // Read in both directions by TypePlaces::Problems: a registered type that no scene places
    // needs an entry here, and an entry has to go once its type is placed or no longer registered.
    // Keys are the registered names, namespace included.
    static const std::map<std::string, std::string, std::less<>> reasons = {
        {"PathParticlePointer",
         "a finished trail hands its goal to the player arrow through setPointer, and the story bike and the car, "
         "in the play scene in every level, take any target so handed and hide her arrow: a trail would pull "
         "the guidance onto a vehicle in the walking levels and onto either vehicle in the riding ones; the "
         "way markers (SelfDeactived) stand without one"},
        {"engine::Collider", "the base of the box, sphere and capsule colliders; never placed itself"},
        {"engine::LineRenderer", "an engine part offered to every scene; no shipped scene draws lines"},
        {"engine::SphereCollider", "an engine shape offered to every scene; the shipped scenes need boxes and capsules"},
    };
    return reasons;
}

void TypePlaces::Note(const engine::Scene& scene, const std::string& sceneName, const engine::TypeRegistry& registry) {
    scene.ForEachObject([&](GameObject& object) {
        // The first place found is kept, so the order of the scenes decides which one is shown.
        // Components the registry does not know are skipped.
        for (const auto& component : object.components())
            if (const engine::TypeInfo* type = registry.FindFor(*component); type && !places_.count(type->name))
                places_[type->name] = sceneName + ":" + object.Path();
    });
}

std::string TypePlaces::PlaceOf(const std::string& type) const {
    // An empty text means not placed. A recorded place cannot be empty, because it has at least
    // the colon between scene and object.
    auto it = places_.find(type);
    return it == places_.end() ? std::string() : it->second;
}

// Gives one line for each registered type, in the registry's order: the place when there is one,
// even if a reason is listed too, else the reason. Contradictions between the two are left to
// Problems.
std::vector<std::string> TypePlaces::Lines(const engine::TypeRegistry& registry,
                                           const std::map<std::string, std::string, std::less<>>& reasons) const {
    std::vector<std::string> lines;
    for (const std::string& type : registry.TypeNames()) {
        const std::string place = PlaceOf(type);
        auto reason = reasons.find(type);
        if (!place.empty())
            lines.push_back(type + "  " + place);
        else
            lines.push_back(type + "  none: " + (reason == reasons.end() ? "no reason given" : reason->second));
    }
    return lines;
}

std::vector<std::string> TypePlaces::Problems(const engine::TypeRegistry& registry,
                                              const std::map<std::string, std::string, std::less<>>& reasons) const {
    std::vector<std::string> problems;
    const std::vector<std::string> types = registry.TypeNames();
    // The registered types are held against the places and the reasons: one of the two has to
    // account for each type.
    for (const std::string& type : types)
        if (PlaceOf(type).empty() && !reasons.count(type))
            problems.push_back(fmt::format("[{}]: type-placed: no shipped scene places it, and no reason is listed why", type));
    // The other way round, this finds reasons that have gone stale. An unregistered type is tested
    // first, so an entry gets one line at most.
    for (const auto& [type, reason] : reasons) {
        if (std::find(types.begin(), types.end(), type) == types.end())
            problems.push_back(fmt::format("[{}]: type-placed: a reason is listed for a type that is not registered", type));
        else if (!PlaceOf(type).empty())
            problems.push_back(fmt::format("[{}]: type-placed: a reason is listed why it is not placed, and {} places it",
                                           type, PlaceOf(type)));
    }
    return problems;
}

std::vector<std::string> CheckGameContent(const std::string& contentDir, const engine::TypeRegistry& registry,
                                          TypePlaces* places, bool checkTypes) {
    TypePlaces own;
    // The caller's collector is filled when one is given, so the places can be printed afterwards;
    // otherwise a local one serves the type checks below.
    TypePlaces& used = places ? *places : own;
    ContentFacts facts;
    // The callback returns the problems of the scene it is handed, while facts and places pile up
    // by reference across calls. Both are therefore complete only after CheckContent returns.
    std::vector<std::string> problems = engine::CheckContent(contentDir, registry, [&](const engine::CheckedScene& scene) {
        // Only scenes in the build count as a place for a type, yet the rules run on every scene
        // handed in.
        if (scene.inBuild) used.Note(scene.scene, scene.name, registry);
        return CheckSceneRules(scene, registry, &facts);
    });
    // Has to come after CheckContent, as the shop and the play lists may be in different scenes
    // and either may be seen first.
    for (std::string& p : facts.Problems()) problems.push_back(std::move(p));
    if (!checkTypes) return problems;
    // Type problems belong to no single scene, so they are filed under the build list's path to
    // keep the file-first form of the other lines.
    const std::string buildList = (std::filesystem::path(contentDir) / "build.json").string();
    for (const std::string& p : used.Problems(registry, UnplacedTypeReasons())) problems.push_back(buildList + ": " + p);
    return problems;
}

}  // namespace app
