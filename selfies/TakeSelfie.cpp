/*
 * Runs the phone as a set of operations that switch scene objects on and off around two flags,
 * isUsing and isSelfieMode. The toggles read the flags; the methods that take out, put down, enter
 * or leave set them without checking the state they start from. Take hands pics to the capture,
 * and the gallery methods read pictures back from it with picCounter as the index. SelfieModeOn
 * saves the camera's near plane in clipping for SelfieModeOff to restore, so the two work as a
 * pair. Take and ShowGallery switch the joystick and minimap off; Take itself and HideGallery
 * switch them on again.
 */
#include "selfies/TakeSelfie.h"

#include "characters/PlayerSwitching.h"
#include "characters/UseIK.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/ui/Image.h"
#include "game_flow/CharacterUtil.h"
#include "game_flow/LevelManager.h"
#include "game_flow/SoundManager.h"
#include "selfies/GallerySaver.h"
#include "vehicles/VehicleCamera.h"

using Managers::LevelManager;

namespace {
// Positions among Gallery's children, so the order in the scene matters. The notice is child 4: a
// gallery with only four children has indexes 0 to 3, and asking for the notice logs an error.
constexpr int kGalleryPicture = 0;
constexpr int kGalleryPrevious = 1;
constexpr int kGalleryNext = 2;
constexpr int kGalleryNotice = 4;
}  // namespace

// ---- scene pieces: a missing one is named in the log and the rest of the step goes on ----

void TakeSelfie::Show(const engine::Ref<engine::GameObject>& object, bool on, const char* field) const {
    // An empty reference has no object name to log, so the caller passes the member's name in
    // field.
    if (!object) {
        engine::Log::Errorf("TakeSelfie on {}: {} is not set", gameObject().name, field);
        return;
    }
    object->SetActive(on);
}

void TakeSelfie::PhoneIcon(int index) const {
    if (!useMobileBtn) {
        engine::Log::Errorf("TakeSelfie on {}: useMobileBtn is not set", gameObject().name);
        return;
    }
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number. With
    // two sprites, 0 and 1 pass and 2 is logged.
    if (index < 0 || static_cast<std::size_t>(index) >= mobileSprites.size()) {
        engine::Log::Errorf("TakeSelfie on {}: mobileSprites has no entry {}", gameObject().name, index);
        return;
    }
    if (auto image = useMobileBtn->GetComponent<engine::Image>())
        image->sprite = mobileSprites[static_cast<std::size_t>(index)];
    else
        engine::Log::Errorf("TakeSelfie on {}: the phone button {} has no Image", gameObject().name, useMobileBtn->name);
}

void TakeSelfie::JoystickEnabled(bool on) const {
    if (!LevelManager::instance || !LevelManager::instance->m_Joystick) {
        engine::Log::Errorf("TakeSelfie on {}: there is no level manager with a joystick", gameObject().name);
        return;
    }
    // When JoyStick() returns nothing the call has no effect and logs nothing, unlike the missing
    // manager above.
    if (auto joystick = Utility::CharacterUtil::JoyStick()) joystick->SetEnabled(on);
}

void TakeSelfie::MinimapShown(bool on) const {
    if (!LevelManager::instance || !LevelManager::instance->m_GameManager) {
        engine::Log::Errorf("TakeSelfie on {}: there is no level manager with a game manager", gameObject().name);
        return;
    }
    auto switching = LevelManager::instance->m_GameManager->GetComponent<PlayerSwitching>();
    if (!switching) {
        engine::Log::Errorf("TakeSelfie on {}: the game manager has no PlayerSwitching", gameObject().name);
        return;
    }
    if (switching->minimap) switching->minimap->gameObject().SetActive(on);  // the minimap is optional
}

// Takes no direction: SelfieModeOn and SelfieModeOff each call it once. An unset camera is passed
// over quietly because SelfieModeOn logs that itself.
void TakeSelfie::CamSwitch() const {
    if (!m_Camera) return;
    if (auto follow = m_Camera->gameObject().GetComponent<CameraRelated::VehicleCamera>())
        follow->CamSwitch();
    else
        engine::Log::Errorf("TakeSelfie on {}: the camera {} has no VehicleCamera", gameObject().name,
                            m_Camera->gameObject().name);
}

