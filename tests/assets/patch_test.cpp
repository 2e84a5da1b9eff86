/*
 * Tests the damage tiles from the catalogue up to the repository. A PatchBundle loads encoded
 * tiles, groups them into classes keyed by pixel area, evens out the class sizes and shuffles each
 * class in a repeatable order. Helpers build small real PNG files with zlib so that grouping,
 * limits and refusals can be tried on known input. Because classes are shuffled, tests of their
 * content sort both sides before comparing.
 */
#include "korvanta/assets/patch_repository.h"
#include "korvanta/assets/png_info.h"

#include "korvanta/common/hash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace korvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;

// PNG stores numbers with the highest byte first: 256 becomes 0, 0, 1, 0.
void put_u32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // Marks the type field, after the length, because the checksum covers type and data but not
    // the length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // Computed after both inserts, since they may move the buffer. For an empty chunk such as IEND
    // the length is 0 and the checksum still covers the four type bytes.
    put_u32(out, static_cast<std::uint32_t>(crc32(0, &out[start], static_cast<uInt>(data.size() + 4))));
}

// A real, decodable 8-bit PNG of the given size and colour type; `shade` makes files differ.
Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t shade = 0, std::uint8_t colour_type = 2) {
    // Samples per pixel: 3 for RGB, 2 for grey with alpha, 4 for RGBA and 1 otherwise.
    const std::size_t samples = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each PNG row begins with a filter byte, 0 for none. A 16 by 16 RGB tile thus has 16 * (1
        // + 48) = 784 raw bytes.
        raw.push_back(0);
        raw.insert(raw.end(), width * samples, shade);
    }
    // Reserves the worst case. `compress` then writes the real length to `packed_size`, and the
    // resize drops the unused tail, which would otherwise end up in the chunk.
    Bytes packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packed_size = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packed_size);
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_u32(header, width);
    put_u32(header, height);
    // Bit depth 8, the colour type, then compression, filter and interlace methods, all 0.
    header.insert(header.end(), {8, colour_type, 0, 0, 0});
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

// Owns synthetic tiles and hands out a table of views on them.
struct Tiles {
    std::vector<Bytes> files;
    void add(std::size_t count, std::uint32_t width, std::uint32_t height) {
        // The shade is the running file number cut to 8 bits, so tiles differ across calls too,
        // but repeat after 256.
        for (std::size_t i = 0; i < count; ++i) files.push_back(png(width, height, static_cast<std::uint8_t>(files.size())));
    }
    TileTable table() const {
        TileTable t;
        // Adds views, not copies, so this object must outlive the tables made from it.
        for (const auto& f : files) t.emplace_back(f);
        return t;
    }
};

// Leaves everything but the id at its default, so bundles built from two kinds differ by id alone.
states::PatchState kind(const char* id) {
    states::PatchState state;
    state.id = id;
    return state;
}

// The files of a class as bytes, in class order.
std::vector<Bytes> class_files(const PatchBundle& bundle, std::size_t key) {
    std::vector<Bytes> files;
    // Stops at `count`, because `get` wraps larger indices and would deliver the same images
    // again.
    for (std::size_t i = 0; i < bundle.count(key); ++i) files.push_back(bundle.get(key, i)->data);
    return files;
}

