/*
 * Keeps the print media list as an immutable vector behind a shared pointer. Changes build a new
 * vector and swap the pointer under the mutex, while readers copy from whichever vector was
 * current. The built-in entries seed each rebuild, and profiles go in ahead of the last one.
 */
#include "korvanta/presets/print_lut_catalogue.h"

#include "korvanta/common/hash.h"
#include "korvanta/user/film/profile_storage.h"

namespace korvanta {

namespace {

PrintLutEntry builtin(const char* id, const char* caption, bool compensate_paper, bool normalize_film, bool cineon_print_space) {
    return {.id = id,
            .caption = caption,
            .id_hash = fnv1a64(id),
            .is_builtin = true,
            .compensate_paper = compensate_paper,
            .normalize_film = normalize_film,
            .cineon_print_space = cineon_print_space,
            .is_user_storage = true};
}

/// Downloaded profiles stand between the second built-in entry and the last one.
void insert_profile(std::vector<PrintLutEntry>& list, PrintLutEntry entry) {
    // The guard is needed because end() - 1 is undefined on an empty vector. Adding P and then Q
    // to the three built-ins gives linear, film log, P, Q, Endura.
    if (list.empty())
        list.push_back(std::move(entry));
    else
        list.insert(list.end() - 1, std::move(entry));
}

}  // namespace

const std::vector<PrintLutEntry>& PrintLutCatalogue::builtin_entries() {
    //                                   id                           caption                      paper  normalize cineon
    static const std::vector<PrintLutEntry> entries{
        builtin("linear", "Linear", false, true, false),
        builtin("cineon:film-log", "Cineon Film Log", true, false, true),
        builtin("kodak:endura-glossy:paper", "Kodak Endura Glossy Paper", false, false, false),
    };
    return entries;
}

PrintLutEntry PrintLutCatalogue::make_profile_entry(const platform::film::ProfileInfo& record) {
    return {.id = record.id,
            .caption = record.caption,
            .path = record.local_path,
            .id_hash = fnv1a64(record.id),
            .compensate_paper = true,
            .has_iso_index = true,
            .is_user_storage = true};
}

// Publishing here means `entries` is never null, which get_entries and add_profile rely on when
// they dereference it.
PrintLutCatalogue::PrintLutCatalogue() { reset(); }

void PrintLutCatalogue::publish(std::shared_ptr<const std::vector<PrintLutEntry>> list) {
    std::lock_guard lock(mutex);
    entries = std::move(list);
}

std::vector<PrintLutEntry> PrintLutCatalogue::get_entries() const {
    std::shared_ptr<const std::vector<PrintLutEntry>> list;
    {
        // The lock covers only the pointer copy; the local shared pointer keeps the vector alive
        // while it is copied afterwards, even if another is published.
        std::lock_guard lock(mutex);
        list = entries;
    }
    return *list;
}

void PrintLutCatalogue::reset() { publish(std::make_shared<const std::vector<PrintLutEntry>>(builtin_entries())); }

void PrintLutCatalogue::add_profile(const platform::film::ProfileInfo& record) {
    // Copy, change and publish under the lock, so that concurrent additions are not lost.
    std::lock_guard lock(mutex);
    auto list = std::make_shared<std::vector<PrintLutEntry>>(*entries);
    insert_profile(*list, make_profile_entry(record));
    // Assigned directly because publish() would lock the same non-recursive mutex again.
    entries = std::move(list);
}

std::size_t PrintLutCatalogue::refill(const platform::film::ProfileStorage& storage) {
    const auto ids = storage.get_profile_ids();
    if (!ids || ids->empty()) return 0;
    // Starting from the built-ins, not the current list, keeps repeated refills from duplicating
    // profiles.
    auto list = std::make_shared<std::vector<PrintLutEntry>>(builtin_entries());
    std::size_t added = 0;
    for (const std::string& id : *ids) {
        const auto record = storage.get_profile(id, -1);
        // With three ids and one failed fetch, the list has five entries and the result is 2.
        if (!record) continue;
        insert_profile(*list, make_profile_entry(*record));
        ++added;
    }
    publish(std::move(list));
    return added;
}

PrintLutCatalogue& get_print_lut_catalogue() {
    static PrintLutCatalogue catalogue;
    return catalogue;
}

}  // namespace korvanta
