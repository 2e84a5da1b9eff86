/*
 * Forwards container, path and preference calls to a shared implementation object, adding a
 * read-only check before preference writes.
 */
#include "korvanta/user/user_holder.h"

#include "posix_user_holder.h"

namespace korvanta::platform {

// In the initialisers flags means the parameter, so the test does not depend on member order.
UserHolder::UserHolder(const std::string& container, std::int32_t flags)
    : flags(flags), impl(std::make_shared<impl::UserHolder>(container, (flags & user_flag_read_only_preferences) != 0)) {}

UserHolder::~UserHolder() = default;

std::string UserHolder::get_container() const { return impl->get_container(); }
std::string UserHolder::get_user_name() const { return impl->get_user_name(); }
std::string UserHolder::get_container_path() const { return impl->get_container_path(); }
std::string UserHolder::get_preferences_path() const { return impl->get_preferences_path(); }

nonstd::expected<nlohmann::json, Error> UserHolder::get_preference(const std::string& key) const {
    return impl->get_preference(key);
}

Error UserHolder::set_preference(const nlohmann::json& value, const std::string& key) {
    // Refuses before the implementation is reached and reports through the returned Error, so
    // callers must check the result. Reads are not affected by this check.
    if (flags & user_flag_read_only_preferences) return Error{ErrorCode::storage_error, "Preference db is read only"};
    return impl->set_preference(value, key);
}

Error UserHolder::check_preferences() const { return impl->check_preferences(); }

}  // namespace korvanta::platform