TEST(PatchCatalogue, ListsDustHairsAndScratchesWithTheirDefaults) {
    const auto& definitions = patch_bundle_definitions();
    ASSERT_EQ(definitions.size(), 3u);
    const states::PatchState defaults;
    const char* ids[] = {"dust", "hairs", "scratches"};
    const char* names[] = {"Dust", "Hairs", "Scratches"};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& d = definitions[k];
        EXPECT_EQ(d.state.id, ids[k]);
        EXPECT_EQ(d.state.name, names[k]);
        EXPECT_TRUE(d.state.enabled);
        EXPECT_EQ(d.tag, 0);
        EXPECT_EQ(d.types, (std::vector<int>{0, 1}));
        EXPECT_EQ(d.state.amount_factor, 1.0f);
        EXPECT_EQ(d.state.reference_size, 3840);
        EXPECT_EQ(d.state.negative_balance.value, defaults.negative_balance.value);
        EXPECT_EQ(d.state.opacity.value, 100.0f);
        EXPECT_EQ(d.state.chromaticity.value, 100.0f);
        EXPECT_EQ(d.state.amount.max, 128.0f);
        EXPECT_EQ(d.state.amount.out_max, 128.0f);
    }
    // Dust and hairs keep the usual values; scratches are checked separately below, with half the
    // amount and an output scale that ends at 1 instead of 2.
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(definitions[k].state.amount.value, 4.0f);
        EXPECT_EQ(definitions[k].state.size_balance.value, 50.0f);
        EXPECT_EQ(definitions[k].state.scale.value, 50.0f);
        EXPECT_EQ(definitions[k].state.scale.out_max, 2.0f);
        EXPECT_EQ(definitions[k].state.switches, (std::array<bool, 4>{true, true, true, true}));
    }
    const auto& scratches = definitions[2].state;
    EXPECT_EQ(scratches.amount.value, 2.0f);
    EXPECT_EQ(scratches.size_balance.value, 25.0f);
    EXPECT_EQ(scratches.scale.value, 20.0f);
    EXPECT_EQ(scratches.scale.out_min, 0.0f);
    EXPECT_EQ(scratches.scale.out_max, 1.0f);
    EXPECT_EQ(scratches.switches, (std::array<bool, 4>{true, true, false, false}));
}

TEST(PatchCatalogue, TileTablesHoldTheirFilesInTableOrder) {
    // A block of consecutive tiles of one size in the table.
    struct Run {
        std::size_t count;
        std::uint32_t width, height;
    };
    const std::vector<std::vector<Run>> runs{
        {{200, 128, 128}, {200, 16, 16}, {200, 32, 32}, {200, 64, 64}},
        {{200, 128, 128}, {200, 256, 256}, {200, 64, 64}},
        {{50, 256, 1024}, {50, 64, 128}, {50, 128, 256}, {50, 128, 512}},
    };
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const auto& tiles = *patch_bundle_definitions()[k].tiles;
        // Runs on across the blocks, so it ends at the number of tiles expected: 800, 600 and 200
        // for the three kinds.
        std::size_t at = 0;
        for (const auto& run : runs[k]) {
            for (std::size_t i = 0; i < run.count; ++i, ++at) {
                // Guards the index below if a table is shorter than its blocks.
                ASSERT_LT(at, tiles.size());
                const auto info = read_png_info(tiles[at]);
                ASSERT_TRUE(info) << k << " " << at;
                EXPECT_EQ(info->width, run.width) << k << " " << at;
                EXPECT_EQ(info->height, run.height) << k << " " << at;
                EXPECT_EQ(info->bit_depth, 8);
                EXPECT_EQ(info->colour_type, 2);
                EXPECT_EQ(info->interlace, 0);
                EXPECT_EQ(std::count(info->chunks.begin(), info->chunks.end(), "tEXt"), 1);
                EXPECT_EQ(std::count(info->chunks.begin(), info->chunks.end(), "pHYs"), 0);
            }
        }
        // Catches extra tiles after the last block, which the loop would not visit.
        EXPECT_EQ(at, tiles.size());
    }
}

TEST(PatchCatalogue, CopiesShareTheTileTable) {
    const PatchBundleDefinition copy = patch_bundle_definitions()[1];
    EXPECT_EQ(copy.tiles, patch_bundle_definitions()[1].tiles);
    EXPECT_EQ(copy.state.id, "hairs");
    EXPECT_EQ(copy.types, patch_bundle_definitions()[1].types);
}

TEST(PatchRepository, ListsTheKindsInCatalogueOrder) {
    const auto& repository = *get_patch_repository();
    // The values fill 64 bits, and braces forbid narrowing, so this needs a 64-bit size_t to
    // compile.
    const std::vector<std::size_t> expected{2060808489069042917ull, 8835026081158019262ull, 2778541856843375705ull};
    EXPECT_EQ(repository.get_ids_by_types({}), expected);
    EXPECT_EQ(repository.get_ids_by_types({1}), expected);
    // Three kinds with two matching types each are listed twice, giving 6.
    EXPECT_EQ(repository.get_ids_by_types({0, 1}).size(), 6u);
    EXPECT_TRUE(repository.get_ids_by_types({7}).empty());
    EXPECT_FALSE(repository.get(fnv1a64("grain")));
    // Asked again to show that the failed lookup above added no entry.
    EXPECT_EQ(repository.get_ids_by_types({}), expected);
}

