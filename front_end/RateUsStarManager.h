#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Sequence.h"

// The store page and the feedback mail, kept in content/settings/links.json so that they change
// without a new build.
struct GameLinks {
    std::string storePage;
    std::string mailAddress;
    std::string mailSubject;
    std::string mailBody;

    // Reads <content>/settings/links.json (the current scene loader's content folder, else the
    // build's). A missing or faulty file is logged and gives empty links.
    static GameLinks Load();
    static GameLinks LoadFile(const std::string& path);
};

// The five stars of the rating pop-up: three or more offer the store rating, fewer the feedback mail.
class RateUsStarManager : public engine::Behaviour {
public:
    float numberOfStarsToAcceptReview = 2.5f;
    std::vector<engine::Ref<engine::GameObject>> stars;  // each with an image; five of them
    engine::Ref<engine::GameObject> buttonRateUs;
    engine::Ref<engine::GameObject> buttonWriteUs;
    // The feedback mail, taken from the game's links when the component is created.
    std::string mailto;
    std::string subject;
    std::string body;

    void Awake() override;

    void test();
    void OnClicked(int num);
    void SendEmail();
    static void SetColorAlpha(const engine::Ref<engine::GameObject>& obj, float alpha);

    static void describe(engine::Fields& f);

private:
    bool AddressIsSafe() const;
    engine::Sequence StarAnimation();
};
