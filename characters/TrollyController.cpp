/*
 * Offers the trolley to a visitor who can push it, and stores copies of items put into it. The
 * trigger callbacks filter visitors by tag and pass the trolley's hand and standing points to the
 * visitor's HookItem. PlaceItem clones an item's whole hierarchy through the type registry, hides
 * the original and records the clone in CartItems. A clone stays inactive until it has been placed
 * under m_Items.
 */
#include "characters/TrollyController.h"

#include <functional>

#include "characters/HookItem.h"
#include "characters/PlayerController.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"
#include "engine/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

using engine::GameObject;
using engine::Ref;
using engine::Transform;

namespace Hearth::Trolly {

namespace {

// Copies every editor field of `from` onto `to` (same registered type).
void CopyFields(const engine::Component& from, engine::Component& to, const engine::TypeInfo& type) {
    // Each value goes through JSON, so the copy works for any registered field type without
    // knowing it here.
    engine::ReadContext ctx;
    // The const is cast away only because FieldOwner takes a mutable pointer; the source is just
    // read.
    const engine::FieldOwner source{const_cast<engine::Component*>(&from)};
    const engine::FieldOwner target{&to};
    for (const engine::FieldDef& def : type.fields.fields()) {
        // A field without a setter could not be written to the copy, so it is not read at all.
        if (!def.hasSetter) continue;
        engine::json value;
        if (!def.read(source, [&](const void* v) { value = def.type->ToJson(v); })) continue;
        def.write(target, [&](void* v) { return def.type->FromJson(v, value, ctx); });
    }
}

// A copy of the object and its children with their registered components, made inactive
// at the top so nothing wakes before it is in place. A rigid body is left out: the copy
// lies still in the trolley.
GameObject& CopyObject(const GameObject& source, Transform* parent, const engine::TypeRegistry* registry) {
    GameObject& copy = GameObject::Create(source.name, parent);
    if (!parent) {
        copy.SetActive(false);
        copy.transform().SetPositionAndRotation(source.transform().position(), source.transform().rotation());
        // The top copy has no parent, so its local scale must be the item's world scale. An item
        // of local scale 2 under a parent of scale 0.5 gets 1.
        copy.transform().SetLocalScale(source.transform().lossyScale());
    } else {
        // Children keep their own active state, but stay asleep while the inactive top is above
        // them.
        copy.SetActive(source.activeSelf());
        copy.transform().SetLocalPosition(source.transform().localPosition());
        copy.transform().SetLocalRotation(source.transform().localRotation());
        copy.transform().SetLocalScale(source.transform().localScale());
    }
    copy.SetTag(source.tag());
    copy.SetLayer(source.layer());
    if (registry) {
        for (const auto& component : source.components()) {
            // The transform is skipped because its pose was copied above.
            if (dynamic_cast<const Transform*>(component.get()) || dynamic_cast<const engine::Rigidbody*>(component.get()))
                continue;
            const engine::TypeInfo* type = registry->FindFor(*component);
            // A component whose type is not registered or cannot be created is left out of the
            // copy without a message.
            if (!type || !type->create) continue;
            CopyFields(*component, type->create(copy), *type);
        }
    }
    // Recurses with the new object as parent, so the clone mirrors the source's tree.
    for (GameObject* child : source.ChildObjects()) CopyObject(*child, &copy.transform(), registry);
    return copy;
}

}  // namespace

// One matching tag is enough. With an empty playerTags nobody can push the trolley.
bool TrollyController::IsPusher(const GameObject& visitor) const {
    for (const std::string& tag : playerTags)
        if (visitor.CompareTag(tag)) return true;
    return false;
}

void TrollyController::OnTriggerEnter(engine::Collider& other) {
    GameObject& visitor = other.gameObject();
    if (!IsPusher(visitor)) return;
    auto controller = visitor.GetComponent<PlayerController>();
    auto hook = visitor.GetComponent<HookItem>();
    if (!controller || !hook) {
        engine::Log::Errorf("TrollyController on {}: '{}' needs a PlayerController and a HookItem to push it",
                            gameObject().Path(), visitor.Path());
        return;
    }
    // Hands full of a picked-up item: no trolley.
    if (controller->b_PickedUp) return;
    // The hook gets its target before the button appears, so a press has something to act on.
    hook->ItemAvailableToHook(Ref<GameObject>(gameObject()), LeftHand, RightHand, m_PlayerPosition, m_Particles);
    hook->showHookButton();
}

void TrollyController::OnTriggerExit(engine::Collider& other) {
    GameObject& visitor = other.gameObject();
    if (!IsPusher(visitor)) return;
    // The trolley stays stored on the hook; only the button goes.
    if (auto hook = visitor.GetComponent<HookItem>()) hook->hideHookButton();
}

void TrollyController::PlaceItem(Ref<Transform> item) {
    if (!item) {
        engine::Log::Errorf("TrollyController on {}: no item to put in", gameObject().Path());
        return;
    }
    if (!m_Items) {
        engine::Log::Errorf("TrollyController on {}: no m_Items to put '{}' in", gameObject().Path(),
                            item->gameObject().name);
        return;
    }
    // Without a loader the copy is still made, but holds only the objects with their poses, tags
    // and layers, and none of the other components.
    const engine::SceneLoader* loader = engine::SceneLoader::Current();
    if (!loader)
        engine::Log::Errorf("TrollyController on {}: no scene loader's types to copy the parts of '{}'",
                            gameObject().Path(), item->gameObject().name);
    GameObject& copy = CopyObject(item->gameObject(), nullptr, loader ? &loader->registry() : nullptr);
    const glm::vec3 landed = item->position();
    // The original is hidden rather than destroyed here, and only after it has been copied.
    item->gameObject().SetActive(false);
    copy.transform().SetParent(m_Items.Get(), true);
    // Set again after the parenting, so the copy lies at the item's world position whatever the
    // parent's transform.
    copy.transform().SetPosition(landed);
    copy.SetActive(true);
    // Reached only on success, so the early returns above leave CartItems unchanged.
    CartItems.emplace_back(copy.transform());
}

void TrollyController::describe(engine::Fields& f) {
    f.field("playerTags", &TrollyController::playerTags);
    f.field("LeftHand", &TrollyController::LeftHand);
    f.field("RightHand", &TrollyController::RightHand);
    f.field("m_PlayerPosition", &TrollyController::m_PlayerPosition);
    f.field("m_Items", &TrollyController::m_Items);
    f.field("m_Particles", &TrollyController::m_Particles);
    f.field("CartItems", &TrollyController::CartItems);
}

}  // namespace Hearth::Trolly
