// A profile database file, opened by the film and camera storages (print is the film storage) (writable, so that
// their refresh and repair run on it), then every listed profile looked up.

#include "korvanta/user/camera/profile_storage.h"
#include "korvanta/user/film/profile_storage.h"

#include "support.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

constexpr std::int32_t db_version = 172;

template <class Storage>
void list_and_find(const Storage& storage) {
    const auto ids = storage.get_profile_ids();
    if (!ids) return;
    for (const std::string& id : *ids) {
        (void)storage.get_profile(id, db_version);
        (void)storage.get_ordered_index(id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvanta::platform;
    // A folder of its own for each input: a process synchronises a database's schema once per path.
    static std::uint64_t inputs = 0;
    const std::filesystem::path dir = korvanta::fuzz::scratch() / "storage" / std::to_string(inputs++);
    std::filesystem::remove_all(dir.parent_path());
    std::filesystem::create_directories(dir);
    {
        korvanta::fuzz::write_file(dir / "film_profiles_1_4.db", korvanta::fuzz::bytes(data, size));
        const film::ProfileStorage storage(dir.string(), false);
        list_and_find(storage);
    }
    {
        korvanta::fuzz::write_file(dir / "camera_profile_1_4.db", korvanta::fuzz::bytes(data, size));
        const camera::ProfileStorage storage(dir.string(), false);
        for (const auto& vendor : storage.get_vendors())
            for (const auto& model : storage.get_models(vendor.id))
                for (const auto& format : storage.get_formats(vendor.id, model.id, db_version))
                    (void)storage.get_profile(format.id, db_version);
    }
    return 0;
}
