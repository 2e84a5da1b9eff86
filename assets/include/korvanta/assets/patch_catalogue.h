#pragma once

/// The compiled-in damage kinds (dust, hairs, scratches): their default settings and the
/// tables of encoded tiles the damage kernels draw from.

#include "korvanta/assets/png_info.h"
#include "korvanta/states/patch_state.h"

#include <vector>

namespace korvanta {

/// The encoded PNG tiles of one damage kind, in table order.
using TileTable = std::vector<EncodedImage>;

/// One damage kind, the input from which its `PatchBundle` is made.
struct PatchBundleDefinition {
    states::PatchState state;         ///< the kind's default settings
    const TileTable* tiles = nullptr;  ///< not owned; a static table
    int tag = 0;
    std::vector<int> types;
};

/// Dust, hairs and scratches in that order; built on first use, read-only afterwards.
const std::vector<PatchBundleDefinition>& patch_bundle_definitions();

}  // namespace korvanta
