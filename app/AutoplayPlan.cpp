/*
 * Supplies what plans are built from: steps ticked until they report Done, conditions that tell a
 * step when to end, and the context through which both see the game. A tick reads the player,
 * vehicle, arrow or screen through AutoplayContext and answers by queueing input through
 * AutoplayHands; SteerTo joins the two by planning a path and setting the stick. Scene lookups
 * come from an index rebuilt on structure changes. Steps and conditions with memory keep it behind
 * shared pointers, so their copies share it and a used one does not start afresh.
 */
#include "app/AutoplayPlan.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "doors/DoorManager.h"
#include "effects/Pointer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/kits/AdsService.h"
#include "engine/navigation/NavMeshSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/UiSystem.h"
#include "vehicles/TakeLeaveVehicle.h"

namespace app {

namespace {

constexpr float kWalkArrival = 0.35f;   // metres: close enough to stand on a goal
constexpr float kRideArrival = 2.0f;    // a bike stops within this of its goal
constexpr float kWalkLookahead = 1.0f;  // metres along the path the walker aims at
constexpr float kRideLookahead = 5.0f;
constexpr int kReplanFrames = 20;
constexpr int kTapSettleFrames = 3;     // a tap is taken in and clicked within two frames
constexpr int kSeenFrames = 3;          // a button is tapped once it has been on screen this long

glm::vec3 Flat(glm::vec3 v) {
    v.y = 0.0f;
    return v;
}

std::string Vec(const glm::vec3& v) { return fmt::format("({:.1f}, {:.1f}, {:.1f})", v.x, v.y, v.z); }

// The pointer on an object's child named "Arrow", when that arrow is shown and aims at something.
engine::Ref<engine::Transform> ShownArrowGoal(const engine::GameObject& owner) {
    const engine::Ref<engine::Transform> arrow = owner.transform().Find("Arrow");
    if (!arrow || !arrow->gameObject().activeInHierarchy()) return {};
    const engine::Ref<Pointer> pointer = arrow->gameObject().GetComponent<Pointer>();
    if (!pointer || !pointer->point) return {};
    return pointer->point;
}

// A door's walk-through volume on the ground: centre, and half extents along the door's right and forward.
struct DoorVolume {
    glm::vec3 centre, right, forward;
    float halfRight = 0.0f, halfForward = 0.0f;
};

// The sign of `side` tells on which side of a line a point lies; the segments cross when each
// parts the other's ends. For (0,0)-(2,2) and (0,2)-(2,0) the signs are -4, 4 and 4, -4, so they
// do. Segments on one common line give zeros and count as not crossing.
bool SegmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    auto side = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

glm::vec2 G(const glm::vec3& v) { return {v.x, v.z}; }

// Walking into a door's volume takes her through that door (the door moves her), so a path that does not
// go through a door keeps out of its volumes, as a player steps round a door she does not mean to use.
void KeepOutOfDoor(const engine::GameObject& o, std::vector<glm::vec3>& path) {
    constexpr float kMargin = 0.45f;  // her capsule's radius and a little more
    const engine::Ref<DoorSystem::DoorManager> door = o.GetComponent<DoorSystem::DoorManager>();
    if (!door || !o.activeInHierarchy()) return;
    const engine::Transform& t = o.transform();
    const glm::vec3 right = glm::normalize(Flat(t.right())), forward = glm::normalize(Flat(t.forward()));
    const glm::vec2 l0 = G(t.position() - right * 0.8f), l1 = G(t.position() + right * 0.8f);
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        if (SegmentsCross(G(path[i]), G(path[i + 1]), l0, l1)) return;  // she goes through this one
    for (const engine::Ref<engine::GameObject>& side : {door->inSide, door->outSide}) {
        if (!side) continue;
        const engine::Ref<engine::BoxCollider> box = side->GetComponent<engine::BoxCollider>();
        if (!box) continue;
        const glm::vec3 scale = side->transform().lossyScale();
        // Half the scaled box plus the margin: a box 2 m wide at scale 1 reaches 1.45 m from its
        // centre. Abs keeps the extents positive for mirrored objects, whose scale is negative.
        DoorVolume v{side->transform().position(), right, forward, 0.5f * box->size.x * std::abs(scale.x) + kMargin,
                     0.5f * box->size.z * std::abs(scale.z) + kMargin};
        // Local ground coordinates of the volume, and a test whether a segment runs through it.
        auto local = [&](const glm::vec3& p) {
            const glm::vec3 d = Flat(p - v.centre);
            return glm::vec2(glm::dot(d, v.right), glm::dot(d, v.forward));
        };
        auto inside = [&](glm::vec2 q) { return std::abs(q.x) < v.halfRight && std::abs(q.y) < v.halfForward; };
        // Tests seventeen evenly spaced points, both ends included, instead of solving for the
        // exact intersection.
        auto crosses = [&](glm::vec2 a, glm::vec2 b) {
            for (int k = 0; k <= 16; ++k)
                if (inside(a + (b - a) * (static_cast<float>(k) / 16.0f))) return true;
            return false;
        };
        // Interior corners only: the start is where she is, the end is her goal.
        for (std::size_t i = 1; i + 1 < path.size(); ++i) {
            const glm::vec3 d = Flat(path[i] - v.centre);
            const float r = glm::dot(d, v.right), f = glm::dot(d, v.forward);
            if (std::abs(r) >= v.halfRight || std::abs(f) >= v.halfForward) continue;
            // Out along the nearer side.
            if (v.halfRight - std::abs(r) < v.halfForward - std::abs(f))
                path[i] += v.right * (std::copysign(v.halfRight, r) - r);
            else
                path[i] += v.forward * (std::copysign(v.halfForward, f) - f);
        }
        // A leg through the volume goes round it by the volume's nearest corner instead.
        for (std::size_t i = 0; i + 1 < path.size() && path.size() < 64; ++i) {
            const glm::vec2 a = local(path[i]), b = local(path[i + 1]);
            if (inside(a) || inside(b) || !crosses(a, b)) continue;
            glm::vec2 best(0.0f);
            float bestLength = 1e30f;
            for (const glm::vec2 corner : {glm::vec2(v.halfRight, v.halfForward), glm::vec2(-v.halfRight, v.halfForward),
                                           glm::vec2(v.halfRight, -v.halfForward), glm::vec2(-v.halfRight, -v.halfForward)}) {
                // Five percent beyond the corner, 1.45 becoming about 1.52, keeps the detour point
                // clear of the border, so that legs to and from it can pass the test.
                const glm::vec2 c = corner * 1.05f;
                if (crosses(a, c) || crosses(c, b)) continue;
                const float length = glm::length(c - a) + glm::length(b - c);
                if (length < bestLength) {
                    bestLength = length;
                    best = c;
                }
            }
            // No corner can be reached without cutting the volume, so this leg stays straight.
            if (bestLength > 1e29f) continue;
            const glm::vec3 round = v.centre + v.right * best.x + v.forward * best.y;
            path.insert(path.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        glm::vec3(round.x, 0.5f * (path[i].y + path[i + 1].y), round.z));
        }
    }
}

// The same for every door (`doors`: the objects with a door's component, in hierarchy order).
void KeepOutOfUnusedDoors(const std::vector<engine::Ref<engine::GameObject>>& doors, std::vector<glm::vec3>& path) {
    for (const engine::Ref<engine::GameObject>& ref : doors)
        if (const engine::GameObject* object = ref.TryGet()) KeepOutOfDoor(*object, path);
}

}  // namespace

// ---- what a step sees ----

std::string AutoplayContext::SceneName() const { return engine_.activeScene().name(); }

// Builds a deferred text at the first reading and keeps it, so later readings do not run the maker
// again.
const std::string& AutoplayContext::note() const {
    if (pendingNote_) {
        note_ = pendingNote_();
        pendingNote_ = nullptr;
    }
    return note_;
}

void AutoplayContext::Note(std::string text) {
    note_ = std::move(text);
    pendingNote_ = nullptr;
}

// Steps set a note on nearly every tick, while notes are read for a report or a trace, so
// formatting waits until then. The maker may run frames later and must therefore hold its values
// by copy.
void AutoplayContext::NoteLater(std::function<std::string()> make) {
    note_.clear();
    pendingNote_ = std::move(make);
}

void AutoplayContext::PrefixNote(std::string prefix) {
    if (!pendingNote_) {
        note_ = std::move(prefix) + note_;
        return;
    }
    // Wraps the waiting maker in a new one, so a prefix does not force the text to be built. The
    // old maker is moved into the capture before the assignment replaces it.
    pendingNote_ = [prefix = std::move(prefix), rest = std::move(pendingNote_)] { return prefix + rest(); };
}

void AutoplayContext::NoteWhyNotPressable(const std::string& operation, std::optional<int> argument) {
    // Mostly no such button is on an active object at all: that answer needs no look at the screen.
    if (engine_.GetSystem<engine::UiSystem>() && !hands_.AnyActiveButtonRuns(operation, argument)) {
        NoteLater([operation] { return fmt::format("no button for '{}' on screen", operation); });
        return;
    }
    // Asked at once and not deferred, because the screen may have changed by the time the note is
    // read.
    Note(hands_.WhyNotPressable(operation, argument));
}

// One walk over the loaded scenes fills the lists that the lookups search, and it is repeated when
// the structure version or the scene list differs. Whether an object is active is not recorded
// here, as that can change without a rebuild; the lookups test it themselves.
void AutoplayContext::IndexScenes() const {
    std::vector<engine::Scene*> scenes = engine_.scenes().loadedScenes();
    if (!indexScenes_.empty() && indexVersion_ == engine::GameObject::structureVersion() && scenes == indexScenes_)
        return;
    objects_.clear();
    tagged_.clear();
    vehicles_.clear();
    doors_.clear();
    for (engine::Scene* scene : scenes)
        scene->ForEachObject([&](engine::GameObject& o) {
            objects_.emplace_back(o);
            if (o.CompareTag("Player")) tagged_.emplace_back(o);
            if (o.GetComponent<DoorSystem::DoorManager>()) doors_.emplace_back(o);
            // The cast also accepts classes derived from TakeLeaveVehicle. Leaving the loop at the
            // first hit lists an object once even if it carries several such components.
            for (const auto& c : o.components())
                if (dynamic_cast<const TakeLeaveVehicle*>(c.get())) {
                    vehicles_.emplace_back(o);
                    break;
                }
        });
    indexVersion_ = engine::GameObject::structureVersion();
    indexScenes_ = std::move(scenes);
}

// Settles who is played and what is ridden once a frame, taking the first match in index order.
// References are reset first, so a player or vehicle that has gone does not linger from the frame
// before.
void AutoplayContext::Refresh() const {
    if (seenFrame_ == engine::Time::frameCount) return;
    seenFrame_ = engine::Time::frameCount;
    IndexScenes();
    player_ = {};
    for (const engine::Ref<engine::GameObject>& ref : tagged_)
        if (const engine::GameObject* o = ref.TryGet(); o && o->activeInHierarchy() && !o->pendingDestroy) {
            player_ = ref;
            break;
        }
    vehicle_ = {};
    for (const engine::Ref<engine::GameObject>& ref : vehicles_) {
        const engine::GameObject* o = ref.TryGet();
        if (!o || !o->activeInHierarchy()) continue;
        const engine::Ref<TakeLeaveVehicle> vehicle = o->GetComponent<TakeLeaveVehicle>();
        if (vehicle && vehicle->isDriving()) {
            vehicle_ = ref;
            break;
        }
    }
}

engine::Ref<engine::GameObject> AutoplayContext::Player() const {
    Refresh();
    return player_;
}

engine::Ref<engine::GameObject> AutoplayContext::RiddenVehicle() const {
    Refresh();
    return vehicle_;
}

engine::Ref<engine::Transform> AutoplayContext::ArrowGoal() const {
    // The ridden vehicle's own arrow goes first; the player's serves when the vehicle shows none.
    if (const engine::Ref<engine::GameObject> vehicle = RiddenVehicle())
        if (engine::Ref<engine::Transform> goal = ShownArrowGoal(*vehicle)) return goal;
    if (const engine::Ref<engine::GameObject> player = Player()) return ShownArrowGoal(*player);
    return {};
}

engine::Ref<engine::GameObject> AutoplayContext::FindVehicle(bool bike) const {
    engine::Ref<engine::GameObject> found;
    float best = 1e30f;
    const engine::Ref<engine::GameObject> player = Player();
    IndexScenes();
    for (const engine::Ref<engine::GameObject>& ref : vehicles_) {
        const engine::GameObject* o = ref.TryGet();
        if (!o || !o->activeInHierarchy()) continue;
        const engine::Ref<TakeLeaveVehicle> vehicle = o->GetComponent<TakeLeaveVehicle>();
        if (!vehicle || (vehicle->vehicleType == TakeLeaveVehicle::VehicleType::BIKE) != bike) continue;
        // Without a player each distance is 0, and the strict comparison below then keeps the
        // first fitting vehicle.
        const float d = player ? GroundDistance(player->transform().position(), o->transform().position()) : 0.0f;
        if (d < best) {
            best = d;
            found = ref;
        }
    }
    return found;
}

engine::Ref<engine::GameObject> AutoplayContext::FindByName(const std::string& name) const {
    IndexScenes();
    for (const engine::Ref<engine::GameObject>& ref : objects_)
        if (const engine::GameObject* o = ref.TryGet(); o && o->name == name && o->activeInHierarchy() && !o->pendingDestroy)
            return ref;
    return {};
}

bool AutoplayContext::Shown(const std::string& path) const {
    for (engine::Scene* scene : engine_.scenes().loadedScenes())
        if (const engine::Ref<engine::GameObject> o = scene->Find(path); o && o->activeInHierarchy()) return true;
    return false;
}

bool AutoplayContext::AdvertShowing() const {
    const engine::AdsService* ads = engine_.GetSystem<engine::AdsService>();
    return ads && (ads->interstitial().has_value() || ads->rewardedPlaying());
}

// Pushes the stick for one frame towards the goal and returns the ground distance left. The ridden
// vehicle is steered if there is one, else the player. With neither, the huge return value keeps a
// caller's arrival test from passing.
float AutoplayContext::SteerTo(const glm::vec3& goal) {
    const engine::Ref<engine::GameObject> vehicle = RiddenVehicle();
    const engine::Ref<engine::GameObject> mover = vehicle ? vehicle : Player();
    if (!mover) {
        hands_.ReleaseStick();
        Note("nobody to steer (no active object tagged Player)");
        return 1e9f;
    }
    const engine::Transform& t = mover->transform();
    const glm::vec3 at = t.position();
    // Speed is measured in scaled game time. The lower bound keeps the division below valid when
    // the time scale is zero.
    const float dt = std::max(engine_.frameStep * engine::Time::timeScale, 1e-6f);
    const float speed = GroundDistance(lastPosition_, at) / dt;  // m/s, as she sees the world go by
    lastPosition_ = at;
    const float distance = GroundDistance(at, goal);

    // A fresh path now and then, and whenever the goal has moved.
    if (--replanIn_ <= 0 || GroundDistance(pathGoal_, goal) > 0.5f) {
        replanIn_ = kReplanFrames;
        pathGoal_ = goal;
        path_.clear();
        engine::NavMeshSystem* nav = engine::NavMeshSystem::Find(engine_);
        // Without a navigation mesh or a usable path, the straight line to the goal takes its
        // place.
        if (!nav || !nav->CalculatePath(at, goal, path_) || path_.empty()) path_ = {at, goal};
        // The path ends at the reachable point nearest the goal; the last stretch goes straight at it.
        if (GroundDistance(path_.back(), goal) > 0.05f) path_.push_back(goal);
        // Door volumes matter on foot; a ridden vehicle keeps the path as planned.
        if (!vehicle) {
            IndexScenes();
            KeepOutOfUnusedDoors(doors_, path_);
        }
    }

    if (vehicle) {
        const glm::vec3 aim = PursuitPoint(path_, at, kRideLookahead);
        const float error = HeadingError(t, aim);
        const float turn = std::clamp(error / 20.0f, -1.0f, 1.0f);
        // Slow for bends and for the goal; the bike only turns while it rolls.
        float wanted = std::abs(error) > 60.0f ? 2.5f : std::abs(error) > 25.0f ? 5.0f : 10.0f;
        // The allowed speed shrinks with the distance: at 10 m it is 6 m/s at most. The floor of
        // 1.5 m/s takes over from 2.5 m on, so the bike keeps rolling and can still turn.
        wanted = std::min(wanted, std::max(1.5f, distance * 0.6f));
        // Between the two thresholds the bike coasts, which stops the throttle from flipping each
        // frame. For 5 m/s it pushes below 4.5 and brakes above 6.5.
        float throttle = speed < wanted - 0.5f ? 1.0f : speed > wanted + 1.5f ? -0.6f : 0.0f;
        // Inside the arrival radius this overrides the speed control: brake until almost still,
        // then let go.
        if (distance < kRideArrival) throttle = speed > 0.3f ? -1.0f : 0.0f;
        hands_.Stick({turn, throttle});
        NoteLater([name = mover->name, distance, goal, speed] {
            return fmt::format("riding {} at {} m from the goal {} (speed {:.1f} m/s)", name, distance, Vec(goal),
                               speed);
        });
        return distance;
    }

    if (distance < kWalkArrival) {
        hands_.ReleaseStick();
        NoteLater([goal] { return fmt::format("standing at the goal {}", Vec(goal)); });
        return distance;
    }
    // Close to the goal the lookahead shrinks to the distance left, so the aim point draws in with
    // it.
    const glm::vec3 aim = PursuitPoint(path_, at, std::min(kWalkLookahead, distance));
    hands_.Stick(SteerTowards(t, aim));
    NoteLater([distance, goal, at] {
        return fmt::format("walking, {:.1f} m from the goal {} at {}", distance, Vec(goal), Vec(at));
    });
    if (trace_) {
        // Reading the note here builds the deferred text at once, so the path and stick can be
        // appended to it.
        std::string traced = note() + " path";
        for (std::size_t i = 0; i < std::min<std::size_t>(path_.size(), 5); ++i) traced += " " + Vec(path_[i]);
        traced += fmt::format(" aim {} stick {:.2f},{:.2f}", Vec(aim), hands_.stick().x, hands_.stick().y);
        Note(std::move(traced));
    }
    return distance;
}

// ---- steps ----

AutoplayStep Press(std::string what, std::string operation, std::optional<int> argument, double limit) {
    // Frame of the tap, -1 while there was none. It lives behind a shared pointer because the tick
    // is a lambda that must remember it from one call to the next.
    auto tappedAt = std::make_shared<int>(-1);
    auto seenFor = std::make_shared<int>(0);
    return {std::move(what), limit, [operation, argument, tappedAt, seenFor](AutoplayContext& c) {
                // Once tapped, the button is not looked for again, since the click may have
                // removed it. Done means that the tap had time to act, not that it had an effect.
                if (*tappedAt >= 0) return c.stepFrames - *tappedAt >= kTapSettleFrames ? StepState::Done
                                                                                        : StepState::Running;
                c.hands().ReleaseStick();
                if (c.AdvertShowing()) {
                    c.Note("an advert covers the screen");
                    return StepState::Running;
                }
                const engine::Ref<engine::GameObject> button = c.hands().FindButton(operation, argument);
                if (!button) {
                    *seenFor = 0;
                    c.NoteWhyNotPressable(operation, argument);
                    return StepState::Running;
                }
                // Seen on a settled screen first, as a player's eye needs it.
                if (++*seenFor < kSeenFrames) return StepState::Running;
                // A refused tap leaves tappedAt at -1, so the next tick tries again.
                if (c.hands().Tap(*button)) *tappedAt = c.stepFrames;
                return StepState::Running;
            }};
}

AutoplayStep WaitUntil(std::string what, Condition done, double limit) {
    return {std::move(what), limit, [done](AutoplayContext& c) {
                c.hands().ReleaseStick();
                return done(c) ? StepState::Done : StepState::Running;
            }};
}

AutoplayStep WaitSeconds(std::string what, double seconds) {
    // The limit lies 5 s beyond the wait itself, so the time limit cannot strike first: a wait of
    // 2 s may take up to 7.
    return {std::move(what), seconds + 5.0, [seconds](AutoplayContext& c) {
                c.hands().ReleaseStick();
                return c.stepSeconds >= seconds ? StepState::Done : StepState::Running;
            }};
}

AutoplayStep TypeIntoField(std::string what, std::string text, double limit) {
    // Phases run in order: tap the field, type, press Return, wait. Each pause lets the earlier
    // input be taken in, since text sent before the field has reacted to the tap could miss it.
    // With a field present at frame 0, typing comes at frame 3, Return at 5 and Done at 8.
    auto phase = std::make_shared<int>(0);
    auto at = std::make_shared<int>(0);
    return {std::move(what), limit, [text, phase, at](AutoplayContext& c) {
                const int since = c.stepFrames - *at;
                switch (*phase) {
                    case 0:
                        if (c.AdvertShowing()) return StepState::Running;
                        if (const engine::Ref<engine::GameObject> field = c.hands().FindInputField();
                            field && c.hands().Tap(*field)) {
                            *phase = 1;
                            *at = c.stepFrames;
                        } else {
                            c.Note("no input field on screen");
                        }
                        return StepState::Running;
                    case 1:
                        if (since < kTapSettleFrames) return StepState::Running;
                        c.hands().Type(text);
                        *phase = 2;
                        *at = c.stepFrames;
                        return StepState::Running;
                    case 2:
                        if (since < 2) return StepState::Running;
                        c.hands().PressKey(engine::Key::Return);
                        *phase = 3;
                        *at = c.stepFrames;
                        return StepState::Running;
                    default: return since >= kTapSettleFrames ? StepState::Done : StepState::Running;
                }
            }};
}

namespace {

// While steering she also does what the screen offers on the way: the pick-up button of a job zone and
// the talk button of a dialog, each tapped once a second at most.
struct Offers {
    // Far enough in the past that an offer can be taken on the very first frame.
    int lastTap = -1000;
    void Take(AutoplayContext& c) {
        // The gap of 60 frames is shared by both operations, so a tap on one also holds back the
        // other.
        if (c.stepFrames - lastTap < 60 || c.AdvertShowing()) return;
        for (const char* operation : {"PickUp", "Talk"}) {
            if (const engine::Ref<engine::GameObject> b = c.hands().FindButton(operation); b && c.hands().Tap(*b)) {
                lastTap = c.stepFrames;
                return;
            }
        }
    }
};

}  // namespace

AutoplayStep GoToArrowGoal(std::string what, Condition done, double limit) {
    auto offers = std::make_shared<Offers>();
    return {std::move(what), limit, [done, offers](AutoplayContext& c) {
                // Asked first, so nothing more is tapped or steered once the aim is reached. The
                // condition must be set here, because it is called without the test for an empty
                // one that GoToObject makes.
                if (done(c)) {
                    c.hands().ReleaseStick();
                    return StepState::Done;
                }
                offers->Take(c);
                const engine::Ref<engine::Transform> goal = c.ArrowGoal();
                // A missing arrow is waited out, not treated as a failure; the step's time limit
                // ends the wait.
                if (!goal) {
                    c.hands().ReleaseStick();
                    c.Note("no guidance arrow shown");
                    return StepState::Running;
                }
                c.SteerTo(goal->position());
                // Has to follow SteerTo, which writes the note that this prefix is put in front
                // of.
                c.PrefixNote("arrow at " + goal->gameObject().Path() + "; ");
                return StepState::Running;
            }};
}

AutoplayStep GoToObject(std::string what, std::string objectName, float radius, Condition done, double limit) {
    auto offers = std::make_shared<Offers>();
    return {std::move(what), limit, [objectName, radius, done, offers](AutoplayContext& c) {
                // With a condition given, that alone ends the step and the radius is ignored.
                // Without one, coming within the radius of the object does.
                if (done && done(c)) {
                    c.hands().ReleaseStick();
                    return StepState::Done;
                }
                offers->Take(c);
                const engine::Ref<engine::GameObject> target = c.FindByName(objectName);
                if (!target) {
                    c.hands().ReleaseStick();
                    c.Note("no active object named " + objectName);
                    return StepState::Running;
                }
                const float left = c.SteerTo(target->transform().position());
                if (!done && left <= radius) {
                    c.hands().ReleaseStick();
                    return StepState::Done;
                }
                return StepState::Running;
            }};
}

AutoplayStep GoToVehicle(std::string what, bool bike, Condition done, double limit) {
    return {std::move(what), limit, [bike, done](AutoplayContext& c) {
                if (done(c)) {
                    c.hands().ReleaseStick();
                    return StepState::Done;
                }
                // Chosen anew on each tick, so the target can switch to another vehicle that has
                // become the nearest. Unlike the other walks, this one takes no offers on the way.
                const engine::Ref<engine::GameObject> vehicle = c.FindVehicle(bike);
                if (!vehicle) {
                    c.hands().ReleaseStick();
                    c.Note(bike ? "no bike to board" : "no car to board");
                    return StepState::Running;
                }
                c.SteerTo(vehicle->transform().position());
                c.PrefixNote(vehicle->Path() + "; ");
                return StepState::Running;
            }};
}

AutoplayStep TalkThrough(std::string what, double limit) {
    constexpr const char* kLinePanel = "/Hud/TalkPopUp";
    constexpr double kQuietSeconds = 2.5;  // longer than the pause between two lines
    auto lastTap = std::make_shared<int>(-1000);
    auto taps = std::make_shared<int>(0);
    auto quietSince = std::make_shared<double>(-1.0);
    return {std::move(what), limit, [lastTap, taps, quietSince](AutoplayContext& c) {
                c.hands().ReleaseStick();
                const engine::Ref<engine::GameObject> talk = c.hands().FindButton("Talk");
                if (talk || c.Shown(kLinePanel)) {
                    *quietSince = -1.0;
                } else if (*taps > 0) {
                    // Quiet time starts to count after the first press; before it, the silence
                    // ahead of the dialog would end the step too early. A button or line showing
                    // up resets it. Quiet from 12.0 s on gives Done at 14.5 s.
                    if (*quietSince < 0.0) *quietSince = c.stepSeconds;
                    if (c.stepSeconds - *quietSince >= kQuietSeconds) return StepState::Done;
                }
                c.NoteWhyNotPressable("Talk");
                c.PrefixNote(std::to_string(*taps) + " presses; ");
                if (!talk || c.stepFrames - *lastTap < 30 || c.AdvertShowing()) return StepState::Running;
                if (c.hands().Tap(*talk)) {
                    *lastTap = c.stepFrames;
                    ++*taps;
                }
                return StepState::Running;
            }};
}

// ---- conditions ----

Condition SceneIs(std::string name) {
    return [name](AutoplayContext& c) { return c.SceneName() == name; };
}

Condition ButtonShown(std::string operation) {
    return [operation](AutoplayContext& c) {
        if (c.CanPress(operation)) return true;
        // Leaves the reason behind, so that a step that runs out of time can report what blocked
        // the button.
        c.NoteWhyNotPressable(operation);
        return false;
    };
}

Condition ArrowMoved() {
    // The first call stores the current goal and answers false, so the condition must be asked
    // once before the arrow moves on. The optional tells "not asked yet" from "asked while no
    // arrow was shown"; in the latter case the first arrow to appear counts as moved. Goals are
    // compared as references, so one that merely walks about does not count.
    auto first = std::make_shared<std::optional<engine::Ref<engine::Transform>>>();
    return [first](AutoplayContext& c) {
        const engine::Ref<engine::Transform> now = c.ArrowGoal();
        if (!first->has_value()) {
            *first = now;
            return false;
        }
        return now && now != **first;
    };
}

Condition Riding() {
    return [](AutoplayContext& c) { return static_cast<bool>(c.RiddenVehicle()); };
}

Condition OnFoot() {
    return [](AutoplayContext& c) { return !c.RiddenVehicle() && c.Player(); };
}

Condition Either(Condition a, Condition b) {
    return [a, b](AutoplayContext& c) {
        const bool first = a(c);
        const bool second = b(c);  // both, every time: conditions may remember what they saw first
        return first || second;
    };
}

// Taps at most one pop-up button, the first found in the order listed, and returns true when the
// tap was queued, which makes the runner pause the step. Under an advert it does nothing and
// returns false, so the step is ticked and handles the advert itself.
bool CloseInterruptions(AutoplayContext& context) {
    if (context.AdvertShowing()) return false;
    for (const char* operation : {"later", "tutorialOk", "HideInstructions"}) {
        if (const engine::Ref<engine::GameObject> b = context.hands().FindButton(operation)) {
            context.hands().ReleaseStick();
            return context.hands().Tap(*b);
        }
    }
    return false;
}

}  // namespace app
