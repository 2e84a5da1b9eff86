/*
 * Checks how preset lists are read from JSON and found again by id and by group. The text helpers
 * nest: a profile goes into an item, items go into a document, and read parses the result into a
 * list and hands out the error separately. Reading fills the list first and its id index last, so
 * a failure part-way leaves presets that no lookup finds. The fixture at the end writes such
 * documents into a temporary bundle and loads whole repositories from it. Failed reads carry code
 * 400, failed lookups 602.
 */
#include "korvanta/presets/profile_repository.h"
#include "small_stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace korvanta::states::detail {
namespace {

namespace fs = std::filesystem;

// A halation profile object; `extra` is spliced in before the closing brace.
std::string halation_profile(const std::string& version_member, const std::string& extra = "",
                             const std::string& mode = "false") {
    // Most ranges share the value 10, while exposure high gets 90, so a test can tell that field
    // from its neighbours.
    const std::string range = R"({"value": 10, "min": 0, "max": 100})";
    return "{" + version_member + R"("enabled": true, "basic_size": 1080, "mask_view": {"mode": )" + mode +
           R"(, "level": 0.5}, "exposure": {"threshold": )" + range + R"(, "low": )" + range + R"(, "high": )" +
           R"({"value": 90, "min": 0, "max": 100}}, "local_diffusion": )" + range + R"(, "hue": )" + range +
           R"(, "power": )" + range + R"(, "blue_compensation": )" + range + R"(, "global_diffusion": )" + range +
           R"(, "opacity": )" + range + extra + "}";
}

// Only the first item of a document is marked as versioned, because cereal writes a type's class
// version once and reuses it for later objects.
std::string item(const std::string& id, const std::string& profile, bool versioned) {
    return std::string("{") + (versioned ? R"("cereal_class_version": 1, )" : "") + R"("name": "Look )" + id +
           R"(", "id": ")" + id + R"(", "profile": )" + profile + "}";
}

// The revision is pasted in as raw text, which lets a test pass a malformed number such as 1.5.
// The default id is b whatever the items are, and an empty list_version leaves that member out.
std::string document(const std::string& items, const std::string& revision = "7",
                     const std::string& list_version = R"("cereal_class_version": 1, )") {
    return R"({"film": {)" + list_version + R"("name": "halation", "group_name": "film", "revision": )" + revision +
           R"(, "default_id": "b", "profiles": [)" + items + "]}}";
}

// The usual file: three presets, versions on the first of each type, smoothness from v3 on.
std::string three_presets() {
    // All three presets need the key: the version 3 named by the first profile also applies to b
    // and c.
    const std::string smooth = R"(, "smoothness": {"value": 33, "min": 0, "max": 100})";
    return document(item("a", halation_profile(R"("cereal_class_version": 3, )", smooth), true) + "," +
                    item("b", halation_profile("", smooth), false) + "," + item("c", halation_profile("", smooth), false));
}

// Returns the list even after a failure, so that partial results can be checked. Without an error
// pointer the outcome is dropped.
HalationProfileList read(const std::string& text, Error* error = nullptr) {
    std::istringstream stream(text);
    HalationProfileList list;
    const Error result = read_profile_list(stream, list);
    if (error) *error = result;
    return list;
}

