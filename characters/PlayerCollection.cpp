/*
 * Keeps the shared item list in a function-local static, built on first use.
 */
#include "characters/PlayerCollection.h"

std::vector<engine::Ref<engine::GameObject>>& PlayerCollection::ItemCollected() {
    static std::vector<engine::Ref<engine::GameObject>> items;
    return items;
}
