/*
 * Launches kernels from a compiled test module and compares what they leave in device memory with
 * values worked out on the host. LaunchTest loads the module into the fixture's context,
 * function() finds a kernel by name, and indices() does a whole round: allocate, launch, copy
 * back, free. Tests vary workers, block order and device limits through configure(), which keeps
 * context and module; start() would destroy the context the module was loaded into. ModuleTest
 * checks loading itself and so uses the plain fixture. Results are read without a wait, so
 * launches and copies must be complete on return.
 */
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <string>
#include <vector>

#include <korvanta/cuda_host/half.h>

#include "fixture.h"

namespace korvanta::cuda_host::testing {
namespace {

class LaunchTest : public StandInTest {
 protected:
  void SetUp() override {
    // The base goes first because cuModuleLoad needs a current context and fails with
    // CUDA_ERROR_INVALID_CONTEXT without one.
    StandInTest::SetUp();
    ASSERT_EQ(cuModuleLoad(&module_, KORVANTA_TEST_MODULE_PATH), CUDA_SUCCESS);
  }

  // An unknown name is recorded as a failure and yields null, which cuLaunchKernel then refuses as
  // an invalid handle. EXPECT is used because ASSERT cannot appear in a function that returns a
  // value.
  CUfunction function(const char* name) {
    CUfunction f = nullptr;
    EXPECT_EQ(cuModuleGetFunction(&f, module_, name), CUDA_SUCCESS);
    return f;
  }

  // Both vectors hold one element per position of the extent, with x running fastest, then y, then
  // z. `runs` counts how often each position was executed, so a skipped or repeated thread shows
  // up.
  struct Indices {
    std::vector<uint4> indices;
    std::vector<unsigned> runs;
  };

  // Runs record_indices over a width x height x depth extent with the given block edge.
  Indices indices(unsigned width, unsigned height, unsigned depth, unsigned edge) {
    // Widening the first factor makes the whole product size_t; three unsigned factors could wrap
    // around.
    const size_t count = size_t{width} * height * depth;
    void* out = nullptr;
    void* runs = nullptr;
    EXPECT_EQ(cudaMalloc(&out, count * sizeof(uint4)), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&runs, count * sizeof(unsigned)), cudaSuccess);
    // Device memory holds no promised content: the counters start from zeros written here.
    const std::vector<unsigned> zeros(count, 0u);
    EXPECT_EQ(cudaMemcpyAsync(runs, zeros.data(), count * sizeof(unsigned), cudaMemcpyHostToDevice, nullptr),
              cudaSuccess);
    // Each entry points to an argument's value, so &out passes the device address held in `out`.
    // The kernel takes four arguments, and the null entry lies after them.
    void* params[] = {&out, &runs, &width, &height, nullptr};
    // Block counts round up: a width of 37 with edge 16 gives 52 / 16 = 3 blocks, or 48 threads in
    // x. The grid can thus be wider than the extent, while the buffers hold only the extent's
    // elements. Blocks are one thread deep, so `depth` is the block count in z.
    EXPECT_EQ(cuLaunchKernel(function("record_indices"), (width + edge - 1) / edge, (height + edge - 1) / edge, depth,
                             edge, edge, 1, 0, nullptr, params, nullptr),
              CUDA_SUCCESS);
    Indices host{std::vector<uint4>(count), std::vector<unsigned>(count)};
    EXPECT_EQ(cudaMemcpyAsync(host.indices.data(), out, count * sizeof(uint4), cudaMemcpyDeviceToHost, nullptr),
              cudaSuccess);
    EXPECT_EQ(cudaMemcpyAsync(host.runs.data(), runs, count * sizeof(unsigned), cudaMemcpyDeviceToHost, nullptr),
              cudaSuccess);
    EXPECT_EQ(cudaFree(out), cudaSuccess);
    EXPECT_EQ(cudaFree(runs), cudaSuccess);
    return host;
  }

