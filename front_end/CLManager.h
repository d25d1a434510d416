#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Sprite.h"

// The level selection: every level up to "SavedQuest" shows its icon and can be chosen, the rest show
// the lock and do nothing.
class CLManager : public engine::Behaviour {
public:
    static constexpr const char* levelKey = "Level";

    int level = 0;                          // the stored "Level"
    std::vector<engine::Sprite> levelIcons; // one per level, in order
    engine::Ref<engine::GameObject> container;  // its children are the level buttons, in level order
    engine::Sprite lockImage;
    int totalLevels = 9;                    // highest selectable index

    void Start() override;
    void Update() override;

    void setLevel(int selectedLevel);
    void MainMenu();
    void back();

    static void describe(engine::Fields& f);
    std::string levelKeyText() const { return levelKey; }

private:
    bool goHome = false;  // the return to the main menu has started
};