TEST(ProfileListRead, ReadsEveryPresetAndIndexesIds) {
    Error error{ErrorCode::ok, ""};
    const auto list = read(three_presets(), &error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(list.revision, 7);
    EXPECT_EQ(list.default_id, "b");
    ASSERT_EQ(list.profiles.size(), 3u);
    EXPECT_EQ(list.profiles[1].name, "Look b");
    // The preset b is the middle one and names no version itself, so its smoothness of 33 shows
    // that the version carried over.
    const auto b = list.find("b");
    ASSERT_TRUE(b.has_value());
    EXPECT_TRUE(b->profile.enabled);
    EXPECT_FLOAT_EQ(b->profile.exposure.high.value, 90);
    EXPECT_FLOAT_EQ(b->profile.smoothness.value, 33);
    EXPECT_FLOAT_EQ(b->profile.mask_view.level, 0.5f);
    // The output bounds are not in the file and keep the structure's defaults.
    EXPECT_FLOAT_EQ(b->profile.power.out_max, Halation{}.power.out_max);
    const auto missing = list.find("zz");
    ASSERT_FALSE(missing.has_value());
    // An unknown id is reported with code 602 and an empty text, unlike a missing repository,
    // which has a message.
    EXPECT_EQ(missing.error().code.value(), 602);
    EXPECT_EQ(missing.error().text, "");
}

TEST(ProfileListRead, LaterDuplicateIdWins) {
    const std::string first = halation_profile(R"("cereal_class_version": 3, )",
                                               R"(, "smoothness": {"value": 1, "min": 0, "max": 100})");
    const std::string second = halation_profile("", R"(, "smoothness": {"value": 2, "min": 0, "max": 100})");
    const auto list = read(document(item("a", first, true) + "," + item("a", second, false)));
    // Both presets stay in the list; only the index entry is overwritten, so looking up a gives
    // the second one with smoothness 2.
    ASSERT_EQ(list.profiles.size(), 2u);
    EXPECT_FLOAT_EQ(list.find("a")->profile.smoothness.value, 2);
}

TEST(ProfileListRead, VersionOneFilesHaveNoSmoothness) {
    const std::string smooth = R"(, "smoothness": {"value": 33, "min": 0, "max": 100})";
    // Runs once without the key and once with it. In version 1 it is neither required nor read, so
    // the 33 in the second run is ignored and the default stays.
    for (const std::string& extra : {std::string(), smooth}) {
        const auto list = read(document(item("a", halation_profile(R"("cereal_class_version": 1, )", extra), true) +
                                        "," + item("b", halation_profile("", extra), false)));
        ASSERT_EQ(list.profiles.size(), 2u);
        EXPECT_TRUE(list.find("b").has_value());
        EXPECT_FLOAT_EQ(list.profiles[1].profile.smoothness.value, Halation{}.smoothness.value);
    }
}

// Files that fail part-way: what was read stays, the index stays empty.
TEST(ProfileListRead, FailuresKeepWhatWasRead) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
        // The expected length of the list after the failure, counting presets that were not read
        // to the end. A failure inside the second of two gives 2, while one in the revision or the
        // list version comes before the presets and gives 0.
        std::size_t presets;
    };
    const std::string smooth = R"(, "smoothness": {"value": 33, "min": 0, "max": 100})";
    const std::string v3 = R"("cereal_class_version": 3, )";
    const Case cases[] = {
        {"missing smoothness in a later v3 preset",
         document(item("a", halation_profile(v3, smooth), true) + "," + item("b", halation_profile(""), false)),
         "JSON Parsing failed - provided NVP (smoothness) not found", 2},
        {"mask mode as a number", document(item("a", halation_profile(v3, smooth, "0"), true)),
         "rapidjson internal assertion failure: IsBool()", 1},
        {"fractional revision", document(item("a", halation_profile(v3, smooth), true), "1.5"),
         "rapidjson internal assertion failure: data_.f.flags & kIntFlag", 0},
        {"list without a class version", document(item("a", halation_profile(v3, smooth), true), "7", ""),
         "JSON Parsing failed - provided NVP (cereal_class_version) not found", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Error error{ErrorCode::ok, ""};
        const auto list = read(c.text, &error);
        EXPECT_EQ(error.code.value(), 400);
        // The whole message is compared, so a change in the JSON library's wording or in its
        // assertions shows up here.
        EXPECT_EQ(error.text, c.message);
        EXPECT_EQ(list.profiles.size(), c.presets);
        // The index is built after the last preset, so it stays empty even when earlier presets
        // were read in full.
        EXPECT_TRUE(list.index.empty());
    }
}

// Hostile index files: a zero in a form the full-precision number parser misread, and a
// document nested far deeper than any preset, read on a render thread's stack.
TEST(ProfileListRead, HostileNumbersAndNestingAreRefused) {
    // Three spellings of zero: many decimals, a negative exponent and a large positive one. Each
    // must give exactly 0, since no exponent changes a zero.
    const std::string zero_range = R"({"value": 0.00000000000000000000000, "min": 0e-100, "max": 0E300})";
    const auto list = read(document(item("a", halation_profile(R"("cereal_class_version": 3, )", ", \"smoothness\": " + zero_range), true)));
    ASSERT_EQ(list.profiles.size(), 1u);
    EXPECT_EQ(list.profiles[0].profile.smoothness.value, 0.0f);
    EXPECT_EQ(list.profiles[0].profile.smoothness.max, 0.0f);

    Error error{ErrorCode::ok, ""};
    // The nesting must be refused by a depth limit, not by running out of stack, hence the small
    // stack. The opening text takes 9 characters and the object is level 1, so the arrays at
    // offsets 9 to 263 are levels 2 to 256, and the one at offset 264 is the first beyond the
    // limit.
    testing::run_on_small_stack([&] { (void)read(R"({"film": )" + testing::nested_json_arrays(100000) + "}", &error); });
    EXPECT_EQ(error.code.value(), 400);
    EXPECT_EQ(error.text, "JSON document nested deeper than 256 levels at offset 264");
}

