#pragma once
// What tests read of the recording module (its path, the launches it has seen, the objects and
// values of their parameters), and the stand-in's shuffled block order.

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/gpu/texture_holder.h>

#include "recording_module.h"

namespace korvanta::test {

inline const std::string recording_module = KORVANTA_RECORDING_MODULE;

/// The texture object of a texture, as the recording module records a texture parameter.
inline std::uint64_t texture_object(const std::shared_ptr<TextureHolder>& t) {
  std::uint64_t object;
  std::memcpy(&object, static_cast<const char*>(t->get_memory()) + 8, sizeof object);
  return object;
}

/// The first eight bytes of a recorded parameter: a texture object or a device address.
inline std::uint64_t recorded_object(const std::vector<unsigned char>& param) {
  std::uint64_t object;
  std::memcpy(&object, param.data(), sizeof object);
  return object;
}

/// A recorded 4-byte parameter.
template <class T>
T recorded(const std::vector<unsigned char>& param) {
  static_assert(sizeof(T) == 4);
  EXPECT_EQ(param.size(), 4u);
  T value{};
  std::memcpy(&value, param.data(), std::min(param.size(), sizeof value));
  return value;
}

/// The launches the recording module has seen, cleared by `take`.
inline std::vector<RecordedLaunch> take_launches() {
  void* handle = dlopen(recording_module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return {};
  using Log = std::vector<RecordedLaunch>* (*)();
  auto log = reinterpret_cast<Log>(dlsym(handle, "recorded_launches"));
  std::vector<RecordedLaunch> launches = std::move(*log());
  log()->clear();
  dlclose(handle);
  return launches;
}

/// Each launch as "name(a,b)" over its first `bound` parameters, the name without its first word:
/// textures or buffers named by `names`, others by the letters of `others` in order of appearance.
inline std::vector<std::string> trace(const std::vector<RecordedLaunch>& launches,
                                      std::map<std::uint64_t, std::string> names, const std::string& others,
                                      std::size_t bound = 2) {
  std::size_t next = 0;
  std::vector<std::string> out;
  for (const RecordedLaunch& l : launches) {
    std::string line = l.name.substr(l.name.find('_') + 1) + "(";
    for (std::size_t i = 0; i < bound && i < l.params.size(); ++i) {
      const std::uint64_t object = recorded_object(l.params[i]);
      if (!names.contains(object)) names[object] = next < others.size() ? std::string(1, others[next++]) : "?";
      line += (i ? "," : "") + names[object];
    }
    out.push_back(line + ")");
  }
  return out;
}

/// Runs launches in the stand-in's shuffled block order while set, as a GPU gives blocks no order.
inline void shuffle_blocks(bool on) {
  cuda_host::Config config = cuda_host::current_config();
  config.shuffle_blocks = on;
  cuda_host::configure(config);
}

}  // namespace korvanta::test
