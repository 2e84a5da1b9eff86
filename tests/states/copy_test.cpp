// Copy construction keeps a profile reference's id_hash, assignment recomputes it; a whole
// State inherits the rule at its three profile references.

#include "korvanta/states/state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace korvanta {
namespace {

// The id_hash of a reference that was default-constructed and has since been neither assigned nor
// given an id.
constexpr std::uint64_t all_bits = 18446744073709551615ull;
// FNV-1a over no bytes returns its 64-bit offset basis, so the hash of an empty id is neither 0
// nor all_bits.
constexpr std::uint64_t hash_of_empty = 14695981039346656037ull;
constexpr std::uint64_t hash_of_abc = 16654208175385433931ull;

// Gathers the hashes in a fixed order (camera, film, print media), so one comparison covers the
// three references of a State.
std::array<std::uint64_t, 3> profile_hashes(const State& state) {
    return {state.input.camera.profile.id_hash, state.film.profile.id_hash,
            state.print_options.print_media.profile.id_hash};
}

// Sets the fields directly instead of through set_id, which would compute the hash. The 42 then
// shows what an operation did: it survives where the hash is carried over and turns into
// hash_of_abc where it is recomputed. Returning by value does not disturb it, since that elides
// the copy or move-constructs.
states::CLutFile sample_reference() {
    states::CLutFile file;
    file.id = "abc";
    file.is_exist = true;
    file.normalize = false;
    file.id_hash = 42;  // deliberately not the hash of the id
    file.local_path = "/x";
    file.cache_dir_path = "/cache";
    file.storage_dir_path = "/storage";
    return file;
}

// Leaves out id_hash on purpose; callers check it themselves, because it is the one field on which
// construction and assignment differ.
void expect_same_except_hash(const states::CLutFile& actual, const states::CLutFile& expected) {
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.is_exist, expected.is_exist);
    EXPECT_EQ(actual.normalize, expected.normalize);
    EXPECT_EQ(actual.local_path, expected.local_path);
    EXPECT_EQ(actual.cache_dir_path, expected.cache_dir_path);
    EXPECT_EQ(actual.storage_dir_path, expected.storage_dir_path);
}

