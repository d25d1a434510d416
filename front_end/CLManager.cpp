/*
 * Fills the level selection from stored progress and starts the level the player picks. Start
 * gives each button its icon or the lock by comparing the button's index with "SavedQuest", and
 * setLevel repeats that comparison before it accepts a choice. The choice travels to later scenes
 * through the settings store, not through this object.
 */
#include "front_end/CLManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "front_end/LogoPresetation.h"
#include "front_end/VideoLogo.h"

using namespace engine;

void CLManager::describe(Fields& f) {
    f.field("level", &CLManager::level);
    f.field("levelIcons", &CLManager::levelIcons);
    f.field("container", &CLManager::container);
    f.field("lockImage", &CLManager::lockImage);
    f.field("totalLevels", &CLManager::totalLevels);
    f.readOnly("levelKey", &CLManager::levelKeyText);
    f.readOnly("goHome", &CLManager::goHome);
    f.op("setLevel", &CLManager::setLevel);
    f.op("MainMenu", &CLManager::MainMenu);
    f.op("back", &CLManager::back);
}

void CLManager::Start() {
    level = SettingsStore::Current().GetInt(levelKey);
    if (level > totalLevels) return;  // every level finished: the buttons keep their authored pictures
    const int savedQuest = SettingsStore::Current().GetInt("SavedQuest");
    const std::vector<GameObject*> buttons = container->ChildObjects();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Ref<Image> image = buttons[i]->GetComponent<Image>();
        if (!image) {
            Log::Errorf("CLManager: level button {} has no Image", buttons[i]->Path());
            continue;
        }
        const int index = static_cast<int>(i);
        // With "SavedQuest" at 3, buttons 0 to 3 get icons and the rest the lock. An unlocked
        // button beyond the end of the icon list keeps its authored picture.
        if (savedQuest >= index && i < levelIcons.size())
            image->sprite = levelIcons[i];
        else if (savedQuest < index)
            image->sprite = lockImage;
    }
}

void CLManager::Update() {
    // The key reads as held over many frames; goHome lets it start the load only once.
    if (Input::BackKeyHeld() && !goHome) MainMenu();
}

void CLManager::setLevel(int selectedLevel) {
    if (selectedLevel < 0) {
        // The play scene reads "Level" as an index into its ten levels.
        Log::Errorf("CLManager: level index {} bound on {} is not a level", selectedLevel, gameObject().Path());
        return;
    }
    // With "SavedQuest" at 3, index 3 passes and 4 is refused; totalLevels itself is still
    // allowed.
    if (SettingsStore::Current().GetInt("SavedQuest") < selectedLevel || totalLevels < selectedLevel) return;  // locked
    // Stored before the scene change, so the choice is in place when the next scene reads it.
    SettingsStore::Current().SetInt(levelKey, selectedLevel);
    Engine::Get().scenes().LoadScene("Loading");
}

void CLManager::MainMenu() {
    goHome = true;
    VideoLogo::showlogo = false;
    LogoPresetation::firstLaunch = false;
    Engine::Get().scenes().LoadSceneAsync(0);
}

void CLManager::back() { Engine::Get().scenes().LoadScene("InAppPurchase"); }
