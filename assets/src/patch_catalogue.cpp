/*
 * Pairs the default settings of each damage kind with a pointer to its table of encoded tiles. The
 * tables are function-local statics built while patch_bundle_definitions fills its list, so the
 * pointers stay good for as long as the list.
 */
#include "korvanta/assets/patch_catalogue.h"

#include "embedded_assets.h"

namespace korvanta {
namespace {

states::PatchState kind_state(const char* name, const char* id) {
    states::PatchState state;
    state.enabled = true;
    state.name = name;
    state.id = id;
    return state;
}

const states::PatchState& scratches_patch_state() {
    static const states::PatchState state = [] {
        auto s = kind_state("Scratches", "scratches");
        s.amount.value = 2;
        s.size_balance.value = 25;
        // The value 20 in 0 to 100 maps to 0.2 in the output range 0 to 1.
        s.scale = {20, 0, 100, 0, 1};
        s.switches = {true, true, false, false};
        return s;
    }();
    return state;
}

const TileTable& dust_tiles() {
    static const TileTable tiles = embedded::tiles_dust();
    return tiles;
}
const TileTable& hairs_tiles() {
    static const TileTable tiles = embedded::tiles_hairs();
    return tiles;
}
const TileTable& scratches_tiles() {
    static const TileTable tiles = embedded::tiles_scratches();
    return tiles;
}

}  // namespace

const std::vector<PatchBundleDefinition>& patch_bundle_definitions() {
    // The repository lists its kinds in this order.
    static const std::vector<PatchBundleDefinition> definitions{
        {kind_state("Dust", "dust"), &dust_tiles(), 0, {0, 1}},
        {kind_state("Hairs", "hairs"), &hairs_tiles(), 0, {0, 1}},
        {scratches_patch_state(), &scratches_tiles(), 0, {0, 1}},
    };
    return definitions;
}

}  // namespace korvanta
