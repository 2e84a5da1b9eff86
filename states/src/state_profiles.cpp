/*
 * Points the film, print and camera LUT references of a state at a user's files, and writes a
 * state with its references resolved. Film and camera ids are looked up in the user's storages,
 * print ids in the print LUT catalogue. Each setter stores the new id before its lookup. Callers
 * need both the returned `Error` and `is_exist`, because ok can come with a file that is not
 * there.
 */
#include "korvanta/states/state.h"

#include "korvanta/common/platform.h"
#include "korvanta/presets/print_lut_catalogue.h"
#include "korvanta/user/user.h"

#include <algorithm>
#include <exception>

namespace korvanta {

namespace {

/// The reference's existence flag: whether its LUT file can be read now.
bool file_readable(const states::CLutFile& profile) { return file_access_ok(profile.get_file_path(), access_read); }

/// The stream-list type of a resolution without a list; never called (its pointer is null).
struct NoStreamList {
    std::int64_t index_of_id(const std::string&) const { return -1; }
    const StreamSpace& get(std::size_t) const {
        static const StreamSpace space;
        return space;
    }
};

}  // namespace

Error State::write_json(std::ostream& stream, const platform::User& user) const {
    try {
        // Resolution rewrites the references, so it runs on a copy and this state stays as it was.
        // The document is written whatever the resolution returns.
        State copy(*this);
        copy.resolve_profiles(user);
        return copy.write_json(stream);
    } catch (const std::exception& exception) {
        return Error(ErrorCode::runtime_failure, exception.what());
    }
}

Error State::resolve_profiles(const platform::User& user) {
    return resolve_profiles(user, static_cast<const NoStreamList*>(nullptr));
}

Error State::set_film_profile(std::string id, const platform::User& user) {
    states::CLutFile& profile = film.profile;
    profile.id = std::move(id);
    profile.cache_dir_path = user.get_film_luts_cache_path();
    profile.storage_dir_path = user.get_container_path();
    const auto record = user.get_film_storage()->get_profile(profile.id, -1);
    if (!record) {
        // Nothing of the previous profile stays under the new id: no file, nothing to render.
        profile.id_hash = fnv1a64(profile.id);
        profile.local_path.clear();
        profile.is_exist = false;
        return record.error();
    }
    profile.set_record(*record);
    // Asked once the record is filled in, so that the path tested is the new profile's. An
    // unreadable file clears the flag but still returns ok.
    profile.is_exist = file_readable(profile);
    return Error(ErrorCode::ok, {});
}

Error State::set_print_profile(std::string id, const platform::User& user) {
    states::CLutFile& profile = print_options.print_media.profile;
    profile.id = std::move(id);
    // A local copy of the list, which keeps `found` valid to the end of the method.
    const std::vector<PrintLutEntry> entries = get_print_lut_catalogue().get_entries();
    // Compares with `profile.id`, because `id` has been moved from.
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const PrintLutEntry& e) { return e.id == profile.id; });
    // Choosing a print profile also changes film settings: two of the three switches live in
    // `film`.
    const auto copy_switches = [&](const PrintLutEntry& entry) {
        film.profile.normalize = entry.normalize_film;
        film.compensate_paper = entry.compensate_paper;
        print_options.cineon_print_space = entry.cineon_print_space;
    };
    // With print off, the first entry's switches apply even if the id was found; the reference
    // keeps the new id and its other members.
    if (!print_options.enabled) {
        // The catalogue never holds fewer than its built-in entries.
        copy_switches(entries.front());
        return Error(ErrorCode::ok, {});
    }
    if (found == entries.end()) {
        // An unknown id is no error here: the flag is cleared and the switches keep their values.
        profile.is_exist = false;
        return Error(ErrorCode::ok, {});
    }
    if (found->is_builtin || found->path.empty()) {
        // A fresh reference drops the paths left by an earlier profile that had a file.
        profile = states::CLutFile();
        profile.id = found->id;
        profile.is_exist = false;
    } else {
        profile.cache_dir_path = user.get_print_luts_cache_path();
        // Left empty for entries outside the user's storage.
        profile.storage_dir_path = found->is_user_storage ? user.get_container_path() : std::string();
        profile.set_id(found->id, found->path);
        profile.is_exist = true;
    }
    copy_switches(*found);
    return Error(ErrorCode::ok, {});
}

Error State::set_camera_profile(std::string id, const platform::User& user) {
    states::CLutFile& profile = input.camera.profile;
    profile.id = std::move(id);
    // Outside the camera type the id is only remembered, with no lookup.
    if (input.space.type != StreamSpace::camera_type) return Error(ErrorCode::ok, {});
    profile.cache_dir_path = user.get_camera_luts_cache_path();
    profile.storage_dir_path = user.get_container_path();
    const auto record = user.get_camera_storage()->get_profile(profile.id, -1);
    if (!record) return record.error();
    profile.set_record(*record);
    // Reached only with a record, so an unknown id neither enables the camera nor turns
    // compression off. An unreadable file does not prevent either.
    input.camera.enabled = true;
    profile.is_exist = file_readable(profile);
    film.compression_enabled = false;
    return Error(ErrorCode::ok, {});
}

}  // namespace korvanta
