// Contexts (a per-thread stack), streams that remember their context, events and device queries.
// Work completes inside each call, so streams have nothing to order and events are complete once
// recorded.

#include <cstring>

#include "host.h"

namespace korvanta::cuda_host {
namespace {

// The calling thread's context stack. Each entry keeps its context's device, so that no call reads
// a context that another thread may have destroyed meanwhile.
struct Current {
  CUcontext context;
  int device;
};
thread_local std::vector<Current> context_stack;

// Guarded by the state mutex.
CUcontext primary = nullptr;

}  // namespace

CUcontext current_context() { return context_stack.empty() ? nullptr : context_stack.back().context; }

int current_device() { return context_stack.empty() ? 0 : context_stack.back().device; }

// The runtime API's implicit context: device 0's primary context, made current on a thread that
// calls the runtime without one. Called with the state mutex held.
CUcontext primary_context(State& s) {
  if (primary == nullptr && !s.config.devices.empty()) {
    primary = new kvch_context{0};
    s.contexts.insert(primary);
  }
  return primary;
}

bool valid_stream(const State& s, cudaStream_t stream) {
  return stream == nullptr || s.streams.contains(stream);
}

}  // namespace korvanta::cuda_host

using namespace korvanta::cuda_host;

extern "C" {

CUresult cuCtxCreate(CUcontext* pctx, unsigned int flags, CUdevice dev) {
  if (pctx == nullptr || flags != 0) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    if (dev < 0 || static_cast<size_t>(dev) >= s.config.devices.size()) {
      return CUDA_ERROR_INVALID_DEVICE;
    }
    *pctx = new kvch_context{dev};
    s.contexts.insert(*pctx);
  }
  // As in CUDA, the new context becomes current on the calling thread.
  context_stack.push_back({*pctx, dev});
  return CUDA_SUCCESS;
}

CUresult cuCtxDestroy(CUcontext ctx) {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    // The primary context is the runtime's; it lives as long as the process.
    if (ctx == primary || s.contexts.erase(ctx) == 0) {
      return CUDA_ERROR_INVALID_CONTEXT;
    }
    for (auto i = s.streams.begin(); i != s.streams.end();) {
      if ((*i)->context == ctx) {
        delete *i;
        i = s.streams.erase(i);
      } else {
        ++i;
      }
    }
  }
  std::erase_if(context_stack, [&](const Current& c) { return c.context == ctx; });
  delete ctx;
  return CUDA_SUCCESS;
}

CUresult cuCtxPushCurrent(CUcontext ctx) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.contexts.contains(ctx)) {
    return CUDA_ERROR_INVALID_CONTEXT;
  }
  context_stack.push_back({ctx, ctx->device});
  return CUDA_SUCCESS;
}

CUresult cuCtxPopCurrent(CUcontext* pctx) {
  if (context_stack.empty()) {
    return CUDA_ERROR_INVALID_CONTEXT;
  }
  if (pctx != nullptr) {
    *pctx = context_stack.back().context;
  }
  context_stack.pop_back();
  return CUDA_SUCCESS;
}

CUresult cuCtxGetDevice(CUdevice* device) {
  if (device == nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  if (current_context() == nullptr) {
    return CUDA_ERROR_INVALID_CONTEXT;
  }
  *device = current_device();
  return CUDA_SUCCESS;
}

CUresult cuStreamGetCtx(CUstream stream, CUcontext* pctx) {
  if (pctx == nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.config.fail_stream_query) {
    return CUDA_ERROR_INVALID_HANDLE;
  }
  if (stream == nullptr) {
    // The default stream belongs to the current context.
    const CUcontext c = current_context();
    if (c == nullptr) {
      return CUDA_ERROR_INVALID_CONTEXT;
    }
    *pctx = c;
    return CUDA_SUCCESS;
  }
  if (!s.streams.contains(stream)) {
    return CUDA_ERROR_INVALID_HANDLE;
  }
  *pctx = stream->context;
  return CUDA_SUCCESS;
}

CUresult cuStreamDestroy(CUstream stream) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (stream == nullptr || s.streams.erase(stream) == 0) {
    return CUDA_ERROR_INVALID_HANDLE;
  }
  delete stream;
  return CUDA_SUCCESS;
}

cudaError_t cudaGetDeviceCount(int* count) {
  if (count == nullptr) {
    return cudaErrorInvalidValue;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  *count = static_cast<int>(s.config.devices.size());
  return s.config.devices.empty() ? cudaErrorNoDevice : cudaSuccess;
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device) {
  if (prop == nullptr) {
    return cudaErrorInvalidValue;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (device < 0 || static_cast<size_t>(device) >= s.config.devices.size()) {
    return cudaErrorInvalidDevice;
  }
  *prop = s.config.devices[device];
  return cudaSuccess;
}

cudaError_t cudaMemGetInfo(size_t* free, size_t* total) {
  if (free == nullptr || total == nullptr) {
    return cudaErrorInvalidValue;
  }
  const int device = current_device();
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (static_cast<size_t>(device) >= s.config.devices.size()) {
    return cudaErrorInvalidDevice;
  }
  *total = s.config.devices[device].totalGlobalMem;
  *free = *total - std::min(*total, s.device_used[device]);
  return cudaSuccess;
}

cudaError_t cudaStreamCreate(cudaStream_t* pStream) {
  if (pStream == nullptr) {
    return cudaErrorInvalidValue;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  CUcontext c = current_context();
  if (c == nullptr) {
    c = primary_context(s);
    if (c == nullptr) {
      return cudaErrorNoDevice;
    }
    context_stack.push_back({c, c->device});
  } else if (!s.contexts.contains(c)) {
    return cudaErrorDeviceUninitialized;
  }
  *pStream = new kvch_stream{c};
  s.streams.insert(*pStream);
  return cudaSuccess;
}

cudaError_t cudaEventCreate(cudaEvent_t* event) {
  if (event == nullptr) {
    return cudaErrorInvalidValue;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  *event = new kvch_event;
  s.events.insert(*event);
  return cudaSuccess;
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.events.contains(event) || !valid_stream(s, stream)) {
    return cudaErrorInvalidResourceHandle;
  }
  return cudaSuccess;
}

cudaError_t cudaEventSynchronize(cudaEvent_t event) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.events.contains(event) ? cudaSuccess : cudaErrorInvalidResourceHandle;
}

cudaError_t cudaEventDestroy(cudaEvent_t event) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.events.erase(event) == 0) {
    return cudaErrorInvalidResourceHandle;
  }
  delete event;
  return cudaSuccess;
}

}  // extern "C"
