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

// A profile object as presets hold it; `period_jitter` is the key's JSON value, or empty for
// no key. "amount_jitter" (false) and "freeze" (true) are always present, so that the class
// version alone decides whether they are read.
std::string damage_json(int version, const std::string& period_jitter, const std::vector<std::string>& ids = {"lint"}) {
    // Only the first entry carries the class version.
    std::string entries;
    for (const auto& id : ids) {
        entries += entries.empty() ? R"({"cereal_class_version": 2, )" : ", {";
        entries += R"("enabled": false, "id": ")" + id + R"(", "name": "Some", "amount": )" + range +
                   R"(, "opacity": )" + range + R"(, "scale": )" + range + R"(, "size_balance": )" + range +
                   R"(, "negative_balance": )" + range + R"(, "chromaticity": )" + range + "}";
    }
    std::string json = R"({"film_damage": {"cereal_class_version": )" + std::to_string(version) +
                       R"(, "enabled": true, "opacity": )" + range + R"(, "chromaticity": )" + range +
                       R"(, "total_amount": )" + range + R"(, "period": 5, "length": 60)";
    if (!period_jitter.empty()) json += R"(, "period_jitter": )" + period_jitter;
    json += R"(, "damage_types": [)" + entries + R"(], "amount_jitter": false, "freeze": true}})";
    return json;
}

TEST(FilmDamageDocument, ReadsPresetsWhosePeriodJitterIsMissingOrNoBoolean) {
    const struct {
        const char* value;
        bool period_jitter;
    } cases[] = {{"true", true}, {"", false}, {"1", false}, {R"("yes")", false}};
    for (const auto& c : cases) {
        const FilmDamage d = read_damage(damage_json(3, c.value));
        EXPECT_EQ(d.period_jitter, c.period_jitter) << c.value;
        // The keys read before it keep their values.
        EXPECT_TRUE(d.enabled) << c.value;
        EXPECT_EQ(d.period, 5) << c.value;
        EXPECT_EQ(d.length, 60) << c.value;
        EXPECT_EQ(d.opacity.value, 1.0f) << c.value;
        ASSERT_EQ(d.damage_types.size(), 1u) << c.value;
        EXPECT_EQ(d.damage_types[0].id, "lint");
        EXPECT_FALSE(d.damage_types[0].enabled);
        EXPECT_EQ(d.damage_types[0].amount.value, 1.0f);
    }
}

TEST(FilmDamageDocument, TheClassVersionGatesAmountJitterAndFreeze) {
    const struct {
        int version;
        bool amount_jitter, freeze;
    } cases[] = {{1, true, false}, {2, false, false}, {3, false, true}};
    for (const auto& c : cases) {
        const FilmDamage d = read_damage(damage_json(c.version, "true"));
        EXPECT_EQ(d.amount_jitter, c.amount_jitter) << c.version;
        EXPECT_EQ(d.freeze, c.freeze) << c.version;
    }
}

// The list is resized to the document's and read in place: an entry of an unknown kind keeps
// the unwritten members of the entry that held its position, one past the defaults' three is
// a fresh entry.
TEST(FilmDamageDocument, EntriesOfUnknownKindsAreMatchedByPosition) {
    const PatchState fresh;
    const std::array<bool, 4> scratches_switches{true, true, false, false};
    const struct {
        std::vector<std::string> ids;
        std::size_t unknown_at;  // position of the first unknown kind, if any
        std::array<bool, 4> switches;
        float scale_out_max;
    } cases[] = {
        {{}, 0, {}, 0},
        {{"dust", "hairs"}, 2, {}, 0},
        {{"dust", "hairs", "lint"}, 2, scratches_switches, 1},
        {{"dust", "hairs", "scratches", "lint", "fluff"}, 3, fresh.switches, fresh.scale.out_max},
    };
    for (const auto& c : cases) {
        const FilmDamage d = read_damage(damage_json(3, "true", c.ids));
        ASSERT_EQ(d.damage_types.size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(d.damage_types[i].id, c.ids[i]);
            if (i < c.unknown_at) continue;
            EXPECT_EQ(d.damage_types[i].switches, c.switches) << c.ids[i];
            EXPECT_EQ(d.damage_types[i].scale.out_max, c.scale_out_max) << c.ids[i];
            EXPECT_EQ(d.damage_types[i].reference_size, fresh.reference_size) << c.ids[i];
        }
    }
}

// Entries of built-in kinds are matched by id, not by position: in any order each gets its own
// kind's switches and output scales.
TEST(FilmDamageDocument, EntriesOfKnownKindsGetTheirKindsUnwrittenMembers) {
    const std::array<bool, 4> all_on{true, true, true, true}, scratches_switches{true, true, false, false};
    const struct {
        std::vector<std::string> ids;
        std::vector<std::array<bool, 4>> switches;
        std::vector<float> scale_out_max;
    } cases[] = {
        {{"scratches"}, {scratches_switches}, {1}},
        {{"scratches", "dust", "hairs"}, {scratches_switches, all_on, all_on}, {1, 2, 2}},
        {{"hairs", "scratches"}, {all_on, scratches_switches}, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.front() + " first of " + std::to_string(c.ids.size()));
        const FilmDamage d = read_damage(damage_json(3, "true", c.ids));
        ASSERT_EQ(d.damage_types.size(), c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const PatchState& entry = d.damage_types[i];
            EXPECT_EQ(entry.id, c.ids[i]);
            EXPECT_EQ(entry.switches, c.switches[i]) << i;
            EXPECT_EQ(entry.scale.out_max, c.scale_out_max[i]) << i;
            // What the document holds stays as read.
            EXPECT_EQ(entry.scale.value, 1.0f);
            EXPECT_EQ(entry.scale.max, 100.0f);
            EXPECT_EQ(entry.name, "Some");
            EXPECT_FALSE(entry.enabled);
        }
    }
}

TEST(FilmDamageDocument, AMissingOrMistypedRequiredKeyFails) {
    const struct {
        std::string from, to;
        const char* message;
    } cases[] = {
        {R"("length")", R"("lengths")", "JSON Parsing failed - provided NVP (length) not found"},
        {R"("period": 5)", R"("period": 2.5)", "rapidjson internal assertion failure: data_.f.flags & kIntFlag"},
    };
    for (const auto& c : cases) {
        std::string json = damage_json(3, "true");
        json.replace(json.find(c.from), c.from.size(), c.to);
        try {
            read_damage(json);
            ADD_FAILURE() << "read a document with " << c.to;
        } catch (const cereal::Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace korvanta::states
