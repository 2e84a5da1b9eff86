#pragma once

/// The process-wide damage-patch repository: one bundle per damage kind, keyed by the
/// FNV-1a hash of the kind's id, each with its tiles grouped into size classes.

#include "korvanta/assets/patch_catalogue.h"
#include "korvanta/states/patch_state.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace korvanta {

namespace states {
/// One tile of one damage kind, still encoded.
struct PatchImage {
    std::size_t type_hash = 0;        ///< id hash of the owning kind
    std::vector<std::uint8_t> data;   ///< the complete PNG file
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t channels = 0;         ///< after the loader's conversion to RGBA: 4
    int tag = 0;
};
}  // namespace states

namespace impl {
struct PatchBundleImpl;
}

/// One damage kind's default settings and tiles. Each size class (keyed by a tile's area,
/// ascending) holds the same number of images in an order shuffled once at construction.
/// Immutable after construction, so it is read without a lock.
class PatchBundle {
public:
    using Image = std::shared_ptr<const states::PatchImage>;

    /// Groups the tiles by area, at most `max_group_size` per class and every class as long
    /// as the longest (short classes repeat their tiles), then shuffles each class. Tiles
    /// that are not well-formed PNG files the loader accepts are left out.
    PatchBundle(const states::PatchState& state, const TileTable& tiles, int tag, const std::vector<int>& types,
                std::size_t max_group_size = 512);

    const states::PatchState& get_state() const;
    std::vector<int> get_types() const;
    /// The size-class keys, ascending.
    std::vector<std::size_t> get_ids() const;
    /// The number of images of a class; 0 for an unknown class.
    std::size_t count(std::size_t key) const;
    /// The image at `index` modulo the class length; an empty pointer for an unknown or
    /// empty class.
    const Image& get(std::size_t key, std::size_t index) const;

private:
    std::shared_ptr<const impl::PatchBundleImpl> impl_;
};

namespace impl {

struct PatchBundleImpl {
    PatchBundleImpl(const states::PatchState& state, const TileTable& tiles, int tag, const std::vector<int>& types,
                    std::size_t max_group_size);

    states::PatchState state;
    std::vector<int> types;
    std::map<std::size_t, std::vector<PatchBundle::Image>> groups;
    std::vector<std::size_t> ids;
    std::size_t limit = 0;
};

struct patch_repo_impl {
    std::vector<std::size_t> ids;  ///< catalogue order: dust, hairs, scratches
    std::map<std::size_t, std::shared_ptr<const PatchBundle>> bundles;

    /// All ids for an empty list; otherwise, in catalogue order, each id once for every
    /// requested type its bundle lists.
    std::vector<std::size_t> get_ids_by_types(const std::vector<int>& types) const;
    /// The bundle of that id hash, or an empty pointer. Never inserts.
    std::shared_ptr<const PatchBundle> get(std::size_t id_hash) const;
};

}  // namespace impl

using patch_repo = impl::patch_repo_impl;

/// A new repository with one bundle per catalogue kind.
std::shared_ptr<const impl::patch_repo_impl> make_patch_repository();

/// The process-wide repository, built on the first call.
const std::shared_ptr<const impl::patch_repo_impl>& get_patch_repository();

}  // namespace korvanta
