/*
 * Checks how film and camera records are read from JSON documents, written back, and carried
 * through MessagePack blobs. There are two stages: decode_record_blob() turns bytes into a
 * document, and a record's constructor turns the document into fields. Malformed bytes surface as
 * parse errors in the first stage, wrong types and ranges as type or range errors in the second.
 * The film tests start from minimal_film(), change some keys and look for a value, a default or an
 * exception. A table at the end covers which local paths count as inside the folder.
 */
#include "korvanta/user/camera/profile_info.h"
#include "korvanta/user/film/profile_info.h"

#include "korvanta/common/parse_limits.h"
#include "small_stack.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstring>

namespace korvanta::platform {
namespace {

using nlohmann::json;

// Builds a fresh document on each call, so a test can erase or overwrite keys without affecting
// another. Keys such as local_path and expand_mode are left out because the record has defaults
// for them.
json minimal_film() {
    return {{"id", "kodak:5219"}, {"author", "a"}, {"caption", "Vision3 500T"}, {"maintainer", "m"}, {"revision", 3},
            {"url", "https://x"}, {"file_size", 1234}, {"datetime", 1700000000}};
}

TEST(FilmProfileInfoTest, ReadingTable) {
    struct Case {
        const char* name;
        json document;
        const char* error;  ///< substring of the exception text; null: reads
    };
    json without_datetime = minimal_film();
    without_datetime.erase("datetime");
    // "exports" may be absent, but once present it needs both of its numbers: the lookup of
    // "files" then yields null, which the number conversion refuses.
    json exports_count_only = minimal_film();
    exports_count_only["exports"] = {{"count", 1}};
    json text_revision = minimal_film();
    text_revision["revision"] = "3";
    json full = minimal_film();
    // "extra" is a key the record does not know; the row shows that such keys are passed over.
    full.update({{"local_path", "/LUTs/film/a.mlut"}, {"expand_mode", 2}, {"expand_impact", 0.5}, {"is_published", true},
                 {"exports", {{"count", 4}, {"files", 5}}}, {"ISO_index", 7}, {"extra", "ignored"}});
    const Case cases[] = {
        {"minimal", minimal_film(), nullptr},
        {"full", full, nullptr},
        {"no datetime", without_datetime, "datetime"},
        {"exports without files", exports_count_only, "type must be number, but is null"},
        {"revision as text", text_revision, "type must be number, but is string"},
    };
    for (const Case& c : cases) {
        if (c.error) {
            try {
                // Built only for its exception; reaching the next line means the bad document was
                // accepted.
                film::ProfileInfo record(c.document);
                ADD_FAILURE() << c.name << " read";
            } catch (const json::exception& e) {
                // Only a part of the text is compared, because the library puts its own exception
                // id in front of the message.
                EXPECT_NE(std::strstr(e.what(), c.error), nullptr) << c.name << ": " << e.what();
            }
        } else {
            EXPECT_NO_THROW(film::ProfileInfo record(c.document)) << c.name;
        }
    }
}

TEST(FilmProfileInfoTest, DefaultsOfAbsentKeys) {
    const film::ProfileInfo record(minimal_film());
    EXPECT_EQ(record.local_path, "");
    // The default is -1 and not 0, so an absent mode can be told from a document that says 0.
    EXPECT_EQ(record.expand_mode, -1);
    EXPECT_EQ(record.expand_impact, 0.0f);
    EXPECT_TRUE(record.is_video_enabled);
    EXPECT_TRUE(record.is_photo_enabled);
    EXPECT_FALSE(record.is_published);
    EXPECT_EQ(record.revision, 3);
    EXPECT_EQ(record.file_size, 1234u);
}

TEST(FilmProfileInfoTest, WrittenRecordReadsBackBitForBit) {
    film::ProfileInfo record(minimal_film());
    // 0.1f has no exact binary form, but widening it to double and narrowing it again gives the
    // same bits, so exact equality can be asked for below.
    record.expand_impact = 0.1f;
    record.expand_mode = 3;
    record.local_path = "/LUTs/film/x.mlut";
    record.exports = {9, 10};
    // 2^40 does not fit in 32 bits, so a narrower step anywhere on the way would show; the
    // negative updated_at does the same for the sign.
    record.file_size = 1ull << 40;
    record.updated_at = -5;
    json written;
    record.to_json(written);
    EXPECT_TRUE(written["revision"].is_number_integer());
    // is_number_integer() holds for signed and unsigned numbers alike, is_number_unsigned() only
    // for the unsigned kind, so this is the stricter check.
    EXPECT_TRUE(written["file_size"].is_number_unsigned());
    EXPECT_TRUE(written["expand_impact"].is_number_float());
    // Through the blob encoding, as the storages keep it.
    const auto blob = json::to_msgpack(written);
    const film::ProfileInfo back(decode_record_blob(blob.data(), blob.size()));
    EXPECT_EQ(back, record);
}

TEST(RecordBlobTest, TrailingByteFailsToDecode) {
    auto blob = json::to_msgpack(minimal_film());
    EXPECT_NO_THROW(decode_record_blob(blob.data(), blob.size()));
    // A zero byte is a complete MessagePack value of its own, the integer 0. The first document
    // still decodes whole, so the error has to come from checking that nothing follows it.
    blob.push_back(0);
    EXPECT_THROW(decode_record_blob(blob.data(), blob.size()), json::parse_error);
}

// Integers from outside: out of their field's range or not finite is an error, never a cast.
TEST(FilmProfileInfoTest, IntegersOutOfRangeAreErrors) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Several rows sit just past a limit: 2147483648 is one more than a signed 32-bit integer
    // holds, 4294967296 is 2^32, and -2147483649 is one below the signed minimum. 1.9e19 exceeds
    // 2^64 - 1 (about 1.845e19) and 9.3e18 exceeds 2^63 - 1 (about 9.22e18).
    const std::pair<const char*, json> refused[] = {
        {"revision", 1e300},  {"revision", nan},           {"revision", -inf},          {"revision", 2147483648.0},
        {"revision", 1ll << 31}, {"file_size", -1},       {"file_size", 1.9e19},       {"datetime", 9.3e18},
        {"ISO_index", -1},    {"download_count", 4294967296ull}, {"expand_mode", -2147483649.0},
    };
    for (const auto& [key, value] : refused) {
        json document = minimal_film();
        document[key] = value;
        // dump() writes NaN and infinity as null, so a failure in those rows prints "revision =
        // null".
        EXPECT_THROW(film::ProfileInfo record(document), json::out_of_range) << key << " = " << value.dump();
        // The same through the blob, as the storages read it (NaN and infinity survive MessagePack).
        const auto blob = json::to_msgpack(document);
        EXPECT_THROW(film::ProfileInfo record(decode_record_blob(blob.data(), blob.size())), json::out_of_range) << key;
    }
    json document = minimal_film();
    document["exports"] = {{"count", 1e300}, {"files", 1}};
    EXPECT_THROW(film::ProfileInfo record(document), json::out_of_range);
    EXPECT_THROW(camera::ProfileInfo(json{{"revision", nan}}), json::out_of_range);