TEST(PatchRepository, BuiltInBundlesHaveTheirSizeClasses) {
    const auto& repository = *get_patch_repository();
    const struct {
        const char* id;
        // Keys are pixel areas in ascending order, whatever the table order: dust tiles of 16, 32,
        // 64 and 128 pixels square give 256, 1024, 4096 and 16384, although the 128 pixel tiles
        // come first.
        std::vector<std::size_t> keys;
        std::size_t per_class;
    } cases[] = {
        {"dust", {256, 1024, 4096, 16384}, 200},
        {"hairs", {4096, 16384, 65536}, 200},
        {"scratches", {8192, 32768, 65536, 262144}, 50},
    };
    for (const auto& c : cases) {
        const auto bundle = repository.get(fnv1a64(c.id));
        ASSERT_TRUE(bundle) << c.id;
        EXPECT_EQ(bundle->get_state().id, c.id);
        EXPECT_EQ(bundle->get_types(), (std::vector<int>{0, 1}));
        EXPECT_EQ(bundle->get_ids(), c.keys) << c.id;
        for (const std::size_t key : c.keys) EXPECT_EQ(bundle->count(key), c.per_class) << c.id << " " << key;
    }
    // Asking for a class that the bundle lacks counts 0 and is no error.
    EXPECT_EQ(repository.get(fnv1a64("hairs"))->count(256), 0u);
}

TEST(PatchRepository, DustImagesCarryTheirKindAndEncodedFile) {
    const auto bundle = get_patch_repository()->get(fnv1a64("dust"));
    ASSERT_TRUE(bundle);
    for (const std::size_t key : bundle->get_ids()) {
        for (std::size_t i = 0; i < bundle->count(key); ++i) {
            const auto& image = bundle->get(key, i);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->type_hash, fnv1a64("dust"));
            // Four channels are reported even though the stored files are RGB.
            EXPECT_EQ(image->channels, 4u);
            EXPECT_EQ(image->tag, 0);
            EXPECT_EQ(image->width * image->height, key);
            ASSERT_GE(image->data.size(), 8u);
            // The second byte of a PNG signature, which shows that `data` holds the encoded file
            // and not decoded pixels.
            EXPECT_EQ(image->data[1], 'P');
            EXPECT_TRUE(read_png_info(image->data));
        }
    }
}

TEST(PatchBundle, GetWrapsTheIndexAndMissesWithAnEmptyImage) {
    Tiles tiles;
    tiles.add(4, 16, 16);
    const PatchBundle bundle(kind("dust"), tiles.table(), 0, {0});
    // With four images, index 7 wraps to 7 % 4 = 3. Comparing the results directly shows that it
    // is the same image, not an equal one.
    EXPECT_EQ(bundle.get(256, 4 + 3), bundle.get(256, 3));
    // The largest size_t is one less than a multiple of 4, so it also wraps to 3.
    EXPECT_EQ(bundle.get(256, std::numeric_limits<std::size_t>::max()), bundle.get(256, 3));
    EXPECT_FALSE(bundle.get(1024, 0));
    const PatchBundle empty(kind("dust"), {}, 0, {0});
    EXPECT_TRUE(empty.get_ids().empty());
    EXPECT_FALSE(empty.get(256, 0));
    EXPECT_EQ(empty.count(256), 0u);
    // A class limit of 0 leaves the class in place but empty: no image, and no division by 0.
    const PatchBundle no_room(kind("dust"), tiles.table(), 0, {0}, 0);
    EXPECT_EQ(no_room.get_ids(), (std::vector<std::size_t>{256}));
    EXPECT_EQ(no_room.count(256), 0u);
    EXPECT_FALSE(no_room.get(256, 5));
}

