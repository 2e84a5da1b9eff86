// The grain presets: a profile keeps only the values of its size and film resolution, the class
// version of the first profile switches the later keys on, and the bundle's looks read whole.

#include "korvanta/presets/profile_repository.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace korvanta::states::detail {
namespace {

// One grain profile object; `replace` swaps a key's text for another.
std::string profile(const std::string& version, const std::string& from = "", const std::string& to = "") {
    // The version argument is a whole member with its trailing comma, such as
    // "cereal_class_version": 5, and an empty string leaves the member out.
    std::string p = R"({)" + version + R"("scale": {"value": 3, "min": 0, "max": 10}, "enabled": true,
        "canvas_size": {"width": 4000, "height": 2000}, "amount": {"value": 30, "min": 10, "max": 60},
        "shadows": {"value": 40, "min": 0, "max": 100}, "midtones": {"value": 60, "min": 0, "max": 100},
        "highlights": {"value": 20, "min": 0, "max": 100}, "color": {"value": 10, "min": 0, "max": 100},
        "cluster_size": 0.9, "rotation": 0.25, "is_colored": false, "is_clustered": false,
        "resolution_factor": {"value": 40, "min": 0, "max": 100}, "resolution_type": 1, "type": 1})";
    // Only the first match is replaced, and the text must be present: otherwise find gives npos
    // and replace throws. An empty replacement deletes the key. Searching for "type": 1 with its
    // opening quote does not hit resolution_type.
    if (!from.empty()) p.replace(p.find(from), from.size(), to);
    return p;
}

