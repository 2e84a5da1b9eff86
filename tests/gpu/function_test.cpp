/*
 * Exercises a kernel launch from module lookup to the arguments the kernel receives. A Function
 * resolves its kernel on a queue, hands an encoder to the caller's block, takes the returned
 * extent, checks the arguments against the kernel's parameters and launches. The recording module
 * notes launches in a shared record, so tests empty it with take_launches before the part they
 * measure and read it afterwards. Other tests run encoders without any device to pin the launch
 * shape and the byte layout of a StreamSpace.
 */
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include <korvanta/gpu/command.h>
#include <korvanta/cuda_host/cuda_api.h>
#include <korvanta/gpu/texture_holder.h>

#include "encoder.h"
#include "fixture.h"

namespace korvanta {
namespace {

using test::recording_module;
using testing::EndsWith;
using testing::HasSubstr;

CommandEncoder::Size extent(std::size_t w, std::size_t h, std::size_t d = 1) { return {w, h, d}; }

// Returns the message of a std::runtime_error, or an empty string if the action succeeds; other
// exception types pass through to the test.
std::string error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(Function, LaunchShapeUsesTheResidentBlocksAsTheBlockEdge) {
  const void* queue = test::make_queue(8, 16);
  const Function function(queue, "kernel_destination_only", false, recording_module);
  // 1920 / 16 is 120 blocks, 1080 / 16 is 67.5 and rounds up to 68, and 120 * 68 gives the 8160
  // blocks.
  const CommandEncoder::ComputeSize size = function.get_compute_size(1920, 1080, 1);
  EXPECT_EQ(size.block.width, 16u);
  EXPECT_EQ(size.block.height, 16u);
  EXPECT_EQ(size.block.depth, 1u);
  EXPECT_EQ(size.grid.width, 120u);
  EXPECT_EQ(size.grid.height, 68u);
  EXPECT_EQ(size.grid.depth, 1u);
  EXPECT_EQ(size.blocks_count, 8160u);

  test::take_launches();
  auto texture = function.make_texture(8, 8, 1);
  function.execute([&](CommandEncoder& encoder) {
    encoder.set(texture, 0);
    // Extents round up per axis: 1 becomes 1 block, 40 becomes 3, and depth 3 stays 3 because
    // blocks are one deep.
    return extent(1, 40, 3);
  });
  const auto launches = test::take_launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_THAT(launches[0].grid, testing::ElementsAre(1u, 3u, 3u));
  EXPECT_THAT(launches[0].block, testing::ElementsAre(16u, 16u, 1u));
}

TEST(Function, AZeroBlockPropertyDoesNotDivideByZero) {
  // With 0 resident blocks the block edge falls back to 1, so a 5 by 3 extent needs a 5 by 3 grid.
  const Function function(test::make_queue(8, 0), "kernel_destination_only", false, recording_module);
  const CommandEncoder::ComputeSize size = function.get_compute_size(CommandEncoder::Size{5, 3, 1});
  EXPECT_EQ(size.block.width, 1u);
  EXPECT_EQ(size.grid.width, 5u);
  EXPECT_EQ(size.grid.height, 3u);
}

// The device-neutral rule, for other back ends.
struct FixedEncoder : test::BytesEncoder {
  explicit FixedEncoder(std::size_t t) : threads(t) {}
  std::size_t get_block_max_size() const override { return threads; }
  std::size_t threads;
};

TEST(CommandEncoder, DeviceNeutralShape) {
  struct Case {
    std::size_t threads, width, block_w, block_h, grid_w;
  };
  // Block height is threads / block width, at least 1: 1024 / 64 is 16, 2048 / 64 is 32, and 8
  // threads over a width of 16 still give 1. The grid here counts threads, not blocks, rounded up
  // to whole blocks: width 100 becomes 7 * 16 = 112.
  for (const Case c : {Case{1024, 64, 64, 16, 64}, Case{256, 100, 16, 16, 112}, Case{2048, 64, 64, 32, 64},
                       Case{8, 16, 16, 1, 16}}) {
    const auto size = FixedEncoder(c.threads).get_compute_size(c.width, 20, 2);
    EXPECT_EQ(size.block.width, c.block_w) << c.threads;
    EXPECT_EQ(size.block.height, c.block_h) << c.threads;
    EXPECT_EQ(size.grid.width, c.grid_w) << c.threads;
    EXPECT_EQ(size.grid.depth, 2u);
  }
  EXPECT_EQ(FixedEncoder(256).get_compute_size(100, 20, 1).blocks_count, 7u * 2u);
}

TEST(Function, ModuleAndKernelLookupFailures) {
  const void* queue = test::make_queue();
  const std::string missing = "/nonexistent/korvanta/default.fatbin";
  const std::string module_error = error_of([&] { Function(queue, "kernel_item_a", false, missing); });
  EXPECT_THAT(module_error, testing::StartsWith("CUDA error at "));
  EXPECT_THAT(module_error, HasSubstr(" 301(cudaErrorFileNotFound), kernel: ; : cuModuleLoad(&module, p_path.c_str())"));
  EXPECT_THAT(module_error, EndsWith(" module: " + missing));

  const std::string kernel_error = error_of([&] { Function(queue, "kernel_missing", false, recording_module); });
  EXPECT_THAT(kernel_error, HasSubstr(": cuModuleGetFunction(&kernel_, module, kernel_name_.c_str())"));
  EXPECT_THAT(kernel_error, EndsWith(" kernel: kernel_missing"));
  EXPECT_NO_THROW(Function(queue, "kernel_item_a", false, recording_module));
}

TEST(Function, ModulesLoadPerQueueAndKernelsResolveOncePerQueue) {
  gpu_device_cache& cache = test::make_cache({test::device()});
  const void* first = cache.get_command_queue(0);
  const void* second = cache.get_command_queue(0);
  // A private copy can be deleted without harming the module other tests load, and the process id
  // keeps parallel test processes apart.
  const auto module = std::filesystem::temp_directory_path() / ("korvanta_gpu_" + std::to_string(getpid()) + ".fatbin");
  std::filesystem::copy_file(recording_module, module, std::filesystem::copy_options::overwrite_existing);

  EXPECT_NO_THROW(Function(first, "kernel_item_a", false, module.string()));
  std::filesystem::remove(module);
  // Cached on the first queue: neither the kernel nor another kernel of the module needs the file.
  EXPECT_NO_THROW(Function(first, "kernel_item_a", false, module.string()));
  EXPECT_NO_THROW(Function(first, "kernel_item_b", false, module.string()));
  // The cache belongs to the queue, so the second queue tries the deleted file and fails, even
  // though both come from one device.
  EXPECT_THAT(error_of([&] { Function(second, "kernel_item_a", false, module.string()); }),
              EndsWith(" module: " + module.string()));
}

TEST(Function, ThreadsResolveAndLaunchOnTheirOwnQueues) {
  // Lookups share the caches and the record map; each render thread launches on its own queue.
  gpu_device_cache& cache = test::make_cache({test::device()});
  test::take_launches();
  constexpr int threads = 6, each = 4;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      const void* queue = cache.get_command_queue(0);
      for (int i = 0; i < each; ++i) {
        // Alternating two kernel names makes each thread resolve more than one kernel while the
        // others do the same. The two-texture kernel also needs index 1 set, or the argument check
        // would refuse the launch.
        const bool two_textures = i % 2 != 0;
        const Function function(queue, two_textures ? "kernel_item_a" : "kernel_destination_only", false,
                                recording_module);
        const auto texture = function.make_texture(8, 8, 1);
        function.execute([&](CommandEncoder& encoder) {
          encoder.set(texture, 0);
          if (two_textures) encoder.set(texture, 1);
          return CommandEncoder::Size::From(texture);
        });
      }
      EXPECT_TRUE(cache.return_command_queue(queue));
    });
  for (auto& worker : workers) worker.join();
  // 6 threads with 4 launches each leave 24 records, counted only after the workers have joined.
  EXPECT_EQ(test::take_launches().size(), std::size_t{threads * each});
}

