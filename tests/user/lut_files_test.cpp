/*
 * Checks how profile LUT files are read: XMP metadata is parsed, the listed payloads are decoded
 * and deciphered, and what is left stays available as attributes. A film file yields up to three
 * payloads and a camera file one. Given a cache folder, a read also leaves a copy there, made of
 * one metadata file and one enciphered file per payload, which serves later reads while it is
 * intact and matches the source. Several tests delete the source file after a read, so that the
 * next success can only come from that copy.
 */
#include "korvanta/user/lut_files.h"

#include "korvanta/common/hash.h"
#include "lut_fixture.h"
#include "small_stack.h"
#include "temp_folder.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

namespace korvanta {
namespace {

using testing::make_lut_png;
using testing::TempFolder;
using testing::test_key;
using testing::write_lut_file;

constexpr const char* mlut_prefix = "Xmp.Korvanta.mlutAttributes.undo[1]/rdf:";
// Left open on purpose: callers append the index and the closing bracket, as in "1]". XMP array
// indices start at 1, while the payload vector starts at 0.
constexpr const char* payload_key = "Xmp.Korvanta.mlutClutList.undo[1]/rdf:clutList[";

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Counts direct entries without descending into subfolders; a missing folder throws.
std::size_t file_count(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// The id differs from the caption, and 2 and 0.75 differ from the fallbacks 0 and 1.0, so a getter
// that reads the wrong attribute or falls back is noticed.
const std::vector<std::pair<std::string, std::string>> film_attributes = {
    {"nsid", "kodak-vision3-250d"}, {"nscaption", "Vision3 250D"}, {"nsexpandBlendingMode", "2"}, {"nsexpandImpact", "0.75"}};

class LutFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Different seeds give different images, so swapped payloads do not compare equal.
        payloads = {make_lut_png(8, 1), make_lut_png(8, 2), make_lut_png(8, 3)};
        // Created up front so that tests can count its entries even when a read writes nothing.
        std::filesystem::create_directories(cache_dir());
    }
    std::string cache_dir() const { return folder.path("cache"); }

    TempFolder folder;
    std::vector<std::vector<std::uint8_t>> payloads;
};

TEST_F(LutFilesTest, MlutPayloadsDecipherInDocumentOrder) {
    const std::string path = folder.path("film.mlut");
    // One cipher object enciphers all payloads in turn, so the reader has to decipher them in the
    // same order.
    write_lut_file(path, false, film_attributes, payloads);
    const auto record = read_mlut(path, test_key(), "");
    ASSERT_TRUE(record.has_value()) << record.error().message();
    EXPECT_EQ(record->payloads, payloads);
    EXPECT_EQ(record->path, path);
    EXPECT_EQ(record->get_id(), "kodak-vision3-250d");
    EXPECT_EQ(record->get_caption(), "Vision3 250D");
    EXPECT_EQ(record->get_expand_blending_mode(), 2);
    EXPECT_FLOAT_EQ(record->get_expand_impact(), 0.75f);
    // A payload that was deciphered is taken out of the attributes; ordinary attributes stay.
    EXPECT_FALSE(record->attributes.contains(std::string(payload_key) + "1]"));
    EXPECT_TRUE(record->attributes.contains(std::string(mlut_prefix) + "nsid"));
    // This read must leave the cache folder untouched.
    EXPECT_EQ(file_count(cache_dir()), 0u);
}

TEST_F(LutFilesTest, FourthEntryStaysAnAttribute) {
    const std::string path = folder.path("film.mlut");
    auto four = payloads;
    four.push_back(make_lut_png(8, 4));
    write_lut_file(path, false, film_attributes, four);
    const auto record = read_mlut(path, test_key(), "");
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->payloads.size(), 3u);
    // Just three entries are taken as payloads; the fourth keeps its enciphered text under its own
    // key and causes no error.
    EXPECT_TRUE(record->attributes.contains(std::string(payload_key) + "4]"));
}