// Logs its own failures and returns an empty reference, so callers need only test the result and
// can carry on with the other children.
engine::Ref<engine::GameObject> TakeSelfie::GalleryChild(int index) const {
    if (!Gallery) {
        engine::Log::Errorf("TakeSelfie on {}: Gallery is not set", gameObject().name);
        return {};
    }
    if (index >= Gallery->transform().childCount()) {
        engine::Log::Errorf("TakeSelfie on {}: the gallery {} has no child {}", gameObject().name, Gallery->name, index);
        return {};
    }
    return &Gallery->transform().GetChild(index).gameObject();
}

// Needs an index inside pics: at() throws std::out_of_range for anything else, so the callers deal
// with an empty list before they come here. A missing picture object or RawImage is logged and
// leaves the gallery as it was.
void TakeSelfie::ShowPicture(int index) const {
    auto holder = GalleryChild(kGalleryPicture);
    if (!holder) return;
    auto image = holder->GetComponent<engine::RawImage>();
    if (!image) {
        engine::Log::Errorf("TakeSelfie on {}: the gallery picture {} has no RawImage", gameObject().name, holder->name);
        return;
    }
    image->texture = pics.at(static_cast<std::size_t>(index)).texture;
}

// ---- the phone ----

void TakeSelfie::UseMobile() {
    // isUsing is set and cleared inside the two methods, not here, so the toggle stays in step
    // when one of them is called directly.
    if (isUsing)
        PutDownMobile();
    else
        TakeOutMobile();
}

void TakeSelfie::TakeOutMobile() {
    isUsing = true;
    Show(Mobile, true, "Mobile");
    Show(GalleryBtn, true, "GalleryBtn");
    if (LevelManager::instance) LevelManager::instance->hideUIForSelfie();
    Show(SelfieModeBtn, true, "SelfieModeBtn");
    PhoneIcon(1);
}

void TakeSelfie::PutDownMobile() {
    // Has to come first: HideGallery switches GalleryBtn and SelfieModeBtn on, and the lines below
    // switch both off again. Called last, it would leave them showing with the phone away.
    HideGallery();
    Person = nullptr;
    isUsing = false;
    Show(GalleryBtn, false, "GalleryBtn");
    Show(Mobile, false, "Mobile");
    if (LevelManager::instance) LevelManager::instance->showUIForSelfie();
    Show(SelfieModeBtn, false, "SelfieModeBtn");
    PhoneIcon(0);
}

// ---- selfie mode ----

void TakeSelfie::SelfieMode() {
    // ShowGallery can end selfie mode too; since SelfieModeOff clears the flag itself, the next
    // press here enters the mode again.
    if (isSelfieMode)
        SelfieModeOff();
    else
        SelfieModeOn();
}

void TakeSelfie::SelfieModeOn() {
    Show(GalleryBtn, false, "GalleryBtn");
    if (makeSelfiePose) {
        // The target is set before MakeReady and before the object is activated, so the finder
        // starts with this camera, or with an empty reference when there is none.
        makeSelfiePose->lookAt = m_Camera ? engine::Ref<engine::Transform>(&m_Camera->gameObject().transform())
                                          : engine::Ref<engine::Transform>();
        makeSelfiePose->MakeReady();
        makeSelfiePose->gameObject().SetActive(true);
        // May be empty when nobody stands in the trigger yet; Take asks again at the shutter.
        Person = makeSelfiePose->getPerson();
    } else {
        engine::Log::Errorf("TakeSelfie on {}: makeSelfiePose is not set", gameObject().name);
    }
    Show(useMobileBtn, false, "useMobileBtn");
    Show(takeBtn, true, "takeBtn");
    Show(cameraFrame, true, "cameraFrame");
    if (m_Camera) {
        m_Camera->fieldOfView = 50.0f;
        CamSwitch();
        // Must be read before the next line overwrites it. A camera at 0.3 stores 0.3 here, draws
        // from 0.01 during selfie mode so that things close to the lens are not cut away, and gets
        // 0.3 back in SelfieModeOff.
        clipping = m_Camera->nearClipPlane;
        m_Camera->nearClipPlane = 0.01f;
    } else {
        engine::Log::Errorf("TakeSelfie on {}: m_Camera is not set", gameObject().name);
    }
    if (auto ik = GetComponent<UseIK>()) {
        if (!ik->enabled()) ik->SetEnabled(true);
        ik->SetPair(0);  // a missing pair throws: the engine logs it with the button press
        ik->isSelfie = true;
    } else {
        engine::Log::Errorf("TakeSelfie on {}: the player has no UseIK", gameObject().name);
    }
    isSelfieMode = true;
}

