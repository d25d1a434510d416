/*
 * Drives TakeSelfie and the partner finder by direct calls and checks the gallery, the phone with
 * its selfie mode, and the choice of partner. Gallery tests put pictures straight into pics, and
 * partner tests call the trigger callbacks by hand, so neither needs rendering or contacts. The
 * components keep their state between calls: the shown index, the mode flags and the partner of
 * the run all depend on the calls before, so the order of steps in a test matters.
 */
#include <gtest/gtest.h>

#include "SelfiesFixture.h"

using namespace selfies_test;

namespace {

using GalleryTest = SelfiesFixture;

TEST_F(GalleryTest, OpeningShowsTheNewestPictureAndOnlyTheButtonsThatCanBrowse) {
    struct Case {
        int pictures;
        bool notice;
        bool browseHidden;  // both browse buttons hidden on opening
    };
    for (const Case c : {Case{0, true, true}, Case{1, false, true}, Case{3, false, false}}) {
        SCOPED_TRACE(c.pictures);
        selfie->pics.clear();
        for (int i = 0; i < c.pictures; ++i) selfie->pics.emplace_back("pic" + std::to_string(i), Picture("p"));
        // The passes share one world, so buttons and picture are put into a known state first. A
        // hidden button or a new texture is then the work of ShowGallery.
        galleryChild[1]->SetActive(true);
        galleryChild[2]->SetActive(true);
        galleryChild[0]->GetComponent<RawImage>()->texture = nullptr;
        selfie->ShowGallery();
        EXPECT_EQ(Active(4), c.notice);
        // False here means that at least one browse button is visible, not that both are.
        EXPECT_EQ(!Active(1) && !Active(2), c.browseHidden);
        if (c.pictures > 0) EXPECT_EQ(Shown(), selfie->pics.back().texture);
        else EXPECT_EQ(Shown(), nullptr);
        EXPECT_TRUE(selfie->Gallery->activeSelf());
        EXPECT_FALSE(selfie->Mobile->activeSelf());
        EXPECT_FALSE(joystick->enabled());
        EXPECT_FALSE(minimap->gameObject().activeSelf());
        // Gives joystick and minimap back, without which the next pass would start with them
        // already off and prove nothing.
        selfie->HideGallery();
        EXPECT_TRUE(joystick->enabled());
        EXPECT_TRUE(minimap->gameObject().activeSelf());
    }
}

TEST_F(GalleryTest, BrowsingRepeatsTheEndPictureThenStepsAndStopsAtTheEnds) {
    for (const char* n : {"oldest", "middle", "newest"}) selfie->pics.emplace_back(n, Picture(n));
    selfie->ShowGallery();
    const auto& p = selfie->pics;
    // Opening shows p[2], and the first step back shows it once more. Three steps are therefore
    // needed to reach p[0]: p[2], p[1], p[0].
    selfie->PreviousPic();
    EXPECT_EQ(Shown(), p[2].texture);
    EXPECT_TRUE(Active(1));
    selfie->PreviousPic();
    EXPECT_EQ(Shown(), p[1].texture);
    selfie->PreviousPic();
    EXPECT_EQ(Shown(), p[0].texture);
    EXPECT_FALSE(Active(1)) << "the previous button hides at the oldest";
    EXPECT_TRUE(Active(2));
    // A step beyond the oldest picture changes nothing; the index stays at 0 and does not go
    // negative.
    selfie->PreviousPic();
    EXPECT_EQ(Shown(), p[0].texture);
    EXPECT_EQ(selfie->pictureIndex(), 0);

    // The same holds after turning round: the first step forward repeats p[0], then come p[1] and
    // p[2].
    selfie->NextPic();
    EXPECT_EQ(Shown(), p[0].texture);
    selfie->NextPic();
    EXPECT_EQ(Shown(), p[1].texture);
    selfie->NextPic();
    EXPECT_EQ(Shown(), p[2].texture);
    EXPECT_FALSE(Active(2)) << "the next button hides at the newest";
    EXPECT_TRUE(Active(1));
    EXPECT_EQ(selfie->pictureIndex(), 2);
}

TEST_F(GalleryTest, BrowsingAnEmptyGalleryDoesNothing) {
    selfie->ShowGallery();
    // Errors are counted from here, so that only those caused by browsing matter.
    const int errors = world.ErrorCount();
    selfie->NextPic();
    selfie->PreviousPic();
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(world.ErrorCount(), errors);
    // A picture taken later, browsed without reopening, is still inside the list.
    selfie->pics.emplace_back("late", Picture("late"));
    // With one picture the only valid index is 0, so the two steps on the empty list must not have
    // left an index from which this one lands outside.
    selfie->NextPic();
    EXPECT_EQ(Shown(), selfie->pics[0].texture);
}

using SelfieModeTest = SelfiesFixture;

// UseMobile is a toggle: the first call takes the phone out, the second puts it away and hides the
// gallery and selfie buttons with it.
TEST_F(SelfieModeTest, PhoneOutAndAwaySwapTheIconAndTheButtons) {
    selfie->UseMobile();
    EXPECT_TRUE(selfie->isUsing);
    EXPECT_TRUE(selfie->Mobile->activeSelf());
    EXPECT_TRUE(selfie->SelfieModeBtn->activeSelf());
    EXPECT_EQ(selfie->useMobileBtn->GetComponent<Image>()->sprite, "phone_out");
    selfie->UseMobile();
    EXPECT_FALSE(selfie->isUsing);
    EXPECT_FALSE(selfie->Mobile->activeSelf());
    EXPECT_FALSE(selfie->GalleryBtn->activeSelf());
    EXPECT_FALSE(selfie->SelfieModeBtn->activeSelf());
    EXPECT_EQ(selfie->useMobileBtn->GetComponent<Image>()->sprite, "phone_away");
}

TEST_F(SelfieModeTest, EndingRestoresTheNearClipAndSetsTheFieldOfViewTo40) {
    // Both values differ from the fixture's and from those of selfie mode. Near clip goes 0.7,
    // 0.01, 0.7, so it is saved on entry; field of view goes 75, 50, 40, so the earlier 75 is not
    // brought back.
    camera->nearClipPlane = 0.7f;
    camera->fieldOfView = 75.0f;
    selfie->TakeOutMobile();
    selfie->SelfieMode();
    EXPECT_TRUE(selfie->isSelfieMode);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.01f);
    EXPECT_EQ(follow->SwitchState(), 1) << "the camera went to the selfie view";
    EXPECT_TRUE(ik->isSelfie);
    EXPECT_TRUE(poze->isReady);
    EXPECT_TRUE(poze->lookAt == &camera->gameObject().transform());
    EXPECT_TRUE(selfie->takeBtn->activeSelf());
    EXPECT_FALSE(selfie->useMobileBtn->activeSelf());

