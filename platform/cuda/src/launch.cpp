// Kernel launches: the grid's blocks run on the stand-in's worker pool, which plays the GPU's
// multiprocessors. The calling thread works on its own launch too and returns when every block has
// run, so a launch is complete when cuLaunchKernel returns.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <numeric>
#include <random>
#include <thread>

#include "host.h"

namespace korvanta::cuda_host {
namespace {

struct Job {
  Task task;
  void* context;
  unsigned long long items;
  unsigned long long chunk;  // items per chunk
  unsigned long long chunks;
  unsigned max_workers;
  std::atomic<unsigned long long> next{0};
  std::atomic<int> fault{CUDA_SUCCESS};
  // Guarded by the pool's mutex: workers that joined (the launching thread counts as one) and
  // pool threads still inside the job.
  unsigned joined = 1;
  unsigned active = 0;
};

// Runs chunks of a job until none is left to hand out; a fault stops the hand-out, as a trap ends
// a GPU's launch.
void work(Job& job) {
  for (;;) {
    const unsigned long long c = job.next.fetch_add(1, std::memory_order_relaxed);
    if (c >= job.chunks) {
      return;
    }
    const unsigned long long first = c * job.chunk;
    const unsigned long long end = std::min(job.items, first + job.chunk);
    int fault = CUDA_SUCCESS;
    job.task(job.context, first, end, &fault);
    if (fault != CUDA_SUCCESS) {
      job.fault.store(fault, std::memory_order_relaxed);
      job.next.store(job.chunks, std::memory_order_relaxed);
    }
  }
}

class Pool {
 public:
  void run(Job& job) {
    {
      std::lock_guard lock(mutex_);
      while (threads_.size() + 1 < job.max_workers) {
        threads_.emplace_back([this] { serve(); });
      }
      jobs_.push_back(&job);
    }
    wake_.notify_all();
    work(job);
    // Every chunk is handed out now; wait for those still running on pool threads.
    std::unique_lock lock(mutex_);
    std::erase(jobs_, &job);
    done_.wait(lock, [&] { return job.active == 0; });
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Job* found = nullptr;
      wake_.wait(lock, [&] { return (found = joinable()) != nullptr; });
      Job& job = *found;
      ++job.joined;
      ++job.active;
      lock.unlock();
      work(job);
      lock.lock();
      if (--job.active == 0) {
        done_.notify_all();
      }
    }
  }

  // A queued job that still has chunks to hand out and room for another worker.
  Job* joinable() {
    for (Job* job : jobs_) {
      if (job->next.load(std::memory_order_relaxed) < job->chunks && job->joined < job->max_workers) {
        return job;
      }
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job*> jobs_;
  std::vector<std::thread> threads_;
};

// Never destroyed: its threads wait for work until the process ends.
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

bool exceeds(unsigned value, int limit) { return limit > 0 && value > static_cast<unsigned>(limit); }

struct Launch {
  abi::RunBlocks run;
  abi::LaunchShape shape;
  void* const* params;
  const unsigned long long* order;
  unsigned flags;
};

void run_blocks(void* context, unsigned long long first, unsigned long long end, int* fault) {
  const auto& launch = *static_cast<const Launch*>(context);
  launch.run(launch.shape, launch.params, launch.order, first, end, launch.flags, fault);
}

// The next block order of the shuffled mode: a fresh permutation for every launch.
std::vector<unsigned long long> shuffled_order(unsigned long long blocks, unsigned long long seed) {
  static std::atomic<unsigned long long> launches{0};
  std::mt19937_64 random(seed + launches.fetch_add(1));
  std::vector<unsigned long long> order(blocks);
  std::iota(order.begin(), order.end(), 0ull);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

}  // namespace

int run_parallel(Task task, void* context, unsigned long long items, unsigned long long chunk, unsigned workers) {
  if (items == 0) {
    return CUDA_SUCCESS;
  }
  Job job;
  job.task = task;
  job.context = context;
  job.items = items;
  job.chunk = std::max(1ull, chunk);
  job.chunks = (items + job.chunk - 1) / job.chunk;
  job.max_workers = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(std::min(job.chunks, 4096ull))));
  if (job.max_workers == 1 || job.chunks == 1) {
    work(job);
  } else {
    pool().run(job);
  }
  return job.fault.load();
}

}  // namespace korvanta::cuda_host