TEST_F(LutFilesTest, MetadataAloneKeepsPayloadsAsText) {
    const std::string path = folder.path("film.mlut");
    write_lut_file(path, false, film_attributes, payloads);
    // Takes no key, so nothing can be deciphered: the payloads stay behind as attribute text.
    const auto record = read_mlut_metadata(path);
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->payloads.empty());
    for (int n = 1; n <= 3; ++n) {
        const auto found = record->attributes.find(std::string(payload_key) + std::to_string(n) + "]");
        ASSERT_NE(found, record->attributes.end()) << n;
        EXPECT_FALSE(found->second->toString().empty());
    }
}

TEST_F(LutFilesTest, ClutUsesTheListPropertyForItsOnePayload) {
    const std::string path = folder.path("camera.clut");
    // The camera file stores its payload in the same list property as a film file. Its first entry
    // is used and the second remains an attribute, while the named attributes sit under a property
    // of their own.
    write_lut_file(path, true, {{"nsid", "arri"}}, {payloads[0], payloads[1]});
    const auto record = read_clut(path, test_key(), "");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->payload, payloads[0]);
    EXPECT_TRUE(record->attributes.contains(std::string(payload_key) + "2]"));
    EXPECT_TRUE(record->attributes.contains("Xmp.Korvanta.clutAttributes.undo[1]/rdf:nsid"));
}

TEST_F(LutFilesTest, OpenAndParseFailures) {
    const std::string missing = folder.path("missing.mlut");
    // The kind ("mlut" or "clut") and the path are part of the message. Failing to open gives 602,
    // failing to parse 604.
    EXPECT_EQ(read_mlut(missing, test_key(), "").error().message(), "mlut xmp file " + missing + " could not be opened or found");
    EXPECT_EQ(read_clut(missing, test_key(), "").error().code.value(), 602);
    const std::string garbage = folder.write("garbage.clut", "<not xmp");
    const auto error = read_clut(garbage, test_key(), "").error();
    EXPECT_EQ(error.code.value(), 604);
    EXPECT_EQ(error.message(), "clut xmp file " + garbage + " could not be parsed");
    const auto empty = read_clut(folder.write("empty.clut", ""), test_key(), "");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->payload.empty());
    EXPECT_TRUE(empty->attributes.empty());
}

TEST(MlutDataTest, Fallbacks) {
    const auto text = [](const char* value) { return XmpValue(std::make_shared<Exiv2::XmpTextValue>(value)); };
    struct Case {
        const char* name;
        XmpAttributes attributes;
        std::string path;
        std::string id;
    };
    // The id falls back from nsid to the caption to the file name without its last extension:
    // "/data/LUTs/abc.v2.mlut" gives "abc.v2". "/a/" has nothing after the separator, so the id is
    // empty.
    const Case cases[] = {
        {"id", {{std::string(mlut_prefix) + "nsid", text("x")}, {std::string(mlut_prefix) + "nscaption", text("C")}}, "/a/b.mlut", "x"},
        {"caption", {{std::string(mlut_prefix) + "nscaption", text("C")}}, "/a/b.mlut", "C"},
        {"stem", {{std::string(mlut_prefix) + "nscaption", text("")}}, "/data/LUTs/abc.v2.mlut", "abc.v2"},
        {"no separator", {}, "abc", "abc"},
        {"nothing", {}, "/a/", ""},
    };
    for (const Case& c : cases) {
        const MlutData data{c.path, "", c.attributes, {}};
        EXPECT_EQ(data.get_id(), c.id) << c.name;
        // None of the cases sets the expand attributes, so the defaults of 0 and 1.0 must appear.
        EXPECT_EQ(data.get_expand_blending_mode(), 0);
        EXPECT_EQ(data.get_expand_impact(), 1.0f);
    }
}

