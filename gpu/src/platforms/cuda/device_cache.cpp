/*
 * Lends CUDA streams to callers and takes them back. At start the cache builds one entry per
 * device, each with its own context and a fixed set of streams; lending marks a stream as in use,
 * and returning clears the mark. When a device has no free stream left, a further entry with a new
 * context is appended for it. The list lock is taken before an entry's mutex, and entries are not
 * removed while the cache lives, so the raw device and stream pointers handed out stay valid that
 * long.
 */
#include <korvanta/gpu/device_cache.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <shared_mutex>

#include "check.h"
#include "context.h"

namespace korvanta::cuda {

constexpr int queues_per_context = 16;

struct device_helper {
  explicit device_helper(int id) : device_id(id), properties(device_properties(id)) {}
  int device_id;
  cudaDeviceProp properties;
};

struct gpu_command_queue_item {
  bool in_use = false;
  CUstream command_queue = nullptr;
};

struct gpu_device_item {
  explicit gpu_device_item(int device_id) : device(std::make_shared<device_helper>(device_id)) {
    // Outside the try block: if the creation fails there is no context to destroy.
    KORVANTA_CUDA_CHECK(cuCtxCreate(&context, 0 , device_id));
    try {
      KORVANTA_CUDA_CHECK(cuCtxPushCurrent(context));
      try {
        for (int i = 0; i < queues_per_context; ++i) {
          CUstream stream = nullptr;
          KORVANTA_CUDA_CHECK(cudaStreamCreate(&stream));
          command_queues.push_back(std::make_shared<gpu_command_queue_item>(gpu_command_queue_item{false, stream}));
        }
      } catch (...) {
        // The destructor does not run when a constructor throws, so the streams made so far are
        // destroyed here, while their context is still current.
        destroy_streams();
        // Two pops, one for cuCtxPushCurrent and one for cuCtxCreate, which also made the context
        // current.
        pop_quietly();
        pop_quietly();
        throw;
      }
      KORVANTA_CUDA_CHECK(cuCtxPopCurrent(&context));
      // cuCtxCreate made the context current as well; the calling thread is the host's, so its
      // context stack is left as it was found.
      KORVANTA_CUDA_CHECK(cuCtxPopCurrent(&context));
    } catch (...) {
      cuCtxDestroy(context);
      throw;
    }
  }

  ~gpu_device_item() {
    // Failures at exit are not reported: nothing is left to act on them.
    destroy_streams();
    if (context) cuCtxDestroy(context);
    context = nullptr;
  }

  void destroy_streams() noexcept {
    for (auto& i : command_queues) cuStreamDestroy(i->command_queue);
    command_queues.clear();
  }

  std::shared_ptr<device_helper> device;
  CUcontext context = nullptr;
  std::vector<std::shared_ptr<gpu_command_queue_item>> command_queues;
  std::mutex mutex;
};

}  // namespace korvanta::cuda

namespace korvanta {

namespace impl {

struct gpu_device_cache {
  // Entries are appended while other threads lend and return queues: readers hold the list lock
  // shared, growth holds it exclusively; a deque keeps entries in place as it grows.
  mutable std::shared_mutex list_mutex;
  std::deque<std::shared_ptr<cuda::gpu_device_item>> devices;
  int default_index = 0;