    // The second call of the toggle leaves the mode again.
    selfie->SelfieMode();
    EXPECT_FALSE(selfie->isSelfieMode);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.7f);
    EXPECT_EQ(follow->SwitchState(), 0);
    EXPECT_FALSE(ik->isSelfie);
    EXPECT_FALSE(poze->gameObject().activeSelf());
    EXPECT_FALSE(selfie->SelfieModeBtn->activeSelf()) << "hidden until the gallery or the phone comes back";
}

TEST_F(SelfieModeTest, OpeningTheGalleryFirstLeavesSelfieMode) {
    selfie->TakeOutMobile();
    selfie->SelfieModeOn();
    selfie->ShowGallery();
    EXPECT_FALSE(selfie->isSelfieMode);
    EXPECT_FALSE(ik->isSelfie);
    // The near clip set by the fixture is back, so opening the gallery runs the full exit and does
    // not merely clear the flag.
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.3f);
    EXPECT_TRUE(selfie->Gallery->activeSelf());
}

using PartnerTest = SelfiesFixture;

TEST_F(PartnerTest, AReadyFinderTurnsATaggedPartnerToTheCameraAndGivesHerIK) {
    // Done by hand here, since this test never enters selfie mode, which otherwise sets the target
    // and the readiness.
    poze->lookAt = &camera->gameObject().transform();
    poze->MakeReady();
    Collider& stranger = Visitor("Dog", "Untagged");
    poze->OnTriggerEnter(stranger);
    EXPECT_EQ(poze->getPerson(), nullptr);

    Collider& tina = Visitor("Tina", "Teacher", {2, 0, 0});
    // She must start without the component, so that finding it afterwards shows that the finder
    // added it.
    ASSERT_EQ(tina.gameObject().GetComponent<UseIK>(), nullptr);
    poze->OnTriggerEnter(tina);
    EXPECT_TRUE(poze->getPerson() == &tina.gameObject());
    auto tinaIk = tina.gameObject().GetComponent<UseIK>();
    ASSERT_TRUE(tinaIk);
    EXPECT_TRUE(tinaIk->lookingAt);
    EXPECT_TRUE(tinaIk->m_LookAtObject == poze->lookAt);
    // Tina stands at (2, 0, 0) and the camera at (0, 1.5, -4). The difference is (-2, 1.5, -4);
    // without its height it normalises to about (-0.447, 0, -0.894), and her forward must match
    // that.
    const glm::vec3 forward = tina.gameObject().transform().forward();
    const glm::vec3 toCamera = glm::normalize(glm::vec3(-2, 0, -4));  // level, towards (0, y, -4)
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f) << "she turns about the vertical axis only";
    EXPECT_NEAR(glm::dot(forward, toCamera), 1.0f, 1e-4f);
}

