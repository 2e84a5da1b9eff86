#include <set>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include <korvanta/gpu/command.h>
#include <korvanta/cuda_host/cuda_api.h>
#include <korvanta/gpu/device_cache.h>

#include "fixture.h"

namespace korvanta {
namespace {

using test::device;
using test::make_cache;

// Const is cast away because the driver takes a mutable stream handle; a failed query is reported
// as a test failure without stopping the caller.
CUcontext context_of(const void* queue) {
  CUcontext context = nullptr;
  EXPECT_EQ(cuStreamGetCtx(static_cast<CUstream>(const_cast<void*>(queue)), &context), CUDA_SUCCESS);
  return context;
}

TEST(DeviceCache, DefaultDeviceHasTheMostMultiprocessorsAndTiesKeepTheFirst) {
  gpu_device_cache& equal = make_cache({device(8, 4), device(8, 4)});
  ASSERT_EQ(equal.get_device_list().size(), 2u);
  EXPECT_EQ(device::get_id(equal.get_default_device()), 0);

  gpu_device_cache& second = make_cache({device(8, 4), device(8, 6)});
  EXPECT_EQ(device::get_id(second.get_default_device()), 1);
  EXPECT_EQ(device::get_id(second.get_device(1)), 1);
  EXPECT_EQ(second.get_device(2), nullptr);
  EXPECT_TRUE(second.get_device_list(1).empty()) << "the CUDA bit is 2";
  EXPECT_EQ(second.get_device_list(gpu_device_cache::cuda_type).size(), 2u);
  EXPECT_EQ(device::get_id(nullptr), -1);
}

TEST(DeviceCache, WithoutDevicesEverythingIsEmpty) {
  gpu_device_cache& cache = make_cache({});
  EXPECT_TRUE(cache.get_device_list().empty());
  EXPECT_EQ(cache.get_default_device(), nullptr);
  EXPECT_EQ(cache.get_default_command_queue(), nullptr);
  EXPECT_EQ(cache.get_command_queue(0), nullptr);
}

TEST(DeviceCache, TheSeventeenthQueueComesFromASecondContext) {
  gpu_device_cache& cache = make_cache({device(), device()});
  std::vector<const void*> queues;
  // All sixteen queues are kept, which leaves the first context of device 1 with none to lend, so
  // the next request for that device has to add a list entry.
  for (int i = 0; i < 16; ++i) queues.push_back(cache.get_command_queue(1));
  const CUcontext first = context_of(queues.front());
  for (const void* q : queues) EXPECT_EQ(context_of(q), first);
  EXPECT_NE(context_of(cache.get_command_queue(0)), first) << "device 0 has its own context";

  const void* seventeenth = cache.get_command_queue(1);
  ASSERT_NE(seventeenth, nullptr);
  EXPECT_NE(context_of(seventeenth), first);
  // Two configured devices plus the entry added for the seventeenth queue make 3.
  EXPECT_EQ(cache.get_device_list().size(), 3u);

  EXPECT_TRUE(cache.return_command_queue(seventeenth));
  // The first context still has nothing free, so the request reaches the added entry again.
  EXPECT_EQ(cache.get_command_queue(1), seventeenth) << "returned to its own entry";
  EXPECT_TRUE(cache.return_command_queue(queues[3]));
  EXPECT_TRUE(cache.return_command_queue(queues[3])) << "returning a free queue leaves it free";
  EXPECT_EQ(cache.get_command_queue(1), queues[3]);
}

TEST(DeviceCache, ThreadsBorrowDistinctQueuesWhileTheListGrows) {
  gpu_device_cache& cache = make_cache({device()});
  constexpr int threads = 8, each = 5;
  // Sized before the threads start, so each worker grows only its own inner vector and needs no
  // lock.
  std::vector<std::vector<const void*>> borrowed(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < each; ++i) borrowed[t].push_back(cache.get_command_queue(0));
    });
  for (auto& w : workers) w.join();
  std::set<const void*> distinct;
  for (const auto& list : borrowed) distinct.insert(list.begin(), list.end());
  // 8 threads times 5 queues give 40 different pointers; a queue lent twice would shrink the set.
  EXPECT_EQ(distinct.size(), std::size_t{threads * each});
  EXPECT_FALSE(distinct.contains(nullptr));
  // 40 queues at 16 per context need three entries: 16, 16 and 8.
  EXPECT_EQ(cache.get_device_list().size(), 3u);
  for (const void* q : distinct) EXPECT_TRUE(cache.return_command_queue(q));
}

TEST(DeviceCache, UnknownQueuesAndDevices) {
  gpu_device_cache& cache = make_cache({device()});
  int not_a_queue = 0;
  EXPECT_FALSE(cache.return_command_queue(&not_a_queue));
  EXPECT_EQ(cache.get_command_queue(5), nullptr);
  EXPECT_EQ(cache.get_command_queue(-1), nullptr);
}

TEST(ContextRecord, DeviceLimitsAndHalfFloatFlag) {
  cudaDeviceProp p = device(4);
  p.maxTexture1D = 1000;
  p.maxTexture2D[0] = 200;
  p.maxTexture2D[1] = 100;
  p.maxTexture3D[0] = 30;
  p.maxTexture3D[1] = 20;
  p.maxTexture3D[2] = 10;
  // The limits are read back through a Command; dimensions a texture type lacks come back as 1.
  const Command command(make_cache({p}).get_default_command_queue(), false);
  EXPECT_EQ(command.get_max_texture_size(TextureDesc::type_1d), (std::array<int, 3>{1000, 1, 1}));
  EXPECT_EQ(command.get_max_texture_size(TextureDesc::type_2d), (std::array<int, 3>{200, 100, 1}));
  EXPECT_EQ(command.get_max_texture_size(TextureDesc::type_3d), (std::array<int, 3>{30, 20, 10}));
  EXPECT_EQ(command.get_max_texture_size(static_cast<TextureDesc::Type>(7)), (std::array<int, 3>{1, 1, 1}));
}

TEST(ContextRecord, ASecondRecordOfAQueueQueriesNothing) {
  gpu_device_cache& cache = make_cache({device()});
  const void* seen = cache.get_command_queue(0);
  const void* unseen = cache.get_command_queue(0);
  // Building this Command while the query still works creates the record of seen, so its second
  // Command below succeeds under the failing query, while unseen, which has no record yet, throws.
  const Command first(seen, false);

  cuda_host::Config config = cuda_host::current_config();
  config.fail_stream_query = true;
  cuda_host::configure(config);
  EXPECT_NO_THROW(Command(seen, false));
  try {
    Command command(unseen, false);
    ADD_FAILURE() << "a failing stream query must throw";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("CUDA error at "));
    EXPECT_THAT(e.what(), testing::HasSubstr("), kernel: ; : cuStreamGetCtx(get_cu_command_queue(), &device_ref_.context)"));
  }
  config.fail_stream_query = false;
  cuda_host::configure(config);
}

}  // namespace
}  // namespace korvanta
