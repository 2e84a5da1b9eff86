#pragma once

/// The read-only preset libraries of the preset-driven tools (halation, bloom, grain, film
/// breath, gate weave, film damage). Each kind's presets live in up to three JSON index files
/// of the bundle, <bundle>/Contents/Resources/profiles/<Name>/index_[<group label>_]<Group>.json,
/// read once per process on first use into a repository that maps the group number to the list.
///
/// The index files are read with cereal's JSON input archive and the state's own serialize
/// functions, so the reading rules (members found by name, class versions on the first object
/// of each type, strict value types) are cereal's.

#include <cereal/archives/json.hpp>
#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"
#include "korvanta/common/hash.h"
#include "korvanta/common/platform.h"
#include "korvanta/states/animation.h"
#include "korvanta/states/document_reader.h"
#include "korvanta/states/bloom.h"
#include "korvanta/states/film_damage.h"
#include "korvanta/states/grain.h"
#include "korvanta/states/halation.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvanta::states {

/// Folder (Name) and root member (Group) of each preset kind.
inline constexpr const char* HalationProfileName = "halation";
inline constexpr const char* HalationProfileGroup = "film";
inline constexpr const char* BloomProfileName = "bloom";
inline constexpr const char* BloomProfileGroup = "film";
inline constexpr const char* GrainProfileName = "grain";
inline constexpr const char* GrainProfileGroup = "film";
inline constexpr const char* FilmBreathProfileName = "film_breath";
inline constexpr const char* FilmBreathProfileGroup = "film";
inline constexpr const char* GateWeaveProfileName = "gate_weave";
inline constexpr const char* GateWeaveProfileGroup = "film";
inline constexpr const char* FilmDamageProfileName = "damage";
inline constexpr const char* FilmDamageProfileGroup = "dirt";

namespace detail {

/// One preset: its display name, its id and the tool's settings.
template <class T>
struct ProfileItem {
    using profile_type = T;

    std::string name;
    std::string id;
    T profile;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("name", name), cereal::make_nvp("id", id), cereal::make_nvp("profile", profile));
    }
};

/// The content of one index file. `index` maps the FNV-1a hash of each id to the position of
/// the last preset with that id; it is rebuilt only after a complete read.
template <class Item, const char* const& Name, const char* const& Group>
struct ProfileList {
    using item_type = Item;
    static constexpr const char* const& kind_name = Name;
    static constexpr const char* const& kind_group = Group;

    std::int32_t revision = 1;
    std::string name = Name;
    std::string group_name = Group;
    std::string default_id;
    std::vector<Item> profiles;
    std::map<std::uint64_t, std::size_t> index;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("name", name), cereal::make_nvp("group_name", group_name),
                cereal::make_nvp("revision", revision), cereal::make_nvp("default_id", default_id),
                cereal::make_nvp("profiles", profiles));
    }

    void rebuild_index() {
        index.clear();
        for (std::size_t i = 0; i < profiles.size(); ++i) index[fnv1a64(profiles[i].id)] = i;
    }

    /// A copy of the preset whose id hash is indexed; 602 with an empty message otherwise.
    nonstd::expected<Item, Error> find(const std::string& id) const {
        const auto it = index.find(fnv1a64(id));
        if (it == index.end() || it->second >= profiles.size())
            return nonstd::make_unexpected(Error{ErrorCode::not_found, ""});
        return profiles[it->second];
    }
};

using HalationProfileList = ProfileList<ProfileItem<Halation>, HalationProfileName, HalationProfileGroup>;
using BloomProfileList = ProfileList<ProfileItem<Bloom>, BloomProfileName, BloomProfileGroup>;
using GrainProfileList = ProfileList<ProfileItem<Grain>, GrainProfileName, GrainProfileGroup>;
using FilmBreathProfileList = ProfileList<ProfileItem<FilmBreath>, FilmBreathProfileName, FilmBreathProfileGroup>;
using GateWeaveProfileList = ProfileList<ProfileItem<GateWeave>, GateWeaveProfileName, GateWeaveProfileGroup>;
using FilmDamageProfileList = ProfileList<ProfileItem<FilmDamage>, FilmDamageProfileName, FilmDamageProfileGroup>;

/// Group number and file-name label of each index file of a kind, in reading order.
struct ProfileGroup {
    int number;
    const char* label;
};
inline constexpr ProfileGroup profile_groups[] = {{-1, ""}, {0, "cinematic"}, {1, "photo"}};

template <class List>
using ProfileRepository = std::map<int, List>;

/// The index file of a kind and group below a bundle folder.
template <class List>
std::filesystem::path profile_index_path(const std::filesystem::path& bundle, const ProfileGroup& group) {
    std::string file = "index_";
    if (group.number != -1) file += std::string(group.label) + "_";
    file += std::string(List::kind_group) + ".json";
    return bundle / "Contents" / "Resources" / "profiles" / List::kind_name / file;
}

