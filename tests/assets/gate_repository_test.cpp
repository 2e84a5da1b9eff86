/*
 * Checks the lookups built on the gate catalogue: formats by tag, by id hash and by id, and shapes
 * by id within a format. A missing format gives an empty result, while a missing shape throws.
 */
#include "korvanta/assets/gate_repository.h"

#include "korvanta/common/hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace korvanta {
namespace {

// Kept in catalogue order, since the lists are compared element by element.
std::vector<std::uint64_t> catalogue_hashes() {
    std::vector<std::uint64_t> hashes;
    for (const auto& format : gate_catalogue()) hashes.push_back(fnv1a64(format.id));
    return hashes;
}

TEST(GateRepository, ListsIdsByTags) {
    const auto& repository = get_gate_repository();
    // An empty tag list means no filter, not no match.
    EXPECT_EQ(repository.get_ids_by_tags({}), catalogue_hashes());
    EXPECT_EQ(repository.get_ids_by_tags({0}), catalogue_hashes());
    EXPECT_TRUE(repository.get_ids_by_tags({2}).empty());
    // A format is listed once for each requested tag it carries.
    EXPECT_EQ(repository.get_ids_by_tags({0, 1}).size(), 14u);
}

TEST(GateRepository, LooksFormatsUpByHashAndId) {
    const auto& repository = get_gate_repository();
    // Pinned as a number so that a change to the hash function or to the default id is noticed.
    EXPECT_EQ(default_gate_id_hash(), 15682646055373572610ull);
    const auto& standard = repository.get(default_gate_id_hash());
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->caption, "Super 35mm 1.37:1");
    const auto& super8 = gate_repo::get_by_id("film_gates_super_8mm_133");
    ASSERT_TRUE(super8);
    EXPECT_EQ(super8->caption, "Super 8mm 1.33:1");
    EXPECT_FALSE(gate_repo::get_by_id("film_gates_imax"));
    EXPECT_FALSE(repository.get(0));
    // Repeated after the misses above: a lookup that inserted an empty entry for an unknown key
    // would raise the count.
    EXPECT_EQ(repository.get_ids_by_tags({}).size(), 7u);
}

TEST(GateRepository, HoldsItsOwnCopiesOfTheCatalogue) {
    const auto& format = get_gate_repository().get(default_gate_id_hash());
    // The repository's definition is a separate object, but its picture sets are the catalogue's
    // own.
    EXPECT_NE(format.get(), &gate_catalogue()[4]);
    EXPECT_EQ(format->shapes[0].images, gate_catalogue()[4].shapes[0].images);
    // Copies of a repository share one index.
    const gate_repo copy = get_gate_repository();
    EXPECT_EQ(copy.get(default_gate_id_hash()).get(), format.get());
}

TEST(GateRepository, FindsShapesByExactId) {
    const auto& format = gate_catalogue()[2];
    EXPECT_EQ(format.find_shape("film_gate_empty").images->size(), 1u);
    EXPECT_EQ(format.find_shape("film_gate_neat_Sharp").state.name, "Neat Sharp");
    try {
        // The third format spells this id with a capital S, so the lower-case form must miss.
        format.find_shape("film_gate_neat_sharp");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Gate film_gate_neat_sharp not found: ");
    }
}

}  // namespace
}  // namespace korvanta
