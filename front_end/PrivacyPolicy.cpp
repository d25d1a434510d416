/*
 * Holds back the loading canvas until consent is stored. Awake goes straight to it when the stored
 * PrivacyPolicy value is 1. Otherwise the buttons lead on: ShowPolicy swaps the notice for the
 * full text, while AcceptPolicy and Ok both store consent and open the canvas.
 */
#include "front_end/PrivacyPolicy.h"

#include "engine/Engine.h"
#include "engine/SettingsStore.h"
#include "engine/platform/SystemServices.h"

using namespace engine;

void PrivacyPolicy::describe(Fields& f) {
    f.field("LoadingCanvas", &PrivacyPolicy::LoadingCanvas);
    f.field("policyPanel1", &PrivacyPolicy::policyPanel1);
    f.field("PolicyPanel2", &PrivacyPolicy::PolicyPanel2);
    f.op("AcceptPolicy", &PrivacyPolicy::AcceptPolicy);
    f.op("ShowPolicy", &PrivacyPolicy::ShowPolicy);
    f.op("Ok", &PrivacyPolicy::Ok);
    f.op("Exit", &PrivacyPolicy::Exit);
}

void PrivacyPolicy::Awake() {
    if (SettingsStore::Current().GetInt("PrivacyPolicy") != 1) return;  // the notice stays up
    gameObject().SetActive(false);
    LoadingCanvas->SetActive(true);
}

void PrivacyPolicy::AcceptPolicy() {
    SettingsStore& store = SettingsStore::Current();
    // The audio setting is written only on acceptance, so a launch that Awake lets through does
    // not reset it.
    store.SetInt("audio", 1);
    store.SetInt("PrivacyPolicy", 1);
    LoadingCanvas->SetActive(true);
    gameObject().SetActive(false);
}

void PrivacyPolicy::ShowPolicy() {
    policyPanel1->SetActive(false);
    PolicyPanel2->SetActive(true);
}

// Has the same outcome as AcceptPolicy, but also hides the full policy panel it is reached from.
void PrivacyPolicy::Ok() {
    SettingsStore& store = SettingsStore::Current();
    store.SetInt("audio", 1);
    PolicyPanel2->SetActive(false);
    LoadingCanvas->SetActive(true);
    store.SetInt("PrivacyPolicy", 1);
    gameObject().SetActive(false);
}

// Declining stores nothing, so the notice comes back at the next launch.
void PrivacyPolicy::Exit() { SystemServices::Get().Quit(); }
