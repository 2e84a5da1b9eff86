#pragma once

/// The process-wide, read-only index of the gate formats, keyed by the FNV-1a hash of
/// their ids and listed in catalogue order.

#include "korvanta/assets/gate_catalogue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvanta {

namespace impl {
struct gate_repo_impl {
    std::vector<std::uint64_t> ids;  ///< catalogue order
    std::map<std::uint64_t, std::shared_ptr<const OverscanBundleDefinition>> entries;
};
}  // namespace impl

/// Copies share one index. Lookups never change it, so threads read it without a lock.
class gate_repo {
public:
    explicit gate_repo(std::shared_ptr<const impl::gate_repo_impl> index);

    /// The format with that id hash, or an empty pointer.
    const std::shared_ptr<const OverscanBundleDefinition>& get(std::uint64_t id_hash) const;
    /// The format with that id in the process-wide repository, or an empty pointer.
    static const std::shared_ptr<const OverscanBundleDefinition>& get_by_id(const std::string& id);
    /// All id hashes for an empty list; otherwise, in catalogue order, each format's hash once
    /// for every requested tag the format carries.
    std::vector<std::uint64_t> get_ids_by_tags(const std::vector<int>& tags) const;

private:
    std::shared_ptr<const impl::gate_repo_impl> index_;
};

/// A new repository holding its own copy of every catalogue format.
gate_repo make_gate_repository();

/// The process-wide repository, built on the first call.
const gate_repo& get_gate_repository();

/// The id hash of the default format, "film_gates_academy_super_35mm_137".
std::uint64_t default_gate_id_hash();

}  // namespace korvanta
