#pragma once

// Registry of the live objects behind the handles the host gives out, so that a
// suite call with a null, stale or wrong-kind handle fails with kOfxStatErrBadHandle
// instead of touching freed memory.

namespace korvanta::ofxhost::handles {

enum class Kind { PropertySet, ParamSet, Param, Effect, Clip, Image, Interact, Memory, Allocation, Mutex };

void add(const void* object, Kind kind);
void remove(const void* object, Kind kind);
bool valid(const void* object, Kind kind);

/// The object behind `handle` when it is live and of `kind`, else null.
template <typename T>
T* get(const void* handle, Kind kind) {
    return valid(handle, kind) ? static_cast<T*>(const_cast<void*>(handle)) : nullptr;
}

}  // namespace korvanta::ofxhost::handles
