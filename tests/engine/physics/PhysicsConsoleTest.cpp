/*
 * Sends `pos` and `teleport` lines to a console as text and compares the replies word for word.
 * The fixture registers the commands with a hook that claims objects named Agent, so the teleport
 * test can show bodies and movers being relocated while a claimed object is merely passed to the
 * hook. The last test uses no console: it fills a TypeRegistry and reads and writes component
 * fields as strings.
 */
#include "PhysicsFixture.h"
#include "engine/Console.h"
#include "engine/TypeRegistry.h"
#include "engine/physics/PhysicsRegistration.h"

using namespace engine;
using physics_test::PhysicsTest;

class PhysicsConsoleTest : public PhysicsTest {
protected:
    Console console{world.engine()};
    std::vector<std::string> warped;
    void SetUp() override {
        // Returning false leaves the move to the command itself; returning true means the hook has
        // dealt with it. The path is recorded so a test can see which objects arrived here.
        RegisterPhysicsConsoleCommands(console, [this](GameObject& object, const glm::vec3&) {
            if (object.name != "Agent") return false;
            warped.push_back(object.Path());
            return true;
        });
    }
};

TEST_F(PhysicsConsoleTest, PosPrintsTheWorldPosition) {
    GameObject& parent = world.Create("Parent");
    parent.transform().SetPosition({1, 2, 3});
    GameObject& child = world.Create("Child", &parent);
    // World position is parent plus local: 1 + 0.5, 2 - 0.625 and 3 + 0. These fractions are exact
    // in binary, so the printed text can be compared without rounding.
    child.transform().SetLocalPosition({0.5f, -0.625f, 0});
    EXPECT_EQ(console.Execute("pos /Parent/Child"), "1.5 1.375 3");
    EXPECT_EQ(console.Execute("pos /Nobody"), "error: no object at '/Nobody'");
    EXPECT_EQ(console.Execute("pos"), "error: usage: pos PATH");
}

TEST_F(PhysicsConsoleTest, TeleportMovesBodiesMoversAndHandsAgentsToTheHook) {
    Floor();
    GameObject& box = Falling("Box", {0, 8, 0});
    CharacterController& walker = Walker("Walker", {0, 0, 0});
    walker.useGravity = true;
    // Thirty frames without input let gravity settle the walker on the floor. The box falls during
    // these frames too.
    Walk(walker, {0, 0, 0}, 30);
    world.Advance(0.5);  // the box is falling fast by now

    // No time passes before the next two checks, so the command itself must clear the falling
    // speed and move the transform.
    EXPECT_EQ(console.Execute("teleport /Box 5 1 0"), "ok");
    EXPECT_EQ(box.GetComponent<Rigidbody>()->velocity(), glm::vec3(0.0f));
    EXPECT_EQ(console.Execute("pos /Box"), "5 1 0");
    // From y = 1 the box drops half a metre and rests with its centre at 0.5, half its own height
    // above the floor.
    world.Advance(1.5);
    EXPECT_NEAR(box.transform().position().x, 5.0f, 0.01f);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);  // fell from there, not from where it was

    EXPECT_EQ(console.Execute("teleport /Walker -3 0 2"), "ok");
    // One frame without input is enough to expose a stale position: a mover still holding its old
    // place would go back there.
    Walk(walker, {0, 0, 0}, 1);
    EXPECT_NEAR(walker.transform().position().x, -3.0f, 1e-4f);
    EXPECT_NEAR(walker.transform().position().z, 2.0f, 1e-4f);
    EXPECT_TRUE(walker.isGrounded());

    // The agent starts at the origin, and the hook records its path without moving it, so `pos`
    // must still print zeros after the teleport.
    world.Create("Agent");
    EXPECT_EQ(console.Execute("teleport /Agent 1 0 1"), "ok");
    EXPECT_EQ(warped, std::vector<std::string>{"/Agent"});
    EXPECT_EQ(console.Execute("pos /Agent"), "0 0 0");  // the hook owns agents

    EXPECT_EQ(console.Execute("teleport /Box 1 nan 0"), "error: 'nan' is not a finite number");
    EXPECT_EQ(console.Execute("teleport /Box 1 2"), "error: usage: teleport PATH X Y Z");
    EXPECT_EQ(console.Execute("teleport /Nobody 1 2 3"), "error: no object at '/Nobody'");
}

TEST_F(PhysicsTest, RegisteredTypesExposeTheirFieldsByName) {
    TypeRegistry registry;
    RegisterPhysicsTypes(registry);
    GameObject& box = Box("Crate", {0, 0, 0}, {1, 1, 1});
    Rigidbody& rb = box.AddComponent<Rigidbody>();
    CharacterController& walker = Walker("Walker", {5, 0, 0});

    EXPECT_TRUE(registry.SetText(box, "BoxCollider", "size", "2 0.5 1"));
    EXPECT_EQ(box.GetComponent<BoxCollider>()->size, glm::vec3(2, 0.5f, 1));
    EXPECT_TRUE(registry.SetText(box, "Rigidbody", "constraints", "FreezeAll"));
    EXPECT_EQ(rb.constraints(), RigidbodyConstraints::FreezeAll);
    EXPECT_TRUE(registry.SetText(box, "Collider", "isTrigger", "1"));  // any shape through the base
    EXPECT_TRUE(box.GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(*registry.GetText(walker.gameObject(), "CharacterController", "isGrounded"), "0");
    // The field can be read as text but not written: SetText has to refuse it.
    EXPECT_FALSE(registry.SetText(walker.gameObject(), "CharacterController", "isGrounded", "1"));
    const TypeInfo* sphere = registry.Find("SphereCollider");
    // Stops the test here if the type is missing, because the next line dereferences the pointer.
    ASSERT_TRUE(sphere && sphere->create);
    EXPECT_TRUE(sphere->fields.Find("radius") && sphere->fields.Find("center") && sphere->fields.Find("enabled"));
}
