#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/animation/Animator.h"

// A pair of IK targets. The same list holds hand pairs and foot pairs: as a foot
// pair, leftHand is the left foot's target and rightHand the right foot's.
struct HandPair {
    engine::Ref<engine::Transform> leftHand;
    engine::Ref<engine::Transform> rightHand;

    static void describe(engine::Fields& f) {
        f.field("leftHand", &HandPair::leftHand);
        f.field("rightHand", &HandPair::rightHand);
    }
};

// Holds a character's hands (and on a bike its feet) at target transforms and turns
// its head towards a look-at target, in the animator's IK pass. The mode flags stay
// set until whoever set them clears them.
class UseIK : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> m_LeftHPosition;
    engine::Ref<engine::Transform> m_RightHPosition;
    engine::Ref<engine::Transform> m_LeftFPosition;
    engine::Ref<engine::Transform> m_RightFPosition;
    bool isSelfie = false;
    bool lookingAt = false;
    engine::Ref<engine::Transform> m_LookAtObject;
    std::vector<HandPair> bodyTransform;
    bool useHand = false;
    bool useHandNFoot = false;

    // Hand targets from bodyTransform[pairNo]; an empty entry leaves its target as it is.
    // Throws std::out_of_range for an index outside the list.
    void SetPair(int pairNo);
    // The same for the foot targets.
    void SetfootPair(int pairNo);

    void Start() override;
    void OnAnimatorIK(int layer) override;

    static void describe(engine::Fields& f);

private:
    const HandPair& Pair(int pairNo, const char* what) const;

    engine::Ref<engine::Animator> animator_;
};
