#pragma once

/// Platform utilities: text conversions, environment, file access, folder creation, base64
/// decoding and the plug-in's own folders. Text, paths included, is UTF-8 in `std::string`
/// throughout the system and is passed to the file system as it is; "wide" text is `wchar_t`
/// (UTF-32 on Linux), kept for the code that asks for it.

#include "korvanta/common/error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta {

/// UTF-8 to wide text; empty when the text is not valid UTF-8.
std::wstring utf8_to_wide(std::string_view text);

/// Sets `target` to the wide form of the NUL-terminated UTF-8 `text`; a null pointer or
/// invalid UTF-8 leaves it empty. Returns `target`.
std::wstring& assign_utf8(std::wstring& target, const char* text);

/// Wide text to UTF-8; empty when it holds a value that is no Unicode scalar value.
std::string wide_to_utf8(std::wstring_view text);

/// The value of an environment variable; empty when it is not set.
std::string get_env(const std::string& name);

/// Access modes of `file_access_ok` and `check_file_access`.
inline constexpr int access_exists = 0;
inline constexpr int access_write = 2;
inline constexpr int access_read = 4;
inline constexpr int access_read_write = 6;

/// True when the file or folder exists and permits `mode` (a combination of the modes above);
/// false for any other mode.
bool file_access_ok(const std::string& path, int mode);

/// Code 0 when `file_access_ok`; otherwise 605 "File %s could not be found or has no certain
/// permissions" with the path.
Error check_file_access(const std::string& path, int mode);

/// Creates the folder with all missing parents. Code 0 also when it exists already; 400 with
/// the system's text when it cannot be made or the path names something that is no folder.
Error create_directories(const std::string& path);

/// Decodes standard base64 text into `out` (cleared first). Bytes outside the alphabet ("=",
/// line breaks, blanks, anything else) are skipped; a last group of k < 4 characters gives k - 1
/// bytes. Never fails: malformed text gives whatever its alphabet characters decode to.
void base64_decode(std::span<const std::uint8_t> text, std::vector<std::uint8_t>& out);
void base64_decode(std::string_view text, std::vector<std::uint8_t>& out);

/// The folder for temporary files: "TEMP", else "TMPDIR", else "/tmp".
std::string get_temp_folder();

/// The diagnostic log file as the environment names it now: "KORVANTA_LOGFILE" when set, else
/// "KorvantaPluginLog.txt" in `get_temp_folder`.
std::string make_log_file_path();

/// `make_log_file_path` as it was when the library loaded.
const std::string& log_file_path();

/// The installed location of the bundle, used when the binary does not sit inside one.
inline constexpr std::string_view installed_bundle_path =
    "/usr/OFX/Plugins/KorvantaHalationCuda_x86_64_v7.ofx.bundle";

/// The bundle that holds this code: two folders above the binary's folder when that folder is
/// Contents/Linux-x86-64 of a bundle, otherwise `installed_bundle_path`.
std::string get_bundle_path();

/// `get_bundle_path` for a binary at `binary_path`.
std::string bundle_path_of_binary(const std::string& binary_path);

}  // namespace korvanta