TEST(CopyTest, CLutFileHashIsKeptByCopyAndRecomputedByAssignment) {
    const states::CLutFile source = sample_reference();
    struct Case {
        const char* how;
        states::CLutFile result;
        std::uint64_t id_hash;
    };
    states::CLutFile copy_assigned;
    copy_assigned = source;
    states::CLutFile move_assigned;
    move_assigned = sample_reference();
    states::CLutFile self_assigned = source;
    // The reference names the same object, so this is a true self-assignment, yet compilers that
    // warn about a variable assigned to itself stay quiet. The hash still goes from 42 to
    // hash_of_abc.
    const states::CLutFile& alias = self_assigned;
    self_assigned = alias;
    // The assigned objects enter the table by copy construction, which keeps the hash they already
    // have. The table therefore shows the result of the assignment and not of the copy into it.
    const Case cases[] = {
        {"copy construction", states::CLutFile(source), 42},
        {"move construction", states::CLutFile(sample_reference()), 42},
        {"copy assignment", copy_assigned, hash_of_abc},
        {"move assignment", move_assigned, hash_of_abc},
        {"self-assignment", self_assigned, hash_of_abc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        expect_same_except_hash(c.result, source);
        EXPECT_EQ(c.result.id_hash, c.id_hash);
    }
}

// Two references can agree in every other field and still differ in id_hash: here both have an
// empty id, but the copied one holds all_bits and the assigned one hash_of_empty.
TEST(CopyTest, DefaultReferenceCopiedKeepsAllBitsAssignedGetsHashOfEmpty) {
    const states::CLutFile original;
    const states::CLutFile copied(original);
    states::CLutFile assigned = sample_reference();
    assigned = original;
    EXPECT_EQ(copied.id_hash, all_bits);
    EXPECT_EQ(assigned.id_hash, hash_of_empty);
    expect_same_except_hash(assigned, original);

    states::CLutFile reset = sample_reference();
    // Assigning a fresh object clears the id but does not bring back the all-bits hash of a new
    // reference.
    reset = states::CLutFile{};
    EXPECT_EQ(reset.id_hash, hash_of_empty);
}

TEST(CopyTest, StateInheritsTheRuleAtEveryProfileReference) {
    const State original;
    const State copied(original);
    State assigned;
    assigned = original;
    State moved_into;
    moved_into = State{};

    // The parentheses are needed because the preprocessor would otherwise split the macro argument
    // at the commas inside the braces.
    EXPECT_EQ(profile_hashes(copied), (std::array{all_bits, all_bits, all_bits}));
    EXPECT_EQ(profile_hashes(assigned), (std::array{hash_of_empty, hash_of_empty, hash_of_empty}));
    EXPECT_EQ(profile_hashes(moved_into), (std::array{hash_of_empty, hash_of_empty, hash_of_empty}));
}

// Sets fields at different depths to values other than their defaults, then changes two of them in
// the source. The copy must still show the earlier values, such as opacity 12 and not 99.
TEST(CopyTest, StateCopyIsIndependentAndComplete) {
    State source;
    source.input.space.id = "apple_gamma";
    source.input.space.transform_func.matrix_a[1] = 0.5f;
    source.input.camera.profile = sample_reference();
    source.print_options.print_media.profile.set_id("p", "/print.mlut");
    source.halation_options.opacity.value = 12;
    source.blur.enabled = true;

    State copy(source);
    source.input.space.id = "changed";
    source.halation_options.opacity.value = 99;

    EXPECT_EQ(copy.input.space.id, "apple_gamma");
    EXPECT_EQ(copy.input.space.transform_func.matrix_a[1], 0.5f);
    expect_same_except_hash(copy.input.camera.profile, sample_reference());
    EXPECT_EQ(copy.print_options.print_media.profile.local_path, "/print.mlut");
    EXPECT_EQ(copy.halation_options.opacity.value, 12);
    EXPECT_TRUE(copy.blur.enabled);
}

// The stored hash already fits the id "abc", so recomputing it during the assignment gives the
// same number and nothing visible changes.
TEST(CopyTest, PrintSelfAssignmentChangesNothing) {
    states::Print print;
    print.print_media.profile.set_id("abc", "/x");
    print.print_media.profile.id_hash = hash_of_abc;
    print.toning.enabled = true;
    print.exposure = 0.5f;
    const states::Print& alias = print;
    print = alias;
    EXPECT_EQ(print.print_media.profile.id, "abc");
    EXPECT_EQ(print.print_media.profile.id_hash, hash_of_abc);
    EXPECT_EQ(print.print_media.profile.local_path, "/x");
    EXPECT_TRUE(print.toning.enabled);
    EXPECT_EQ(print.exposure, 0.5f);
}

TEST(CopyTest, ReferenceOperations) {
    states::CLutFile file;
    file.set_storage_dir_path("/data");
    file.set_cache_dir_path("/data/LUTs/film/cache");
    file.set_id("abc", "/x");
    EXPECT_EQ(file.id_hash, hash_of_abc);
    EXPECT_EQ(file.get_id(), "abc");
    EXPECT_EQ(file.get_file_path(), "/data/x");
    EXPECT_EQ(file.get_cache_dir_path(), "/data/LUTs/film/cache");

    struct Record {
        std::string id;
        std::string local_path;
    };
    // The record type is local to this test: set_record takes its id and local_path from an
    // unrelated struct. The storage directory set earlier stays, so the new path is again below
    // "/data".
    file.set_record(Record{"kodak", "/film/kodak.clut"});
    EXPECT_EQ(file.id, "kodak");
    EXPECT_EQ(file.id_hash, fnv1a64("kodak"));
    EXPECT_EQ(file.get_file_path(), "/data/film/kodak.clut");
}

}  // namespace
}  // namespace korvanta
