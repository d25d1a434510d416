/*
 * Fills a bar frame by frame before switching on the menu and audio objects, or switches them on
 * in Start when the static flag is already cleared.
 */
#include "front_end/LoadingOnMainMenu.h"

#include "engine/Time.h"

using namespace engine;

void LoadingOnMainMenu::describe(Fields& f) {
    f.field("loadingBarFiller", &LoadingOnMainMenu::loadingBarFiller);
    f.field("MainCanvas", &LoadingOnMainMenu::MainCanvas);
    f.field("Speed", &LoadingOnMainMenu::Speed);
    f.field("audioManger", &LoadingOnMainMenu::audioManger);
}

void LoadingOnMainMenu::Start() {
    Time::timeScale = 1.0f;
    if (firsttime) {
        loadingBarFiller->SetFillAmount(0.0f);
        return;
    }
    gameObject().SetActive(false);
    ShowMenu();
}

void LoadingOnMainMenu::Update() {
    // At the default Speed of 0.2 the bar needs 1 / 0.2 = 5 seconds.
    loadingBarFiller->SetFillAmount(loadingBarFiller->fillAmount() + Speed * Time::deltaTime);
    if (loadingBarFiller->fillAmount() < 1.0f) return;
    ShowMenu();
    // Cleared only after a full bar, so leaving earlier shows the bar again on the next entry.
    firsttime = false;
    gameObject().SetActive(false);
}

void LoadingOnMainMenu::ShowMenu() {
    MainCanvas->SetActive(true);
    audioManger->SetActive(true);
}
