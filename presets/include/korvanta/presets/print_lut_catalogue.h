#pragma once

/// The print media the print stage can use: three built-in looks without a LUT file and the
/// print profiles downloaded into the user's print storage. One catalogue serves every effect
/// instance of the process.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvanta {

namespace platform::film {
struct ProfileInfo;
class ProfileStorage;
}  // namespace platform::film

struct PrintLutEntry {
    std::string id;       ///< the choice's value and the state's print media profile id
    std::string caption;  ///< the choice's text
    std::string path;     ///< a downloaded profile's local path; empty for built-in looks
    std::uint64_t id_hash = 0;
    bool is_builtin = false;
    bool compensate_paper = false;
    bool normalize_film = false;
    bool has_iso_index = false;
    bool cineon_print_space = false;
    bool is_user_storage = false;  ///< the LUT file lies in the user's container folder

    bool operator==(const PrintLutEntry&) const = default;
};

/// Readers take the list as a copy; every change publishes a new list as a whole, so a copy
/// never sees another instance's refill half done.
class PrintLutCatalogue {
public:
    /// The built-in entries.
    PrintLutCatalogue();
    PrintLutCatalogue(const PrintLutCatalogue&) = delete;
    PrintLutCatalogue& operator=(const PrintLutCatalogue&) = delete;

    /// The list as it stands, in catalogue order; never shorter than the built-in entries.
    std::vector<PrintLutEntry> get_entries() const;
    /// Back to the built-in entries.
    void reset();
    /// Adds a downloaded print profile just before the last entry.
    void add_profile(const platform::film::ProfileInfo& record);
    /// Rebuilds the list from the built-in entries and the profiles `storage` lists (in its
    /// order; a profile whose record cannot be fetched is left out) and publishes it at once.
    /// When the storage lists none (or the listing fails) the list is left as it was. Returns
    /// the number of profiles added.
    std::size_t refill(const platform::film::ProfileStorage& storage);

    /// The built-in entries, in catalogue order.
    static const std::vector<PrintLutEntry>& builtin_entries();
    /// The entry a downloaded print profile becomes.
    static PrintLutEntry make_profile_entry(const platform::film::ProfileInfo& record);

private:
    void publish(std::shared_ptr<const std::vector<PrintLutEntry>> entries);

    mutable std::mutex mutex;
    std::shared_ptr<const std::vector<PrintLutEntry>> entries;
};

/// The process-wide catalogue, built on first use.
PrintLutCatalogue& get_print_lut_catalogue();

}  // namespace korvanta
