#include "handles.h"

#include <mutex>
#include <shared_mutex>
#include <set>
#include <utility>

namespace korvanta::ofxhost::handles {
namespace {

// Keyed by address and kind: an object and its first member share an address.
struct Registry {
    std::shared_mutex mutex;
    std::set<std::pair<const void*, Kind>> live;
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
    r.live.emplace(object, kind);
}

void remove(const void* object, Kind kind) {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    r.live.erase({object, kind});
}

bool valid(const void* object, Kind kind) {
    if (object == nullptr) {
        return false;
    }
    auto& r = registry();
    std::shared_lock lock(r.mutex);
    return r.live.contains({object, kind});
}

}  // namespace korvanta::ofxhost::handles
