// The damage-patch texture and parameter caches.

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <korvanta/assets/patch_repository.h>
#include <korvanta/kernels/patch_cache.h>

#include "fixture.h"

namespace korvanta::test {
namespace {

const PatchBundle& dust() { return *get_patch_repository()->get(fnv1a64("dust")); }

PatchBundle::Image first_tile() {
  const PatchBundle& b = dust();
  return b.get(b.get_ids().front(), 0);
}

TEST(PatchCache, EmptyImagesGiveNothing) {
  const void* queue = make_queue();
  const auto cache = make_patch_cache();
  // A copy of the tile, so that emptying its bytes leaves the repository's image as it was. The
  // width and height stay set: the missing bytes alone make the cache return null, and no decode
  // is counted.
  auto no_bytes = std::make_shared<states::PatchImage>(*first_tile());
  no_bytes->data.clear();
  EXPECT_EQ(cache->get_texture(queue, nullptr, 0), nullptr);
  EXPECT_EQ(cache->get_texture(queue, no_bytes, 0), nullptr);
  EXPECT_EQ(cache->size(), 0u);
  EXPECT_EQ(cache->decodes(), 0u);
}

TEST(PatchCache, DecodesOncePerQueueAndIndex) {
  const void* queue = make_queue();
  const void* other = make_queue();
  const auto cache = make_patch_cache();
  const auto tile = first_tile();
  const std::size_t length = dust().count(dust().get_ids().front());
  const auto a = cache->get_texture(queue, tile, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->get_width(), tile->width);
  EXPECT_EQ(a->get_height(), tile->height);
  EXPECT_EQ(cache->get_texture(queue, tile, 0), a);
  EXPECT_EQ(cache->decodes(), 1u);
  EXPECT_NE(cache->get_texture(other, tile, 0), a);
  // The same image under an index not asked for before gets a texture of its own. With the entries
  // for the first and the other queue, that makes three decodes and three textures.
  EXPECT_NE(cache->get_texture(queue, tile, length), a);
  EXPECT_EQ(cache->decodes(), 3u);
  EXPECT_EQ(cache->size(), 3u);

  cache->clear();
  EXPECT_EQ(cache->size(), 0u);
  const auto again = cache->get_texture(queue, tile, 0);
  // The variable a still holds the old texture, so its address cannot have been reused and the
  // inequality proves that a new one was made.
  EXPECT_NE(again, a);
  EXPECT_EQ(cache->decodes(), 4u);
  // A texture taken before the clear stays usable.
  EXPECT_EQ(read(a).size(), tile->width * tile->height);
}

TEST(PatchCache, ACorruptTileIsDecodedOnceUntilAClear) {
  const void* queue = make_queue();
  const auto cache = make_patch_cache();
  auto corrupt = std::make_shared<states::PatchImage>(*first_tile());
  // Half the bytes leave an image that has data but fails to decode. The failure is remembered:
  // the second request returns null without a second decode, and size() does not count it. clear()
  // forgets failures too, so the request after it tries again.
  corrupt->data.resize(corrupt->data.size() / 2);
  EXPECT_EQ(cache->get_texture(queue, corrupt, 0), nullptr);
  EXPECT_EQ(cache->get_texture(queue, corrupt, 0), nullptr);
  EXPECT_EQ(cache->decodes(), 1u);
  EXPECT_EQ(cache->size(), 0u);
  cache->clear();
  EXPECT_EQ(cache->get_texture(queue, corrupt, 0), nullptr);
  EXPECT_EQ(cache->decodes(), 2u);
}

TEST(PatchCache, TheTextureKeySumsItsTerms) {
  states::PatchImage image;
  image.type_hash = 0;
  image.data.resize(3);
  image.width = 16;
  image.height = 32;
  std::uint64_t h = fnv1a64_offset_basis;
  // FNV-1a xors a byte in before it multiplies, and a zero byte changes nothing in the xor, so for
  // a type_hash of 0 just the eight multiplications remain.
  for (int i = 0; i < 8; ++i) h *= fnv1a64_prime;  // eight zero bytes
  // A made-up address: the key takes the pointer as a number and must not follow it. The other
  // terms are 7 * 100 for the index, 3 * 100'000'000 for the bytes, 16 * 1'000'000 for the width
  // and 32 * 10'000 for the height.
  const auto* queue = reinterpret_cast<const void*>(std::uintptr_t{4096});
  EXPECT_EQ(patch_cache::texture_key(queue, image, 7),
            4096 + h + 700 + 300'000'000ull + 16'000'000ull + 320'000ull);
}

states::PatchState settings(const char* id = "dust") {
  states::PatchState s;
  s.id = id;
  return s;
}

TEST(PatchParamsCache, TheFirstValueOfAKeyWins) {
  const auto cache = make_patch_params_cache();
  const auto s = settings();
  EXPECT_EQ(cache->get_value(7, s, 3), 7u);
  EXPECT_EQ(cache->get_value(12, s, 3), 7u);
  EXPECT_EQ(cache->get_value(12, s, 4), 12u);

  PatchParams first{}, second{};
  first.position[0] = 0.25f;
  second.position[0] = 0.75f;
  second.opacity = 0.5f;
  // Slot 3 already holds the value 7 for these settings, yet first is stored: values and
  // parameters do not displace each other.
  const PatchParams stored = cache->get_params(first, s, 3);
  const PatchParams back = cache->get_params(second, s, 3);
  EXPECT_EQ(std::memcmp(&stored, &first, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&back, &first, sizeof first), 0);
}

TEST(PatchParamsCache, KeysFollowWholeUnitsOfTheirThreeSettings) {
  const auto key = [](float scale, float size, float negative, const char* id = "dust", std::size_t slot = 2) {
    states::PatchState s = settings(id);
    s.scale.value = scale;
    s.size_balance.value = size;
    s.negative_balance.value = negative;
    return patch_params_cache::key(s, slot);
  };
  EXPECT_EQ(key(50.0f, 50, 0), key(50.9f, 50, 0));
  EXPECT_NE(key(50.0f, 50, 0), key(51.0f, 50, 0));
  // Slot 2 gives 2'000'000, the two settings of 50 give 500 and 50'000, and the balance of 0 adds
  // nothing.
  EXPECT_EQ(key(50, 50, 0), fnv1a64("dust") + 2'000'000ull + 500 + 50'000);
  EXPECT_EQ(key(50, 50, 0, "hairs") - key(50, 50, 0, "dust"), fnv1a64("hairs") - fnv1a64("dust"));
  // Negative and non-finite settings (a preset may carry them) count as 0.
  EXPECT_EQ(key(-3, 50, 0), key(0, 50, 0));
  EXPECT_EQ(key(std::numeric_limits<float>::quiet_NaN(), 50, 0), key(0, 50, 0));
}

// One instance clears the texture cache while others render from it.
TEST(PatchCache, ClearingWhileOthersRenderIsSafe) {
  const void* queue = make_queue();
  const auto cache = make_patch_cache();
  const PatchBundle& b = dust();
  const auto key = b.get_ids().front();
  std::atomic<bool> stop{false};
  std::vector<std::thread> renders;
  for (int t = 0; t < 3; ++t)
    renders.emplace_back([&, t] {
      for (std::size_t i = 0; i < 40; ++i) {
        // Each thread asks for five indices of its own, 5 to 9 for t = 1, so the threads share the
        // cache but not its entries.
        const auto texture = cache->get_texture(queue, b.get(key, i % 5), i % 5 + 5 * t);
        if (texture) {
          EXPECT_EQ(texture->get_width(), b.get(key, i % 5)->width);
        }
      }
    });
  std::thread clearing([&] {
    while (!stop) cache->clear();
  });
  // The renders finish while the clears still run. stop must be set before the second join, or the
  // clearing thread would loop for ever.
  for (auto& r : renders) r.join();
  stop = true;
  clearing.join();
}

}  // namespace
}  // namespace korvanta::test
