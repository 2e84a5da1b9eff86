/*
 * Builds one immutable bundle per damage kind and looks up bundles and tiles. The bundle's
 * constructor reads the tile headers, groups the files into classes by area, fills short classes
 * by repeating tiles, then shuffles each class with a seed of its own. make_patch_repository runs
 * this for each catalogue kind, and get_patch_repository keeps one result for the process. Lookups
 * use find, so they never add an entry to the shared maps.
 */
#include "korvanta/assets/patch_repository.h"

#include "korvanta/assets/png_info.h"

#include <algorithm>
#include <optional>
#include <random>

namespace korvanta {
namespace impl {

PatchBundleImpl::PatchBundleImpl(const states::PatchState& kind, const TileTable& tiles, int tag,
                                 const std::vector<int>& kind_types, std::size_t max_group_size)
    : state(kind), types(kind_types), limit(max_group_size) {
    // The sizes come from each file's header: decoding every tile only to learn its size
    // would cost far more than the header read, with the same result for the files the
    // loader accepts.
    std::vector<std::optional<PngInfo>> headers;
    headers.reserve(tiles.size());
    for (const auto& tile : tiles) {
        auto info = read_png_info(tile);
        // A refused tile keeps an empty slot, so headers[i] still belongs to tiles[i].
        headers.push_back(info && rgba_channels(*info) != 0 ? std::move(info) : std::nullopt);
    }
    const std::size_t type_hash = state.get_id_hash();
    auto filling_pass = [&] {
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const auto& info = headers[i];
            if (!info) continue;
            // Widened before multiplying, so a 64-bit std::size_t holds the full area. 64 x 128
            // and 128 x 64 share the key 8192. The class is created before the limit test, so a
            // limit of 0 leaves it empty.
            auto& group = groups[std::size_t{info->width} * info->height];
            if (group.size() >= limit) continue;
            group.push_back(std::make_shared<const states::PatchImage>(states::PatchImage{
                type_hash, std::vector<std::uint8_t>(tiles[i].begin(), tiles[i].end()), info->width, info->height,
                rgba_channels(*info), tag}));
        }
    };
    auto shortest = [&] {
        std::size_t n = limit;
        for (const auto& [key, group] : groups) n = std::min(n, group.size());
        return n;
    };
    filling_pass();
    std::size_t largest = 0;
    for (const auto& [key, group] : groups) largest = std::max(largest, group.size());
    // Classes of 5 and 3 tiles with a maximum of 512 give a limit of 5; the next pass skips the
    // full class and adds the first two tiles of the short one again. Every class has at least one
    // tile unless the limit is 0, so each pass makes progress and the loop ends.
    limit = std::min(limit, largest);
    while (shortest() < limit) filling_pass();
    for (auto& [key, group] : groups) {
        // A fixed order for the kind and class: a frame's damage picks the same tiles in every
        // process.
        std::mt19937 engine(static_cast<std::uint32_t>(fnv1a64_add(state.get_id_hash(), key)));
        std::shuffle(group.begin(), group.end(), engine);
        // The map runs in ascending key order, so ids is sorted without a sort.
        ids.push_back(key);
    }
}

// A kind that lists two of the requested types appears twice in a row.
std::vector<std::size_t> patch_repo_impl::get_ids_by_types(const std::vector<int>& requested) const {
    if (requested.empty()) return ids;
    std::vector<std::size_t> selected;
    for (const std::size_t id : ids) {
        const auto bundle = get(id);
        if (!bundle) continue;
        const auto kind_types = bundle->get_types();
        for (const int type : requested)
            if (std::find(kind_types.begin(), kind_types.end(), type) != kind_types.end()) selected.push_back(id);
    }
    return selected;
}

std::shared_ptr<const PatchBundle> patch_repo_impl::get(std::size_t id_hash) const {
    const auto found = bundles.find(id_hash);
    return found == bundles.end() ? nullptr : found->second;
}

}  // namespace impl

PatchBundle::PatchBundle(const states::PatchState& state, const TileTable& tiles, int tag,
                         const std::vector<int>& types, std::size_t max_group_size)
    : impl_(std::make_shared<const impl::PatchBundleImpl>(state, tiles, tag, types, max_group_size)) {}

const states::PatchState& PatchBundle::get_state() const {
    return impl_->state;
}

std::vector<int> PatchBundle::get_types() const {
    return impl_->types;
}

std::vector<std::size_t> PatchBundle::get_ids() const {
    return impl_->ids;
}

std::size_t PatchBundle::count(std::size_t key) const {
    const auto found = impl_->groups.find(key);
    return found == impl_->groups.end() ? 0 : found->second.size();
}

const PatchBundle::Image& PatchBundle::get(std::size_t key, std::size_t index) const {
    static const Image none;
    const auto found = impl_->groups.find(key);
    if (found == impl_->groups.end() || found->second.empty()) return none;
    // An index past the end wraps: 450 in a class of 200 gives image 50.
    return found->second[index % found->second.size()];
}

std::shared_ptr<const impl::patch_repo_impl> make_patch_repository() {
    auto repository = std::make_shared<impl::patch_repo_impl>();
    for (const auto& definition : patch_bundle_definitions()) {
        const std::size_t key = definition.state.get_id_hash();
        repository->bundles[key] =
            std::make_shared<const PatchBundle>(definition.state, *definition.tiles, definition.tag, definition.types);
        repository->ids.push_back(key);
    }
    return repository;
}

const std::shared_ptr<const impl::patch_repo_impl>& get_patch_repository() {
    static const std::shared_ptr<const impl::patch_repo_impl> repository = make_patch_repository();
    return repository;
}

}  // namespace korvanta
