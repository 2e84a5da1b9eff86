// Host memory behind device allocations. Small blocks come from the C heap. Large ones (frames)
// are mapped with transparent huge pages where the kernel offers them, and a freed large block is
// kept for the next allocation of its size: a render allocates the same frame-sized textures every
// frame, and fresh pages would be faulted in (and zeroed by the kernel) each time. A block keeps
// whatever it held: CUDA promises no content, and clearing it would cost a pass over the frame.
// The strict mode fills every block with the NaN pattern instead.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "host.h"

namespace korvanta::cuda_host {
namespace {

constexpr size_t alignment = 256;
#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer every block comes from the heap, where overruns are caught.
constexpr size_t large_block = SIZE_MAX;
#else
constexpr size_t large_block = size_t{1} << 20;
#endif
constexpr size_t huge_page = size_t{2} << 20;
// The pool keeps at most this many bytes of freed blocks; older ones are unmapped first.
constexpr size_t pool_limit = size_t{4} << 30;

struct Cached {
  void* data;
  size_t bytes;
};

struct Pool {
  std::mutex mutex;
  std::deque<Cached> blocks;  // oldest first
  size_t bytes = 0;
};

Pool& pool() {
  static Pool* const instance = new Pool;  // never destroyed, as the state
  return *instance;
}

size_t mapped_size(size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

// Fresh zero pages, aligned to a huge page so the kernel can back them with huge pages.
void* map_block(size_t bytes) {
  void* p = mmap(nullptr, bytes + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    return nullptr;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (address + huge_page - 1) & ~(std::uintptr_t{huge_page} - 1);
  // Unmap the slack on both sides, so that munmap of exactly `bytes` releases the block later.
  if (aligned > address) {
    munmap(p, aligned - address);
  }
  const std::uintptr_t tail = aligned + bytes;
  if (address + bytes + huge_page > tail) {
    munmap(reinterpret_cast<void*>(tail), address + bytes + huge_page - tail);
  }
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

namespace {

bool strict_mode() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.config.strict;
}

AlignedBlock marked(AlignedBlock block, size_t bytes) {
  if (block.data != nullptr && strict_mode()) {
    fill_bytes(block.data, bytes, nan_pattern);
  }
  return block;
}

}  // namespace

AlignedBlock allocate_block(size_t bytes) {
  if (bytes >= large_block) {
    if (bytes > SIZE_MAX - 2 * huge_page) {
      return {nullptr, nullptr};
    }
    const size_t size = mapped_size(bytes);
    void* reused = nullptr;
    {
      Pool& p = pool();
      std::lock_guard lock(p.mutex);
      for (auto i = p.blocks.rbegin(); i != p.blocks.rend(); ++i) {
        if (i->bytes == size) {
          reused = i->data;
          p.bytes -= size;
          p.blocks.erase(std::next(i).base());
          break;
        }
      }
    }
    if (reused != nullptr) {
      return marked({reused, static_cast<unsigned char*>(reused)}, bytes);
    }
    void* fresh = map_block(size);
    return marked({fresh, static_cast<unsigned char*>(fresh)}, bytes);
  }
  if (bytes > SIZE_MAX - alignment) {
    return {nullptr, nullptr};
  }
  void* raw = std::malloc(bytes + alignment);
  if (raw == nullptr) {
    return {nullptr, nullptr};
  }
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  const auto aligned = (address + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  return marked({raw, reinterpret_cast<unsigned char*>(aligned)}, bytes);
}

void free_block(const AlignedBlock& block, size_t bytes) {
  if (block.raw == nullptr) {
    return;
  }
  if (bytes < large_block) {
    std::free(block.raw);
    return;
  }
  const size_t size = mapped_size(bytes);
  Pool& p = pool();
  std::deque<Cached> evicted;
  {
    std::lock_guard lock(p.mutex);
    p.blocks.push_back({block.raw, size});
    p.bytes += size;
    while (p.bytes > pool_limit) {
      evicted.push_back(p.blocks.front());
      p.bytes -= p.blocks.front().bytes;
      p.blocks.pop_front();
    }
  }
  for (const Cached& c : evicted) {
    munmap(c.data, c.bytes);
  }
}

}  // namespace korvanta::cuda_host
