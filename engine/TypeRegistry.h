#pragma once
// The registry of component types: their names, editor fields and bindable operations (engine/Fields.h),
// for the scene loader and the console.
//
// Registration is explicit, one call per type, from each subsystem's registration function (static
// libraries drop objects nobody references, so no self-registering globals):
//
//     void RegisterPhysicsTypes(engine::TypeRegistry& registry) {
//         registry.Register<engine::BoxCollider>();
//         ...
//     }
//
// The name is the type's qualified C++ name ("Managers::GameManagerMaster", "engine::BoxCollider");
// look-ups accept it with or without its namespace ("GameManagerMaster"). A type that cannot be made
// with a default constructor (Transform) is still described: files and the console may set its fields
// on the instance an object already has.
//
// Console operations (get/set/call) never throw: a failure comes back as the message the console prints
// after "error: ". A FIELD is a dotted path: "speed", "lbehaviours.actionCount", "dialogs.0.iterator"
// (a number steps into a list).
//
// The registry must outlive every scene loaded with it (bound button calls keep a pointer to it and
// check that it is still alive).

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {

// Success, or the reason for failure.
struct Status {
    bool ok = true;
    std::string error;

    static Status Ok() { return {}; }
    static Status Fail(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

// A value, or the reason there is none.
template <class T>
struct Result {
    std::optional<T> value;
    std::string error;

    static Result Ok(T v) { return {std::move(v), {}}; }
    static Result Fail(std::string why) { return {std::nullopt, std::move(why)}; }
    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
};

// One registered component type.
struct TypeInfo {
    std::string name;       // qualified: "Managers::GameManagerMaster"
    std::string shortName;  // without namespace: "GameManagerMaster"
    std::type_index type = typeid(void);
    Fields fields;
    // Adds a fresh instance to the object; empty when the type cannot be added from a file.
    std::function<Component&(GameObject&)> create;
    // True when the component is of this type (or derived from it).
    std::function<bool(const Component&)> isInstance;

    // The first live component of this type on the object; none when it has none.
    Ref<Component> FindOn(const GameObject& object) const;
};

class TypeRegistry {
public:
    TypeRegistry();
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // Registers T (a Component) under its qualified name, or `name` when given. Registering a type
    // again replaces its entry; a different type under a taken name is refused with a logged error.
    template <class T>
    TypeInfo* Register(std::string name = {}) {
        static_assert(std::is_base_of_v<Component, T>, "only component types are registered");
        auto info = std::make_unique<TypeInfo>();
        info->name = name.empty() ? DemangledTypeName(typeid(T)) : std::move(name);
        info->type = typeid(T);
        if constexpr (std::is_base_of_v<Behaviour, T>) AddBehaviourFields(info->fields);
        if constexpr (Describable<T>) T::describe(info->fields);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T> &&
                      !std::is_same_v<T, Transform>)
            info->create = [](GameObject& object) -> Component& { return object.AddComponent<T>(); };
        info->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        return Add(std::move(info));
    }

    // By qualified or short name. Null when unknown or when a short name is ambiguous (`error` says which).
    const TypeInfo* Find(std::string_view name, std::string* error = nullptr) const;
    // The registered entry of the component's own (most derived) type; else the first registered type
    // it is an instance of; null when none fits.
    const TypeInfo* FindFor(const Component& component) const;
    template <class T>
    const TypeInfo* FindType() const {
        auto it = byType_.find(std::type_index(typeid(T)));
        return it == byType_.end() ? nullptr : it->second;
    }
    // Qualified names of every registered type, sorted.
    std::vector<std::string> TypeNames() const;
    std::vector<const TypeInfo*> Types() const;

    // The first live component on the object of the named type (with or without namespace).
    // Sets `type` to its entry. Unknown type, or none on the object: empty, with `error`.
    Ref<Component> FindComponent(const GameObject& object, std::string_view typeName, const TypeInfo** type = nullptr,
                                 std::string* error = nullptr) const;

    // ---- fields by dotted path ----
    // `type` is the entry the path is looked up in (the component must be of that type).
    Result<json> GetJson(const Component& component, const TypeInfo& type, std::string_view path) const;
    Result<std::string> GetText(const Component& component, const TypeInfo& type, std::string_view path) const;
    // Parses `text` as the field's kind (references resolve with ctx, or GameObject::Find without one).
    Status SetText(Component& component, const TypeInfo& type, std::string_view path, std::string_view text,
                   ReadContext* ctx = nullptr) const;
    // Every problem also goes into ctx.problems (paths relative to the field); the first one is returned.
    Status SetJson(Component& component, const TypeInfo& type, std::string_view path, const json& value,
                   ReadContext& ctx) const;

    // Same by type name, for the console: "Managers::GameManagerMaster" or "GameManagerMaster".
    Result<std::string> GetText(const GameObject& object, std::string_view typeName, std::string_view path) const;
    Status SetText(const GameObject& object, std::string_view typeName, std::string_view path,
                   std::string_view text) const;

    // ---- operations ----
    // An OPERATION is an operation's name ("LevelOne") or, for an operation of a record held in a field,
    // its dotted path ("lbehaviours.GenericTrigger").
    // The operation's forms (one per number of arguments); empty when there is none.
    std::vector<const OpDef*> FindOps(const Component& component, const TypeInfo& type,
                                      std::string_view operation) const;
    // Runs the operation; `argument` is its text (required exactly when the operation takes one
    // argument). An operation that returns a value writes its text to `result` (when given).
    // An exception thrown by it comes back as the error.
    Status Call(Component& component, const TypeInfo& type, std::string_view operation,
                std::optional<std::string_view> argument = std::nullopt, std::string* result = nullptr) const;
    // Same with one text per argument, for operations of any number of arguments; a wrong count or a
    // text that does not read as its argument's kind is the error (naming the argument).
    Status CallWords(Component& component, const TypeInfo& type, std::string_view operation,
                     const std::vector<std::string>& arguments, std::string* result = nullptr) const;
    // Same with a JSON argument (null: none; a list of them for an operation of several), for bound
    // button calls.
    Status CallJson(Component& component, const TypeInfo& type, std::string_view operation,
                    const json& argument) const;
    Status Call(const GameObject& object, std::string_view typeName, std::string_view operation,
                std::optional<std::string_view> argument = std::nullopt, std::string* result = nullptr) const;
    Status CallWords(const GameObject& object, std::string_view typeName, std::string_view operation,
                     const std::vector<std::string>& arguments, std::string* result = nullptr) const;

    // Alive while this registry exists (for holders that may outlive it).
    std::weak_ptr<const TypeRegistry*> Life() const { return life_; }

private:
    static void AddBehaviourFields(Fields& fields);
    TypeInfo* Add(std::unique_ptr<TypeInfo> info);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::type_index, TypeInfo*> byType_;
    std::shared_ptr<const TypeRegistry*> life_;
};

// Follows a dotted path from the fields of an owner and calls fn with the value at its end.
// `write` false: fn must not change the value. Returns the error, or empty on success.
std::string VisitFieldPath(const Fields& fields, const FieldOwner& owner, std::string_view path, bool write,
                           const std::function<bool(void* value, const ValueType& type)>& fn);
// Same from a value of a known kind (static fields).
std::string VisitValuePath(void* value, const ValueType& type, std::string_view path, bool write,
                           const std::function<bool(void* value, const ValueType& type)>& fn);

}  // namespace engine
