#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/render/Camera.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Sprite.h"
#include "selfies/CapturedImage.h"
#include "selfies/MakeSelfiePoze.h"

namespace engine {
class Fields;
}

// The played character's phone: taking it out and away, selfie mode with a partner beside her,
// the shutter, and the in-memory gallery browsed picture by picture.
class TakeSelfie : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> Mobile;
    std::vector<engine::Sprite> mobileSprites;  // 0: phone away, 1: phone out
    engine::Ref<engine::GameObject> useMobileBtn;
    engine::Ref<engine::GameObject> SelfieModeBtn;
    engine::Ref<engine::GameObject> GalleryBtn;
    engine::Ref<engine::GameObject> cameraFrame;
    engine::Ref<engine::GameObject> takeBtn;
    engine::Ref<engine::RawImage> SelfieTaken;
    engine::Ref<MakeSelfiePoze> makeSelfiePose;
    // Children: 0 the picture, 1 previous, 2 next, 4 the no-picture notice.
    engine::Ref<engine::GameObject> Gallery;
    std::vector<CapturedImage> pics;  // oldest first, for the play scene's life
    bool isUsing = false;
    bool isSelfieMode = false;
    engine::Ref<engine::Camera> m_Camera;

    void UseMobile();
    void TakeOutMobile();
    void PutDownMobile();
    void SelfieMode();
    void SelfieModeOn();
    void SelfieModeOff();
    void ShowGallery();
    void HideGallery();
    void NextPic();
    void PreviousPic();
    void Take();

    engine::Ref<engine::GameObject> person() const { return Person; }
    int pictureIndex() const { return picCounter; }
    int pictureCount() const { return static_cast<int>(pics.size()); }

    static void describe(engine::Fields& f);

private:
    void Show(const engine::Ref<engine::GameObject>& object, bool on, const char* field) const;
    void PhoneIcon(int index) const;
    void JoystickEnabled(bool on) const;
    void MinimapShown(bool on) const;
    void CamSwitch() const;
    engine::Ref<engine::GameObject> GalleryChild(int index) const;
    void ShowPicture(int index) const;

    engine::Ref<engine::GameObject> Person;
    int picCounter = 0;
    float clipping = 0.3f;
};