TEST_F(LutFilesTest, CacheCopyIsWrittenAndPreferred) {
    const std::string path = folder.path("film.mlut");
    write_lut_file(path, false, film_attributes, payloads);
    // With or without a trailing slash the folder must lead to the same file names. Emptying it
    // first forces the second round to write its own copy.
    for (const std::string& dir : std::vector<std::string>{cache_dir(), cache_dir() + "/"}) {
        std::filesystem::remove_all(cache_dir());
        std::filesystem::create_directories(cache_dir());
        ASSERT_TRUE(read_mlut(path, test_key(), dir).has_value());
        // The copy is named after the hash of the path, not of the content, so a replaced file
        // maps to the same names.
        const std::string base = cache_dir() + "/mlut_" + std::to_string(fnv1a64(path));
        ASSERT_TRUE(std::filesystem::exists(base + ".meta")) << dir;
        // One ".meta" file and three ".clutN" files.
        EXPECT_EQ(file_count(cache_dir()), 4u);
        // Each payload file starts its own chain.
        for (std::size_t i = 0; i < 3; ++i) {
            std::vector<std::uint8_t> plain;
            // A new cipher for each file, unlike the source, where one runs through all payloads;
            // a single cached file can thus be deciphered alone.
            BlowfishCipher(test_key()).decrypt(read_bytes(base + ".clut" + std::to_string(i)), plain);
            EXPECT_EQ(plain, payloads[i]) << i;
        }
        const auto meta = nlohmann::json::parse(read_bytes(base + ".meta"));
        EXPECT_EQ(meta["lut_count"], 3);
        // `read_mlut_metadata` still counts the three payload texts as attributes; the copy's
        // metadata leaves them out.
        EXPECT_EQ(meta["meta"].size(), read_mlut_metadata(path)->attributes.size() - 3);
    }
    // The copy serves later reads, also without the file; its attributes come back as text.
    std::filesystem::remove(path);
    const auto cached = read_mlut(path, test_key(), cache_dir());
    ASSERT_TRUE(cached.has_value()) << cached.error().message();
    EXPECT_EQ(cached->payloads, payloads);
    EXPECT_EQ(cached->get_id(), "kodak-vision3-250d");
    EXPECT_FLOAT_EQ(cached->get_expand_impact(), 0.75f);
    // The copy stores values as text, so the original XMP types are lost and getters must convert
    // from text.
    for (const auto& [key, value] : cached->attributes) EXPECT_EQ(value->typeId(), Exiv2::xmpText) << key;
}

TEST_F(LutFilesTest, ReplacedFileIsReadAfresh) {
    const std::string path = folder.path("camera.clut");
    write_lut_file(path, true, {{"nsid", "a"}}, {payloads[0]});
    ASSERT_EQ(read_clut(path, test_key(), cache_dir())->payload, payloads[0]);
    // The extra caption changes the file's size, so the replacement can be noticed even if both
    // writes fall within one timestamp step.
    write_lut_file(path, true, {{"nsid", "a"}, {"nscaption", "longer now"}}, {payloads[1]});
    EXPECT_EQ(read_clut(path, test_key(), cache_dir())->payload, payloads[1]);
}

