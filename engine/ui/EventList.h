#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/Object.h"

namespace engine {

namespace detail {
// The part of an event list that a subscription token can reach without knowing its arguments.
class EventListCore {
public:
    virtual ~EventListCore() = default;
    virtual void Remove(std::uint64_t id) = 0;
};
}  // namespace detail

using ListenerId = std::uint64_t;

// Ends its listener when it goes (or on Reset). A component keeps one as a member,
// so the listener goes with the component even if OnDisable never ran.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventListCore> list, ListenerId id) : list_(std::move(list)), id_(id) {}
    Subscription(Subscription&& o) noexcept : list_(std::move(o.list_)), id_(o.id_) { o.id_ = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            list_ = std::move(o.list_);
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto list = list_.lock(); list && id_ != 0) list->Remove(id_);
        list_.reset();
        id_ = 0;
    }
    bool Active() const { return id_ != 0 && !list_.expired(); }

private:
    std::weak_ptr<detail::EventListCore> list_;
    ListenerId id_ = 0;
};

// A list of callbacks raised together: a button's click, the joystick's moved event.
// A listener tied to an owner is never called once the owner is destroyed, and a
// listener added or removed while the list is being raised takes effect at once
// for removal and from the next raise for addition. An exception in one listener
// is logged and the others still run.
template <class... Args>
class EventList {
public:
    explicit EventList(std::string name = "event") : core_(std::make_shared<Core>()) { core_->name = std::move(name); }
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // A listener that lives until RemoveListener (or RemoveAllListeners).
    ListenerId AddListener(std::function<void(Args...)> fn) { return core_->Add(nullptr, std::move(fn)); }
    // A listener that is skipped (and dropped) once `owner` is destroyed.
    ListenerId AddListener(const Object& owner, std::function<void(Args...)> fn) {
        return core_->Add(owner.Life(), std::move(fn));
    }
    // Owner-tied listener ended by the returned token as well.
    [[nodiscard]] Subscription Subscribe(const Object& owner, std::function<void(Args...)> fn) {
        return Subscription(core_, core_->Add(owner.Life(), std::move(fn)));
    }
    void RemoveListener(ListenerId id) { core_->Remove(id); }
    void RemoveAllListeners() { core_->entries.clear(); }

    // Listeners whose owner (if any) is still alive.
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& e : core_->entries) n += e.Live();
        return n;
    }

    void Raise(Args... args) const { RaiseOn(core_, args...); }

private:
    struct Core;

public:
    // Raises the list even after the list itself is gone (an owner destroyed by an earlier
    // step of the same event).
    class Keeper {
    public:
        explicit Keeper(std::shared_ptr<Core> core) : core_(std::move(core)) {}
        void Raise(Args... args) const { RaiseOn(core_, args...); }

    private:
        std::shared_ptr<Core> core_;
    };
    Keeper Keep() const { return Keeper(core_); }

private:
    struct Entry {
        ListenerId id;
        bool owned;
        std::weak_ptr<LifeToken> owner;
        std::shared_ptr<std::function<void(Args...)>> fn;
        bool Live() const {
            if (!owned) return true;
            auto token = owner.lock();
            return token && token->object != nullptr;
        }
    };
    struct Core : detail::EventListCore {
        std::string name;
        std::vector<Entry> entries;
        ListenerId next = 1;
        ListenerId Add(const std::shared_ptr<LifeToken>& owner, std::function<void(Args...)> fn) {
            if (!fn) return 0;
            PruneDead();
            const ListenerId id = next++;
            entries.push_back(
                {id, owner != nullptr, owner, std::make_shared<std::function<void(Args...)>>(std::move(fn))});
            return id;
        }
        void Remove(ListenerId id) override {
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->id == id) {
                    entries.erase(it);
                    return;
                }
        }
        const Entry* Find(ListenerId id) const {
            for (const auto& e : entries)
                if (e.id == id) return &e;
            return nullptr;
        }
        void PruneDead() {
            std::erase_if(entries, [](const Entry& e) { return !e.Live(); });
        }
    };

    static void RaiseOn(const std::shared_ptr<Core>& core, Args... args) {
        // Work on a copy of the ids so that listeners may change the list while it runs.
        std::vector<ListenerId> ids;
        ids.reserve(core->entries.size());
        for (const auto& e : core->entries) ids.push_back(e.id);
        for (ListenerId id : ids) {
            const Entry* e = core->Find(id);
            if (!e || !e->Live()) continue;
            std::shared_ptr<std::function<void(Args...)>> fn = e->fn;
            try {
                (*fn)(args...);
            } catch (const std::exception& ex) {
                Log::Errorf("Exception in a listener of {}: {}", core->name, ex.what());
            } catch (...) {
                Log::Errorf("Exception in a listener of {}: unknown exception", core->name);
            }
        }
        core->PruneDead();
    }

    std::shared_ptr<Core> core_;
};

}  // namespace engine
