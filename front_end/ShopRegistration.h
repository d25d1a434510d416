#pragma once
#include "engine/TypeRegistry.h"

// The shop, rewards, rating, typed text and advert hooks, and the shop's static selection.
void RegisterShopTypes(engine::TypeRegistry& registry);
