#pragma once
#include <algorithm>
#include <vector>

namespace engine {

// The live, enabled drawables of one kind, kept by the components themselves (added in OnEnable,
// removed in OnDisable and when destroyed), so the renderer never walks the scene tree.
template <class T>
class RenderList {
public:
    static const std::vector<T*>& Items() { return List(); }
    static void Add(T& item) {
        auto& l = List();
        if (std::find(l.begin(), l.end(), &item) == l.end()) l.push_back(&item);
    }
    static void Remove(T& item) {
        auto& l = List();
        l.erase(std::remove(l.begin(), l.end(), &item), l.end());
    }

private:
    static std::vector<T*>& List() {
        static std::vector<T*> items;
        return items;
    }
};

}  // namespace engine
