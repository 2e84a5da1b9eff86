// The checked-in preset files are the writer's output, and the plug-in reads each of them whole.

#include "korvanta/presets/profile_repository.h"
#include "presets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korvanta::states::detail {
namespace {

// Binary mode keeps line ends as stored, so the later comparison is byte for byte. A file that
// cannot be opened gives an empty string, so a missing preset shows up as a text mismatch.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BundlePresets, CheckedInFilesAreTheWritersOutput) {
    // The check inside is an EXPECT, so one run names every stale file instead of stopping at the
    // first.
    for (const auto& file : tools::make_preset_files()) {
        SCOPED_TRACE(file.relative_path.string());
        EXPECT_EQ(read_file(std::filesystem::path(KORVANTA_BUNDLE_SOURCE) / "Contents/Resources/profiles" /
                            file.relative_path),
                  file.text)
            << "run korvanta-presets bundle/Contents/Resources/profiles";
    }
}

template <class List>
void expect_complete(std::size_t min_presets) {
    // The template serves six kinds from the same lines, so a failure needs the kind's name to be
    // traceable.
    SCOPED_TRACE(List::kind_name);
    const auto repository = load_profile_repository<List>(KORVANTA_BUNDLE_SOURCE);
    const auto list = get_profile_list(repository, -1);
    // A fatal failure leaves only this helper; the caller goes on to the next kind.
    ASSERT_TRUE(list.has_value()) << list.error().message();
    EXPECT_GE(list->profiles.size(), min_presets);
    // Two presets sharing an id would give one index entry for two profiles, and a read that fails
    // part-way leaves the index empty. Either way the sizes differ.
    EXPECT_EQ(list->index.size(), list->profiles.size());  // read whole, ids distinct
    EXPECT_TRUE(list->find(list->default_id).has_value());
    for (const auto& item : list->profiles) {
        EXPECT_FALSE(item.id.empty());
        EXPECT_FALSE(item.name.empty());
    }
}

TEST(BundlePresets, EveryKindReadsWhole) {
    // The numbers are lower bounds, so adding a preset breaks nothing here while losing one below
    // the bound does.
    expect_complete<HalationProfileList>(8);
    expect_complete<BloomProfileList>(2);
    expect_complete<GrainProfileList>(2);
    expect_complete<FilmBreathProfileList>(2);
    expect_complete<GateWeaveProfileList>(4);
    expect_complete<FilmDamageProfileList>(6);
}

TEST(BundlePresets, HalationLooksRunFromSubtleToStrong) {
    const auto list = get_profile_list(load_profile_repository<HalationProfileList>(KORVANTA_BUNDLE_SOURCE), -1);
    ASSERT_TRUE(list.has_value());
    const auto& first = list->profiles.front().profile;
    const auto& last = list->profiles.back().profile;
    // Only the first and last looks are compared, so the order of those in between is not checked.
    EXPECT_LT(first.opacity.value, last.opacity.value);
    EXPECT_LT(first.global_diffusion.value, last.global_diffusion.value);
    for (const auto& item : list->profiles) EXPECT_LE(item.profile.exposure.low.value, item.profile.exposure.high.value);
}

TEST(BundlePresets, GateWeaveLooksRunFromSteadyToLoose) {
    const auto list = get_profile_list(load_profile_repository<GateWeaveProfileList>(KORVANTA_BUNDLE_SOURCE), -1);
    ASSERT_TRUE(list.has_value());
    // The three impacts are summed, so a looser look may lower one of them as long as the total
    // rises.
    auto strength = [](const GateWeave& w) {
        return w.translate_curve_x.impact.value + w.translate_curve_y.impact.value + w.rotate.impact.value;
    };
    // Starting at 1 compares each look with its predecessor and keeps i - 1 in range, also for an
    // empty list. Equal strengths fail, because the order must rise strictly.
    for (std::size_t i = 1; i < list->profiles.size(); ++i)
        EXPECT_LT(strength(list->profiles[i - 1].profile), strength(list->profiles[i].profile)) << list->profiles[i].id;
    for (const auto& item : list->profiles) {
        // A preset changes the strengths and the period, never the curves' output bounds.
        EXPECT_EQ(item.profile.translate_curve_x.impact.out_max, GateWeave{}.translate_curve_x.impact.out_max);
        EXPECT_GE(item.profile.period, 1);
    }
}

}  // namespace
}  // namespace korvanta::states::detail
