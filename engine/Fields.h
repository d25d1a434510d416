#pragma once
// Editor fields and bindable operations of component types.
//
// A component type lists what a scene file may set and what a button may call, once, in a static
// `describe`:
//
//     class Pointer : public engine::Behaviour {
//     public:
//         Ref<Transform> point; float speed = 1; std::vector<Ref<GameObject>> items;
//         void PauseMenu(); void LoadLevel(int level); void Say(const std::string& text);
//         static void describe(engine::Fields& f) {
//             f.field("point", &Pointer::point);
//             f.field("speed", &Pointer::speed);
//             f.field("items", &Pointer::items);
//             f.op("PauseMenu", &Pointer::PauseMenu);   // no argument
//             f.op("LoadLevel", &Pointer::LoadLevel);   // int argument
//             f.op("Say", &Pointer::Say);               // string argument
//         }
//     };
//
// and is registered with `registry.Register<Pointer>()` (engine/TypeRegistry.h). Every Behaviour gets
// the field "enabled" (through enabled()/SetEnabled) without declaring it. A derived type's describe may
// call its base's describe first; a field declared twice keeps the last declaration.
//
// Operations may take several arguments of field kinds (f.op("Place", &Pointer::Place) for
// Place(Ref<GameObject>, glm::vec3, int)), may return a value of a field kind (the console answers it),
// and may be overloaded by their number of arguments (spell each form out with a static_cast). Records
// list operations too; they are called through the dotted path of the field holding the record
// ("lbehaviours.GenericTrigger"). State a component keeps to itself is listed with
// f.readOnly("jobtype", &PlayerController::jobtype_) (a data member) or f.readOnly("levelId", &C::getter):
// the console reads it, and files and `set` refuse it.
//
// Field kinds (and how scene files write them):
//   bool                        true / false (or 0 / 1)
//   int, float, double          numbers (other whole-number types too: unsigned, std::int64_t...)
//   std::string                 "text"
//   enums                       "Name" or a number; names come from a specialisation of EnumNames<E>:
//                                   template <> struct engine::EnumNames<JOBTYPE> {
//                                       static constexpr std::pair<JOBTYPE, const char*> values[] = {
//                                           {JOBTYPE::Sit, "Sit"}, {JOBTYPE::Walk, "Walk"}};
//                                   };
//                               (without one, numbers only). A number must be one of the named values;
//                               `static constexpr bool flags = true;` in EnumNames also takes combinations
//                               of them (bit flags)
//   glm::vec2 / vec3 / vec4     [x, y] / [x, y, z] / [x, y, z, w]  (a vec4 also takes "#RRGGBBAA")
//   glm::quat                   Euler degrees [x, y, z] in the same order as Transform's Euler angles;
//                               four numbers [x, y, z, w] are taken as the quaternion itself
//   Color                       [r, g, b, a], [r, g, b] or "#RRGGBB" / "#RRGGBBAA"
//   nlohmann::json              any JSON, kept as it is
//   Ref<GameObject>, Ref<Transform>, Ref<AnyComponent>
//                               an object path "/A/B" (from the scene root), "./A" (from the prefab
//                               instance's root, inside prefabs), or null; a component reference takes the
//                               first component of that type on the object
//   std::vector<T>, std::array<T, N>   JSON arrays of any kind above (nested too)
//   records                     any struct with its own static describe(Fields&): a JSON object of its fields
//
// Text forms (the console's get/set; exactly what the console prints):
//   bool 0 / 1 (reads 0, 1, true, false) · numbers in the shortest form that reads back the same
//   ("1", "2.5", "-0.625") · strings as they are · enums by name · vectors "x y z" (reads "x y z", "x,y,z"
//   or a JSON array) · rotations as Euler degrees "x y z" · colours "r g b a" · references the object's path
//   or "none" · lists their items joined by "," (reads a JSON array, or items separated by ",") · records
//   as compact JSON.
//
// Reading never throws: every problem goes into ReadContext::problems with the dotted path inside the
// value where it occurred, and whatever could be read is kept.

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace engine {

using json = nlohmann::json;

class Fields;
class TypeRegistry;

// One problem met while reading a value.
struct ValueProblem {
    std::string path;  // dotted path inside the field ("items.2.target"); empty for the field itself
    std::string message;
};

// What reading a value needs besides the value itself.
struct ReadContext {
    // Turns a reference path into an object; on failure returns none and says why in `error`.
    // Unset: the path is looked up in the loaded scenes (GameObject::Find); "none" and "" mean none.
    std::function<Ref<GameObject>(const std::string& path, std::string& error)> resolve;
    // Lets values that name components and operations (BoundCall) check them while loading.
    const TypeRegistry* registry = nullptr;
    // Dotted path of the value being read, relative to the field; kept up to date by the kinds.
    std::string where;
    std::vector<ValueProblem> problems;

    void Problem(std::string message);
    // Uses `resolve` (or GameObject::Find); `error` is set when nothing is found.
    Ref<GameObject> Resolve(const std::string& path, std::string& error) const;

    // Adds one step to `where` for its lifetime ("items" then "2" gives "items.2").
    class Step {
    public:
        Step(ReadContext& ctx, std::string_view step);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        ReadContext& ctx_;
        std::size_t size_;
    };
};

// A field kind: how values of one C++ type go to and from JSON and the console's text.
// One instance per type, reached with ValueTypeOf<T>().
class ValueType {
public:
    virtual ~ValueType() = default;
    virtual std::string Name() const = 0;  // "int", "vec3", "Ref<engine::Transform>", "list<int>"
    virtual json ToJson(const void* value) const = 0;
    virtual std::string ToText(const void* value) const = 0;
    // False (after ctx.Problem) when the JSON does not fit; the value keeps what could be read.
    virtual bool FromJson(void* value, const json& in, ReadContext& ctx) const = 0;
    // Default: the text as JSON (a bare word as a JSON string), then FromJson.
    virtual bool FromText(void* value, std::string_view text, ReadContext& ctx) const;

    // Dotted-path navigation.
    virtual const Fields* RecordFields() const { return nullptr; }
    virtual const std::type_info* RecordTypeId() const { return nullptr; }
    virtual bool IsList() const { return false; }
    virtual std::size_t ListSize(const void* /*value*/) const { return 0; }
    // Calls fn with element `index` (std::vector<bool>: with a copy that is written back). False when out of range.
    virtual bool VisitElement(void* /*value*/, std::size_t /*index*/, const std::function<void(void*)>& /*fn*/) const {
        return false;
    }
    virtual const ValueType* ElementType() const { return nullptr; }
};

// Specialise to add a field kind: `static const ValueType& Get();`.
template <class T>
struct ValueTypeFor;

template <class T>
concept FieldValue = requires { ValueTypeFor<T>::Get(); };

template <class T>
const ValueType& ValueTypeOf() {
    return ValueTypeFor<T>::Get();
}

// Names of an enum's values for files and the console; see the comment at the top.
template <class E>
struct EnumNames;

template <class T>
concept Describable = requires(Fields& f) { T::describe(f); };

// What a field is read from: a component, or a record held (somewhere) inside one.
struct FieldOwner {
    Component* component = nullptr;
    void* record = nullptr;
    const std::type_info* recordType = nullptr;

    template <class C>
    C* As() const {
        if constexpr (std::is_base_of_v<Component, C>) {
            return component ? dynamic_cast<C*>(component) : nullptr;
        } else {
            return (record && recordType && *recordType == typeid(C)) ? static_cast<C*>(record) : nullptr;
        }
    }
};

// One declared field.
struct FieldDef {
    std::string name;
    const ValueType* type = nullptr;
    bool hasSetter = true;  // false for read-only getter fields
    const std::type_info* declaredOn = nullptr;  // the class the member or getter belongs to
    // Calls fn with the owner's value (a getter field: with a copy). False when the owner is not of the
    // declaring type.
    std::function<bool(const FieldOwner&, const std::function<void(const void*)>&)> read;
    // Calls fn with the value to change in place; a getter/setter field passes a copy and hands it to
    // the setter when fn returns true. False when the owner is not of the declaring type (or read-only).
    std::function<bool(const FieldOwner&, const std::function<bool(void*)>&)> write;
};

// One bindable operation.
struct OpDef {
    std::string name;
    const ValueType* argument = nullptr;      // the argument of a one-argument operation; null otherwise
    std::vector<const ValueType*> arguments;  // every argument's kind, in order (empty: takes none)
    const ValueType* result = nullptr;        // the kind of the value it returns; null: returns nothing
    // Makes default arguments, lets `fill` write each one (index, value; not called for an operation
    // without arguments), then runs the operation and hands what it returned to `result` (when it
    // returns something and `result` is set); exceptions pass through to the caller, who catches them.
    // False when the component is not of the declaring type or fill returned false (nothing ran).
    // The owner is the component, or the record (a field's value) the operation belongs to.
    std::function<bool(const FieldOwner& owner, const std::function<bool(std::size_t index, void* argument)>& fill,
                       const std::function<void(const void* value)>& result)>
        invoke;
};

// The fields and operations of one component type or record, in declaration order.
class Fields {
public:
    // A data member: f.field("speed", &Pointer::speed). A record that lists a base's member names
    // itself as the owner: f.field<Derived>("x", &Base::x) (components need not: they are cast).
    template <class Owner = void, class C, class M>
        requires(!std::is_function_v<M> && (std::is_void_v<Owner> || std::is_base_of_v<C, Owner>))
    void field(std::string name, M C::*member) {
        using O = std::conditional_t<std::is_void_v<Owner>, C, Owner>;
        static_assert(FieldValue<M>, "this member's type is not a field kind (see engine/Fields.h)");
        FieldDef def;
        def.name = std::move(name);
        def.type = &ValueTypeOf<M>();
        def.declaredOn = &typeid(O);
        def.read = [member](const FieldOwner& owner, const std::function<void(const void*)>& fn) {
            O* self = owner.As<O>();
            if (!self) return false;
            fn(&(self->*member));
            return true;
        };
        def.write = [member](const FieldOwner& owner, const std::function<bool(void*)>& fn) {
            O* self = owner.As<O>();
            if (!self) return false;
            fn(&(self->*member));
            return true;
        };
        Add(std::move(def));
    }

    // A value behind a getter and a setter: f.field("enabled", &Behaviour::enabled, &Behaviour::SetEnabled).
    template <class C, class G, class S>
    void field(std::string name, G (C::*getter)() const, void (C::*setter)(S)) {
        using T = std::remove_cvref_t<G>;
        static_assert(FieldValue<T>, "this getter's type is not a field kind (see engine/Fields.h)");
        FieldDef def;
        def.name = std::move(name);
        def.type = &ValueTypeOf<T>();
        def.declaredOn = &typeid(C);
        def.read = [getter](const FieldOwner& owner, const std::function<void(const void*)>& fn) {
            C* self = owner.As<C>();
            if (!self) return false;
            T copy = (self->*getter)();  // not const: a record operation reached by reading may act on it
            fn(&copy);
            return true;
        };
        def.write = [getter, setter](const FieldOwner& owner, const std::function<bool(void*)>& fn) {
            C* self = owner.As<C>();
            if (!self) return false;
            T copy = (self->*getter)();
            if (fn(&copy)) (self->*setter)(copy);
            return true;
        };
        Add(std::move(def));
    }

    // A value that can be read only (the console may get it; files and set refuse it).
    template <class C, class G>
    void readOnly(std::string name, G (C::*getter)() const) {
        using T = std::remove_cvref_t<G>;
        static_assert(FieldValue<T>, "this getter's type is not a field kind (see engine/Fields.h)");
        FieldDef def;
        def.name = std::move(name);
        def.type = &ValueTypeOf<T>();
        def.declaredOn = &typeid(C);
        def.hasSetter = false;
        def.read = [getter](const FieldOwner& owner, const std::function<void(const void*)>& fn) {
            C* self = owner.As<C>();
            if (!self) return false;
            T copy = (self->*getter)();  // not const: a record operation reached by reading may act on it
            fn(&copy);
            return true;
        };
        def.write = [](const FieldOwner&, const std::function<bool(void*)>&) { return false; };
        Add(std::move(def));
    }

    // A data member the console may read but nothing may set (private run-time state):
    // f.readOnly("levelId", &GameManagerMaster::levelId).
    template <class C, class M>
        requires(!std::is_function_v<M>)
    void readOnly(std::string name, M C::*member) {
        static_assert(FieldValue<M>, "this member's type is not a field kind (see engine/Fields.h)");
        FieldDef def;
        def.name = std::move(name);
        def.type = &ValueTypeOf<M>();
        def.declaredOn = &typeid(C);
        def.hasSetter = false;
        def.read = [member](const FieldOwner& owner, const std::function<void(const void*)>& fn) {
            C* self = owner.As<C>();
            if (!self) return false;
            fn(&(self->*member));
            return true;
        };
        def.write = [](const FieldOwner&, const std::function<bool(void*)>&) { return false; };
        Add(std::move(def));
    }

    // A value worked out from the owner, read-only: f.readOnly<Door>("animator", [](const Door& d) {
    // return d.parts_.animator; }) (C named explicitly).
    template <class C, class F>
        requires(std::is_invocable_v<const F&, const C&> && !std::is_member_pointer_v<F>)
    void readOnly(std::string name, F get) {
        using T = std::remove_cvref_t<std::invoke_result_t<const F&, const C&>>;
        static_assert(FieldValue<T>, "this value's type is not a field kind (see engine/Fields.h)");
        FieldDef def;
        def.name = std::move(name);
        def.type = &ValueTypeOf<T>();
        def.declaredOn = &typeid(C);
        def.hasSetter = false;
        def.read = [get](const FieldOwner& owner, const std::function<void(const void*)>& fn) {
            C* self = owner.As<C>();
            if (!self) return false;
            T copy = get(*self);  // not const: a record operation reached by reading may act on it
            fn(&copy);
            return true;
        };
        def.write = [](const FieldOwner&, const std::function<bool(void*)>&) { return false; };
        Add(std::move(def));
    }

    // An operation without an argument: f.op("PauseMenu", &Pointer::PauseMenu).
    template <class C>
    void op(std::string name, void (C::*fn)()) {
        AddOp(MakeOp<C, void>(std::move(name), [fn](C& self) { (self.*fn)(); }));
    }

    // An operation with one argument of a field kind (int, float, bool, std::string, ...):
    // f.op("LoadLevel", &Pointer::LoadLevel), f.op("Say", &Pointer::Say).
    template <class C, class A>
    void op(std::string name, void (C::*fn)(A)) {
        AddOp(MakeOp<C, void, A>(std::move(name), [fn](C& self, A a) { (self.*fn)(std::forward<A>(a)); }));
    }

    // An operation with several arguments, or one that returns a value of a field kind (the console's
    // call answers it): f.op("PlayFromTimelines", &CutSceneManager::PlayFromTimelines) for (int, int).
    // An overloaded name needs its form spelled out: static_cast<void (C::*)(Ref<Transform>, float)>(...).
    template <class C, class R, class... A>
        requires(sizeof...(A) >= 2 || !std::is_void_v<R>)
    void op(std::string name, R (C::*fn)(A...)) {
        AddOp(MakeOp<C, R, A...>(std::move(name),
                                 [fn](C& self, A... a) -> R { return (self.*fn)(std::forward<A>(a)...); }));
    }
    template <class C, class R, class... A>
        requires(sizeof...(A) >= 1 || !std::is_void_v<R>)
    void op(std::string name, R (C::*fn)(A...) const) {
        AddOp(MakeOp<C, R, A...>(std::move(name),
                                 [fn](C& self, A... a) -> R { return (self.*fn)(std::forward<A>(a)...); }));
    }

    // Adds (or replaces, keeping its place) a field of the same name, or an operation of the same name
    // and number of arguments.
    void Add(FieldDef def);
    void AddOp(OpDef def);

    const std::vector<FieldDef>& fields() const { return fields_; }
    const std::vector<OpDef>& ops() const { return ops_; }
    const FieldDef* Find(std::string_view name) const;
    const OpDef* FindOp(std::string_view name) const;  // the first form of that name
    // Every form of that name (an overloaded operation has one per number of arguments).
    std::vector<const OpDef*> FindOps(std::string_view name) const;

private:
    // The operation `run(self, arguments...)` on a C: each argument is a field kind, made default and
    // filled in order; a returned value goes to the caller's `result`.
    template <class C, class R, class... A, class Run>
    static OpDef MakeOp(std::string name, Run run) {
        static_assert(std::is_base_of_v<Component, C> || Describable<C>,
                      "operations belong to component types and records");
        static_assert((FieldValue<std::remove_cvref_t<A>> && ...),
                      "an operation's argument type is not a field kind (see engine/Fields.h)");
        static_assert(std::is_void_v<R> || FieldValue<std::remove_cvref_t<R>>,
                      "an operation's result type is not a field kind (see engine/Fields.h)");
        OpDef def;
        def.name = std::move(name);
        def.arguments = {&ValueTypeOf<std::remove_cvref_t<A>>()...};
        if (def.arguments.size() == 1) def.argument = def.arguments.front();
        if constexpr (!std::is_void_v<R>) def.result = &ValueTypeOf<std::remove_cvref_t<R>>();
        def.invoke = [run](const FieldOwner& owner, const std::function<bool(std::size_t, void*)>& fill,
                           const std::function<void(const void*)>& result) {
            C* self = owner.As<C>();
            if (!self) return false;
            std::tuple<std::remove_cvref_t<A>...> values{};
            bool filled = true;
            std::apply(
                [&](auto&... value) {
                    std::size_t index = 0;
                    ((filled = filled && fill(index++, &value)), ...);
                },
                values);
            if (!filled) return false;
            if constexpr (std::is_void_v<R>) {
                std::apply([&](auto&... value) { run(*self, value...); }, values);
            } else {
                const std::remove_cvref_t<R> value = std::apply([&](auto&... v) { return run(*self, v...); }, values);
                if (result) result(&value);
            }
            return true;
        };
        return def;
    }

    std::vector<FieldDef> fields_;
    std::vector<OpDef> ops_;
};

// ---- the built-in kinds (implemented in Fields.cpp) ----

#define SCHOOLDAY_VALUE_TYPE(T)            \
    template <>                            \
    struct ValueTypeFor<T> {               \
        static const ValueType& Get();     \
    };
SCHOOLDAY_VALUE_TYPE(bool)
SCHOOLDAY_VALUE_TYPE(int)
SCHOOLDAY_VALUE_TYPE(float)
SCHOOLDAY_VALUE_TYPE(double)
SCHOOLDAY_VALUE_TYPE(std::string)
SCHOOLDAY_VALUE_TYPE(glm::vec2)
SCHOOLDAY_VALUE_TYPE(glm::vec3)
SCHOOLDAY_VALUE_TYPE(glm::vec4)
SCHOOLDAY_VALUE_TYPE(glm::quat)
SCHOOLDAY_VALUE_TYPE(Color)
SCHOOLDAY_VALUE_TYPE(json)
#undef SCHOOLDAY_VALUE_TYPE

namespace detail {

// References: the path handling lives in Fields.cpp, the typed part here.
class RefTypeBase : public ValueType {
public:
    json ToJson(const void* value) const override;
    std::string ToText(const void* value) const override;
    bool FromJson(void* value, const json& in, ReadContext& ctx) const override;
    bool FromText(void* value, std::string_view text, ReadContext& ctx) const override;

protected:
    // The referenced object, or null when the reference is none.
    virtual GameObject* Target(const void* value) const = 0;
    // Points the reference at the object (null: none); false with `error` when the object lacks it.
    virtual bool Bind(void* value, GameObject* object, std::string& error) const = 0;
};

template <class C>
class RefType final : public RefTypeBase {
public:
    std::string Name() const override { return "Ref<" + DemangledTypeName(typeid(C)) + ">"; }

protected:
    GameObject* Target(const void* value) const override {
        C* target = static_cast<const Ref<C>*>(value)->TryGet();
        if (!target) return nullptr;
        if constexpr (std::is_same_v<C, GameObject>)
            return target;
        else
            return &target->gameObject();
    }
    bool Bind(void* value, GameObject* object, std::string& error) const override {
        auto& ref = *static_cast<Ref<C>*>(value);
        if (!object) {
            ref.Reset();
            return true;
        }
        if constexpr (std::is_same_v<C, GameObject>) {
            ref = Ref<C>(object);
        } else if constexpr (std::is_same_v<C, Transform>) {
            ref = Ref<C>(&object->transform());
        } else {
            Ref<C> found = object->GetComponent<C>();
            if (!found) {
                error = "object " + object->Path() + " has no " + DemangledTypeName(typeid(C));
                return false;
            }
            ref = found;
        }
        return true;
    }
};

// Whole numbers other than int (unsigned, std::int64_t, std::uint8_t...): range-checked, text as for int.
class IntegerTypeBase : public ValueType {
public:
    IntegerTypeBase(std::string name, long long min, long long max) : name_(std::move(name)), min_(min), max_(max) {}
    std::string Name() const override { return name_; }
    json ToJson(const void* value) const override;
    std::string ToText(const void* value) const override;
    bool FromJson(void* value, const json& in, ReadContext& ctx) const override;
    bool FromText(void* value, std::string_view text, ReadContext& ctx) const override;

protected:
    virtual long long GetNumber(const void* value) const = 0;
    virtual void SetNumber(void* value, long long number) const = 0;

private:
    bool Store(void* value, long long number, ReadContext& ctx) const;
    std::string name_;
    long long min_, max_;
};

template <class I>
class IntegerType final : public IntegerTypeBase {
public:
    IntegerType()
        : IntegerTypeBase(DemangledTypeName(typeid(I)), static_cast<long long>(std::numeric_limits<I>::min()),
                          std::numeric_limits<I>::max() > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                              ? std::numeric_limits<long long>::max()
                              : static_cast<long long>(std::numeric_limits<I>::max())) {}

protected:
    long long GetNumber(const void* value) const override { return static_cast<long long>(*static_cast<const I*>(value)); }
    void SetNumber(void* value, long long number) const override { *static_cast<I*>(value) = static_cast<I>(number); }
};

// Enums: numbers and names handled in Fields.cpp.
class EnumTypeBase : public ValueType {
public:
    // `min`..`max`: what the enum's underlying type holds; `flags`: a number may combine named values.
    EnumTypeBase(std::string name, std::vector<std::pair<long long, std::string>> names, long long min, long long max,
                 bool flags)
        : name_(std::move(name)), names_(std::move(names)), min_(min), max_(max), flags_(flags) {}
    std::string Name() const override { return name_; }
    json ToJson(const void* value) const override;
    std::string ToText(const void* value) const override;
    bool FromJson(void* value, const json& in, ReadContext& ctx) const override;
    bool FromText(void* value, std::string_view text, ReadContext& ctx) const override;

protected:
    virtual long long GetNumber(const void* value) const = 0;
    virtual void SetNumber(void* value, long long number) const = 0;

private:
    // A named value, or any number of the underlying type when the enum has no names; false after ctx.Problem.
    bool StoreNumber(void* value, long long number, ReadContext& ctx) const;
    std::string KnownNames() const;
    std::string name_;
    std::vector<std::pair<long long, std::string>> names_;
    long long min_, max_;
    bool flags_;
};

template <class E>
class EnumType final : public EnumTypeBase {
    using U = std::underlying_type_t<E>;

public:
    EnumType()
        : EnumTypeBase(DemangledTypeName(typeid(E)), Names(), static_cast<long long>(std::numeric_limits<U>::min()),
                       std::numeric_limits<U>::max() > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                           ? std::numeric_limits<long long>::max()
                           : static_cast<long long>(std::numeric_limits<U>::max()),
                       Flags()) {}

protected:
    long long GetNumber(const void* value) const override {
        return static_cast<long long>(*static_cast<const E*>(value));
    }
    void SetNumber(void* value, long long number) const override {
        *static_cast<E*>(value) = static_cast<E>(number);
    }

private:
    static constexpr bool Flags() {
        if constexpr (requires { EnumNames<E>::flags; })
            return EnumNames<E>::flags;
        else
            return false;
    }
    static std::vector<std::pair<long long, std::string>> Names() {
        std::vector<std::pair<long long, std::string>> out;
        if constexpr (requires { EnumNames<E>::values; })
            for (const auto& [value, name] : EnumNames<E>::values) out.emplace_back(static_cast<long long>(value), name);
        return out;
    }
};

// Lists: std::vector (any length) and std::array (fixed length).
class ListTypeBase : public ValueType {
public:
    explicit ListTypeBase(const ValueType& element) : element_(element) {}
    std::string Name() const override { return "list<" + element_.Name() + ">"; }
    json ToJson(const void* value) const override;
    std::string ToText(const void* value) const override;
    bool FromJson(void* value, const json& in, ReadContext& ctx) const override;
    bool FromText(void* value, std::string_view text, ReadContext& ctx) const override;
    bool IsList() const override { return true; }
    const ValueType* ElementType() const override { return &element_; }

protected:
    // Makes the list `size` long; false (nothing changed) when its length is fixed and differs.
    virtual bool Resize(void* value, std::size_t size) const = 0;
    virtual std::size_t FixedSize() const { return 0; }  // 0: any length

private:
    const ValueType& element_;
};

template <class T>
class VectorType final : public ListTypeBase {
public:
    VectorType() : ListTypeBase(ValueTypeOf<T>()) {}
    std::size_t ListSize(const void* value) const override { return static_cast<const std::vector<T>*>(value)->size(); }
    bool VisitElement(void* value, std::size_t index, const std::function<void(void*)>& fn) const override {
        auto& list = *static_cast<std::vector<T>*>(value);
        if (index >= list.size()) return false;
        if constexpr (std::is_same_v<T, bool>) {
            bool copy = list[index];  // std::vector<bool> has no addressable elements
            fn(&copy);
            list[index] = copy;
        } else {
            fn(&list[index]);
        }
        return true;
    }

protected:
    bool Resize(void* value, std::size_t size) const override {
        static_cast<std::vector<T>*>(value)->resize(size);
        return true;
    }
};

template <class T, std::size_t N>
class ArrayType final : public ListTypeBase {
public:
    ArrayType() : ListTypeBase(ValueTypeOf<T>()) {}
    std::size_t ListSize(const void*) const override { return N; }
    bool VisitElement(void* value, std::size_t index, const std::function<void(void*)>& fn) const override {
        auto& list = *static_cast<std::array<T, N>*>(value);
        if (index >= N) return false;
        fn(&list[index]);
        return true;
    }

protected:
    bool Resize(void*, std::size_t size) const override { return size == N; }
    std::size_t FixedSize() const override { return N; }
};

// Records: a JSON object of the record's own fields.
class RecordTypeBase : public ValueType {
public:
    std::string Name() const override { return name_; }
    json ToJson(const void* value) const override;
    std::string ToText(const void* value) const override;
    bool FromJson(void* value, const json& in, ReadContext& ctx) const override;
    const Fields* RecordFields() const override { return &fields_; }
    const std::type_info* RecordTypeId() const override { return &type_; }

protected:
    RecordTypeBase(std::string name, const std::type_info& type) : name_(std::move(name)), type_(type) {}
    Fields fields_;

    // Records are plain structs, reached without a dynamic cast: a field must name the record's own
    // class (for a base's member write f.field<Derived>("x", &Base::x)). Others are logged at first use.
    void CheckOwners() const;

private:
    FieldOwner Owner(const void* value) const;
    std::string name_;
    const std::type_info& type_;
};

template <class R>
class RecordType final : public RecordTypeBase {
public:
    RecordType() : RecordTypeBase(DemangledTypeName(typeid(R)), typeid(R)) {
        R::describe(fields_);
        CheckOwners();
    }
};

}  // namespace detail

template <class C>
    requires(std::is_same_v<C, GameObject> || std::is_base_of_v<Component, C>)
struct ValueTypeFor<Ref<C>> {
    static const ValueType& Get() {
        static const detail::RefType<C> type;
        return type;
    }
};

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, int> && !std::is_same_v<I, char>)
struct ValueTypeFor<I> {
    static const ValueType& Get() {
        static const detail::IntegerType<I> type;
        return type;
    }
};

template <class E>
    requires std::is_enum_v<E>
struct ValueTypeFor<E> {
    static const ValueType& Get() {
        static const detail::EnumType<E> type;
        return type;
    }
};

template <class T>
    requires FieldValue<T>
struct ValueTypeFor<std::vector<T>> {
    static const ValueType& Get() {
        static const detail::VectorType<T> type;
        return type;
    }
};

template <class T, std::size_t N>
    requires FieldValue<T>
struct ValueTypeFor<std::array<T, N>> {
    static const ValueType& Get() {
        static const detail::ArrayType<T, N> type;
        return type;
    }
};

template <class R>
    requires(Describable<R> && !std::is_base_of_v<Component, R> && std::is_default_constructible_v<R>)
struct ValueTypeFor<R> {
    static const ValueType& Get() {
        static const detail::RecordType<R> type;
        return type;
    }
};

}  // namespace engine
