/*
 * Plays a street scene read from its content file through the real loader: the girl is put into
 * trigger volumes, HUD buttons are pressed, fixed frames are stepped, and the resulting object
 * states are compared. SetUp replaces process-wide state (settings store, gallery saver, level,
 * scene loader) before it loads the scene, because the scene's components run against that state.
 * TearDown fails the test on any logged error it did not announce, then resets the level and the
 * store and deletes the data folder. A derived fixture adds a headless renderer for the selfie
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "doors/DoorManager.h"
#include "doors/DoubleCheck.h"
#include "effects/Pointer.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/SettingsStore.h"
#include "engine/animation/Animator.h"
#include "engine/kits/BikeController.h"
#include "engine/kits/CarController.h"
#include "engine/kits/Joystick.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/render/RenderSetup.h"
#include "engine/ui/RawImage.h"
#include "game_flow/GameRegistration.h"
#include "game_flow/LevelState.h"
#include "selfies/GallerySaver.h"
#include "selfies/TakeSelfie.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;
namespace fs = std::filesystem;

namespace {

// Distance on the ground plane only: y is dropped, so a difference in height between a character
// and a marker doesn't count.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// A file that can't be opened gives an empty vector and no error, so a caller comparing contents
// must first check that the bytes aren't empty.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The street test scene as the console plays it: loaded from its file, walked by teleporting the girl,
// pressed through its HUD. Pictures go to a data directory of the test's own.
struct StreetSceneTest : ::testing::Test {
    // Static set-up runs before a suite's first fixture object is built, so the game's types are
    // registered before the world member below is constructed.
    static void SetUpTestSuite() { TestWorld::AddTypes([](TypeRegistry& r) { RegisterGameTypes(r); }); }
    TestWorld world;
    fs::path dataDir;
    // Each entry is matched as a part of the logged message, so a distinctive piece of the text is
    // enough.
    std::vector<std::string> expectedErrors;  // errors a test provokes on purpose

    void SetUp() override {
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        dataDir = fs::temp_directory_path() / ("schoolday_street_" + std::to_string(getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since stored settings
        // or pictures would change the outcome.
        fs::remove_all(dataDir);
        SettingsStore::SetCurrent(SettingsStore::OpenFile(dataDir / SettingsStore::kFileName));
        GallerySaver::format = GallerySaver::Format::PNG;
        GallerySaver::folder.clear();
        GallerySaver::counter = 0;  // a fresh run of the game
        Utility::LevelState::CurrentLevel = 0;
        SceneLoader::SetCurrent(std::make_shared<SceneLoader>(SCHOOLDAY_CONTENT_DIR, TestWorld::Registry()));
        // Last, since loading already runs a frame of the scene, which must find the store, the
        // level and the loader above in place.
        Load();
    }
    // The scene provides everything its pieces reach: playing them logs no error.
    void TearDown() override {
        for (const auto& line : Log::Peek()) {
            if (line.level != LogLevel::Error) continue;
            const bool expected = std::any_of(expectedErrors.begin(), expectedErrors.end(), [&](const std::string& e) {
                return line.message.find(e) != std::string::npos;
            });
            EXPECT_TRUE(expected) << line.message;
        }
        Utility::LevelState::CurrentLevel = 0;
        GallerySaver::FinishWrites();  // a picture still being written would bring the folder back
        // The file-backed store is replaced before its folder is deleted.
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        // With an error code, remove_all reports a failed deletion without throwing, so clean-up
        // can't fail the test.
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    // Loads the scene file afresh, with `extra` root objects added to it.
    void Load(const nlohmann::json& extra = nlohmann::json::array()) {
        std::ifstream in(std::string(SCHOOLDAY_CONTENT_DIR) + "/scenes/tests/StreetTest.json");
        ASSERT_TRUE(in) << "the scene file is missing";
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The arguments are no callback, exceptions on bad syntax, and comments allowed, which
        // plain JSON would reject.
        nlohmann::json scene = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
        for (const auto& object : extra) scene["objects"].push_back(object);
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the loader's problems.
        ASSERT_EQ(world.LoadSceneJson(scene, "StreetTest"), std::vector<std::string>{});
        world.Step();
    }

    // Throws instead of returning null, so that the result can be used directly in expressions.
    // GoogleTest turns the exception into a failure of this test that names the path.
    GameObject& Obj(const std::string& path) {
        Ref<GameObject> found = world.Find(path);
        if (!found) throw std::runtime_error("no object at " + path);
        return *found;
    }
    Transform& At(const std::string& path) { return Obj(path).transform(); }
    template <class T>
    T& Get(const std::string& path) {
        auto c = Obj(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
    }
    // Works on switched-off objects too: the tests use it to see false, whereas a path that finds
    // nothing throws.
    bool Active(const std::string& path) { return Obj(path).activeSelf(); }
    Joystick& stick() { return Get<Joystick>("/Canvas/New_joystick"); }
    // As the console's teleport does: the object is put there and the world runs on.
    void Teleport(const std::string& path, glm::vec3 to, int frames = 2) {
        // The position jumps, so volumes lying between the old and the new place are not crossed.
        // Use MoveAlong where the way itself matters.
        At(path).SetPosition(to);
        world.Step(frames);
    }
    void Press(const std::string& button) {
        std::string why;
        // A fatal assertion leaves only this helper. The test is marked as failed, but the
        // caller's next lines still run.
        ASSERT_TRUE(world.Press(button, &why)) << button << ": " << why;
    }
    // Steps until `done` holds (at most `frames` frames); false when it never did.
    template <class F>
    bool StepUntil(F done, int frames = 10) {
        // The condition is asked before each step and once more after the last, so with 10 frames
        // it is asked up to 11 times, and no frame passes if it already holds.
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            world.Step();
        }
        return done();
    }
};

// ---- doors ----

TEST_F(StreetSceneTest, FromTheStreetTheGirlIsWalkedIntoTheShopAndTheDoorShutsHalfASecondAfterTheWalk) {
    Animator& door = Get<Animator>("/ShopDoor");
    // True only with both volumes on, so a false result says that at least one of them is off.
    const auto armed = [&] { return Active("/ShopDoor/GoInSide") && Active("/ShopDoor/GoOutSide"); };
    ASSERT_FALSE(Active("/Shop"));
    // Set directly, without Teleport's two frames, so that StepUntil stops at the frame in which
    // the door opens and the times below count from there.
    At("/Girl").SetPosition({0, 0, -1.2f});  // into the volume in front of the door
    ASSERT_TRUE(StepUntil([&] { return door.GetBool("inside"); }));

    EXPECT_TRUE(Active("/Shop"));
    EXPECT_FALSE(Active("/Street"));
    EXPECT_FALSE(stick().enabled());
    EXPECT_FALSE(armed());
    EXPECT_TRUE(Get<Animator>("/Girl").applyRootMotion());
    world.Step();
    EXPECT_TRUE(Get<Animator>("/Girl").GetCurrentAnimatorStateInfo(0).IsName("WalkThroughDoor"));

    // The walk ends 5.6 s after the opening, so 5.7 s lies just behind it while the door is still
    // open. The door shuts half a second later, at about 6.1 s, which the next 0.6 s passes.
    world.Advance(5.7);  // 2 s walked, then pulled for 3.6 s
    EXPECT_LT(Flat(At("/Girl").position(), At("/ShopDoor/MoveIn").position()), 0.01f);
    EXPECT_TRUE(stick().enabled());
    EXPECT_FALSE(Get<Animator>("/Girl").applyRootMotion());
    EXPECT_FALSE(armed());
    EXPECT_TRUE(door.GetBool("inside"));
    world.Advance(0.6);
    EXPECT_FALSE(door.GetBool("inside"));
    EXPECT_TRUE(armed());
    EXPECT_TRUE(Active("/Shop"));
    EXPECT_FALSE(Active("/Street"));
}

TEST_F(StreetSceneTest, ADoorWithoutMoveInNamesItselfInTheError) {
    const std::string error = "MoveIn Object is not found in childrens of BackDoor";
    expectedErrors.push_back(error);
    // The override renames the door's MoveIn child, so the search by name finds nothing while the
    // rest of the prefab is unchanged.
    Load(nlohmann::json::array({{{"prefab", "Door"},
                                 {"name", "BackDoor"},
                                 {"position", {-40, 0, 0}},
                                 {"overrides", {{"MoveIn", {{"name", "Doorstep"}}}}}}}));
    EXPECT_TRUE(world.ErrorLogged(error));
    EXPECT_FALSE(world.ErrorLogged("MoveIn Object is not found in childrens of ShopDoor"));
    EXPECT_TRUE(Get<DoorSystem::DoorManager>("/BackDoor").moveOut) << "the rest of the door is still found";
}

TEST_F(StreetSceneTest, TheOfficeStaysOnOnlyIfSheReachesItsDoubleCheckWithinTenSeconds) {
    struct Case {
        const char* what;
        bool walksIn;
    };
    // The order matters: turning back comes last and leaves the office off, so the check after the
    // loop can see it come back on.
    for (const Case& c : {Case{"walks in", true}, Case{"turns back", false}}) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new scene, and references to its components must be taken after
        // this call, not kept from the case before.
        Load();
        Animator& gate = Get<Animator>("/Gate");
        At("/Girl").SetPosition({30, 0, -1});
        ASSERT_TRUE(StepUntil([&] { return gate.GetBool("openDoor"); }));
        EXPECT_TRUE(Active("/Office"));
        EXPECT_FALSE(Active("/Gate/Inside")) << "the inside trigger rests while the gate is open";
        auto& check = Get<DoubleCheck>("/Office/DoubleCheck");
        EXPECT_TRUE(check.enabled() && check.count);

        world.Advance(4.0);
        // Inside the office she reaches the check, which switches itself off; at z -10 she is back
        // on the street and it stays enabled. A check still enabled goes with the office being
        // switched off at the ten-second limit.
        Teleport("/Girl", c.walksIn ? glm::vec3(30, 0, 5) : glm::vec3(30, 0, -10));
        EXPECT_EQ(check.enabled(), !c.walksIn);
        world.Advance(1.5);
        EXPECT_FALSE(gate.GetBool("openDoor")) << "shut 5 s after the opening";
        EXPECT_TRUE(Active("/Gate/Inside"));
        world.Advance(4.2);
        EXPECT_TRUE(Active("/Office")) << "9.9 s after the opening";
        // Brings the total to about 10.1 s, just past the limit, so the two cases now differ.
        world.Advance(0.4);
        EXPECT_EQ(Active("/Office"), c.walksIn);
    }
    // Coming back past the street check brings the office back.
    Teleport("/Girl", {36, 0, -4});
    EXPECT_TRUE(Active("/Office"));
}

TEST_F(StreetSceneTest, TheLawnVolumesSwapHouseAndLawnBehindABlackScreen) {
    Teleport("/Girl", {-20, 0, -20});
    // She isn't where the teleport put her: within its two frames the volume has moved her on to
    // its arrival marker.
    EXPECT_LT(Flat(At("/Girl").position(), At("/EnterLawn/Arrival").position()), 1e-3f);
    EXPECT_TRUE(Active("/Lawn"));
    EXPECT_FALSE(Active("/House"));
    EXPECT_TRUE(Active("/Canvas/BlackScreen"));
    world.Advance(3.1);
    EXPECT_FALSE(Active("/Canvas/BlackScreen")) << "faded out";
    EXPECT_TRUE(Active("/Lawn")) << "the arrival is clear of both volumes";

    Teleport("/Girl", {-20, 0, -32});
    EXPECT_LT(Flat(At("/Girl").position(), At("/EnterHouse/Arrival").position()), 1e-3f);
    EXPECT_TRUE(Active("/House"));
    EXPECT_FALSE(Active("/Lawn"));
    // Lets the second fade run to its end as well, so that an error logged during it would still
    // reach TearDown's check.
    world.Advance(3.1);
}

// ---- vehicles ----

TEST_F(StreetSceneTest, TheBikeSeatsTinaOnceTheRiderIsOnHidesGetOutAtFiveAndPutsHerDownBelowTheMount) {
    Utility::LevelState::CurrentLevel = 6;  // the level whose story seats the friend behind the rider
    // Held by reference: riding, she and Tina are children of the bike's frame.
    Transform& girl = At("/Girl");
    Transform& tina = At("/Tina");
    Transform& frame = At("/Bike/Frame");
    Teleport("/Girl", {-11, 0, 30});
    ASSERT_TRUE(Active("/Canvas/BikeEnterButton"));
    auto& tinaAgent = Get<NavMeshAgent>("/Tina");
    auto& tinaCapsule = Get<CapsuleCollider>("/Tina");
    Press("/Canvas/BikeEnterButton");
    // Boarding is checked on both sides of the moment she is attached: 0.7 s is before the 0.8 s
    // mark, and the further 0.15 s makes 0.85 s, just after it.
    world.Advance(0.7);  // "bikeEnter" lasts 2.4 s: she is attached 0.8 s in
    EXPECT_EQ(girl.parent(), nullptr);
    EXPECT_TRUE(tinaAgent.enabled()) << "the story hears of the ride only once she is on";
    world.Advance(0.15);
    ASSERT_EQ(girl.parent(), &frame);
    EXPECT_FALSE(tinaAgent.enabled());
    EXPECT_TRUE(tina.gameObject().GetComponent<Animator>()->GetBool("bike"));
    EXPECT_TRUE(Active("/Canvas/BikeExitButton"));
    // Asked once: what the seating switched off stays as the test puts it back.
    tinaCapsule.SetEnabled(true);
    world.Advance(1.0);
    EXPECT_TRUE(tinaCapsule.enabled());
    EXPECT_EQ(tina.parent(), &frame);

    auto& bike = Get<BikeController>("/Bike");
    bike.SetSpeed(5.0f);
    world.Step();
    EXPECT_FALSE(Active("/Canvas/BikeExitButton")) << "exactly 5 hides the get-out button";
    bike.SetSpeed(0.0f);
    world.Step();
    ASSERT_TRUE(Active("/Canvas/BikeExitButton"));

    // Read before getting off, because the goal is later expected on the girl's own arrow again.
    const Ref<Transform> bikeGoal = Get<Pointer>("/Bike/Arrow").point;  // handed over from her arrow on mounting
    EXPECT_EQ(bikeGoal, &At("/School"));
    Press("/Canvas/BikeExitButton");
    const glm::vec3 mount = At("/Bike/Mount").position();
    EXPECT_EQ(girl.parent(), nullptr);
    // She is put 0.625 below the mount point along world y, and no longer has a parent.
    EXPECT_NEAR(glm::distance(girl.position(), mount - glm::vec3(0, 0.625f, 0)), 0.0f, 1e-4f);
    Pointer& arrow = *girl.Find("Arrow")->gameObject().GetComponent<Pointer>();
    EXPECT_TRUE(girl.Find("Arrow")->gameObject().activeSelf());
    EXPECT_EQ(arrow.point, bikeGoal);
    EXPECT_EQ(tina.parent(), &frame) << "the passenger stays on";
    world.Step(3);
    EXPECT_TRUE(stick().enabled());
}

TEST_F(StreetSceneTest, TheCarPicksUpTheWaitingManAndLeavingPutsHerThreeAlongWorldX) {
    Teleport("/Girl", {20, 0, -31.7f});
    ASSERT_TRUE(Active("/Canvas/CarEnterButton"));
    Press("/Canvas/CarEnterButton");
    // Unlike on the bike, where she becomes a child of the frame, the girl is switched off while
    // she drives.
    EXPECT_FALSE(Active("/Girl"));
    EXPECT_TRUE(Get<CarController>("/Car").enabled());
    EXPECT_TRUE(Active("/Canvas/CarExitButton"));

    // Moved in 20 frames from where it stands to the pick-up point, so the car arrives as a moving
    // body and isn't dropped into the volume.
    world.MoveAlong(Obj("/Car"), At("/Car").position(), {60, 0, -30}, 20);
    world.Step();
    EXPECT_FALSE(Active("/WaitingMan"));
    EXPECT_TRUE(Active("/Car/Passenger"));
    EXPECT_TRUE(Active("/Destination"));
    EXPECT_FALSE(Active("/PickUpPoint")) << "it works once";
    EXPECT_TRUE(Active("/Canvas/BlackPanel"));
    world.Advance(2.1);
    EXPECT_FALSE(Active("/Canvas/BlackPanel")) << "faded in from black";

    ASSERT_TRUE(Active("/Canvas/CarExitButton"));
    Press("/Canvas/CarExitButton");
    EXPECT_TRUE(Active("/Girl"));
    // The offset is added in world axes, without the car's rotation, so the expected place doesn't
    // depend on where the car points.
    EXPECT_NEAR(glm::distance(At("/Girl").position(), At("/Car").position() + glm::vec3(3, 0, 0)), 0.0f, 1e-4f);
    EXPECT_TRUE(stick().enabled());
    world.Step(3);
}

TEST_F(StreetSceneTest, TheVanTailgateOpensOnTheToolboxInLevelOneAndLocksItOnLeaving) {
    Utility::LevelState::CurrentLevel = 1;
    auto& toolbox = Get<BoxCollider>("/Level1/Toolbox");
    Teleport("/Girl", {40, 0, 26.5f});
    ASSERT_TRUE(Active("/Canvas/OpenTailButton"));
    Press("/Canvas/OpenTailButton");
    world.Step();
    EXPECT_TRUE(Get<Animator>("/Van/Tailgate").GetBool("open"));
    EXPECT_TRUE(Active("/Canvas/CloseTailButton"));
    EXPECT_TRUE(toolbox.enabled());
    // The gate swings up on its top edge over the tailgate controller's 1.2 s clip, and down again.
    Transform& gate = world.Find("/Van/Tailgate/Gate")->transform();
    // For a turn about x alone, the quaternion holds x = sin(angle/2) and w = cos(angle/2), so
    // twice the arctangent gives the angle back. At 95 degrees, x is about 0.737 and w about
    // 0.676.
    auto lift = [&] { return glm::degrees(2.0f * std::atan2(gate.localRotation().x, gate.localRotation().w)); };
    world.Advance(0.6);
    // Half of the 1.2 s clip gives half of 95 degrees. A frame is worth about 1.3 degrees, so the
    // tolerance of 6 allows for the frames already stepped since the press.
    EXPECT_NEAR(lift(), 47.5f, 6.0f);
    world.Advance(0.7);
    // 0.6 s and 0.7 s make 1.3 s, past the end of the clip, so the tolerance can be tight.
    EXPECT_NEAR(lift(), 95.0f, 0.5f);
    Press("/Canvas/CloseTailButton");
    world.Advance(1.3);
    EXPECT_NEAR(lift(), 0.0f, 0.5f);
    Teleport("/Girl", {40, 0, 15});
    EXPECT_FALSE(Active("/Canvas/OpenTailButton"));
    EXPECT_FALSE(Active("/Canvas/CloseTailButton"));
    EXPECT_FALSE(toolbox.enabled());
}

// ---- selfies ----

struct StreetSceneSelfies : StreetSceneTest {
    // The phone's camera draws into the pictures as in a --headless run.
    void SetUp() override {
        StreetSceneTest::SetUp();
        // The size of the rendered frame. The picture names expected below say 1920x1080 all the
        // same, so they don't follow these numbers.
        AddHeadlessRenderer(world.engine(), 320, 180);
    }
    // Looked up on each call and not stored, because Load builds a new scene with a new girl.
    TakeSelfie& phone() { return Get<TakeSelfie>("/Girl"); }
    // With the partner already in the spot: phone out, selfie mode, the shutter `shots` times.
    void SelfiesWith(const std::string& partner, int shots) {
        Teleport(partner, At("/SelfieSpot").position());
        Press("/Canvas/PhoneButton");
        Press("/Canvas/SelfieModeButton");
        world.Step(2);
        for (int i = 0; i < shots; ++i) {
            Press("/Canvas/TakeButton");
            // Each shot gets a frame of its own before the next press.
            world.Step();
        }
        EXPECT_EQ(phone().person(), world.Find(partner));
        // Out of selfie mode, the phone away, the partner back on the pavement.
        Press("/Canvas/SelfieModeButton");
        // Both buttons are toggles, so each press above needs its counterpart here. Otherwise the
        // next call would put the phone away instead of taking it out.
        Press("/Canvas/PhoneButton");
        // Eight units away, the spot is free again, so the next partner is the one the phone
        // finds.
        Teleport(partner, At(partner).position() + glm::vec3(0, 0, -8));
    }
};

TEST_F(StreetSceneSelfies, PicturesWithBothPartnersAreBrowsedBackFromTheNewest) {
    SelfiesWith("/Tina", 1);
    SelfiesWith("/MrPetter", 2);
    ASSERT_EQ(phone().pics.size(), 3u);
    EXPECT_EQ(phone().pics[0].name, "/storage/sdcard0/Pemberlin/screen_1920x1080_0.png");
    // name and file() differ on purpose: name keeps a device-style path, while file() tells where
    // the picture really lies, under this test's data folder.
    EXPECT_EQ(phone().pics[0].file(), dataDir / "gallery" / "screen_1920x1080_0.png");
    EXPECT_TRUE(fs::exists(phone().pics[0].file()));

    Press("/Canvas/PhoneButton");
    Press("/Canvas/GalleryButton");
    ASSERT_TRUE(Active("/Canvas/Gallery"));
    const auto shown = [&] { return Get<RawImage>("/Canvas/Gallery/Picture").texture; };
    EXPECT_EQ(shown(), phone().pics[2].texture) << "opens on the newest";
    // The first press shows the newest picture once more, since the gallery opened on it: the
    // sequence is 2, 1, 0, so three presses reach the oldest.
    for (int expected : {2, 1, 0}) {
        Press("/Canvas/Gallery/Previous");
        EXPECT_EQ(shown(), phone().pics[static_cast<std::size_t>(expected)].texture) << "press to picture " << expected;
    }
    Press("/Canvas/Gallery/Close");
    EXPECT_FALSE(Active("/Canvas/Gallery"));
}

TEST_F(StreetSceneSelfies, ASecondRunNeverOverwritesTheFirstRunsPicture) {
    SelfiesWith("/Tina", 1);
    const fs::path first = dataDir / "gallery" / "screen_1920x1080_0.png";
    ASSERT_EQ(phone().pics.at(0).file(), first);
    const auto bytes = ReadFile(first);
    ASSERT_FALSE(bytes.empty());

    // Only the counter and the scene start again; the data folder stays, so the next picture asks
    // for a name whose file already exists.
    GallerySaver::counter = 0;  // the next run of the game counts its names from 0 again
    Load();
    SelfiesWith("/Tina", 1);
    ASSERT_EQ(phone().pics.size(), 1u);
    EXPECT_EQ(phone().pics[0].name, "/storage/sdcard0/Pemberlin/screen_1920x1080_0.png");
    // The displayed name is the same as in the first run, so the clash has to be settled in the
    // file's path alone, and the first file's bytes must be unchanged.
    EXPECT_NE(phone().pics[0].file(), first);
    EXPECT_TRUE(fs::exists(phone().pics[0].file()));
    EXPECT_EQ(ReadFile(first), bytes);
}

}  // namespace
