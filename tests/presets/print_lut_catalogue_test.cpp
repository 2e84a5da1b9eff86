/*
 * Checks the catalogue of print LUTs: three built-in entries, with further profiles placed between
 * the second and the last. Profiles arrive either one at a time as records or all together from a
 * storage, and the tests look at the list through the copies that get_entries returns. For the
 * storage route a fixture fills a temporary folder with LUT files and a database that names them.
 * One test refills and resets from one thread while another reads, and the last looks at the
 * catalogue shared by the process.
 */
#include "korvanta/presets/print_lut_catalogue.h"

#include "korvanta/common/hash.h"
#include "korvanta/user/film/profile_info.h"
#include "korvanta/user/print/profile_storage.h"

#include "env_guard.h"
#include "fixture_db.h"
#include "lut_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace korvanta {
namespace {

// Reduces the entries to their ids, so that a test on order needs no other fields.
std::vector<std::string> ids_of(const std::vector<PrintLutEntry>& entries) {
    std::vector<std::string> ids;
    for (const PrintLutEntry& entry : entries) ids.push_back(entry.id);
    return ids;
}

// Caption and path are derived from the id, so a test can predict them: p1 gives "Caption p1" and
// /LUTs/print/p1.mlut.
platform::film::ProfileInfo record(const std::string& id) {
    platform::film::ProfileInfo info;
    info.id = id;
    info.caption = "Caption " + id;
    info.local_path = "/LUTs/print/" + id + ".mlut";
    return info;
}

TEST(PrintLutCatalogueTest, BuiltInEntries) {
    const PrintLutCatalogue catalogue;
    const auto entries = catalogue.get_entries();
    // id, caption, is_builtin, compensate_paper, normalize_film, has_iso_index, cineon, user storage
    const std::vector<PrintLutEntry> expected{
        {"linear", "Linear", "", fnv1a64("linear"), true, false, true, false, false, true},
        {"cineon:film-log", "Cineon Film Log", "", fnv1a64("cineon:film-log"), true, true, false, false, true, true},
        {"kodak:endura-glossy:paper", "Kodak Endura Glossy Paper", "", fnv1a64("kodak:endura-glossy:paper"), true, false, false, false,
         false, true},
    };
    // Whole entries are compared in order, so a changed flag, hash or position fails here.
    EXPECT_EQ(entries, expected);
}

TEST(PrintLutCatalogueTest, ProfilesStandBeforeTheLastEntry) {
    PrintLutCatalogue catalogue;
    catalogue.add_profile(record("p1"));
    catalogue.add_profile(record("p2"));
    const auto entries = catalogue.get_entries();
    EXPECT_EQ(ids_of(entries), (std::vector<std::string>{"linear", "cineon:film-log", "p1", "p2", "kodak:endura-glossy:paper"}));
    // Two built-in entries come first, so the first added profile has index 2.
    const PrintLutEntry& p1 = entries[2];
    EXPECT_EQ(p1.path, "/LUTs/print/p1.mlut");
    EXPECT_EQ(p1.caption, "Caption p1");
    EXPECT_EQ(p1.id_hash, fnv1a64("p1"));
    // An added profile is not built in, compensates the paper, has an ISO index and counts as user
    // storage; the other two flags stay off.
    EXPECT_EQ((std::array{p1.is_builtin, p1.compensate_paper, p1.normalize_film, p1.has_iso_index, p1.cineon_print_space, p1.is_user_storage}),
              (std::array{false, true, false, true, false, true}));
    // A reset drops the added profiles and brings back the three built-in entries.
    catalogue.reset();
    EXPECT_EQ(catalogue.get_entries().size(), 3u);
}

// Every test gets its own temporary folder, which acts as the storage root for both the database
// and the LUT files.
class PrintCatalogueRefillTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("KORVANTA_TEST_MODE_PROFILES", std::nullopt);
        std::filesystem::create_directories(folder.path("LUTs/print"));
    }
    // Each id needs two things that agree: a LUT file on disk and a database row. The row's path
    // starts with a slash but is relative to the storage folder, so /LUTs/print/a.mlut stands for
    // the file of that name below it.
    void add_profiles(const std::vector<std::string>& ids) {
        platform::sqlite::Connection db = platform::film::make_storage(folder.path("print_profiles_1_4.db"), false, true).connect();
        for (const std::string& id : ids) {
            const std::string local = "/LUTs/print/" + id + ".mlut";
            testing::write_lut_file(folder.path("LUTs/print/" + id + ".mlut"), false, {{"nsid", id}}, {});
            testing::insert_film_row(db, {.id = id, .local_path = local});
        }
    }

    testing::TempFolder folder;
    testing::EnvGuard env;
};

TEST_F(PrintCatalogueRefillTest, RefillKeepsStorageOrderAndEmptyStorageKeepsTheList) {
    PrintLutCatalogue catalogue;
    {
        // The block ends this storage before the rows are added; the filled database is then read
        // through a new one.
        const platform::print::ProfileStorage empty(folder.path(), true);
        EXPECT_EQ(catalogue.refill(empty), 0u);
    }
    // The insertion order differs from the expected a, b, c, which shows that the order comes from
    // the storage.
    add_profiles({"c", "a", "b"});
    const platform::print::ProfileStorage storage(folder.path(), true);
    EXPECT_EQ(catalogue.refill(storage), 3u);
    EXPECT_EQ(ids_of(catalogue.get_entries()),
              (std::vector<std::string>{"linear", "cineon:film-log", "a", "b", "c", "kodak:endura-glossy:paper"}));
    EXPECT_EQ(catalogue.get_entries()[2].path, "/LUTs/print/a.mlut");

    // A storage without profiles leaves the list, downloaded entries included.
    const testing::TempFolder other;
    const platform::print::ProfileStorage nothing(other.path(), true);
    EXPECT_EQ(catalogue.refill(nothing), 0u);
    // Three built-in entries plus the three from the earlier refill: an empty storage returns 0
    // and does not clear them.
    EXPECT_EQ(catalogue.get_entries().size(), 6u);
    // Refilling again does not add the profiles twice.
    EXPECT_EQ(catalogue.refill(storage), 3u);
    EXPECT_EQ(catalogue.get_entries().size(), 6u);
}

TEST_F(PrintCatalogueRefillTest, CopiesNeverSeeARefillHalfDone) {
    add_profiles({"a", "b", "c"});
    const platform::print::ProfileStorage storage(folder.path(), true);
    PrintLutCatalogue catalogue;
    // Both threads touch the flag and the counter, so they have to be atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const auto size = catalogue.get_entries().size();
            // Only two sizes are valid: 3 after a reset and 6 after a refill. A size of 4, say,
            // would mean a copy was taken while profiles were still being added.
            if (size != 3 && size != 6) ++torn;
        }
    });
    for (int i = 0; i < 20; ++i) {
        // Each round moves the list from 3 to 6 entries and back, giving the reader two changes to
        // catch.
        catalogue.refill(storage);
        catalogue.reset();
    }
    // The flag must be set before the join, or the reader would loop forever.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(PrintLutCatalogueTest, ProcessWideCatalogueStartsWithTheBuiltIns) {
    // Two calls must return the same object, not equal copies.
    EXPECT_EQ(&get_print_lut_catalogue(), &get_print_lut_catalogue());
    // This instance is shared by the process, so other code may have added profiles. Only a lower
    // bound and the first entry are checked.
    EXPECT_GE(get_print_lut_catalogue().get_entries().size(), 3u);
    EXPECT_EQ(get_print_lut_catalogue().get_entries().front().id, "linear");
}

}  // namespace
}  // namespace korvanta