    // In range, a float is truncated as before; the edges of the range read.
    document = minimal_film();
    // The 64-bit minimum is built by subtraction because 9223372036854775808 does not fit in a
    // long long literal before the sign is applied.
    document.update({{"revision", 2147483647}, {"file_size", 18446744073709551615ull}, {"datetime", -9223372036854775807ll - 1},
                     {"ISO_index", 7.9}, {"expand_mode", -2147483648.0}});
    const film::ProfileInfo record(document);
    EXPECT_EQ(record.revision, 2147483647);
    EXPECT_EQ(record.file_size, 18446744073709551615ull);
    EXPECT_EQ(record.datetime, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(record.ISO_index, 7u);
    EXPECT_EQ(record.expand_mode, std::numeric_limits<std::int32_t>::min());
}

// A blob of 10,000 nested arrays or maps fails to decode on a render thread's stack.
TEST(RecordBlobTest, DeepNestingFailsToDecode) {
    // Each byte opens one more level, so about 10 kB describe 10,000 levels.
    std::vector<std::uint8_t> arrays(10000, 0x91);  // fixarray of one element
    arrays.push_back(0x00);
    std::vector<std::uint8_t> maps;
    for (int i = 0; i < 10000; ++i) maps.insert(maps.end(), {0x81, 0xa1, 'a'});  // {"a": ...}
    maps.push_back(0x00);
    // Exactly as many levels as the limit allows. It must still decode, which makes the limit
    // inclusive.
    std::vector<std::uint8_t> at_bound(max_nesting_depth, 0x91);
    at_bound.push_back(0x00);
    // A stack overflow would end the process instead of throwing, so the small stack makes a
    // decoder that recurses per level fail visibly.
    testing::run_on_small_stack([&] {
        for (const auto* blob : {&arrays, &maps}) {
            try {
                (void)decode_record_blob(blob->data(), blob->size());
                ADD_FAILURE() << "decoded";
            } catch (const json::parse_error& e) {
                EXPECT_NE(std::strstr(e.what(), "nested deeper than 256 levels"), nullptr) << e.what();
            }
        }
        EXPECT_NO_THROW((void)decode_record_blob(at_bound.data(), at_bound.size()));
    });
}

TEST(CameraRecordsTest, AllKeysOptional) {
    EXPECT_EQ(camera::ProfileInfo(json::object()), camera::ProfileInfo());
    const camera::ProfileInfo record(json{{"id", "arri:alexa"}, {"caption", "ALEXA"}, {"vendor_id", "arri"}, {"is_video_enabled", false}});
    EXPECT_EQ(record.id, "arri:alexa");
    EXPECT_EQ(record.vendor_id, "arri");
    EXPECT_FALSE(record.is_video_enabled);
    // Optional means the key may be absent; a key that is present with the wrong type is still an
    // error, not a reason to use the default.
    EXPECT_THROW(camera::ProfileInfo(json{{"revision", "x"}}), json::type_error);
}

TEST(CameraRecordsTest, VendorAndModelRoundTrip) {
    camera::ModelInfo model;
    model.id = "alexa";
    model.caption = "Alexa";
    model.formats = {"ari", "prores"};
    model.vendor_id = "arri";
    json written;
    model.to_json(written);
    EXPECT_EQ(camera::ModelInfo(written), model);

    try {
        // A lone string is not taken as a list of one format.
        camera::ModelInfo broken(json{{"formats", "ari"}});
        ADD_FAILURE() << "read";
    } catch (const json::type_error& e) {
        EXPECT_NE(std::strstr(e.what(), "type must be array, but is string"), nullptr) << e.what();
    }

    camera::VendorInfo vendor;
    vendor.id = "arri";
    vendor.name = "ARRI";
    // Emptied first, so that no key of the model is left in the vendor's document.
    written = json();
    vendor.to_json(written);
    EXPECT_EQ(camera::VendorInfo(written), vendor);
}

TEST(LocalPathTest, OnlyPathsInsideTheFolder) {
    // The empty path passes, and so do dots inside a name, as in "a..b". "/LUTs/.." is refused
    // although it only leads back to the folder itself, and a path without a leading slash is
    // refused too.
    const std::pair<const char*, bool> cases[] = {
        {"/LUTs/film/a.mlut", true}, {"", true},           {"/LUTs/film/a..b.mlut", true},
        {"/../x", false},            {"/LUTs/../../x", false}, {"/LUTs/..", false},
        {"LUTs/a", false},           {"x", false},
    };
    for (const auto& [path, contained] : cases) EXPECT_EQ(is_contained_local_path(path), contained) << path;
}

}  // namespace
}  // namespace korvanta::platform