// The list and its first item carry a class version, the second item does not. Cereal stores a
// class version once per type, at its first object, and applies it to later ones, so the second
// profile is normally passed in without one.
std::string document(const std::string& first, const std::string& second) {
    return R"({"film": {"cereal_class_version": 1, "name": "grain", "group_name": "film", "revision": 1,
        "default_id": "a", "profiles": [{"cereal_class_version": 1, "name": "A", "id": "a", "profile": )" +
           first + R"(}, {"name": "B", "id": "b", "profile": )" + second + "}]}}";
}

// The list comes back even when reading failed, so a test can look at what a failed read leaves
// behind. The error is handed out only to callers that ask for it.
GrainProfileList read(const std::string& text, Error* error = nullptr) {
    std::istringstream stream(text);
    GrainProfileList list;
    const Error e = read_profile_list(stream, list);
    if (error) *error = e;
    return list;
}

TEST(GrainPresets, KeepOnlyTheValuesOfSizeAndFilmResolution) {
    const GrainProfileList list = read(document(profile(R"("cereal_class_version": 5, )"), profile("")));
    ASSERT_EQ(list.profiles.size(), 2u);
    // Both profiles must give the same values, although only the first one names a version.
    for (const auto& item : list.profiles) {
        SCOPED_TRACE(item.id);
        const Grain& g = item.profile;
        EXPECT_EQ(g.scale.value, 3);
        // The file says min 0 and max 10 for the scale. Only its value 3 is taken; the bounds stay
        // those of the structure.
        EXPECT_EQ(g.scale.min, Grain::default_scale.min);
        EXPECT_EQ(g.scale.max, Grain::default_scale.max);
        EXPECT_EQ(g.scale.out_max, Grain::default_scale.out_max);
        EXPECT_EQ(g.resolution_factor.value, 40);
        // The range runs backwards, from 100 down to 0, while the file has min 0 and max 100.
        // Seeing 100 here proves that the file's bounds were not taken.
        EXPECT_EQ(g.resolution_factor.min, 100);
        EXPECT_EQ(g.resolution_factor.max, 0);
        EXPECT_EQ(g.resolution_factor.out_min, 0.1f);
        EXPECT_EQ(g.resolution_factor.out_max, 16);
        // A three-float record takes all three numbers.
        EXPECT_EQ(g.amount.value, 30);
        EXPECT_EQ(g.amount.min, 10);
        EXPECT_EQ(g.amount.max, 60);
        EXPECT_EQ(g.canvas_size.width, 4000);
        EXPECT_EQ(g.canvas_size.height, 2000);
        EXPECT_FALSE(g.is_colored);
        EXPECT_EQ(g.resolution_type, 1);
        EXPECT_EQ(g.type, 1);
    }
}

TEST(GrainPresets, TheFirstProfilesVersionSwitchesTheLaterKeysOn) {
    // The two resolution keys count from version 2 on, and the type key from version 3 on.
    const struct {
        const char* version;
        bool resolution, type;
    } rows[] = {{"1", false, false}, {"2", true, false}, {"3", true, true}, {"5", true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        const std::string v = std::string(R"("cereal_class_version": )") + row.version + ", ";
        const GrainProfileList list = read(document(profile(v), profile("")));
        ASSERT_EQ(list.profiles.size(), 2u);
        for (const auto& item : list.profiles) {
            // The text holds 40, 1 and 1 in every row. Below the switching version those keys are
            // skipped without an error and the defaults 75, 0 and 0 remain; version 2, for
            // example, gives 40, 1 and 0.
            EXPECT_EQ(item.profile.resolution_factor.value, row.resolution ? 40 : 75);
            EXPECT_EQ(item.profile.resolution_type, row.resolution ? 1 : 0);
            EXPECT_EQ(item.profile.type, row.type ? 1 : 0);
        }
    }
}

TEST(GrainPresets, WrongTypesAndMissingKeysFailTheDocument) {
    const std::string v = R"("cereal_class_version": 5, )";
    // Each row spoils only the first profile. The second one is always well formed, so the failure
    // must come from the change named in the row.
    const struct {
        const char* what;
        std::string first;
    } rows[] = {
        {"a fraction for an enumeration", profile(v, R"("resolution_type": 1)", R"("resolution_type": 1.5)")},
        {"a number for a switch", profile(v, R"("is_colored": false)", R"("is_colored": 0)")},
        {"no colour switch", profile(v, R"("is_colored": false, )", "")},
        {"a canvas that is no object", profile(v, R"({"width": 4000, "height": 2000})", "4000")},
        {"no class version on the first profile", profile("")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The error starts as ok, so a true value afterwards can only come from the read.
        Error error{ErrorCode::ok, ""};
        const GrainProfileList list = read(document(row.first, profile("")), &error);
        EXPECT_TRUE(error);
        // Ids are indexed only once the whole list has been read, so no lookup can reach a preset
        // of a failed document.
        EXPECT_TRUE(list.index.empty());
    }
    // An enumeration's value is taken as read.
    const GrainProfileList seven = read(document(profile(v, R"("type": 1)", R"("type": 7)"), profile("")));
    // Reading does not check the range: 7 passes through to the profile, and code that switches on
    // the type has to expect unknown numbers.
    ASSERT_FALSE(seven.profiles.empty());
    EXPECT_EQ(seven.profiles.front().profile.type, 7);
}

TEST(GrainPresets, TheBundlesLooksRunFromFineToCoarseWithTheirDefaultFirst) {
    const auto list = get_profile_list(load_profile_repository<GrainProfileList>(KORVANTA_BUNDLE_SOURCE), -1);
    ASSERT_TRUE(list.has_value()) << list.error().message();
    ASSERT_GE(list->profiles.size(), 5u);
    EXPECT_EQ(list->default_id, list->profiles.front().id);
    const auto preset = list->find(list->default_id);
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(preset->profile.type, 0);
    // Starting from 0 means the first look of type 0 needs a scale above zero.
    float size = 0;
    for (const auto& item : list->profiles) {
        SCOPED_TRACE(item.id);
        EXPECT_TRUE(item.profile.enabled);
        // Only looks of type 0 are ordered by scale. Others are skipped without touching the
        // running size, so one standing in between does not disturb the comparison.
        if (item.profile.type != 0) continue;
        EXPECT_GT(item.profile.scale.value, size);
        size = item.profile.scale.value;
    }
}

}  // namespace
}  // namespace korvanta::states::detail