// A damaged copy is only a missing one: the file is read again and the copy rewritten, so that
// the next read is served from the copy even without the file.
TEST_F(LutFilesTest, DamagedCopiesAreOnlyMissingOnes) {
    const std::string path = folder.path("film.mlut");
    write_lut_file(path, false, film_attributes, payloads);
    const std::string base = cache_dir() + "/mlut_" + std::to_string(fnv1a64(path));
    const auto write = [](const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
    // Splices the raw text in right after the opening brace, giving for example {"lut_count":
    // 1e300, ...}. Going through a JSON value would not keep spellings such as 2^64. The old key
    // is erased first so that it does not occur twice.
    const auto meta_with = [&](const char* key, const std::string& number) {
        auto meta = nlohmann::json::parse(read_bytes(base + ".meta"));
        meta.erase(key);
        std::string text = meta.dump();
        text.insert(1, "\"" + std::string(key) + "\": " + number + ", ");
        write(base + ".meta", text);
    };
    // Reads everything before writing, since opening for output truncates the file. The file must
    // hold at least `bytes` bytes.
    const auto cut = [&](const std::string& file, std::size_t bytes) {
        const auto content = read_bytes(file);
        write(file, std::string(content.begin(), content.end() - static_cast<std::ptrdiff_t>(bytes)));
    };
    // The damage is a deferred function because the copy it alters exists only after the first
    // read of each round.
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    // The numeric cases lie outside what 64-bit integers hold; 2^64 is one above the largest
    // unsigned value. Cutting 8 bytes removes one whole Blowfish block, so the rest still
    // deciphers without a partial block.
    const Case cases[] = {
        {"truncated metadata", [&] { cut(base + ".meta", 10); }},
        {"garbage metadata", [&] { write(base + ".meta", "\x89PNG\x01\x02"); }},
        {"metadata nested 100000 deep", [&] { write(base + ".meta", std::string(100000, '[') + std::string(100000, ']')); }},
        {"no attributes, no hashes", [&] { write(base + ".meta", R"({"meta": []})"); }},
        {"no payloads", [&] { write(base + ".meta", R"({"meta": [], "lut_count": 0, "payload_hashes": []})"); }},
        {"size 1e300", [&] { meta_with("source_size", "1e300"); }},
        {"time -1e300", [&] { meta_with("source_mtime_ns", "-1e300"); }},
        {"count 1e300", [&] { meta_with("lut_count", "1e300"); }},
        {"count 2^64", [&] { meta_with("lut_count", "18446744073709551616"); }},
        {"hash as text", [&] { meta_with("payload_hashes", R"(["1", "2", "3"])"); }},
        {"payload file missing", [&] { std::filesystem::remove(base + ".clut1"); }},
        {"payload cut by a block", [&] { cut(base + ".clut2", 8); }},
        {"payload changed", [&] {
             auto content = read_bytes(base + ".clut0");
             // Flips one bit and keeps the length, so only a check of the content can notice it.
             content[content.size() / 2] ^= 0x40;
             write(base + ".clut0", std::string(content.begin(), content.end()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round removed the source, so each round writes it again and then makes an
        // intact copy to damage.
        write_lut_file(path, false, film_attributes, payloads);
        ASSERT_TRUE(read_mlut(path, test_key(), cache_dir()).has_value());
        c.damage();
        // With little stack, a parser that recursed once per level would overflow on the
        // 100000-deep metadata.
        testing::run_on_small_stack([&] {
            const auto reread = read_mlut(path, test_key(), cache_dir());
            // An ASSERT inside a lambda leaves only the lambda; the round goes on with the steps
            // below.
            ASSERT_TRUE(reread.has_value()) << reread.error().message();
            EXPECT_EQ(reread->payloads, payloads);
        });
        // Without the source, this read succeeds only if the previous one replaced the damaged
        // copy.
        std::filesystem::remove(path);
        const auto cached = read_mlut(path, test_key(), cache_dir());
        ASSERT_TRUE(cached.has_value()) << cached.error().message();
        EXPECT_EQ(cached->payloads, payloads);
        EXPECT_EQ(cached->get_id(), "kodak-vision3-250d");
    }
}

TEST_F(LutFilesTest, ParsesRunSideBySide) {
    const std::string path = folder.path("film.mlut");
    write_lut_file(path, false, film_attributes, payloads);
    std::vector<std::thread> threads;
    // Threads count matches here instead of asserting. A failed read turns into an empty
    // `MlutData`, which does not match and is not counted, so 4 threads of 10 reads must reach 40.
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                if (read_mlut(path, test_key(), "").value_or(MlutData{}).payloads == payloads) ++good;
        });
    // The threads hold references to locals, so all must be joined before the count is read and
    // the test returns.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 40);
}

}  // namespace
}  // namespace korvanta