TEST(PatchBundle, ShortClassesRepeatTheirTilesInTableOrder) {
    Tiles tiles;
    tiles.add(3, 16, 16);
    tiles.add(5, 32, 32);
    // The class of three is filled up to the five of the larger class; the 5 passed here is the
    // tag.
    const PatchBundle bundle(kind("dust"), tiles.table(), 5, {0});
    EXPECT_EQ(bundle.get_ids(), (std::vector<std::size_t>{256, 1024}));
    EXPECT_EQ(bundle.count(256), 5u);
    EXPECT_EQ(bundle.count(1024), 5u);
    // The small class holds tiles 1, 2, 3, 1, 2 in some order.
    auto small = class_files(bundle, 256);
    std::vector<Bytes> expected{tiles.files[0], tiles.files[1], tiles.files[2], tiles.files[0], tiles.files[1]};
    // Only the content is fixed by this test, not the order after shuffling, so both lists are
    // sorted.
    std::ranges::sort(small);
    std::ranges::sort(expected);
    EXPECT_EQ(small, expected);
    // Repeats are images of their own.
    std::set<const states::PatchImage*> distinct;
    for (std::size_t i = 0; i < 5; ++i) distinct.insert(bundle.get(256, i).get());
    // A set of pointers: five different addresses mean that a repeated tile was not stored as one
    // shared image.
    EXPECT_EQ(distinct.size(), 5u);
    EXPECT_EQ(bundle.get(256, 0)->tag, 5);
}

TEST(PatchBundle, KeepsAtMostTheGroupLimitInTableOrder) {
    Tiles tiles;
    tiles.add(600, 8, 8);
    // No class limit is passed, so the default one applies: 512 of the 600 tiles stay and the last
    // 88 are dropped.
    const PatchBundle bundle(kind("dust"), tiles.table(), 0, {0});
    ASSERT_EQ(bundle.count(64), 512u);
    auto kept = class_files(bundle, 64);
    std::vector<Bytes> first(tiles.files.begin(), tiles.files.begin() + 512);
    // Shades repeat after 256 tiles, so equal files occur. Sorting both lists compares how often
    // each occurs as well as which ones do.
    std::ranges::sort(kept);
    std::ranges::sort(first);
    EXPECT_EQ(kept, first);
}

TEST(PatchBundle, TilesOfEqualAreaShareAClass) {
    Tiles tiles;
    tiles.add(2, 64, 256);
    tiles.add(2, 128, 128);
    const PatchBundle bundle(kind("scratches"), tiles.table(), 0, {0});
    // 64 * 256 and 128 * 128 are both 16384, so the shape of a tile plays no part in its class.
    EXPECT_EQ(bundle.get_ids(), (std::vector<std::size_t>{16384}));
    EXPECT_EQ(bundle.count(16384), 4u);
}

TEST(PatchBundle, SkipsTilesTheLoaderRefuses) {
    Tiles tiles;
    tiles.add(2, 16, 16);
    tiles.files.push_back({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    tiles.files.push_back(png(16, 16, 9, 4));  // grey with alpha: two channels
    // A good tile after the refused ones shows that loading goes on past them, which gives 2 + 1 =
    // 3 images.
    tiles.add(1, 16, 16);
    const PatchBundle bundle(kind("dust"), tiles.table(), 0, {0});
    EXPECT_EQ(bundle.get_ids(), (std::vector<std::size_t>{256}));
    EXPECT_EQ(bundle.count(256), 3u);
    Tiles broken;
    broken.files.push_back({1, 2, 3});
    // A class exists only if some tile was accepted for it, so a table of refused tiles gives no
    // keys.
    EXPECT_TRUE(PatchBundle(kind("dust"), broken.table(), 0, {0}).get_ids().empty());
}

// The classes are shuffled in an order fixed by the kind and the class, so that a frame's damage
// picks the same tiles in every process.
TEST(PatchBundle, ClassesAreShuffledTheSameWayForTheSameKind) {
    Tiles tiles;
    // 200 stays below the 256 shades, so every tile has its own bytes and any change of order can
    // be seen.
    tiles.add(200, 4, 4);
    const auto table = tiles.table();
    // All three bundles use one table, so a difference between them can come only from the kind.
    const PatchBundle a(kind("dust"), table, 0, {0}), b(kind("dust"), table, 0, {0}), c(kind("hairs"), table, 0, {0});
    EXPECT_EQ(class_files(a, 16), class_files(b, 16));
    EXPECT_NE(class_files(a, 16), class_files(c, 16));
    // Shows that the tiles really left table order; without this, a bundle that did not shuffle
    // would pass the first comparison.
    EXPECT_NE(class_files(a, 16), tiles.files);
}

}  // namespace
}  // namespace korvanta