TEST(Function, WaitUntilCompletedReturnsAfterTheKernel) {
  const void* queue = test::make_queue();
  // The third argument makes execute wait for the kernel, which is why the record can be read
  // straight after it without another synchronisation.
  Function function(queue, "kernel_destination_only", true, recording_module);
  EXPECT_TRUE(function.get_wait_completed());
  auto texture = function.make_texture(4, 4, 1);
  test::take_launches();
  function.execute([&](CommandEncoder& encoder) {
    encoder.set(texture, 0);
    return CommandEncoder::Size::From(texture);
  });
  EXPECT_EQ(test::take_launches().size(), 1u);
  function.set_wait_completed(false);
  EXPECT_FALSE(function.get_wait_completed());
}

TEST(Function, FailuresInsideALaunchPopTheContext) {
  const void* queue = test::make_queue();
  const Function function(queue, "kernel_scalars", false, recording_module);
  EXPECT_THROW(function.execute([](CommandEncoder&) -> CommandEncoder::Size { throw std::runtime_error("block"); }),
               std::runtime_error);
  CUcontext context = nullptr;
  // A context left on the stack by the exception would make this pop succeed.
  EXPECT_EQ(cuCtxPopCurrent(&context), CUDA_ERROR_INVALID_CONTEXT) << "the context stack is empty again";

  // The kernel declares three 4-byte parameters: too few, too many, one unset or one of another
  // size are refused before the launch.
  const std::function<void(CommandEncoder&)> wrong_arguments[] = {
      [](CommandEncoder& e) { e.set(1.0f, 0), e.set(2.0f, 1); },
      [](CommandEncoder& e) { e.set(1.0f, 0), e.set(2.0f, 1), e.set(3.0f, 2), e.set(4.0f, 3); },
      [](CommandEncoder& e) { e.set(1.0f, 0), e.set(3.0f, 2); },
      [](CommandEncoder& e) { e.set(1.0f, 0), e.set(math::float2{1.0f, 2.0f}, 1), e.set(3.0f, 2); },
      [](CommandEncoder& e) { e.set(1.0f, 0), e.set(std::uint16_t{2}, 1), e.set(3.0f, 2); },
  };
  test::take_launches();
  // float2 has 8 bytes and uint16_t has 2 where the kernel expects 4; in the third case index 2 is
  // set but index 1 stays null. Each refusal must also pop the context.
  for (const auto& encode : wrong_arguments) {
    const std::string error = error_of([&] {
      function.execute([&](CommandEncoder& encoder) {
        encode(encoder);
        return extent(1, 1);
      });
    });
    EXPECT_THAT(error, HasSubstr("1(cudaErrorInvalidValue), kernel: kernel_scalars; : "
                                 "encoder->check_arguments(*param_sizes_)"));
    EXPECT_EQ(cuCtxPopCurrent(&context), CUDA_ERROR_INVALID_CONTEXT);
  }
  EXPECT_TRUE(test::take_launches().empty());
}