TEST(ProfileListRead, ThirdOfFiveBrokenLeavesTheRestDefault) {
    const std::string smooth = R"(, "smoothness": {"value": 33, "min": 0, "max": 100})";
    std::string broken = halation_profile("", smooth);
    // Renaming the key makes hue missing in the middle of the profile. Members read before it are
    // set, those after it are not.
    broken.replace(broken.find(R"("hue")"), 5, R"("hux")");
    const auto list = read(document(item("a", halation_profile(R"("cereal_class_version": 3, )", smooth), true) + "," +
                                    item("b", halation_profile("", smooth), false) + "," + item("c", broken, false) +
                                    "," + item("d", halation_profile("", smooth), false) + "," +
                                    item("e", halation_profile("", smooth), false)));
    // The list gets its full length before the presets are read, so all five exist although
    // reading stopped in the third.
    ASSERT_EQ(list.profiles.size(), 5u);
    EXPECT_FLOAT_EQ(list.profiles[1].profile.smoothness.value, 33);
    EXPECT_EQ(list.profiles[2].id, "c");
    EXPECT_FLOAT_EQ(list.profiles[2].profile.local_diffusion.value, 10);          // read before the failure
    EXPECT_FLOAT_EQ(list.profiles[2].profile.hue.value, Halation{}.hue.value);    // not reached
    // The fourth preset was not reached and is still default-built, which its empty id shows.
    EXPECT_EQ(list.profiles[3].id, "");
    // The preset a was read in full, yet it cannot be found because the index was not built.
    EXPECT_FALSE(list.find("a").has_value());
}

TEST(ProfileListRead, UnreadableDocumentsGiveANewList) {
    // Three documents fail before any member is taken: an empty text, one that lacks its last
    // closing brace, and one without the film object.
    for (const std::string& text : {std::string(), three_presets().substr(0, three_presets().size() - 1),
                                   std::string(R"({"dirt": {}})")}) {
        Error error{ErrorCode::ok, ""};
        const auto list = read(text, &error);
        EXPECT_EQ(error.code.value(), 400);
        // These are the defaults of a new list. The truncated text holds revision 7 and default id
        // b, so seeing 1 and an empty id shows that the document is parsed as a whole before
        // values are taken from it.
        EXPECT_EQ(list.revision, 1);
        EXPECT_EQ(list.name, "halation");
        EXPECT_EQ(list.group_name, "film");
        EXPECT_EQ(list.default_id, "");
        EXPECT_TRUE(list.profiles.empty());
    }
}

// Gives each test a bundle folder of its own, removed again afterwards.
class ProfileRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the folders of tests running at the same time
        // apart.
        bundle_ = fs::temp_directory_path() / ("korvanta_presets_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left. The folder is not created here, so a test
        // that writes nothing runs against a bundle that does not exist.
        fs::remove_all(bundle_);
    }
    void TearDown() override { fs::remove_all(bundle_); }

    // Stores a file where the loader looks for it, below Contents/Resources/profiles and the
    // folder of its kind.
    void write(const std::string& kind, const std::string& file, const std::string& text) {
        const fs::path folder = bundle_ / "Contents/Resources/profiles" / kind;
        fs::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be loaded right after.
        std::ofstream(folder / file) << text;
    }

    fs::path bundle_;
};

TEST_F(ProfileRepositoryTest, NoFilesFailsListingWithTheGroupName) {
    // Loading an absent bundle does not fail by itself; the error appears when a list is asked
    // for.
    const auto halation = get_profile_list(load_profile_repository<HalationProfileList>(bundle_), -1);
    ASSERT_FALSE(halation.has_value());
    EXPECT_EQ(halation.error().code.value(), 602);
    EXPECT_EQ(halation.error().text, "Korvanta error: Could not find profile repository: film");
    const auto damage = get_profile_list(load_profile_repository<FilmDamageProfileList>(bundle_), -1);
    ASSERT_FALSE(damage.has_value());
    // The message names the group, not the kind, so film damage is reported as dirt.
    EXPECT_EQ(damage.error().text, "Korvanta error: Could not find profile repository: dirt");
}

TEST_F(ProfileRepositoryTest, GroupsFallBackToTheUngroupedIndex) {
    // This file serves group 0 only. The ungrouped request (-1) and group 1 find nothing, because
    // an index of one group does not stand in for another.
    write("halation", "index_cinematic_film.json", three_presets());
    auto repository = load_profile_repository<HalationProfileList>(bundle_);
    EXPECT_TRUE(get_profile_list(repository, 0).has_value());
    EXPECT_FALSE(get_profile_list(repository, -1).has_value());
    EXPECT_FALSE(get_profile_list(repository, 1).has_value());

    write("halation", "index_film.json", "{ not json");
    // The repository is loaded again to pick up the new file.
    repository = load_profile_repository<HalationProfileList>(bundle_);
    // Group 1 has no index of its own, so it gets the list from index_film.json.
    const auto fallback = get_profile_list(repository, 1);
    ASSERT_TRUE(fallback.has_value());  // the broken file still gives its group an empty list
    EXPECT_TRUE(fallback->profiles.empty());
}

}  // namespace
}  // namespace korvanta::states::detail
