/*
 * Creates device buffers through Make, reads them back with get_bytes and compares bytes and
 * lengths. Refusals come in two forms that the tests keep apart: a short read returns an Error,
 * while a creation that cannot succeed throws std::runtime_error. Each test makes its own queue
 * first, since Make takes it as its first argument. A Make call with a length asks for new memory;
 * one with only an address makes a view of memory that must already be on the device.
 */
#include <numeric>
#include <stdexcept>

#include <gmock/gmock.h>

#include <korvanta/gpu/memory_holder.h>

#include "fixture.h"

namespace korvanta {
namespace {

std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  return bytes;
}

TEST(MemoryHolder, RoundTripAndShortBuffers) {
  const void* queue = test::make_queue();
  const auto bytes = counting(16);
  auto buffer = MemoryHolder::Make(queue, bytes.data(), bytes.size());
  EXPECT_EQ(buffer->get_length(), 16u);
  std::vector<std::uint8_t> back;
  const Error ok = buffer->get_bytes(back);
  EXPECT_FALSE(ok);
  EXPECT_EQ(back, bytes);

  // One byte less than the 16 held is refused as a whole: the zeros checked below show that no
  // partial copy was made.
  std::vector<std::uint8_t> short_buffer(15, 0);
  const Error error = buffer->get_bytes(short_buffer.data(), short_buffer.size());
  EXPECT_EQ(error.code.value(), 603);
  EXPECT_EQ(error.message(), "Buffer length not enough to copy memory object");
  EXPECT_EQ(short_buffer, std::vector<std::uint8_t>(15, 0));

  auto empty = MemoryHolder::Make(queue, nullptr, 8);
  EXPECT_FALSE(empty->get_bytes(back));
  EXPECT_EQ(back.size(), 8u);  // device memory without a fill holds nothing promised
  EXPECT_NE(empty->get_pointer(), nullptr);
}

TEST(MemoryHolder, ZeroLengthAndFailedAllocation) {
  const void* queue = test::make_queue();
  try {
    MemoryHolder::Make(queue, nullptr, 0);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Device memory could not be allocated with size: 0");
  }
  // The failure setting outlives the try block, so it is set again with -1 before the test ends.
  test::fail_allocations_after(0);
  try {
    MemoryHolder::Make(queue, nullptr, 64);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::EndsWith("), kernel: ; : cudaMalloc((void**)&memobj_, length_)"));
  }
  test::fail_allocations_after(-1);
}

TEST(MemoryHolder, AViewReachesToTheEndOfItsAllocationAndFreesNothing) {
  const void* queue = test::make_queue();
  const auto bytes = counting(64);
  auto owner = MemoryHolder::Make(queue, bytes.data(), bytes.size());
  const auto* base = static_cast<const std::uint8_t*>(owner->get_memory());
  {
    auto whole = MemoryHolder::Make(queue, owner->get_memory());
    EXPECT_EQ(whole->get_length(), 64u);
    // The view starts 16 bytes into a 64-byte allocation, so its length is 64 - 16 = 48 and its
    // first byte is 17.
    auto view = MemoryHolder::Make(queue, const_cast<std::uint8_t*>(base + 16));
    EXPECT_EQ(view->get_length(), 48u);
    std::vector<std::uint8_t> back;
    EXPECT_FALSE(view->get_bytes(back));
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes.begin() + 16, bytes.end()));
  }
  std::vector<std::uint8_t> back;
  EXPECT_FALSE(owner->get_bytes(back));
  EXPECT_EQ(back, bytes) << "the views freed nothing";

  int host_value = 0;
  EXPECT_THAT([&] { MemoryHolder::Make(queue, static_cast<const void*>(&host_value)); },
              testing::ThrowsMessage<std::runtime_error>(
                  testing::HasSubstr("), kernel: ; : cuMemGetAddressRange (&pbase, &length_, memobj_ )")))
      << "host memory is no device allocation";
}

}  // namespace
}  // namespace korvanta
