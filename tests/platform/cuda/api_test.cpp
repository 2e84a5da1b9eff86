/*
 * Checks the CUDA calls that need no kernel: contexts, streams, events, device queries, memory and
 * error names. Tests on StandInTest begin with a context on device 0 current. Those that need
 * another device list or limit call start(), which replaces that context, while configure() alone
 * changes settings under the live one. The configuration outlives a single test, so the plain
 * device test, which has no fixture, restores the default itself. Driver calls (cu...) and runtime
 * calls (cuda...) are mixed on the same handles, so both have to agree on one set of contexts,
 * streams and allocations.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

namespace korvanta::cuda_host::testing {
namespace {

using ContextTest = StandInTest;

TEST_F(ContextTest, PushPopAndDevicePerThread) {
  // Two devices make ordinal 1 valid and ordinal 2 the first invalid one, which the last check of
  // this test uses.
  Config config = default_config();
  config.devices.push_back(default_device());
  start(config);
  CUcontext second = nullptr;
  ASSERT_EQ(cuCtxCreate(&second, 0, 1), CUDA_SUCCESS);  // now current
  CUdevice device = -1;
  ASSERT_EQ(cuCtxGetDevice(&device), CUDA_SUCCESS);
  EXPECT_EQ(device, 1);
  CUcontext popped = nullptr;
  // Creating a context pushes it on top of the one from start(), so popping it uncovers device 0
  // again instead of leaving the thread without a context.
  ASSERT_EQ(cuCtxPopCurrent(&popped), CUDA_SUCCESS);
  EXPECT_EQ(popped, second);
  ASSERT_EQ(cuCtxGetDevice(&device), CUDA_SUCCESS);
  EXPECT_EQ(device, 0);

  // Another thread starts with an empty stack.
  std::thread([&] {
    // The handle is shared between threads but being current is not: this thread has to push
    // `second` itself before a device query works.
    CUdevice d = -1;
    EXPECT_EQ(cuCtxGetDevice(&d), CUDA_ERROR_INVALID_CONTEXT);
    EXPECT_EQ(cuCtxPushCurrent(second), CUDA_SUCCESS);
    EXPECT_EQ(cuCtxGetDevice(&d), CUDA_SUCCESS);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(cuCtxPopCurrent(nullptr), CUDA_SUCCESS);
    // The single push is already undone, so this second pop meets an empty stack and has to report
    // it.
    EXPECT_EQ(cuCtxPopCurrent(nullptr), CUDA_ERROR_INVALID_CONTEXT);
  }).join();
  // `second` is not current here, and destroying it still succeeds; afterwards its handle is
  // refused.
  EXPECT_EQ(cuCtxDestroy(second), CUDA_SUCCESS);
  EXPECT_EQ(cuCtxPushCurrent(second), CUDA_ERROR_INVALID_CONTEXT);
  EXPECT_EQ(cuCtxCreate(&second, 0, 2), CUDA_ERROR_INVALID_DEVICE);
}

TEST_F(ContextTest, StreamRemembersItsContext) {
  // The stream is created while context_ is current. Making `other` current before the query
  // separates the two possible answers: the stream's owner and the caller's current context.
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  CUcontext other = nullptr;
  ASSERT_EQ(cuCtxCreate(&other, 0, 0), CUDA_SUCCESS);
  CUcontext found = nullptr;
  ASSERT_EQ(cuStreamGetCtx(stream, &found), CUDA_SUCCESS);
  EXPECT_EQ(found, context_);
  ASSERT_EQ(cuStreamGetCtx(nullptr, &found), CUDA_SUCCESS);
  EXPECT_EQ(found, other);  // the default stream is the current context's
  ASSERT_EQ(cuCtxDestroy(other), CUDA_SUCCESS);

  ASSERT_EQ(cuStreamDestroy(stream), CUDA_SUCCESS);
  // A destroyed handle is refused by the query and by a second destroy, both with an error code.
  EXPECT_EQ(cuStreamGetCtx(stream, &found), CUDA_ERROR_INVALID_HANDLE);
  EXPECT_EQ(cuStreamDestroy(stream), CUDA_ERROR_INVALID_HANDLE);
  // The address of a local int was never returned by a stream creation, so it must be refused as a
  // handle. The const_cast is there only because CUstream is a pointer to non-const.
  const int bogus = 0;
  EXPECT_EQ(cuStreamGetCtx(reinterpret_cast<CUstream>(const_cast<int*>(&bogus)), &found), CUDA_ERROR_INVALID_HANDLE);
}

TEST_F(ContextTest, RuntimeStreamsWithoutAContextUseThePrimaryContext) {
  // A new thread has no current context, so the runtime call has to supply one, and it stays
  // current after the call returns.
  std::thread([] {
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    CUcontext found = nullptr;
    ASSERT_EQ(cuStreamGetCtx(stream, &found), CUDA_SUCCESS);
    // An ASSERT inside the lambda leaves only the lambda; the enclosing test still joins the
    // thread and goes on.
    ASSERT_NE(found, nullptr);
    CUdevice device = -1;
    EXPECT_EQ(cuCtxGetDevice(&device), CUDA_SUCCESS);  // now current on this thread
    EXPECT_EQ(device, 0);
    // The primary context is not the caller's to destroy with cuCtxDestroy. The refusal leaves it
    // intact, so the stream can still be destroyed below.
    EXPECT_EQ(cuCtxDestroy(found), CUDA_ERROR_INVALID_CONTEXT);
    EXPECT_EQ(cuStreamDestroy(stream), CUDA_SUCCESS);
  }).join();
}

TEST_F(ContextTest, InjectedStreamQueryFailure) {
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  Config config = current_config();
  config.fail_stream_query = true;
  // configure() is used rather than start(), because start() would destroy the context and the
  // stream with it, and the query would then fail for another reason.
  configure(config);
  CUcontext found = nullptr;
  EXPECT_EQ(cuStreamGetCtx(stream, &found), CUDA_ERROR_INVALID_HANDLE);
  config.fail_stream_query = false;
  configure(config);
  // The same handle works again once the flag is cleared, so the injected failure changes the
  // answer and not the stream.
  EXPECT_EQ(cuStreamGetCtx(stream, &found), CUDA_SUCCESS);
  EXPECT_EQ(cuStreamDestroy(stream), CUDA_SUCCESS);
}

TEST_F(ContextTest, DestroyingAContextDestroysItsStreams) {
  CUcontext other = nullptr;
  // Creation makes `other` current, so the stream below belongs to it and not to the fixture's
  // context.
  ASSERT_EQ(cuCtxCreate(&other, 0, 0), CUDA_SUCCESS);
  cudaStream_t stream = nullptr;
  ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
  ASSERT_EQ(cuCtxDestroy(other), CUDA_SUCCESS);
  CUcontext found = nullptr;
  // The stream went with its context, so no cuStreamDestroy follows; the old handle is just an
  // invalid one.
  EXPECT_EQ(cuStreamGetCtx(stream, &found), CUDA_ERROR_INVALID_HANDLE);
}

TEST_F(ContextTest, EventsOnTheDefaultStream) {
  cudaEvent_t start = nullptr;
  ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
  // A null stream means the default stream of the current context, so no stream has to be created
  // first.
  EXPECT_EQ(cudaEventRecord(start, nullptr), cudaSuccess);
  EXPECT_EQ(cudaEventSynchronize(start), cudaSuccess);
  EXPECT_EQ(cudaEventDestroy(start), cudaSuccess);
  EXPECT_EQ(cudaEventSynchronize(start), cudaErrorInvalidResourceHandle);
}

TEST(DeviceTest, DefaultDeviceAndConfiguredDevices) {
  // Without the fixture this test applies the configuration itself, and it creates no context: the
  // device queries here do not ask for one.
  configure(default_config());
  int count = 0;
  ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  ASSERT_EQ(count, 1);
  cudaDeviceProp p{};
  ASSERT_EQ(cudaGetDeviceProperties(&p, 0), cudaSuccess);
  EXPECT_EQ(p.major, 8);
  EXPECT_EQ(p.minor, 6);
  EXPECT_EQ(p.maxThreadsPerBlock, 1024);
  EXPECT_EQ(p.maxBlocksPerMultiProcessor, 16);
  // One multiprocessor stands for each hardware thread. hardware_concurrency() may return 0 when
  // the number is unknown, and the max keeps the expected count at 1 or more.
  EXPECT_EQ(p.multiProcessorCount, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  EXPECT_GT(p.totalGlobalMem, 0u);
  EXPECT_GT(p.maxTexture2D[0], 0);

  Config config;
  cudaDeviceProp old = default_device();
  old.major = 3;
  old.minor = 0;
  old.multiProcessorCount = 2;
  // The position in the vector is the device ordinal, so `old` answers as device 0 and ordinal 2
  // is out of range.
  config.devices = {old, default_device()};
  configure(config);
  ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(cudaGetDeviceProperties(&p, 0), cudaSuccess);
  EXPECT_EQ(p.major, 3);
  EXPECT_EQ(cudaGetDeviceProperties(&p, 2), cudaErrorInvalidDevice);

  // An empty device list gives an error and still writes the count: the -1 set beforehand has to
  // become 0.
  configure(Config{});
  count = -1;
  EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorNoDevice);
  EXPECT_EQ(count, 0);
  // Later tests in the same process would otherwise begin with no devices.
  configure(default_config());
}

using MemoryTest = StandInTest;

TEST_F(MemoryTest, AllocationsAreAlignedAndFoundFromInside) {
  void* p = nullptr;
  ASSERT_EQ(cudaMalloc(&p, 1000), cudaSuccess);
  ASSERT_NE(p, nullptr);
  // 1000 is not a multiple of 256, so the alignment has to come from the allocator and not from
  // the requested size.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 256, 0u);

  const auto base = reinterpret_cast<CUdeviceptr>(p);
  CUdeviceptr found = 0;
  size_t size = 0;
  // Offset 999 is the last byte of the block and resolves to its base. The size reported is the
  // 1000 requested, without rounding, so offset 1000 already lies outside, as does the byte before
  // the base.
  ASSERT_EQ(cuMemGetAddressRange(&found, &size, base + 999), CUDA_SUCCESS);
  EXPECT_EQ(found, base);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(cuMemGetAddressRange(&found, &size, base + 1000), CUDA_ERROR_NOT_FOUND);
  EXPECT_EQ(cuMemGetAddressRange(&found, &size, base - 1), CUDA_ERROR_NOT_FOUND);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
  EXPECT_EQ(cuMemGetAddressRange(&found, &size, base), CUDA_ERROR_NOT_FOUND);
  // Freeing the same pointer twice is reported as an invalid value.
  EXPECT_EQ(cudaFree(p), cudaErrorInvalidValue);
}

// CUDA promises no content of fresh device memory; the strict mode fills every block, small,
// large and reused, with the NaN pattern, so that a kernel reading what nothing wrote shows it.
TEST_F(MemoryTest, TheStrictModeFillsFreshBlocksWithTheNanPattern) {
  Config config = current_config();
  config.strict = true;
  configure(config);
  // 1000 bytes is the small case and 3 << 20 (3145728 bytes) the large one. The large size comes
  // twice so that its second round can receive the block freed by the first.
  for (const size_t size : {size_t{1000}, size_t{3} << 20, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    void* p = nullptr;
    ASSERT_EQ(cudaMalloc(&p, size), cudaSuccess);
    // The host buffer starts at zero, so a byte the copy did not reach would lower the count of
    // 0xff below `size`.
    std::vector<unsigned char> bytes(size, 0);
    // The destination is read straight after the call, with no synchronisation. These tests rely
    // on the copy being complete when the call returns.
    ASSERT_EQ(cudaMemcpyAsync(bytes.data(), p, size, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xff), static_cast<long>(size));
    // Written, freed and allocated again (a large block comes back from the pool): filled anew.
    ASSERT_EQ(cudaMemcpyAsync(p, std::vector<unsigned char>(size, 7).data(), size, cudaMemcpyHostToDevice, nullptr),
              cudaSuccess);
    EXPECT_EQ(cudaFree(p), cudaSuccess);
  }
  void* p = nullptr;
  ASSERT_EQ(cudaMalloc(&p, 16), cudaSuccess);
  float value = 0.0f;
  ASSERT_EQ(cudaMemcpyAsync(&value, p, sizeof value, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  // Four 0xff bytes read as a float have all exponent bits set and a nonzero fraction, which is a
  // NaN.
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(cudaFree(p), cudaSuccess);
}

// Registered host memory is device memory at its own address until it is unregistered; it is not
// freed by cudaFree, and no part of it registers twice.
TEST_F(MemoryTest, RegisteredHostMemoryIsDeviceMemoryInPlace) {
  // 64 floats of 4 bytes make 256 bytes, so the registration below covers the whole vector
  // exactly.
  std::vector<float> host(64, 1.0f);
  void* device = nullptr;
  EXPECT_EQ(cudaHostGetDevicePointer(&device, host.data(), 0), cudaErrorInvalidValue);
  ASSERT_EQ(cudaHostRegister(host.data(), 256, cudaHostRegisterMapped), cudaSuccess);
  // An address inside the range maps to itself with its offset kept, not to the start of the
  // registration.
  ASSERT_EQ(cudaHostGetDevicePointer(&device, host.data() + 10, 0), cudaSuccess);
  EXPECT_EQ(device, host.data() + 10);
  CUdeviceptr base = 0;
  size_t size = 0;
  // Element 63 begins at byte 252, still inside the 256 registered bytes, so the range is found
  // from its last element.
  ASSERT_EQ(cuMemGetAddressRange(&base, &size, reinterpret_cast<CUdeviceptr>(host.data() + 63)), CUDA_SUCCESS);
  EXPECT_EQ(size, 256u);
  const float two = 2.0f;
  ASSERT_EQ(cudaMemcpyAsync(host.data() + 5, &two, sizeof two, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  EXPECT_EQ(host[5], 2.0f);
  // Both kinds of overlap are refused: bytes 128 to 143 lie wholly inside the range, and the next
  // call's 32 bytes begin 16 before it and end 16 into it.
  EXPECT_EQ(cudaHostRegister(host.data() + 32, 16, cudaHostRegisterMapped), cudaErrorHostMemoryAlreadyRegistered);
  EXPECT_EQ(cudaHostRegister(host.data() - 4, 32, cudaHostRegisterMapped), cudaErrorHostMemoryAlreadyRegistered);
  EXPECT_EQ(cudaFree(host.data()), cudaErrorInvalidValue);
  // Only the address that was registered can be unregistered; one element further in is not
  // accepted.
  EXPECT_EQ(cudaHostUnregister(host.data() + 1), cudaErrorHostMemoryNotRegistered);
  EXPECT_EQ(cudaHostUnregister(host.data()), cudaSuccess);
  EXPECT_EQ(cudaHostGetDevicePointer(&device, host.data(), 0), cudaErrorInvalidValue);
  EXPECT_EQ(cudaHostUnregister(host.data()), cudaErrorHostMemoryNotRegistered);
  void* p = nullptr;
  ASSERT_EQ(cudaMalloc(&p, 64), cudaSuccess);
  // Memory from cudaMalloc was never registered, so it cannot be unregistered. It is already
  // device memory, so it cannot be registered either.
  EXPECT_EQ(cudaHostUnregister(p), cudaErrorHostMemoryNotRegistered);
  EXPECT_EQ(cudaHostRegister(p, 16, cudaHostRegisterMapped), cudaErrorHostMemoryAlreadyRegistered);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
}

TEST_F(MemoryTest, CopiesStayInsideTheirAllocation) {
  void* p = nullptr;
  ASSERT_EQ(cudaMalloc(&p, 64), cudaSuccess);
  std::vector<unsigned char> host(128, 7);
  auto* d = static_cast<unsigned char*>(p);
  // Offset 32 plus 32 bytes ends exactly at the 64-byte limit and is allowed; the 33 bytes in the
  // next call end one past it.
  EXPECT_EQ(cudaMemcpyAsync(d + 32, host.data(), 32, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  EXPECT_EQ(cudaMemcpyAsync(d + 32, host.data(), 33, cudaMemcpyHostToDevice, nullptr), cudaErrorInvalidValue);
  // The host buffer does hold 128 bytes, so it is the 64-byte device source that makes this copy
  // fail.
  EXPECT_EQ(cudaMemcpyAsync(host.data(), d, 128, cudaMemcpyDeviceToHost, nullptr), cudaErrorInvalidValue);
  // The direction promises a device source, but this one is plain host memory, so it belongs to no
  // allocation.
  EXPECT_EQ(cudaMemcpyAsync(host.data(), host.data() + 64, 8, cudaMemcpyDeviceToHost, nullptr), cudaErrorInvalidValue);
  // Only the upper half was uploaded. This copies it into the lower half, which is why all 64
  // bytes read back as 7.
  EXPECT_EQ(cudaMemcpyAsync(d, d + 32, 32, cudaMemcpyDeviceToDevice, nullptr), cudaSuccess);
  std::vector<unsigned char> back(64);
  ASSERT_EQ(cudaMemcpyAsync(back.data(), d, 64, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  EXPECT_EQ(back, std::vector<unsigned char>(64, 7));
  const int bogus = 0;
  // Pointers, size and direction are all valid here, so the error can only come from the stream
  // handle.
  EXPECT_EQ(cudaMemcpyAsync(d, host.data(), 8, cudaMemcpyHostToDevice,
                            reinterpret_cast<cudaStream_t>(const_cast<int*>(&bogus))),
            cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
}

TEST_F(MemoryTest, ZeroSizeAllocationIsNull) {
  // Starting from a non-null value shows that the call itself writes the null.
  void* p = &p;
  EXPECT_EQ(cudaMalloc(&p, 0), cudaSuccess);
  EXPECT_EQ(p, nullptr);
}

TEST_F(MemoryTest, InjectedAllocationFailureCountsEveryKind) {
  Config config = default_config();
  // The first two allocations succeed and later ones fail. The successes are one linear block and
  // one array, so the count is shared between the kinds and not kept for each.
  config.fail_allocation_after = 2;
  start(config);
  void* p = nullptr;
  ASSERT_EQ(cudaMalloc(&p, 16), cudaSuccess);
  const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float4>();
  cudaArray_t array = nullptr;
  ASSERT_EQ(cudaMallocArray(&array, &desc, 4, 4, cudaArraySurfaceLoadStore), cudaSuccess);
  void* q = nullptr;
  EXPECT_EQ(cudaMalloc(&q, 16), cudaErrorMemoryAllocation);
  cudaArray_t more = nullptr;
  EXPECT_EQ(cudaMalloc3DArray(&more, &desc, make_cudaExtent(2, 2, 2), cudaArraySurfaceLoadStore),
            cudaErrorMemoryAllocation);
  // A failed array allocation leaves the handle null, so there is nothing to free for it.
  EXPECT_EQ(more, nullptr);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
  EXPECT_EQ(cudaFreeArray(array), cudaSuccess);
}

TEST_F(MemoryTest, DeviceMemoryIsAccountedAndLimited) {
  Config config;
  cudaDeviceProp small = default_device();
  small.totalGlobalMem = 1 << 20;
  config.devices = {small};
  start(config);
  size_t free = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
  EXPECT_EQ(total, size_t{1} << 20);
  EXPECT_EQ(free, total);
  void* p = nullptr;
  ASSERT_EQ(cudaMalloc(&p, 1 << 19), cudaSuccess);
  ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
  EXPECT_EQ(free, size_t{1} << 19);
  void* q = nullptr;
  // Half of the 1 MiB is in use, so 524288 bytes remain and a request for 524289 exceeds them by
  // one.
  EXPECT_EQ(cudaMalloc(&q, (1 << 19) + 1), cudaErrorMemoryAllocation);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
  ASSERT_EQ(cudaMemGetInfo(&free, &total), cudaSuccess);
  // Freeing returns the whole amount, so nothing of the block may still count as used.
  EXPECT_EQ(free, total);
}

TEST(ErrorNameTest, EveryReturnedCodeHasItsName) {
  const struct {
    // An int holds codes from both the driver and the runtime enum. The two share numeric values,
    // so a driver code is expected under its runtime name: CUDA_ERROR_NOT_FOUND gives
    // cudaErrorSymbolNotFound.
    int code;
    const char* name;
  } cases[] = {
      {CUDA_SUCCESS, "cudaSuccess"},
      {CUDA_ERROR_INVALID_VALUE, "cudaErrorInvalidValue"},
      {CUDA_ERROR_OUT_OF_MEMORY, "cudaErrorMemoryAllocation"},
      {CUDA_ERROR_NO_DEVICE, "cudaErrorNoDevice"},
      {CUDA_ERROR_INVALID_DEVICE, "cudaErrorInvalidDevice"},
      {CUDA_ERROR_INVALID_IMAGE, "cudaErrorInvalidKernelImage"},
      {CUDA_ERROR_INVALID_CONTEXT, "cudaErrorDeviceUninitialized"},
      {CUDA_ERROR_FILE_NOT_FOUND, "cudaErrorFileNotFound"},
      {CUDA_ERROR_INVALID_HANDLE, "cudaErrorInvalidResourceHandle"},
      {CUDA_ERROR_NOT_FOUND, "cudaErrorSymbolNotFound"},
      {CUDA_ERROR_ILLEGAL_ADDRESS, "cudaErrorIllegalAddress"},
      {CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES, "cudaErrorLaunchOutOfResources"},
      {cudaErrorInvalidChannelDescriptor, "cudaErrorInvalidChannelDescriptor"},
      {cudaErrorInvalidPitchValue, "cudaErrorInvalidPitchValue"},
      {cudaErrorInvalidMemcpyDirection, "cudaErrorInvalidMemcpyDirection"},
      {cudaErrorHostMemoryAlreadyRegistered, "cudaErrorHostMemoryAlreadyRegistered"},
      {cudaErrorHostMemoryNotRegistered, "cudaErrorHostMemoryNotRegistered"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(cudaGetErrorName(static_cast<cudaError_t>(c.code)), c.name) << c.code;
    // A code added to the name lookup but not to the description lookup would get the fallback
    // text, which this catches.
    EXPECT_STRNE(cudaGetErrorString(static_cast<cudaError_t>(c.code)), "unrecognized error code") << c.code;
  }
  EXPECT_STREQ(cudaGetErrorString(cudaErrorMemoryAllocation), "out of memory");
  EXPECT_STREQ(cudaGetErrorName(static_cast<cudaError_t>(12345)), "cudaErrorUnknown");
}

}  // namespace
}  // namespace korvanta::cuda_host::testing