using namespace korvanta::cuda_host;

extern "C" {

CUresult cuLaunchKernel(CUfunction f, unsigned int gridDimX, unsigned int gridDimY, unsigned int gridDimZ,
                        unsigned int blockDimX, unsigned int blockDimY, unsigned int blockDimZ,
                        unsigned int sharedMemBytes, CUstream hStream, void** kernelParams, void** extra) {
  unsigned workers = 1;
  bool shuffle = false;
  bool strict = false;
  unsigned long long seed = 0;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    workers = workers_of(s.config);
    shuffle = s.config.shuffle_blocks;
    strict = s.config.strict;
    seed = s.config.shuffle_seed;
    if (!s.functions.contains(f) || !valid_stream(s, hStream)) {
      return CUDA_ERROR_INVALID_HANDLE;
    }
    const CUcontext context = current_context();
    if (context == nullptr || context != f->module->context || !s.contexts.contains(context)) {
      return CUDA_ERROR_INVALID_CONTEXT;
    }
    if (gridDimX == 0 || gridDimY == 0 || gridDimZ == 0 || blockDimX == 0 || blockDimY == 0 || blockDimZ == 0) {
      return CUDA_ERROR_INVALID_VALUE;
    }
    const auto device = static_cast<size_t>(current_device());
    if (device < s.config.devices.size()) {
      const cudaDeviceProp& p = s.config.devices[device];
      const unsigned long long threads = 1ull * blockDimX * blockDimY * blockDimZ;
      if ((p.maxThreadsPerBlock > 0 && threads > static_cast<unsigned long long>(p.maxThreadsPerBlock)) ||
          exceeds(blockDimX, p.maxThreadsDim[0]) || exceeds(blockDimY, p.maxThreadsDim[1]) ||
          exceeds(blockDimZ, p.maxThreadsDim[2])) {
        return CUDA_ERROR_INVALID_VALUE;
      }
    }
  }
  // Kernels of the stand-in have no shared memory, and parameters come only as an array.
  if (sharedMemBytes != 0) {
    return CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES;
  }
  if (extra != nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  // Every declared parameter needs its value. The scan stops at the first missing one, so an array
  // that ends with a null entry is never read past its end.
  const abi::KernelEntry& entry = *f->entry;
  if (entry.param_count > 0 && kernelParams == nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  for (unsigned i = 0; i < entry.param_count; ++i) {
    if (kernelParams[i] == nullptr) {
      return CUDA_ERROR_INVALID_VALUE;
    }
  }

  const unsigned long long blocks = 1ull * gridDimX * gridDimY * gridDimZ;
  Launch launch{entry.run,
                {{gridDimX, gridDimY, gridDimZ}, {blockDimX, blockDimY, blockDimZ}, 1},
                kernelParams,
                nullptr,
                strict ? abi::strict_mode : 0u};
  const unsigned max_workers = std::max(1u, workers);
  // Work is handed out in small chunks from a shared counter, so that workers finishing early take
  // more: with about 32 chunks per worker a frame's work balances within a few percent. In launch
  // order an item is a piece of one thread row; rows are cut into pieces of whole blocks only where
  // there are too few rows to share (a one-dimensional grid), so that each worker otherwise streams
  // through full rows.
  const unsigned long long wanted = 32ull * max_workers;
  unsigned long long items = 0;
  std::vector<unsigned long long> order;
  if (shuffle) {
    order = shuffled_order(blocks, seed);
    launch.order = order.data();
    items = blocks;
  } else {
    const unsigned long long rows = 1ull * gridDimY * blockDimY * gridDimZ * blockDimZ;
    if (rows < wanted) {
      launch.shape.segments = static_cast<unsigned>(std::min<unsigned long long>(gridDimX, (wanted + rows - 1) / rows));
    }
    items = rows * launch.shape.segments;
  }
  const unsigned long long chunk = (items + wanted - 1) / wanted;
  return static_cast<CUresult>(run_parallel(&run_blocks, &launch, items, chunk, max_workers));
}

}  // extern "C"
