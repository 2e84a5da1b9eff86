/*
 * Indexes copies of the catalogue's formats by the hash of their id. make_gate_repository fills a
 * map and an order list together; get reads the map, and get_ids_by_tags walks the list to keep
 * catalogue order.
 */
#include "korvanta/assets/gate_repository.h"

#include "korvanta/common/hash.h"

#include <algorithm>

namespace korvanta {

gate_repo::gate_repo(std::shared_ptr<const impl::gate_repo_impl> index) : index_(std::move(index)) {}

const std::shared_ptr<const OverscanBundleDefinition>& gate_repo::get(std::uint64_t id_hash) const {
    // Static, so the returned reference stays valid on a miss too.
    static const std::shared_ptr<const OverscanBundleDefinition> none;
    const auto found = index_->entries.find(id_hash);
    return found == index_->entries.end() ? none : found->second;
}

const std::shared_ptr<const OverscanBundleDefinition>& gate_repo::get_by_id(const std::string& id) {
    return get_gate_repository().get(fnv1a64(id));
}

std::vector<std::uint64_t> gate_repo::get_ids_by_tags(const std::vector<int>& tags) const {
    if (tags.empty()) return index_->ids;
    std::vector<std::uint64_t> ids;
    for (const std::uint64_t id : index_->ids) {
        const auto& format = get(id);
        if (!format) continue;
        // Each matching tag adds the hash again: as all seven formats carry tags 0 and 1, asking
        // for {0, 1} gives 14 entries.
        for (const int tag : tags)
            if (std::find(format->tags.begin(), format->tags.end(), tag) != format->tags.end()) ids.push_back(id);
    }
    return ids;
}

gate_repo make_gate_repository() {
    auto index = std::make_shared<impl::gate_repo_impl>();
    for (const auto& definition : gate_catalogue()) {
        const std::uint64_t hash = fnv1a64(definition.id);
        // The copied definition still points at the catalogue's static picture sets.
        index->entries[hash] = std::make_shared<const OverscanBundleDefinition>(definition);
        index->ids.push_back(hash);
    }
    return gate_repo(std::move(index));
}

const gate_repo& get_gate_repository() {
    static const gate_repo repository = make_gate_repository();
    return repository;
}

std::uint64_t default_gate_id_hash() {
    return fnv1a64("film_gates_academy_super_35mm_137");
}

}  // namespace korvanta