  CUmodule module_ = nullptr;
};

TEST_F(LaunchTest, EveryThreadOfTheGridRunsOnceWithItsIndices) {
  // Few block rows (chunks of blocks) and many block rows (chunks of whole rows).
  const struct {
    // The first shape gives 3 x 2 x 3 blocks, so 6 rows of blocks; the second gives 5 x 75 x 2, so
    // 150 rows. A changed shape should keep one on each side of that split.
    unsigned width, height, depth, edge;
  } shapes[] = {{37, 21, 3, 16}, {20, 300, 2, 4}};
  // The results must not depend on how the blocks are divided among workers, so the same checks
  // run for each setting.
  for (const unsigned workers : {1u, 3u, 0u}) {
    Config config = current_config();
    config.workers = workers;
    configure(config);
    for (const auto& s : shapes) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(s.width) + "x" + std::to_string(s.height));
      const auto host = indices(s.width, s.height, s.depth, s.edge);
      // This is the width in threads, rounded up to whole blocks: 37 with edge 16 gives 48, while
      // 20 with edge 4 stays 20.
      const unsigned grid_width = (s.width + s.edge - 1) / s.edge * s.edge;
      for (unsigned z = 0; z < s.depth; ++z) {
        for (unsigned y = 0; y < s.height; ++y) {
          for (unsigned x = 0; x < s.width; ++x) {
            const size_t i = (z * s.height + y) * s.width + x;
            const uint4 v = host.indices[i];
            // ASSERT stops at the first wrong element; EXPECT could print one failure for each of
            // thousands of positions.
            ASSERT_EQ(host.runs[i], 1u);
            ASSERT_EQ(v.x, x);
            ASSERT_EQ(v.y, y);
            ASSERT_EQ(v.z, z);
            ASSERT_EQ(v.w, grid_width);  // gridDim.x * blockDim.x
          }
        }
      }
    }
  }
}

