#pragma once

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"

#include <nlohmann/json.hpp>

#include <string>

namespace korvanta::platform {

namespace posix {

/// The user context on Linux: passwd identity, XDG data folder, and the preference document
/// kept as MessagePack, written atomically and serialised across processes with `flock`.
class UserHolder {
public:
    UserHolder(const std::string& container, bool read_only);
    UserHolder(const UserHolder&) = delete;
    UserHolder& operator=(const UserHolder&) = delete;

    virtual std::string get_container() const;
    virtual std::string get_user_name() const;
    virtual std::string get_container_path() const;
    virtual std::string get_preferences_path() const;
    virtual nonstd::expected<nlohmann::json, Error> get_preference(const std::string& key) const;
    virtual Error set_preference(const nlohmann::json& value, const std::string& key);
    virtual Error check_preferences() const;
    virtual ~UserHolder() = default;

private:
    /// Makes sure the container folder exists (creating it unless read-only).
    Error ensure_container() const;
    /// The document on disk: null when there is no file or it is empty.
    nonstd::expected<nlohmann::json, Error> read_document() const;
    /// Replaces the file by `bytes` through a temporary file in the same folder.
    Error write_document(const std::vector<std::uint8_t>& bytes) const;

    std::string container;
    std::string user_name;
    std::string container_path;
    std::string preferences_path;
    bool read_only;
};

}  // namespace posix

namespace impl {

class UserHolder : public posix::UserHolder {
public:
    using posix::UserHolder::UserHolder;
};

}  // namespace impl

}  // namespace korvanta::platform
