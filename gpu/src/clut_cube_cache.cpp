#include <korvanta/gpu/clut.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <korvanta/common/hash.h>

namespace korvanta {

namespace {

// FNV-1a over the eight bytes of the value, lowest first.
std::uint64_t hash_of(std::uint64_t value) {
  std::uint64_t hash = fnv1a64_offset_basis;
  for (int i = 0; i < 8; ++i) {
    hash ^= (value >> (8 * i)) & 0xffu;
    hash *= fnv1a64_prime;
  }
  return hash;
}

std::uint64_t hash_of(std::int64_t value) { return hash_of(static_cast<std::uint64_t>(value)); }

// trunc(value x 100) as a signed integer, so negative values keep their own keys; NaN counts as 0
// and values beyond the integer's range as its ends.
std::int64_t hundredths(float value) {
  const double scaled = std::trunc(static_cast<double>(value) * 100.0);
  if (std::isnan(scaled)) return 0;
  if (scaled <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
    return std::numeric_limits<std::int64_t>::min();
  if (scaled >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
    return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(scaled);
}

const CompiledLut& table_of(const StreamSpace& space, int direction) {
  static const CompiledLut placeholder{false, 1, 4, empty_lut_point.data()};
  if (direction == 0 && space.transform_lut.inverse.present) return space.transform_lut.inverse;
  if (direction == 1 && space.transform_lut.forward.present) return space.transform_lut.forward;
  return placeholder;
}

}  // namespace

std::uint64_t CLutCubeCache::key(const void* command_queue, const StreamSpace& space, int direction) {
  const StreamSpace::TransformFunc& f = space.transform_func;
  std::uint64_t key = reinterpret_cast<std::uintptr_t>(command_queue);
  key += fnv1a64(space.id);
  key += 100u * hash_of(static_cast<std::int64_t>(direction));
  key += 1000000u * hash_of(static_cast<std::int64_t>(space.expandable));
  key += 100000000u * hash_of(static_cast<std::int64_t>(f.params_b.flag));
  key += 1000000000u * hash_of(static_cast<std::int64_t>(f.params_a.flag));
  key += 10000u * (hash_of(static_cast<std::int64_t>(space.type)) + hash_of(hundredths(f.params_b.values[0])) +
                   hash_of(hundredths(f.params_a.values[0])));
  return key;
}

std::shared_ptr<CLutCubeInput> CLutCubeCache::get(const void* command_queue, const StreamSpace& space,
                                                  int direction) {
  const CompiledLut& table = table_of(space, direction);
  std::lock_guard lock(mutex_);
  const std::uint64_t k = key(command_queue, space, direction);
  if (auto found = tables_.find(k); found != tables_.end()) return found->second;
  // Only four-channel tables of a positive size can be uploaded without reading past their data.
  if (!table.data || table.size <= 0 || table.channels != 4) return nullptr;
  try {
    auto cube = std::make_shared<CLutCubeInput>(command_queue);
    if (cube->load_from_data(table.data, static_cast<std::size_t>(table.size))) return nullptr;
    tables_.emplace(k, cube);
    return cube;
  } catch (const std::exception&) {
    // A queue without a context makes no table; the caller treats an empty result as none.
    return nullptr;
  }
}

}  // namespace korvanta
