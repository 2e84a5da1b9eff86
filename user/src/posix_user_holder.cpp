#include "posix_user_holder.h"

#include "bounded_json.h"
#include "korvanta/common/log.h"
#include "korvanta/common/platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace korvanta::platform {

namespace {

/// Serialises the preference operations of every user context of the process.
std::mutex& preferences_mutex() {
    static std::mutex mutex;
    return mutex;
}

/// The passwd entry of the effective user, copied out of its buffer.
struct PasswdEntry {
    std::string name;
    std::string gecos;
    std::string home;
};

bool find_passwd_entry(PasswdEntry& out) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr) return false;
    out.name = entry.pw_name ? entry.pw_name : "";
    out.gecos = entry.pw_gecos ? entry.pw_gecos : "";
    out.home = entry.pw_dir ? entry.pw_dir : "";
    return true;
}

/// The display name (the first field of the passwd comment), else the login name, else "USER".
std::string find_user_name() {
    PasswdEntry entry;
    if (find_passwd_entry(entry)) {
        std::string display = entry.gecos.substr(0, entry.gecos.find(','));
        if (!display.empty()) return display;
        if (!entry.name.empty()) return entry.name;
    }
    return get_env("USER");
}

/// An advisory lock on the side file beside the preferences, held for one operation. The
/// document itself is replaced by rename, so its own descriptor could not carry the lock.
class FileLock {
public:
    FileLock(const std::string& path, bool exclusive) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::string lock_path_of(const std::string& preferences_path) { return preferences_path + ".lock"; }

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string get_local_data_root() {
    std::string root = get_env("KORVANTA_USER_LOCAL");
    if (!root.empty()) return root;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    root = get_env("XDG_DATA_HOME");
    if (!root.empty() && root.front() == '/') return root;
    std::string home = get_env("HOME");
    if (home.empty() || home == "/") {
        PasswdEntry entry;
        if (find_passwd_entry(entry)) home = entry.home;
    }
    if (!home.empty() && home != "/") return home + "/.local/share";
    return get_temp_folder();
}

namespace posix {

UserHolder::UserHolder(const std::string& container, bool read_only)
    : container(container),
      user_name(find_user_name()),
      container_path(get_local_data_root() + "/korvanta/" + container),
      preferences_path(container_path + "/preferences.json"),
      read_only(read_only) {
    std::lock_guard lock(preferences_mutex());
    // A failure is retried by every preference operation.
    const Error created = create_directories(container_path);
    if (created) KORVANTA_LOG("UserWin container storage %s could not be created: %s", container_path.c_str(), created.message().c_str());
    KORVANTA_LOG("UserWin container initialized: preference path: %s", preferences_path.c_str());
}

std::string UserHolder::get_container() const { return container; }
std::string UserHolder::get_user_name() const { return user_name; }
std::string UserHolder::get_container_path() const { return container_path; }
std::string UserHolder::get_preferences_path() const { return preferences_path; }

Error UserHolder::ensure_container() const {
    if (file_access_ok(container_path, access_read)) return Error{ErrorCode::ok, {}};
    if (read_only) return Error{ErrorCode::access_error, format_string("dir %s could not be created", container_path.c_str())};
    const Error created = create_directories(container_path);
    if (created)
        return Error{ErrorCode::access_error,
                     format_string("dir %s could not be created: %s", container_path.c_str(), created.message().c_str())};
    return Error{ErrorCode::ok, {}};
}

nonstd::expected<nlohmann::json, Error> UserHolder::read_document() const {
    const int fd = ::open(preferences_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return nlohmann::json();
        // An existing file that can not be read is not an empty document: a write would replace it.
        return nonstd::make_unexpected(Error{ErrorCode::storage_error, format_string("file %s could not be read: %s",
                                                                                     preferences_path.c_str(), std::strerror(errno))});
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int failure = errno;
            ::close(fd);
            return nonstd::make_unexpected(Error{ErrorCode::storage_error, format_string("file %s could not be read: %s",
                                                                                         preferences_path.c_str(), std::strerror(failure))});
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (bytes.empty()) return nlohmann::json();
    return parse_bounded_msgpack(bytes);
}

Error UserHolder::write_document(const std::vector<std::uint8_t>& bytes) const {
    // The replacement keeps the file's mode; a file the user may not write stays as it is (the
    // rename would replace it whatever its mode; root passes access(), so no write bit counts too).
    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(preferences_path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        if (::access(preferences_path.c_str(), W_OK) != 0 || (mode & 0222) == 0)
            return Error{ErrorCode::not_found, format_string("file %s could not be written: it is read-only", preferences_path.c_str())};
    }
    std::string temporary = preferences_path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Error{ErrorCode::not_found, format_string("file %s could not be opened or found", preferences_path.c_str())};
    ::fchmod(fd, mode);
    bool written = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int failure = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::rename(temporary.c_str(), preferences_path.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return Error{ErrorCode::not_found,
                     format_string("file %s could not be written: %s", preferences_path.c_str(), std::strerror(failure))};
    }
    // The rename itself reaches the disk with the folder's own sync.
    const int folder = ::open(container_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return Error{ErrorCode::ok, {}};
}

nonstd::expected<nlohmann::json, Error> UserHolder::get_preference(const std::string& key) const {
    try {
        std::lock_guard lock(preferences_mutex());
        if (Error error = ensure_container()) return nonstd::make_unexpected(std::move(error));
        FileLock file_lock(lock_path_of(preferences_path), false);
        auto document = read_document();
        if (!document) return document;
        if (document->is_object()) {
            const auto member = document->find(key);
            if (member != document->end()) return *member;
        }
        return nlohmann::json();
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error{ErrorCode::storage_error, e.what()});
    }
}

Error UserHolder::set_preference(const nlohmann::json& value, const std::string& key) {
    try {
        std::lock_guard lock(preferences_mutex());
        if (Error error = ensure_container()) return error;
        FileLock file_lock(lock_path_of(preferences_path), true);
        if (!file_lock.locked())
            return Error{ErrorCode::not_found, format_string("file %s could not be opened or found", lock_path_of(preferences_path).c_str())};
        auto document = read_document();
        if (!document) return document.error();
        if (document->is_null()) *document = nlohmann::json::object();
        // Anything but an object raises the library's type error here, leaving the file as it is.
        (*document)[key] = value;
        return write_document(nlohmann::json::to_msgpack(*document));
    } catch (const std::exception& e) {
        return Error{ErrorCode::storage_error, e.what()};
    }
}

Error UserHolder::check_preferences() const {
    try {
        std::lock_guard lock(preferences_mutex());
        if (Error error = ensure_container()) return error;
        FileLock file_lock(lock_path_of(preferences_path), false);
        auto document = read_document();
        if (!document) return document.error();
        return Error{ErrorCode::ok, {}};
    } catch (const std::exception& e) {
        return Error{ErrorCode::storage_error, e.what()};
    }
}

}  // namespace posix

}  // namespace korvanta::platform
