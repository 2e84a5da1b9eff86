#include "korvanta/user/camera/profile_info.h"
#include "korvanta/user/film/profile_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvanta::platform {
namespace {

using nlohmann::json;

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
    json exports_count_only = minimal_film();
    exports_count_only["exports"] = {{"count", 1}};
    json text_revision = minimal_film();
    text_revision["revision"] = "3";
    json full = minimal_film();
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
                film::ProfileInfo record(c.document);
                ADD_FAILURE() << c.name << " read";
            } catch (const json::exception& e) {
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
    record.expand_impact = 0.1f;
    record.expand_mode = 3;
    record.local_path = "/LUTs/film/x.mlut";
    record.exports = {9, 10};
    record.file_size = 1ull << 40;
    record.updated_at = -5;
    json written;
    record.to_json(written);
    EXPECT_TRUE(written["revision"].is_number_integer());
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
    blob.push_back(0);
    EXPECT_THROW(decode_record_blob(blob.data(), blob.size()), json::parse_error);
}

TEST(CameraRecordsTest, AllKeysOptional) {
    EXPECT_EQ(camera::ProfileInfo(json::object()), camera::ProfileInfo());
    const camera::ProfileInfo record(json{{"id", "arri:alexa"}, {"caption", "ALEXA"}, {"vendor_id", "arri"}, {"is_video_enabled", false}});
    EXPECT_EQ(record.id, "arri:alexa");
    EXPECT_EQ(record.vendor_id, "arri");
    EXPECT_FALSE(record.is_video_enabled);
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
        camera::ModelInfo broken(json{{"formats", "ari"}});
        ADD_FAILURE() << "read";
    } catch (const json::type_error& e) {
        EXPECT_NE(std::strstr(e.what(), "type must be array, but is string"), nullptr) << e.what();
    }

    camera::VendorInfo vendor;
    vendor.id = "arri";
    vendor.name = "ARRI";
    written = json();
    vendor.to_json(written);
    EXPECT_EQ(camera::VendorInfo(written), vendor);
}

TEST(LocalPathTest, OnlyPathsInsideTheFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"/LUTs/film/a.mlut", true}, {"", true},           {"/LUTs/film/a..b.mlut", true},
        {"/../x", false},            {"/LUTs/../../x", false}, {"/LUTs/..", false},
        {"LUTs/a", false},           {"x", false},
    };
    for (const auto& [path, contained] : cases) EXPECT_EQ(is_contained_local_path(path), contained) << path;
}

}  // namespace
}  // namespace korvanta::platform