/// Reads one list from `stream` into `list`: code 0, or 400 with the reader's text (a document
/// that is no JSON or nests deeper than `max_nesting_depth` reads nothing). A read that
/// fails part-way keeps what it read, and leaves the index empty.
template <class List>
Error read_profile_list(std::istream& stream, List& list) {
    try {
        states::DocumentReader reader(stream);
        reader.archive()(cereal::make_nvp(list.group_name.c_str(), list));
        list.rebuild_index();
    } catch (const std::exception& e) {
        return Error{ErrorCode::runtime_failure, e.what()};
    }
    return Error{ErrorCode::ok, ""};
}

/// Builds a kind's repository from the index files of the bundle at `bundle`. Never fails: a
/// file that does not open leaves its group out, one that does not read keeps what it read.
/// `problems`, when given, receives each group's reading failure.
template <class List>
ProfileRepository<List> load_profile_repository(const std::filesystem::path& bundle,
                                                std::map<int, Error>* problems = nullptr) {
    ProfileRepository<List> repository;
    for (const ProfileGroup& group : profile_groups) {
        try {
            std::ifstream stream(profile_index_path<List>(bundle, group), std::ios::binary);
            if (!stream.is_open()) continue;
            List list;
            // A broken file is trusted bundle data gone wrong; the tool then offers what was read.
            const Error read = read_profile_list(stream, list);
            if (read && problems) problems->insert_or_assign(group.number, read);
            repository.insert_or_assign(group.number, std::move(list));
        } catch (...) {
            // Abandons this group only (out of memory while reading, a stream failure).
        }
    }
    return repository;
}

/// A kind's repository as the process holds it, with the reading failures of its files.
template <class List>
struct LoadedProfileRepository {
    ProfileRepository<List> lists;
    std::map<int, Error> problems;
};

/// The kind's process-wide repository, built from the installed bundle on first use.
template <class List>
const LoadedProfileRepository<List>& loaded_profile_repository() {
    static const LoadedProfileRepository<List> loaded = [] {
        LoadedProfileRepository<List> l;
        l.lists = load_profile_repository<List>(get_bundle_path(), &l.problems);
        return l;
    }();
    return loaded;
}

template <class List>
const ProfileRepository<List>& profile_repository() {
    return loaded_profile_repository<List>().lists;
}

/// Builds the kind's repository once per process; later calls return at once.
template <class List>
void ensure_profile_repository() {
    (void)profile_repository<List>();
}

/// What keeps the presets of `group` (or of -1, its fallback) from being used: 602 when no index
/// file opened, the reading failure of a damaged one; nothing when the list read whole. Messages
/// name the index file.
template <class List>
std::optional<Error> get_profile_problem(int group) {
    const auto& loaded = loaded_profile_repository<List>();
    int found = group;
    if (!loaded.lists.contains(found) && group != -1) found = -1;
    const ProfileGroup* file_group = &profile_groups[0];
    for (const ProfileGroup& g : profile_groups)
        if (g.number == found) file_group = &g;
    const std::string path = profile_index_path<List>(get_bundle_path(), *file_group).string();
    if (!loaded.lists.contains(found))
        return Error{ErrorCode::not_found, format_error_message("Could not find profile repository: %s (no file %s)",
                                                                List::kind_group, path.c_str())};
    if (const auto it = loaded.problems.find(found); it != loaded.problems.end())
        return Error{ErrorCode::runtime_failure,
                     format_error_message("Preset file %s is damaged: %s", path.c_str(), it->second.message().c_str())};
    return std::nullopt;
}

/// A copy of the list of `group` in `repository`, falling back to group -1; 602 "Could not find
/// profile repository: <Group>" when neither is there.
template <class List>
nonstd::expected<List, Error> get_profile_list(const ProfileRepository<List>& repository, int group) {
    auto it = repository.find(group);
    if (it == repository.end() && group != -1) it = repository.find(-1);
    if (it == repository.end())
        return nonstd::make_unexpected(Error{
            ErrorCode::not_found, format_error_message("Could not find profile repository: %s", List::kind_group)});
    return it->second;
}

/// The same over the kind's process-wide repository.
template <class List>
nonstd::expected<List, Error> get_profile_list(int group) {
    return get_profile_list(profile_repository<List>(), group);
}

}  // namespace detail
}  // namespace korvanta::states

CEREAL_CLASS_VERSION(korvanta::states::detail::ProfileItem<korvanta::states::Halation>, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::HalationProfileList, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::ProfileItem<korvanta::states::Bloom>, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::BloomProfileList, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::ProfileItem<korvanta::states::Grain>, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::GrainProfileList, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::ProfileItem<korvanta::states::FilmBreath>, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::FilmBreathProfileList, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::ProfileItem<korvanta::states::GateWeave>, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::GateWeaveProfileList, 1)
CEREAL_CLASS_VERSION(korvanta::states::detail::ProfileItem<korvanta::states::FilmDamage>, 3)
CEREAL_CLASS_VERSION(korvanta::states::detail::FilmDamageProfileList, 3)
