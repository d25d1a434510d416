#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/BoundCall.h"
#include "engine/Fields.h"
#include "engine/ui/EventList.h"

namespace engine {

// A UI event (a button's onClick, an input field's onEndEdit): the operations bound in the
// scene file, run first and in their order, then the listeners added by code. A bound call
// takes the argument written with it in the file, not the event's own values.
// In scene files the event is written as the list of its bound calls (engine/BoundCall.h).
template <class... Args>
class UiEvent {
public:
    explicit UiEvent(std::string name = "a UI event") : listeners_(std::move(name)) {}
    UiEvent(const UiEvent&) = delete;
    UiEvent& operator=(const UiEvent&) = delete;

    std::vector<BoundCall> calls;

    ListenerId AddListener(std::function<void(Args...)> fn) { return listeners_.AddListener(std::move(fn)); }
    ListenerId AddListener(const Object& owner, std::function<void(Args...)> fn) {
        return listeners_.AddListener(owner, std::move(fn));
    }
    [[nodiscard]] Subscription Subscribe(const Object& owner, std::function<void(Args...)> fn) {
        return listeners_.Subscribe(owner, std::move(fn));
    }
    void RemoveListener(ListenerId id) { listeners_.RemoveListener(id); }
    void RemoveAllListeners() { listeners_.RemoveAllListeners(); }
    std::size_t ListenerCount() const { return listeners_.Count(); }

    // Runs everything; a failing call or listener is logged and the rest still run. The calls
    // are copied first, so that one of them may destroy the event's owner.
    void Invoke(Args... args) {
        const std::vector<BoundCall> bound = calls;
        const auto keep = listeners_.Keep();
        for (const BoundCall& call : bound) call.Invoke();
        keep.Raise(args...);
    }

private:
    EventList<Args...> listeners_;
};

namespace detail {

// Scene files and the console see a UI event as its list of bound calls.
template <class E>
class UiEventType final : public ValueType {
public:
    std::string Name() const override { return "event"; }
    json ToJson(const void* v) const override { return List().ToJson(&Calls(v)); }
    std::string ToText(const void* v) const override { return List().ToText(&Calls(v)); }
    bool FromJson(void* v, const json& in, ReadContext& ctx) const override { return List().FromJson(&Calls(v), in, ctx); }
    bool FromText(void* v, std::string_view text, ReadContext& ctx) const override {
        return List().FromText(&Calls(v), text, ctx);
    }
    bool IsList() const override { return true; }
    std::size_t ListSize(const void* v) const override { return Calls(v).size(); }
    bool VisitElement(void* v, std::size_t index, const std::function<void(void*)>& fn) const override {
        return List().VisitElement(&Calls(v), index, fn);
    }
    const ValueType* ElementType() const override { return List().ElementType(); }

private:
    static const ValueType& List() { return ValueTypeOf<std::vector<BoundCall>>(); }
    static std::vector<BoundCall>& Calls(void* v) { return static_cast<E*>(v)->calls; }
    static const std::vector<BoundCall>& Calls(const void* v) { return static_cast<const E*>(v)->calls; }
};

}  // namespace detail

template <class... Args>
struct ValueTypeFor<UiEvent<Args...>> {
    static const ValueType& Get() {
        static const detail::UiEventType<UiEvent<Args...>> type;
        return type;
    }
};

}  // namespace engine