TEST(CommandEncoder, ArgumentsAreOwnedCopiesByIndex) {
  const void* queue = test::make_queue();
  const Function function(queue, "kernel_encoded", false, recording_module);
  test::take_launches();
  function.execute([](CommandEncoder& base) {
    auto& encoder = dynamic_cast<cuda::CommandEncoder&>(base);
    encoder.set(1.0f, 0);
    encoder.set(std::int32_t{7}, 5);
    // Setting index 5 extends the list to six entries and leaves the skipped ones null until they
    // are set.
    EXPECT_EQ(encoder.args_.size(), 6u);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(encoder.args_[i], nullptr) << i;

    // Booleans reach the kernel as three 32-bit words, with nonzero components turned into 1: 2,
    // 0, -1 become 1, 0, 1.
    math::bool3 truth{2, 0, -1};
    encoder.set(truth, 3);
    std::uint32_t values[3];
    std::memcpy(values, encoder.args_[3], sizeof values);
    EXPECT_THAT(values, testing::ElementsAre(1u, 0u, 1u));
    const void* first = encoder.args_[3];
    encoder.set(std::int32_t{9}, 3);
    EXPECT_NE(encoder.args_[3], first);
    EXPECT_EQ(*static_cast<const std::int32_t*>(encoder.args_[3]), 9);

    math::float4x4 matrix(arma::fill::zeros);
    matrix.row(0) = arma::frowvec{1, 2, 3, 4};
    encoder.set(matrix, 4);
    // Armadillo stores matrices by column and the copy keeps that order, so the four values of row
    // 0 lie 4 floats apart, at 0, 4, 8 and 12.
    const auto* m = static_cast<const float*>(encoder.args_[4]);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[4], 2);
    EXPECT_EQ(m[8], 3);
    EXPECT_EQ(m[12], 4);

    encoder.set(math::float2{0.5f, 2.0f}, 1);
    const auto* f2 = static_cast<const float*>(encoder.args_[1]);
    EXPECT_EQ(f2[0], 0.5f);
    EXPECT_EQ(f2[1], 2.0f);

    encoder.set(std::uint16_t{0xabcd}, 6);
    EXPECT_EQ(*static_cast<const std::uint16_t*>(encoder.args_[6]), 0xabcd);
    // Index 2 is the last gap; an entry left null would make the argument check refuse the launch.
    encoder.set(std::int32_t{4}, 2);
    return extent(1, 1);
  });
  const auto launches = test::take_launches();
  ASSERT_EQ(launches.size(), 1u);
  float received;
  std::memcpy(&received, launches[0].params[0].data(), sizeof received);
  EXPECT_EQ(received, 1.0f);
  EXPECT_EQ(CommandEncoder::Size::From(nullptr).width, 0u);
}