TEST_F(PartnerTest, AnyoneLeavingClearsThePartnerAndTheReadiness) {
    selfie->TakeOutMobile();
    selfie->SelfieModeOn();
    Collider& tina = Visitor("Tina", "AI");
    poze->OnTriggerEnter(tina);
    // Fetched while she is still the partner, so that the same component can be checked after the
    // exit.
    auto tinaIk = tina.gameObject().GetComponent<UseIK>();
    ASSERT_TRUE(tinaIk);
    // The ball was never the partner, yet its exit clears everything: the finder does not compare
    // who leaves.
    poze->OnTriggerExit(Visitor("Ball", "Untagged"));
    EXPECT_FALSE(poze->isReady);
    EXPECT_EQ(poze->getPerson(), nullptr);
    EXPECT_FALSE(tinaIk->lookingAt);

    Collider& amy = Visitor("Amy", "AI", {-1, 0, 0});
    const glm::quat before = amy.gameObject().transform().rotation();
    // Readiness is not regained by a new visitor. Amy is recorded as the person, but gets no
    // component and keeps her rotation.
    poze->OnTriggerEnter(amy);
    EXPECT_TRUE(poze->getPerson() == &amy.gameObject());
    EXPECT_EQ(amy.gameObject().GetComponent<UseIK>(), nullptr) << "not ready: she does not turn";
    EXPECT_EQ(amy.gameObject().transform().rotation(), before);
}

TEST_F(PartnerTest, TheFirstPictureOfARunFixesThePartnerUntilSelfieModeEnds) {
    selfie->TakeOutMobile();
    selfie->SelfieModeOn();
    EXPECT_EQ(selfie->person(), nullptr);
    selfie->Take();  // nobody there: a picture, no partner
    EXPECT_EQ(selfie->pictureCount(), 1);
    EXPECT_EQ(selfie->person(), nullptr);

    Collider& tina = Visitor("Tina", "AI");
    poze->OnTriggerEnter(tina);
    // The partner is taken over at the first picture with somebody in the finder, here the second
    // of the run. Amy enters before the third, but the choice is already made.
    selfie->Take();
    EXPECT_TRUE(selfie->person() == &tina.gameObject());
    poze->OnTriggerEnter(Visitor("Amy", "Teacher"));
    selfie->Take();
    EXPECT_TRUE(selfie->person() == &tina.gameObject()) << "the run's partner stays";
    EXPECT_EQ(selfie->pictureCount(), 3);
    // The shutter's frame ends with the controls back.
    EXPECT_TRUE(selfie->takeBtn->activeSelf());
    EXPECT_TRUE(selfie->SelfieModeBtn->activeSelf());
    EXPECT_TRUE(joystick->enabled());
    EXPECT_TRUE(minimap->gameObject().activeSelf());
    EXPECT_TRUE(selfie->SelfieTaken->gameObject().activeSelf());

    // Ending the mode clears the partner, so the next run can choose anew.
    selfie->SelfieModeOff();
    EXPECT_EQ(selfie->person(), nullptr);
}

}  // namespace
