#pragma once
#include <fmt/format.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/Object.h"

namespace engine {

// A reference to a scene object or component. It compares equal to none when
// empty or when the object was destroyed; using it then throws
// MissingReferenceError instead of touching freed memory.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            life_ = object->Life();
            ptr_ = object;
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other) : life_(other.Token()), ptr_(other.Raw()) {}

    bool Alive() const noexcept { return life_ && life_->object != nullptr; }
    explicit operator bool() const noexcept { return Alive(); }

    T* Get() const {
        if (!Alive()) throw MissingReferenceError(Describe());
        return ptr_;
    }
    T* TryGet() const noexcept { return Alive() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    void Reset() noexcept {
        life_.reset();
        ptr_ = nullptr;
    }

    // Same object (two dead references to different objects still differ).
    template <class U>
    bool operator==(const Ref<U>& other) const noexcept {
        if (!Alive() && !other.Alive()) return true;
        return life_ == other.Token();
    }
    bool operator==(std::nullptr_t) const noexcept { return !Alive(); }
    bool operator==(const T* other) const noexcept { return other ? TryGet() == other : !Alive(); }

    const std::shared_ptr<LifeToken>& Token() const noexcept { return life_; }
    T* Raw() const noexcept { return ptr_; }

    // Downcast to a derived type; none when the object is not one.
    template <class U>
    Ref<U> As() const {
        if (!Alive()) return {};
        return Ref<U>(dynamic_cast<U*>(ptr_));
    }

    std::string Describe() const {
        if (!life_)
            return fmt::format("A reference to a {} is used but was never assigned.", DemangledTypeName(typeid(T)));
        return fmt::format("The {} '{}' has been destroyed but it is still being accessed.",
                           DemangledTypeName(typeid(T)), life_->lastName);
    }

private:
    std::shared_ptr<LifeToken> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