TEST_F(LaunchTest, LaunchesFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // A new thread has no current context, so each one pushes the shared context before
      // launching and pops it at the end.
      if (cuCtxPushCurrent(context_) != CUDA_SUCCESS) {
        ++failures;
        return;
      }
      for (int i = 0; i < 20; ++i) {
        // A 33 x 17 extent with edge 8 takes 5 x 3 blocks. Its last element, index 560, must hold
        // x = 32 and y = 16.
        const auto host = indices(33, 17, 1, 8);
        if (host.indices[17 * 33 - 1].x != 32 || host.indices[17 * 33 - 1].y != 16 || host.runs[0] != 1) {
          ++failures;
        }
      }
      cuCtxPopCurrent(nullptr);
    });
  }
  // Joining comes before the counter is read, and the threads also use locals of this test by
  // reference.
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(LaunchTest, ParametersArriveByDeclaredSizeAndOffset) {
  CUfunction f = function("mixed_parameters");
  // Two doubles make 16 bytes aligned to 8. After the one-byte tag at offset 0, the pair therefore
  // starts at 8 and the pointer at 8 + 16 = 24, as the queries below expect.
  struct {
    double a, b;
  } pair{1.25, 2.5};
  char tag = 'A';
  void* out = nullptr;
  ASSERT_EQ(cudaMalloc(&out, 8), cudaSuccess);
  // The array carries no sizes, so how many bytes to take from each pointer has to come from the
  // kernel's own declaration.
  void* params[] = {&tag, &pair, &out};
  ASSERT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 0, nullptr, params, nullptr), CUDA_SUCCESS);
  float host[2] = {};
  ASSERT_EQ(cudaMemcpyAsync(host, out, 8, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  // The tag 'A' arrives as its character code 65, and the pair as its sum 1.25 + 2.5 = 3.75. A
  // wrong size or offset would disturb one of them.
  EXPECT_EQ(host[0], 65.0f);
  EXPECT_EQ(host[1], 3.75f);
  EXPECT_EQ(cudaFree(out), cudaSuccess);

  size_t offset = 0, size = 0;
  ASSERT_EQ(cuFuncGetParamInfo(f, 1, &offset, &size), CUDA_SUCCESS);
  EXPECT_EQ(offset, 8u);
  EXPECT_EQ(size, 16u);
  ASSERT_EQ(cuFuncGetParamInfo(f, 2, &offset, &size), CUDA_SUCCESS);
  EXPECT_EQ(offset, 24u);
  // The kernel has three parameters, so index 3 is the first one out of range.
  EXPECT_EQ(cuFuncGetParamInfo(f, 3, &offset, &size), CUDA_ERROR_INVALID_VALUE);
}

TEST_F(LaunchTest, RefusesBadLaunches) {
  CUfunction f = function("record_indices");
  void* out = nullptr;
  ASSERT_EQ(cudaMalloc(&out, 64), cudaSuccess);
  unsigned one = 1;
  // The same 64-byte block serves as both output buffers. That is enough for one thread, and its
  // contents are not checked.
  void* complete[] = {&out, &out, &one, &one};
  // Fewer arguments than the kernel declares, the array ending in a null entry.
  void* short_array[] = {&out, &out, &one, nullptr};
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 0, nullptr, short_array, nullptr), CUDA_ERROR_INVALID_VALUE);
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 0, nullptr, nullptr, nullptr), CUDA_ERROR_INVALID_VALUE);
  // A grid dimension of zero is refused as an invalid value and not treated as an empty launch.
  EXPECT_EQ(cuLaunchKernel(f, 0, 1, 1, 1, 1, 1, 0, nullptr, complete, nullptr), CUDA_ERROR_INVALID_VALUE);
  // 2048 threads in one block exceed the default device's limit of 1024.
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 2048, 1, 1, 0, nullptr, complete, nullptr), CUDA_ERROR_INVALID_VALUE);
  // 128 threads are well under 1024 per block, so this refusal has to come from the limit on the z
  // dimension.
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 128, 0, nullptr, complete, nullptr), CUDA_ERROR_INVALID_VALUE);
  // The 16 asks for bytes of dynamic shared memory, which gets an error code of its own.
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 16, nullptr, complete, nullptr), CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES);
  // Arguments may come through the parameter array or through the extra options, but not through
  // both.
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 0, nullptr, complete, complete), CUDA_ERROR_INVALID_VALUE);
  EXPECT_EQ(cuLaunchKernel(nullptr, 1, 1, 1, 1, 1, 1, 0, nullptr, complete, nullptr), CUDA_ERROR_INVALID_HANDLE);
  // Without the module's context current.
  CUcontext popped = nullptr;
  ASSERT_EQ(cuCtxPopCurrent(&popped), CUDA_SUCCESS);
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 0, nullptr, complete, nullptr), CUDA_ERROR_INVALID_CONTEXT);
  ASSERT_EQ(cuCtxPushCurrent(popped), CUDA_SUCCESS);
  // The refused launch is repeated with the context back and now succeeds, so the arguments were
  // valid and the earlier failures left nothing behind.
  EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 0, nullptr, complete, nullptr), CUDA_SUCCESS);
  EXPECT_EQ(cudaFree(out), cudaSuccess);
}

TEST_F(LaunchTest, ZeroDeviceLimitsAreNotEnforcedAndNeverDivide) {
  Config config = current_config();
  // Every device loses its limits at once. Zero then has to mean no limit, or the 16-thread blocks
  // launched below would be refused.
  for (cudaDeviceProp& p : config.devices) {
    p.maxThreadsPerBlock = 0;
    p.maxThreadsDim[0] = p.maxThreadsDim[1] = p.maxThreadsDim[2] = 0;
    p.multiProcessorCount = 0;
    p.maxBlocksPerMultiProcessor = 0;
  }
  configure(config);
  const auto host = indices(5, 5, 1, 4);
  // Index 24 is the last of the 5 x 5 positions, so x is 4; it lies in the second of two blocks in
  // each direction.
  EXPECT_EQ(host.indices[24].x, 4u);
}