void TakeSelfie::SelfieModeOff() {
    Show(GalleryBtn, true, "GalleryBtn");
    // The finder, the camera and UseIK are skipped without a log line here, as SelfieModeOn has
    // already named a missing one.
    if (makeSelfiePose) {
        makeSelfiePose->lookAt = nullptr;
        makeSelfiePose->NotReady();
        makeSelfiePose->gameObject().SetActive(false);
    }
    Person = nullptr;
    Show(useMobileBtn, true, "useMobileBtn");
    Show(takeBtn, false, "takeBtn");
    Show(cameraFrame, false, "cameraFrame");
    JoystickEnabled(true);
    if (m_Camera) {
        // A fixed value, not a saved one: whatever the field of view was before selfie mode, it is
        // 40 afterwards.
        m_Camera->fieldOfView = 40.0f;
        CamSwitch();
        m_Camera->nearClipPlane = clipping;
    }
    // Clears only the flag; the component stays enabled, which is why SelfieModeOn checks
    // enabled() before switching it on.
    if (auto ik = GetComponent<UseIK>()) ik->isSelfie = false;
    isSelfieMode = false;
    if (SelfieTaken) SelfieTaken->gameObject().SetActive(false);
    Show(SelfieModeBtn, false, "SelfieModeBtn");
}

// Clears the buttons, the earlier preview and the minimap away before the shot and brings the
// buttons and minimap back after it. SelfieTaken is not switched on again here but handed to
// TakeShot. No branch returns early, so a missing sound manager or partner does not keep the
// controls hidden.
void TakeSelfie::Take() {
    Show(SelfieModeBtn, false, "SelfieModeBtn");
    Show(takeBtn, false, "takeBtn");
    if (SelfieTaken) SelfieTaken->gameObject().SetActive(false);
    MinimapShown(false);
    JoystickEnabled(false);
    if (auto sound = Managers::SoundManager::instance)
        sound->StartSequence(sound->PlayingSound(1));
    else
        engine::Log::Errorf("TakeSelfie on {}: there is no sound manager for the shutter", gameObject().name);
    GallerySaver::TakeShot(m_Camera, SelfieTaken, pics);
    // Catches a partner who stepped into the trigger after selfie mode began. One already held in
    // Person is kept.
    if (!Person && makeSelfiePose && makeSelfiePose->getPerson()) Person = makeSelfiePose->getPerson();
    // Only a picture with a partner is reported to the level's behaviours; a selfie taken alone
    // just goes through the capture.
    if (Person && LevelManager::instance) LevelManager::instance->lbehaviours.SelfieTakenWith(Person);
    MinimapShown(true);
    JoystickEnabled(true);
    Show(takeBtn, true, "takeBtn");
    Show(SelfieModeBtn, true, "SelfieModeBtn");
}

// ---- the gallery ----

void TakeSelfie::ShowGallery() {
    GallerySaver::FinishWrites();  // the gallery shows what is in the folder: nothing half written
    // Goes before the joystick is switched off, because SelfieModeOff switches it on.
    if (isSelfieMode) SelfieModeOff();
    MinimapShown(false);
    JoystickEnabled(false);
    // Opens on the newest picture: three pictures give index 2. The size is cast to int before the
    // subtraction, so an empty list gives -1 instead of wrapping round; the branch below then sets
    // it to 0.
    picCounter = static_cast<int>(pics.size()) - 1;
    auto notice = GalleryChild(kGalleryNotice);
    auto previous = GalleryChild(kGalleryPrevious);
    auto next = GalleryChild(kGalleryNext);
    if (pics.empty()) {
        picCounter = 0;  // no picture to point at: browsing stays inside the list
        if (notice) notice->SetActive(true);
        if (next) next->SetActive(false);
        if (previous) previous->SetActive(false);
    } else {
        if (pics.size() == 1) {
            if (next) next->SetActive(false);
            if (previous) previous->SetActive(false);
        }
        if (notice) notice->SetActive(false);
        ShowPicture(picCounter);
    }
    // Switched on after its children are set, so the gallery comes up with the right picture or
    // notice already in place.
    Show(Gallery, true, "Gallery");
    Show(Mobile, false, "Mobile");
}