  // The caller must hold list_mutex, shared or exclusive. Several entries may carry the same
  // device id, so the search goes on past a full one. Null means that no stream is free or the
  // device is not in the list.
  const void* lend(int device_id) {
    for (auto& entry : devices) {
      if (!entry->device || entry->device->device_id < 0 || entry->device->device_id != device_id) continue;
      // Threads holding the list lock shared can be here together; this mutex keeps two of them
      // from taking the same stream.
      std::lock_guard lock(entry->mutex);
      for (auto& queue : entry->command_queues) {
        if (!queue->in_use) {
          queue->in_use = true;
          return queue->command_queue;
        }
      }
    }
    return nullptr;
  }
};

}  // namespace impl

int device::get_id(const void* device) {
  // The opaque device pointer is a gpu_device_item, as handed out by get_device and the list; null
  // gives -1.
  if (!device) return -1;
  return static_cast<const cuda::gpu_device_item*>(device)->device->device_id;
}

gpu_device_cache::gpu_device_cache() : impl_(std::make_shared<impl::gpu_device_cache>()) {
  int count = 0;
  cudaGetDeviceCount(&count);
  int best = 0;
  for (int i = 0; i < count; ++i) {
    impl_->devices.push_back(std::make_shared<cuda::gpu_device_item>(i));
    // The device with the most multiprocessors becomes the default, and a tie keeps the earlier
    // one: counts of 20, 40 and 40 choose index 1. Later entries go to the end, so the index stays
    // right.
    if (impl_->devices.back()->device->properties.multiProcessorCount > best) {
      impl_->default_index = i;
      best = impl_->devices.back()->device->properties.multiProcessorCount;
    }
  }
}

gpu_device_cache::~gpu_device_cache() = default;

std::vector<const void*> gpu_device_cache::get_device_list(int type) const {
  std::vector<const void*> list;
  if (!(type & cuda_type)) return list;
  std::shared_lock lock(impl_->list_mutex);
  // One element per entry, so a device that was given a further context appears again.
  for (const auto& entry : impl_->devices) list.push_back(entry.get());
  return list;
}

std::vector<const void*> gpu_device_cache::get_device_list() const { return get_device_list(6); }

const void* gpu_device_cache::get_device(int id) const {
  std::shared_lock lock(impl_->list_mutex);
  for (const auto& entry : impl_->devices)
    if (entry->device && entry->device->device_id >= 0 && entry->device->device_id == id) return entry.get();
  return nullptr;
}

const void* gpu_device_cache::get_default_device() const {
  std::shared_lock lock(impl_->list_mutex);
  // True on a machine without CUDA devices.
  if (impl_->devices.empty()) return nullptr;
  return impl_->devices[static_cast<std::size_t>(impl_->default_index)].get();
}

const void* gpu_device_cache::get_command_queue(int device_id) {
  {
    // The common case needs only the shared lock. It is released before the exclusive one is
    // taken, since a shared_mutex cannot be upgraded.
    std::shared_lock lock(impl_->list_mutex);
    if (const void* queue = impl_->lend(device_id)) return queue;
  }
  std::unique_lock lock(impl_->list_mutex);
  // Another thread may have returned or added queues in between.
  if (const void* queue = impl_->lend(device_id)) return queue;
  bool known = false;
  for (const auto& entry : impl_->devices) known = known || (entry->device && entry->device->device_id == device_id);
  // An id that the constructor did not find gets null rather than a new context.
  if (!known) return nullptr;
  // Reached, for example, when a device's first 16 streams are all lent and a 17th is asked for.
  // The entry is built before push_back runs, so a failure throws and leaves the list as it was.
  impl_->devices.push_back(std::make_shared<cuda::gpu_device_item>(device_id));
  return impl_->lend(device_id);
}

const void* gpu_device_cache::get_default_command_queue() {
  // get_default_device has released the list lock by the time get_command_queue takes it; the lock
  // is not recursive.
  const void* device = get_default_device();
  if (!device) return nullptr;
  return get_command_queue(device::get_id(device));
}

bool gpu_device_cache::return_command_queue(const void* command_queue) {
  // Shared is enough: the list itself does not change, and in_use is guarded by each entry's
  // mutex.
  std::shared_lock lock(impl_->list_mutex);
  for (auto& entry : impl_->devices) {
    std::lock_guard entry_lock(entry->mutex);
    bool found = false;
    for (auto& queue : entry->command_queues) {
      if (queue->command_queue == command_queue) {
        found = true;
        queue->in_use = false;
      }
    }
    if (found) return true;
  }
  // The stream does not belong to this cache.
  return false;
}

gpu_device_cache& get_gpu_device_cache() {
  // Built on the first call, which therefore creates the contexts of all devices. If that throws,
  // the next call tries again.
  static gpu_device_cache cache;
  return cache;
}

}  // namespace korvanta