TEST_F(LaunchTest, OutOfRangeSurfaceWriteFailsTheLaunch) {
  const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float4>();
  cudaArray_t a = nullptr;
  ASSERT_EQ(cudaMallocArray(&a, &desc, 2, 2, cudaArraySurfaceLoadStore), cudaSuccess);
  cudaSurfaceObject_t surface = surface_object(a);
  // The x coordinate of a surface write counts bytes. A float4 texel takes 16, so a row of two
  // ends at byte 32: x = 16 in row 1 is the last texel, 32 and -16 fall outside, and row 2 does
  // not exist. At x = 20 the write is inside the row but not on a texel boundary.
  CUfunction f = function("write_texel");
  float4 value = make_float4(1, 2, 3, 4);
  // Trap mode, the default of surface writes: the launch fails as a GPU's trap fails it.
  for (const auto& [x, y, expected] : {std::tuple{16, 1, CUDA_SUCCESS}, {32, 0, CUDA_ERROR_LAUNCH_FAILED},
                                      {-16, 0, CUDA_ERROR_LAUNCH_FAILED}, {0, 2, CUDA_ERROR_LAUNCH_FAILED},
                                      {20, 0, CUDA_ERROR_LAUNCH_FAILED}}) {
    // The bound values are const, and the parameter array needs pointers to non-const, hence the
    // copies.
    int bx = x, by = y;
    void* params[] = {&surface, &bx, &by, &value};
    EXPECT_EQ(cuLaunchKernel(f, 1, 1, 1, 1, 1, 1, 0, nullptr, params, nullptr), expected) << x << "," << y;
  }
  float4 host[4] = {};
  ASSERT_EQ(cudaMemcpy2DFromArrayAsync(host, 32, a, 0, 0, 32, 2, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  // Element 3 is the second texel of the second row, the target of the one write that succeeds.
  EXPECT_EQ(host[3].w, 4.0f);
  EXPECT_EQ(cuSurfObjectDestroy(surface), CUDA_SUCCESS);
  EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
}

TEST_F(LaunchTest, ATrapEndsTheThreadInsteadOfCarryingOn) {
  const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float4>();
  cudaArray_t a = nullptr;
  ASSERT_EQ(cudaMallocArray(&a, &desc, 2, 2, cudaArraySurfaceLoadStore), cudaSuccess);
  cudaSurfaceObject_t surface = surface_object(a);
  void* mark = nullptr;
  ASSERT_EQ(cudaMalloc(&mark, sizeof(unsigned)), cudaSuccess);
  // A row is 32 bytes wide, so x = 0 is written normally and x = 64 traps. After the trap the mark
  // must still be 0, since the thread may not reach the store that follows the write.
  for (const auto& [x, expected, carried_on] : {std::tuple{0, CUDA_SUCCESS, 1u}, {64, CUDA_ERROR_LAUNCH_FAILED, 0u}}) {
    // Clearing the mark each round keeps the 1 from the first launch from being taken for the
    // second one's result.
    unsigned zero = 0;
    ASSERT_EQ(cudaMemcpyAsync(mark, &zero, sizeof zero, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
    int bx = x, by = 0;
    void* params[] = {&surface, &bx, &by, &mark};
    EXPECT_EQ(cuLaunchKernel(function("write_then_mark"), 1, 1, 1, 1, 1, 1, 0, nullptr, params, nullptr), expected);
    // 2 is neither expected value, so a copy that did nothing would not pass.
    unsigned host = 2;
    ASSERT_EQ(cudaMemcpyAsync(&host, mark, sizeof host, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
    EXPECT_EQ(host, carried_on) << x;
  }
  EXPECT_EQ(cudaFree(mark), cudaSuccess);
  EXPECT_EQ(cuSurfObjectDestroy(surface), cudaSuccess);
  EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
}

TEST_F(LaunchTest, FloatToIntegerConversionsSaturateAsTheHardwareDoes) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int imax = std::numeric_limits<int>::max(), imin = std::numeric_limits<int>::min();
  const unsigned umax = std::numeric_limits<unsigned>::max();
  // Rounding to nearest takes ties to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Values
  // out of range stop at the nearest limit and NaN becomes 0. 3.0e9 is above the largest int,
  // 2147483647, but fits an unsigned, so only its signed column saturates; 5.0e9 saturates both.
  const struct {
    float in;
    int4 rounded;     // rn, rd, ru, rz
    uint4 unsigned_;  // rn, rd, ru, rz
  } cases[] = {
      {2.5f, {2, 2, 3, 2}, {2, 2, 3, 2}},
      {-2.5f, {-2, -3, -2, -2}, {0, 0, 0, 0}},
      {3.5f, {4, 3, 4, 3}, {4, 3, 4, 3}},
      {-0.4f, {0, -1, 0, 0}, {0, 0, 0, 0}},
      {nan, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {inf, {imax, imax, imax, imax}, {umax, umax, umax, umax}},
      {-inf, {imin, imin, imin, imin}, {0, 0, 0, 0}},
      {3.0e9f, {imax, imax, imax, imax}, {3000000000u, 3000000000u, 3000000000u, 3000000000u}},
      {5.0e9f, {imax, imax, imax, imax}, {umax, umax, umax, umax}},
      {-3.0e9f, {imin, imin, imin, imin}, {0, 0, 0, 0}},
      {16777216.0f, {16777216, 16777216, 16777216, 16777216}, {16777216, 16777216, 16777216, 16777216}},
  };
  const unsigned count = std::size(cases);
  std::vector<float> inputs;
  for (const auto& c : cases) inputs.push_back(c.in);
  void *in = nullptr, *signed_out = nullptr, *unsigned_out = nullptr;
  ASSERT_EQ(cudaMalloc(&in, count * sizeof(float)), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&signed_out, count * sizeof(int4)), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&unsigned_out, count * sizeof(uint4)), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(in, inputs.data(), count * sizeof(float), cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  unsigned n = count;
  void* params[] = {&in, &signed_out, &unsigned_out, &n};
  // The block has 32 threads but the buffers hold only 11 elements, so the count is passed along
  // as an argument.
  ASSERT_EQ(cuLaunchKernel(function("convert_to_integers"), 1, 1, 1, 32, 1, 1, 0, nullptr, params, nullptr),
            CUDA_SUCCESS);
  std::vector<int4> s(count);
  std::vector<uint4> u(count);
  ASSERT_EQ(cudaMemcpyAsync(s.data(), signed_out, count * sizeof(int4), cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(u.data(), unsigned_out, count * sizeof(uint4), cudaMemcpyDeviceToHost, nullptr),
            cudaSuccess);
  for (unsigned i = 0; i < count; ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(s[i].x, c.rounded.x) << c.in;
    EXPECT_EQ(s[i].y, c.rounded.y) << c.in;
    EXPECT_EQ(s[i].z, c.rounded.z) << c.in;
    EXPECT_EQ(s[i].w, c.rounded.w) << c.in;
    EXPECT_EQ(u[i].x, c.unsigned_.x) << c.in;
    EXPECT_EQ(u[i].y, c.unsigned_.y) << c.in;
    EXPECT_EQ(u[i].z, c.unsigned_.z) << c.in;
    EXPECT_EQ(u[i].w, c.unsigned_.w) << c.in;
  }
  for (void* p : {in, signed_out, unsigned_out}) EXPECT_EQ(cudaFree(p), cudaSuccess);
}

TEST_F(LaunchTest, KernelHalfConversionsMatchTheScalarOnesOnEveryHalf) {
  // Every half widened; every half's float, and the floats just above and below it, narrowed.
  constexpr unsigned count = 65536 / 4;
  std::vector<ushort4> halves(count);
  std::vector<float4> floats(count);
  // Comparing bit patterns tells -0 from +0, which an ordinary float comparison treats as equal.
  auto bits = [](float f) { return __float_as_uint(f); };
  for (unsigned i = 0; i < count; ++i) {
    // Lane c of element i holds the half with the bits 4 * i + c; the last one is 4 * 16383 + 3 =
    // 65535.
    const auto h = [&](unsigned c) { return static_cast<unsigned short>(4 * i + c); };
    halves[i] = make_ushort4(h(0), h(1), h(2), h(3));
    const auto f = [&](unsigned c) {
      const float v = __half2float(__ushort_as_half(h(c)));
      // Lanes 0 and 3 keep the exact float, lane 1 takes the next bit pattern up and lane 2 the
      // next one down. The shifted values lie just beside a half, so narrowing them has to round.
      return c == 1 ? __uint_as_float(bits(v) + 1) : c == 2 ? __uint_as_float(bits(v) - 1) : v;
    };
    floats[i] = make_float4(f(0), f(1), f(2), f(3));
  }
  const size_t h_bytes = count * sizeof(ushort4), f_bytes = count * sizeof(float4);
  void *d_halves, *widened, *widened_portable, *d_floats, *narrowed, *narrowed_portable;
  for (auto [p, bytes] : {std::pair{&d_halves, h_bytes}, {&widened, f_bytes}, {&widened_portable, f_bytes},
                          {&d_floats, f_bytes}, {&narrowed, h_bytes}, {&narrowed_portable, h_bytes}}) {
    ASSERT_EQ(cudaMalloc(p, bytes), cudaSuccess);
  }
  ASSERT_EQ(cudaMemcpyAsync(d_halves, halves.data(), h_bytes, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(d_floats, floats.data(), f_bytes, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  unsigned n = count;
  void* params[] = {&d_halves, &widened, &widened_portable, &d_floats, &narrowed, &narrowed_portable, &n};
  // 16384 / 64 = 256 blocks of 64 threads give one thread for each packed element.
  ASSERT_EQ(cuLaunchKernel(function("convert_halves"), count / 64, 1, 1, 64, 1, 1, 0, nullptr, params, nullptr),
            CUDA_SUCCESS);
  // An ASSERT in here leaves only the lambda, so after a failed copy the test carries on with the
  // resized, zero-filled vector.
  auto read = [](void* device, size_t bytes, auto& host) {
    host.resize(bytes / sizeof(host[0]));
    ASSERT_EQ(cudaMemcpyAsync(host.data(), device, bytes, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  };
  std::vector<float> wide, wide_portable, in(4 * count);
  std::vector<unsigned short> narrow, narrow_portable;
  read(widened, f_bytes, wide);
  read(widened_portable, f_bytes, wide_portable);
  read(narrowed, h_bytes, narrow);
  read(narrowed_portable, h_bytes, narrow_portable);
  // Flattening the packed floats lines in[i] up with the half whose bits are i, and with the
  // narrowed results.
  std::memcpy(in.data(), floats.data(), f_bytes);
  for (unsigned i = 0; i < 4 * count; ++i) {
    const float expected = __half2float(__ushort_as_half(static_cast<unsigned short>(i)));
    for (const float got : {wide[i], wide_portable[i]}) {
      // A NaN only has to stay a NaN, since its payload bits may differ; every other value must
      // match bit for bit.
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(got)) << i;
      } else {
        ASSERT_EQ(bits(got), bits(expected)) << i;
      }
    }
    const unsigned short want = __half_as_ushort(__float2half_rn(in[i]));
    if (std::isnan(in[i])) {
      // A half is a NaN when its five exponent bits (0x7c00) are all set and its fraction (0x03ff)
      // is not zero. The portable conversion is held to more: it must give the same bits as the
      // scalar one.
      ASSERT_EQ(narrow[i] & 0x7c00, 0x7c00) << i;
      ASSERT_NE(narrow[i] & 0x03ff, 0) << i;
      ASSERT_EQ(narrow_portable[i], want) << i;
    } else {
      ASSERT_EQ(narrow[i], want) << i << " " << in[i];
      ASSERT_EQ(narrow_portable[i], want) << i << " " << in[i];
    }
  }
  for (void* p : {d_halves, widened, widened_portable, d_floats, narrowed, narrowed_portable}) {
    EXPECT_EQ(cudaFree(p), cudaSuccess);
  }
}

TEST_F(LaunchTest, ShuffledBlockOrderRunsEveryThreadOnce) {
  Config config = current_config();
  config.shuffle_blocks = true;
  for (const unsigned workers : {1u, 4u}) {
    config.workers = workers;
    configure(config);
    // 37 x 21 x 3 with edge 4 makes 10 x 6 x 3 = 180 blocks to reorder.
    const auto host = indices(37, 21, 3, 4);
    for (size_t i = 0; i < host.runs.size(); ++i) {
      ASSERT_EQ(host.runs[i], 1u) << i;
      // x runs fastest in the layout, so the remainder by the width of 37 is the expected x.
      ASSERT_EQ(host.indices[i].x, i % 37);
    }
  }
}

TEST_F(LaunchTest, ShuffledBlockOrderCatchesAKernelReadingWhatANeighbourWrote) {
  constexpr unsigned count = 4096;
  std::vector<float> row(count);
  // Every element differs from its neighbours, and these small integers are exact as floats, so a
  // value from the wrong place cannot pass.
  for (unsigned i = 0; i < count; ++i) row[i] = static_cast<float>(i);
  void* device_row = nullptr;
  ASSERT_EQ(cudaMalloc(&device_row, count * sizeof(float)), cudaSuccess);
  // True when the launch gave the shifted row, as an order without races would.
  auto shifted = [&] {
    // The kernel overwrites its input, so the row is uploaded again on each call; otherwise the
    // second launch would start from shifted data.
    EXPECT_EQ(cudaMemcpyAsync(device_row, row.data(), count * sizeof(float), cudaMemcpyHostToDevice, nullptr),
              cudaSuccess);
    unsigned n = count;
    void* params[] = {&device_row, &n};
    EXPECT_EQ(cuLaunchKernel(function("shift_left_in_place"), count / 64, 1, 1, 64, 1, 1, 0, nullptr, params, nullptr),
              CUDA_SUCCESS);
    std::vector<float> out(count);
    EXPECT_EQ(cudaMemcpyAsync(out.data(), device_row, count * sizeof(float), cudaMemcpyDeviceToHost, nullptr),
              cudaSuccess);
    // The last element has no right neighbour and is left out of the comparison.
    for (unsigned i = 0; i + 1 < count; ++i) {
      if (out[i] != row[i + 1]) return false;
    }
    return true;
  };
  Config config = current_config();
  // With one worker the blocks run one after another in launch order, so each reads its right
  // neighbour's first element before that block changes it.
  config.workers = 1;
  configure(config);
  EXPECT_TRUE(shifted()) << "launch order hides the race";
  config.shuffle_blocks = true;
  configure(config);
  // Element 63 should become 64, read from the next block. If that block ran first, element 64
  // already holds 65 and the shift goes wrong. The check needs the shuffle to put at least one
  // block ahead of its left neighbour.
  EXPECT_FALSE(shifted()) << "the shuffled order shows it";
  EXPECT_EQ(cudaFree(device_row), cudaSuccess);
}

TEST_F(LaunchTest, SamplesThroughATextureInAKernel) {
  const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float4>();
  cudaArray_t a = nullptr;
  ASSERT_EQ(cudaMallocArray(&a, &desc, 2, 1, 0), cudaSuccess);
  const float4 texels[2] = {make_float4(0, 0, 0, 0), make_float4(2, 4, 6, 8)};
  // The pitch and the width are both 32 bytes, two float4 texels of 16, and there is one row.
  ASSERT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 0, texels, 32, 32, 1, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  cudaTextureObject_t object = texture_object(a, cudaAddressModeMirror, cudaFilterModeLinear, true);
  // Normalized coordinates are scaled by the width of 2, and texel centres sit at 0.5 and 1.5. So
  // 0.5 becomes 1.0, midway between them, giving y = (0 + 4) / 2 = 2, and 0.75 becomes 1.5, the
  // centre of the second texel. In y, 0.5 is the centre of the only row.
  const float2 coordinates[2] = {make_float2(0.5f, 0.5f), make_float2(0.75f, 0.5f)};
  void* device_coordinates = nullptr;
  void* out = nullptr;
  ASSERT_EQ(cudaMalloc(&device_coordinates, sizeof coordinates), cudaSuccess);
  ASSERT_EQ(cudaMalloc(&out, 2 * sizeof(float4)), cudaSuccess);
  ASSERT_EQ(cudaMemcpyAsync(device_coordinates, coordinates, sizeof coordinates, cudaMemcpyHostToDevice, nullptr),
            cudaSuccess);
  unsigned count = 2;
  void* params[] = {&object, &device_coordinates, &out, &count};
  ASSERT_EQ(cuLaunchKernel(function("sample_2d"), 1, 1, 1, 32, 1, 1, 0, nullptr, params, nullptr), CUDA_SUCCESS);
  float4 host[2] = {};
  ASSERT_EQ(cudaMemcpyAsync(host, out, sizeof host, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  EXPECT_FLOAT_EQ(host[0].y, 2.0f);  // halfway between the two texels
  EXPECT_FLOAT_EQ(host[1].w, 8.0f);  // the second texel's centre
  EXPECT_EQ(cudaFree(out), cudaSuccess);
  EXPECT_EQ(cudaFree(device_coordinates), cudaSuccess);
  // The texture object refers to the array, so it is destroyed before the array is freed.
  EXPECT_EQ(cuTexObjectDestroy(object), CUDA_SUCCESS);
  EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
}

using ModuleTest = StandInTest;

TEST_F(ModuleTest, LoadFailuresAndLookups) {
  CUmodule m = nullptr;
  EXPECT_EQ(cuModuleLoad(&m, "/nonexistent/default.fatbin"), CUDA_ERROR_FILE_NOT_FOUND);
  // The path is relative, so the test has to run in the directory that holds fixture.h; elsewhere
  // the error would be CUDA_ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(cuModuleLoad(&m, "fixture.h"), CUDA_ERROR_INVALID_IMAGE);  // a file that is not a module
  // A directory exists but cannot be a module, so it counts as a bad image and not as a missing
  // file.
  EXPECT_EQ(cuModuleLoad(&m, "."), CUDA_ERROR_INVALID_IMAGE);
  EXPECT_EQ(cuModuleLoad(&m, KORVANTA_CUDA_HOST_LIBRARY_PATH), CUDA_ERROR_INVALID_IMAGE);  // no kernel table
  EXPECT_EQ(cuModuleLoadData(&m, "image"), CUDA_ERROR_INVALID_IMAGE);

  ASSERT_EQ(cuModuleLoad(&m, KORVANTA_TEST_MODULE_PATH), CUDA_SUCCESS);
  CUfunction a = nullptr, b = nullptr;
  EXPECT_EQ(cuModuleGetFunction(&a, m, "record_indices"), CUDA_SUCCESS);
  EXPECT_EQ(cuModuleGetFunction(&b, m, "record_indices"), CUDA_SUCCESS);
  // Looking up the same name twice in one module gives the same handle.
  EXPECT_EQ(a, b);
  EXPECT_EQ(cuModuleGetFunction(&a, m, "no_such_kernel"), CUDA_ERROR_NOT_FOUND);

  CUcontext popped = nullptr;
  ASSERT_EQ(cuCtxPopCurrent(&popped), CUDA_SUCCESS);
  EXPECT_EQ(cuModuleLoad(&m, KORVANTA_TEST_MODULE_PATH), CUDA_ERROR_INVALID_CONTEXT);
  // The context goes back so that the test ends with the fixture's context current, as it began.
  ASSERT_EQ(cuCtxPushCurrent(popped), CUDA_SUCCESS);
}

}  // namespace
}  // namespace korvanta::cuda_host::testing