TEST(CommandEncoder, StreamSpaceRecord) {
  StreamSpace space;
  space.type = 7;
  space.expandable = true;
  space.transform_func.is_identity = false;
  space.transform_func.matrix_b[1] = 0.5f;
  space.transform_func.params_a.flag = 1;
  space.transform_func.params_b.values[9] = 3.0f;
  space.transform_lut.is_identity = false;
  space.transform_lut.forward = CompiledLut{true, 65, 4, nullptr};

  std::vector<unsigned char> record;
  struct Capture : test::BytesEncoder {
    std::vector<unsigned char>* out;
    void set(const void* bytes, std::size_t count, int) override {
      out->assign(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + count);
    }
    using test::BytesEncoder::set;
  } capture;
  capture.out = &record;
  capture.set(space, 0);
  ASSERT_EQ(record.size(), 236u);
  // The type of value selects what is read; memcpy is needed because fields are packed, with
  // floats at unaligned offsets such as 6.
  auto at = [&](std::size_t offset, auto value) {
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
  };
  EXPECT_EQ(at(0, std::int32_t{}), 7);
  EXPECT_EQ(record[4], 1);
  EXPECT_EQ(record[5], 0);
  EXPECT_EQ(at(6, float{}), 1.0f) << "identity matrix a";
  // Matrix a fills 64 bytes from 6, so matrix b starts at 70 and its second float is at 74.
  EXPECT_EQ(at(70 + 4, float{}), 0.5f);
  EXPECT_EQ(record[134], 1);
  EXPECT_EQ(at(134 + 28 + 4 + 36, float{}), 3.0f);
  EXPECT_EQ(record[208], 0);
  EXPECT_EQ(at(212, std::int32_t{}), 0) << "inverse table absent";
  // An absent table still fills its three 32-bit fields, here 0, 1 and 4, so the forward table
  // keeps its place at 224 and the record its 236 bytes.
  EXPECT_EQ(at(216, std::int32_t{}), 1);
  EXPECT_EQ(at(220, std::int32_t{}), 4);
  EXPECT_EQ(at(224, std::int32_t{}), 1) << "forward table present";
  EXPECT_EQ(at(228, std::int32_t{}), 65);
  EXPECT_EQ(at(232, std::int32_t{}), 4);
}

}  // namespace
}  // namespace korvanta