// Also runs from PutDownMobile when no gallery is open, so each call sets a fixed state and none
// toggles.
void TakeSelfie::HideGallery() {
    Show(GalleryBtn, true, "GalleryBtn");
    Show(useMobileBtn, true, "useMobileBtn");
    Show(SelfieModeBtn, true, "SelfieModeBtn");
    Show(Gallery, false, "Gallery");
    JoystickEnabled(true);
    MinimapShown(true);
}

void TakeSelfie::NextPic() {
    const int n = static_cast<int>(pics.size());
    if (n == 0) return;  // nothing to browse
    // The counter moves up only below n - 1, so it stays a valid index: with three pictures it
    // stops at 2.
    if (picCounter < n - 1) {
        if (auto next = GalleryChild(kGalleryNext)) next->SetActive(true);
        ShowPicture(picCounter);
        ++picCounter;
    } else {
        // At the last picture the counter stays put and the next button goes. A counter beyond the
        // end, possible if the public pics has shrunk, skips the drawing and so never reaches at()
        // with a bad index.
        if (picCounter == n - 1) {
            if (auto previous = GalleryChild(kGalleryPrevious)) previous->SetActive(true);
            ShowPicture(picCounter);
        }
        if (auto next = GalleryChild(kGalleryNext)) next->SetActive(false);
    }
}

void TakeSelfie::PreviousPic() {
    const int n = static_cast<int>(pics.size());
    if (n == 0) return;  // nothing to browse
    // The mirror of NextPic, with 0 as the stop: at the first picture the next button comes on,
    // the previous one goes, and the counter stays at 0.
    if (picCounter > 0) {
        if (auto previous = GalleryChild(kGalleryPrevious)) previous->SetActive(true);
        ShowPicture(picCounter);
        --picCounter;
    } else {
        if (picCounter == 0) {
            if (auto next = GalleryChild(kGalleryNext)) next->SetActive(true);
            ShowPicture(0);
        }
        if (auto previous = GalleryChild(kGalleryPrevious)) previous->SetActive(false);
    }
}

// Ties name strings to members. The strings are separate from the C++ identifiers, so renaming a
// member leaves its string as it was. State the methods work out for themselves, such as clipping,
// is listed through readOnly, and the phone's actions through op.
void TakeSelfie::describe(engine::Fields& f) {
    f.field("Mobile", &TakeSelfie::Mobile);
    f.field("mobileSprites", &TakeSelfie::mobileSprites);
    f.field("useMobileBtn", &TakeSelfie::useMobileBtn);
    f.field("SelfieModeBtn", &TakeSelfie::SelfieModeBtn);
    f.field("GalleryBtn", &TakeSelfie::GalleryBtn);
    f.field("cameraFrame", &TakeSelfie::cameraFrame);
    f.field("takeBtn", &TakeSelfie::takeBtn);
    f.field("SelfieTaken", &TakeSelfie::SelfieTaken);
    f.field("makeSelfiePose", &TakeSelfie::makeSelfiePose);
    f.field("Gallery", &TakeSelfie::Gallery);
    f.readOnly("Person", &TakeSelfie::person);
    f.readOnly("picCount", &TakeSelfie::pictureCount);
    f.readOnly("picCounter", &TakeSelfie::pictureIndex);
    f.field("isUsing", &TakeSelfie::isUsing);
    f.field("isSelfieMode", &TakeSelfie::isSelfieMode);
    f.field("m_Camera", &TakeSelfie::m_Camera);
    f.readOnly("pics", &TakeSelfie::pics);
    f.readOnly("Person", &TakeSelfie::Person);
    f.readOnly("picCounter", &TakeSelfie::picCounter);
    f.readOnly("clipping", &TakeSelfie::clipping);
    f.op("UseMobile", &TakeSelfie::UseMobile);
    f.op("TakeOutMobile", &TakeSelfie::TakeOutMobile);
    f.op("PutDownMobile", &TakeSelfie::PutDownMobile);
    f.op("SelfieMode", &TakeSelfie::SelfieMode);
    f.op("SelfieModeOn", &TakeSelfie::SelfieModeOn);
    f.op("SelfieModeOff", &TakeSelfie::SelfieModeOff);
    f.op("ShowGallery", &TakeSelfie::ShowGallery);
    f.op("HideGallery", &TakeSelfie::HideGallery);
    f.op("NextPic", &TakeSelfie::NextPic);
    f.op("PreviousPic", &TakeSelfie::PreviousPic);
    f.op("Take", &TakeSelfie::Take);
}
