#include "korvanta/states/film_damage.h"
#include "korvanta/states/overscan.h"

#include <cereal/archives/json.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace korvanta::states {
namespace {

void serialize_at(cereal::JSONOutputArchive& archive, Overscan& o, std::uint32_t version);
void serialize_at(cereal::JSONOutputArchive& archive, FilmDamage& d, std::uint32_t version);

// The object a structure writes at a given class version (stock cereal archive: the key set
// and order are what matter here, not the digits).
template <class T>
std::string written(T& value, std::uint32_t version) {
    std::ostringstream out;
    {
        cereal::JSONOutputArchive archive(out);
        archive.setNextName("value");
        archive.startNode();
        serialize_at(archive, value, version);
        archive.finishNode();
    }
    return out.str();
}

void serialize_at(cereal::JSONOutputArchive& archive, Overscan& o, std::uint32_t version) {
    serialize(archive, o, version);
}
void serialize_at(cereal::JSONOutputArchive& archive, FilmDamage& d, std::uint32_t version) {
    save(archive, d, version);
}

// Key positions in the text, which must rise in document order.
void expect_key_order(const std::string& text, const std::vector<std::string>& keys) {
    std::size_t previous = 0;
    for (const auto& key : keys) {
        const std::size_t at = text.find(key.starts_with('"') ? key : "\"" + key + "\":");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
}

FilmDamage read_damage(const std::string& json) {
    std::istringstream in(json);
    cereal::JSONInputArchive archive(in);
    FilmDamage d;
    archive(cereal::make_nvp("film_damage", d));
    return d;
}

TEST(OverscanDocument, WritesItsKeysInOrderAndGatesTheLaterOnes) {
    Overscan o;
    expect_key_order(written(o, 2), {"enabled", "id", "gate_shape_id", "scale", "gate_defocus", "exposure",
                                     "static_gate", "perforation_mode", "flip", "lens_zoom", "offset_x", "offset_y",
                                     "film_orientation"});
    const std::string old = written(o, 1);
    for (const char* key : {"lens_zoom", "offset_x", "offset_y", "film_orientation"})
        EXPECT_EQ(old.find(key), std::string::npos) << key;
}

TEST(FilmDamageDocument, WritesItsKeysInOrder) {
    FilmDamage d;
    const std::string text = written(d, 3);
    expect_key_order(text, {"enabled", "opacity", "chromaticity", "total_amount", "period", "length", "period_jitter",
                            "damage_types", "amount_jitter", "freeze"});
    expect_key_order(text, {"damage_types", "\"id\": \"dust\"", "\"id\": \"hairs\"", "\"id\": \"scratches\""});
    // Inside an entry: enabled, id, name, then the six ranges.
    expect_key_order(text.substr(text.find("damage_types")),
                     {"enabled", "id", "name", "amount", "opacity", "scale", "size_balance", "negative_balance",
                      "chromaticity"});
    EXPECT_EQ(text.find("amount_factor"), std::string::npos);
    EXPECT_EQ(written(d, 1).find("amount_jitter"), std::string::npos);
}

constexpr const char* range = R"({"value": 1.0, "min": 0.0, "max": 100.0})";

std::string damage_json(int version, bool with_period_jitter, const char* id = "lint") {
    std::string entry = std::string(R"({"cereal_class_version": 2, "enabled": false, "id": ")") + id +
                        R"(", "name": "Some", "amount": )" + range +
                        R"(, "opacity": )" + range + R"(, "scale": )" + range + R"(, "size_balance": )" + range +
                        R"(, "negative_balance": )" + range + R"(, "chromaticity": )" + range + "}";
    std::string json = R"({"film_damage": {"cereal_class_version": )" + std::to_string(version) +
                       R"(, "enabled": true, "opacity": )" + range + R"(, "chromaticity": )" + range +
                       R"(, "total_amount": )" + range + R"(, "period": 5, "length": 60)";
    if (with_period_jitter) json += R"(, "period_jitter": true)";
    json += R"(, "damage_types": [)" + entry + "]";
    if (version >= 2) json += R"(, "amount_jitter": false)";
    if (version >= 3) json += R"(, "freeze": true)";
    return json + "}}";
}

TEST(FilmDamageDocument, ReadsPresetsWithOptionalPeriodJitter) {
    const FilmDamage d = read_damage(damage_json(3, true));
    EXPECT_TRUE(d.enabled);
    EXPECT_EQ(d.period, 5);
    EXPECT_EQ(d.length, 60);
    EXPECT_TRUE(d.period_jitter);
    EXPECT_FALSE(d.amount_jitter);
    EXPECT_TRUE(d.freeze);
    ASSERT_EQ(d.damage_types.size(), 1u);
    EXPECT_EQ(d.damage_types[0].id, "lint");
    EXPECT_FALSE(d.damage_types[0].enabled);
    EXPECT_EQ(d.damage_types[0].amount.value, 1.0f);
    // Keys without a document entry keep the defaults of a fresh entry.
    EXPECT_EQ(d.damage_types[0].reference_size, 3840);
    EXPECT_EQ(d.damage_types[0].scale.out_max, 2.0f);

    EXPECT_FALSE(read_damage(damage_json(3, false)).period_jitter);

    const FilmDamage old = read_damage(damage_json(1, true));
    EXPECT_TRUE(old.amount_jitter);
    EXPECT_FALSE(old.freeze);
}

TEST(FilmDamageDocument, EntriesOfKnownKindsGetTheirKindsUnwrittenMembers) {
    const FilmDamage d = read_damage(damage_json(3, true, "scratches"));
    ASSERT_EQ(d.damage_types.size(), 1u);
    const PatchState& scratches = d.damage_types[0];
    EXPECT_EQ(scratches.switches, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(scratches.scale.out_max, 1.0f);
    // What the document holds stays as read.
    EXPECT_EQ(scratches.scale.value, 1.0f);
    EXPECT_EQ(scratches.scale.max, 100.0f);
    EXPECT_EQ(scratches.name, "Some");
    EXPECT_FALSE(scratches.enabled);
}

TEST(FilmDamageDocument, AMissingRequiredKeyFails) {
    std::string json = damage_json(3, true);
    json.replace(json.find("\"length\""), 8, "\"lengths\"");
    try {
        read_damage(json);
        FAIL() << "read a document without \"length\"";
    } catch (const cereal::Exception& e) {
        EXPECT_STREQ(e.what(), "JSON Parsing failed - provided NVP (length) not found");
    }
}

}  // namespace
}  // namespace korvanta::states
