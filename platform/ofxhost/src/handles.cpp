#include "handles.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace korvanta::ofxhost::handles {
namespace {

struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<const void*, Kind> live;
};

// Never destroyed: objects with static lifetime may unregister during exit.
Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

}  // namespace

void add(const void* object, Kind kind) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    r.live[object] = kind;
}

void remove(const void* object) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    r.live.erase(object);
}

bool valid(const void* object, Kind kind) {
    if (object == nullptr) {
        return false;
    }
    auto& r = registry();
    std::shared_lock lock(r.mutex);
    const auto it = r.live.find(object);
    return it != r.live.end() && it->second == kind;
}

}  // namespace korvanta::ofxhost::handles
