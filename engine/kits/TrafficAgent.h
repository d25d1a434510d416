#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Animator;
class Fields;
class TrafficPath;

// A traffic car or a passer-by of the traffic kit. Scenes put them as children of an object
// named "TrafficCarsContainer" (the game looks its pedestrians up there). Each moves along
// its path's waypoints at `speed` (units a second), through each point exactly, turning
// towards the next one at `turnSpeed`; it is placed kinematically (a kinematic Rigidbody on
// it follows its transform).
//
// The sensor: while an active object whose tag is one of `sensorTags` ("Player" unless the
// scene says otherwise) is inside the box in front of it — from its origin up to
// `sensorDistance` ahead, `sensorWidth` wide and `sensorHeight` up and down — it stands
// still; it goes on when that object has left the box.
//
// With an animator and `speedParameter` set, the float parameter gets the current speed
// (a pedestrian's walk blend).
class TrafficAgent : public Behaviour {
public:
    Ref<TrafficPath> path;
    int startPoint = 0;          // waypoint it heads for first
    float speed = 5.0f;
    float turnSpeed = 180.0f;    // degrees a second
    float sensorDistance = 4.0f;
    float sensorWidth = 2.0f;
    float sensorHeight = 2.0f;
    std::vector<std::string> sensorTags{"Player"};
    Ref<Animator> animator;
    std::string speedParameter;

    bool isStopped() const { return stopped_; }
    int targetPoint() const { return target_; }
    // Something carrying a sensor tag is in the sensor box now.
    bool SensesBlocker() const;

    void Start() override;
    void Update() override;
    // path, startPoint, speed, turnSpeed, sensorDistance, sensorWidth,
    // sensorHeight, sensorTags, animator, speedParameter; read-only isStopped, targetPoint
    static void describe(Fields& f);

private:
    bool UsablePath();
    void Advance();
    void SetAnimatorSpeed(float value);

    int target_ = 0;
    int direction_ = 1;
    bool stopped_ = false;
    bool reported_ = false;
};

}  // namespace engine
