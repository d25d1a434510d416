/*
 * Gives each physics test a fresh world, its PhysicsWorld and short builders that create an
 * object, place it and add a collider, body or mover. TriggerLog components append to the
 * fixture's one event list, so a test can compare the whole sequence of callbacks. The builders
 * only set the scene up; time passes when a test steps or advances the world, or calls Walk.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace physics_test {

// Writes "<who> enter <other object>" / "<who> exit <other object>" into a shared list.
class TriggerLog : public engine::Behaviour {
public:
    // Holds a reference to the list, not a copy, so the list must outlive every callback that may
    // still arrive.
    TriggerLog(std::vector<std::string>& out, std::string who) : out_(out), who_(std::move(who)) {}
    void OnTriggerEnter(engine::Collider& other) override {
        out_.push_back(who_ + " enter " + other.gameObject().name);
    }
    void OnTriggerExit(engine::Collider& other) override { out_.push_back(who_ + " exit " + other.gameObject().name); }

private:
    std::vector<std::string>& out_;
    std::string who_;
};

class PhysicsTest : public ::testing::Test {
protected:
    testing_support::TestWorld world;
    // Has to stay below `world`: members are initialised in declaration order and this one reads
    // it.
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world.engine());
    std::vector<std::string> events;

    engine::GameObject& Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false,
                            engine::GameObject* parent = nullptr) {
        engine::GameObject& go = world.Create(name, parent);
        // Sets the world position, so `pos` means the same with or without a parent.
        go.transform().SetPosition(pos);
        auto& box = go.AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return go;
    }
    // 40 x 40 ground whose top is at y = 0.
    engine::GameObject& Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
    engine::GameObject& Falling(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f)) {
        engine::GameObject& go = Box(name, pos, size);
        go.AddComponent<engine::Rigidbody>();
        return go;
    }
    // A person-sized mover standing with its feet at `feet`.
    engine::CharacterController& Walker(const std::string& name, glm::vec3 feet) {
        engine::GameObject& go = world.Create(name);
        go.transform().SetPosition(feet);
        auto& cc = go.AddComponent<engine::CharacterController>();
        // Half the height of 1.8, which puts the capsule's lowest point at the object's origin;
        // the transform's position is therefore where the feet are.
        cc.center = {0, 0.9f, 0};
        cc.radius = 0.4f;
        cc.height = 1.8f;
        return cc;
    }
    TriggerLog& Listen(engine::GameObject& go, const std::string& who) {
        return go.AddComponent<TriggerLog>(events, who);
    }
    // Each frame: one Move, then the frame.
    void Walk(engine::CharacterController& cc, glm::vec3 perFrame, int frames) {
        for (int i = 0; i < frames; ++i) {
            // `perFrame` is a distance, not a speed: 0.1 over 40 frames covers 4 m.
            cc.Move(perFrame);
            world.Step();
        }
    }
};

}  // namespace physics_test
