/*
 * Holds a stretch of memory that kernels can address, in one of three ways: its own allocation, a
 * view of device memory made elsewhere, or registered host memory. The constructor used decides
 * what the destructor gives back. Each holder keeps its own context record and makes that context
 * current around its CUDA calls, so it also works on threads where another context is current.
 * Make throws when it fails, while Map answers with null.
 */
#include <korvanta/gpu/memory_holder.h>

#include <stdexcept>
#include <string>

#include "check.h"
#include "context.h"

namespace korvanta::cuda {

class MemoryHolder final : public korvanta::MemoryHolder {
 public:
  MemoryHolder(const void* command_queue, const void* host_buffer, std::size_t length)
      : context_(command_queue), length_(length) {
    ScopedPush push(context_);
    if (length == 0)
      throw std::runtime_error("Device memory could not be allocated with size: " + std::to_string(length));
    owner_ = true;
    KORVANTA_CUDA_CHECK(cudaMalloc((void**)&memobj_, length_));
    // Without a host buffer the new memory keeps whatever bytes it had; nothing clears it.
    if (!host_buffer) return;
    try {
      upload(host_buffer, length);
    } catch (...) {
      // The destructor does not run for a constructor that throws.
      cudaFree(reinterpret_cast<void*>(memobj_));
      throw;
    }
  }

  // A view: owner_ stays false, so the destructor frees nothing and the caller must keep the
  // allocation alive.
  MemoryHolder(const void* command_queue, const void* device_memory) : context_(command_queue) {
    ScopedPush push(context_);
    memobj_ = reinterpret_cast<CUdeviceptr>(device_memory);
    CUdeviceptr pbase = 0;
    // For a view at 4352 into 1024 bytes allocated at 4096, this gives base 4096 and length 1024;
    // taking off the offset of 256 leaves 768.
    KORVANTA_CUDA_CHECK(cuMemGetAddressRange (&pbase, &length_, memobj_ ));
    // The view reaches from its own address to the end of the allocation, not over the whole of it.
    length_ -= static_cast<std::size_t>(memobj_ - pbase);
  }

  // Tag that sets the registering constructor apart; without it the same queue, pointer and length
  // would select the copying one.
  struct Mapped {};

  /// Host memory registered with the device for the holder's life; kernels read and write it in
  /// place.
  MemoryHolder(Mapped, const void* command_queue, void* host_memory, std::size_t length)
      : context_(command_queue), length_(length) {
    ScopedPush push(context_);
    KORVANTA_CUDA_CHECK(cudaHostRegister(host_memory, length, cudaHostRegisterMapped));
    void* device = nullptr;
    if (cudaHostGetDevicePointer(&device, host_memory, 0) != cudaSuccess) {
      // The destructor will not run after this throw, so the registration is undone here.
      cudaHostUnregister(host_memory);
      throw std::runtime_error("Registered host memory has no device address");
    }
    memobj_ = reinterpret_cast<CUdeviceptr>(device);
    mapped_ = host_memory;
  }

  ~MemoryHolder() override {
    if (mapped_ != nullptr) {
      // The queue's work on the memory ends before the host has it back.
      if (cuCtxPushCurrent(context_.get_command_context()) != CUDA_SUCCESS) return;
      cudaEvent_t done = nullptr;
      // The event marks the end of the work queued so far, so the wait covers this queue up to
      // that point and not the whole device.
      if (cudaEventCreate(&done) == cudaSuccess) {
        if (cudaEventRecord(done, get_cu_command_queue()) == cudaSuccess) cudaEventSynchronize(done);
        cudaEventDestroy(done);
      }
      cudaHostUnregister(mapped_);
      pop_quietly();
      return;
    }
    if (!owner_ || memobj_ == 0) return;
    // Nothing may escape a destructor: a failing push or free leaves the memory to the context.
    if (cuCtxPushCurrent(context_.get_command_context()) != CUDA_SUCCESS) return;
    cudaFree(reinterpret_cast<void*>(memobj_));
    pop_quietly();
  }

  std::size_t get_length() const override { return length_; }
  const void* get_memory() override { return reinterpret_cast<const void*>(memobj_); }
  const void* get_memory() const override { return reinterpret_cast<const void*>(memobj_); }
  // Gives the address of the member that holds the device address, the form a kernel argument
  // takes. It is valid only while the holder lives.
  const void* get_pointer() override { return memobj_ ? &memobj_ : nullptr; }
  const void* get_pointer() const override { return memobj_ ? &memobj_ : nullptr; }

  Error get_bytes(void* buffer, std::size_t length) const override {
    if (memobj_ == 0) return Error(ErrorCode::buffer_error, "Memory object is null");
    // The length is the room the caller has, not the amount wanted: a holder of 100 bytes writes
    // 100 into a buffer of 256 and refuses one of 99.
    if (length < get_length()) return Error(ErrorCode::buffer_error, "Buffer length not enough to copy memory object");
    try {
      ScopedPush push(context_);
      KORVANTA_CUDA_CHECK(cudaMemcpyAsync(buffer, (const void *)memobj_, get_length(), cudaMemcpyDeviceToHost, get_cu_command_queue()));
    } catch (const std::runtime_error& e) {
      return Error(ErrorCode::runtime_failure, e.what());
    }
    return Error(ErrorCode::ok, "");
  }

  Error get_bytes(std::vector<std::uint8_t>& buffer) const override {
    buffer.resize(get_length());
    return get_bytes(buffer.data(), buffer.size());
  }

 private:
  // Relies on the caller, here the constructor, having made the context current.
  void upload(const void* p, std::size_t length) {
    KORVANTA_CUDA_CHECK(cudaMemcpyAsync((void*)memobj_, p, length, cudaMemcpyHostToDevice, get_cu_command_queue()));
  }
  CUstream get_cu_command_queue() const { return context_.get_cu_command_queue(); }

  // Mutable because the const readers also have to push the context.
  mutable Context context_;
  CUdeviceptr memobj_ = 0;
  std::size_t length_ = 0;
  bool owner_ = false;
  void* mapped_ = nullptr;
};

}  // namespace korvanta::cuda

namespace korvanta {

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* host_buffer,
                                                 std::size_t length, int) {
  return std::make_shared<cuda::MemoryHolder>(command_queue, host_buffer, length);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* device_memory) {
  return std::make_shared<cuda::MemoryHolder>(command_queue, device_memory);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, void* device_memory) {
  // The cast selects the const overload above; without it the call would come back to this
  // function without end.
  return Make(command_queue, static_cast<const void*>(device_memory));
}

std::shared_ptr<MemoryHolder> MemoryHolder::Map(const void* command_queue, void* host_memory, std::size_t length) {
  if (host_memory == nullptr || length == 0) return nullptr;
  try {
    // A context record of its own supplies the device id, so the device can be asked about mapping
    // before any holder exists.
    const cuda::Context context(command_queue);
    cudaDeviceProp properties{};
    if (cudaGetDeviceProperties(&properties, context.get_device_id()) != cudaSuccess || !properties.canMapHostMemory)
      return nullptr;
    return std::make_shared<cuda::MemoryHolder>(cuda::MemoryHolder::Mapped{}, command_queue, host_memory, length);
  } catch (const std::runtime_error&) {
    return nullptr;  // not registered (already, or refused): the caller copies instead
  }
}

}  // namespace korvanta
