/*
 * Converts text between UTF-8 and wide strings, decodes base64, checks and creates paths, and
 * works out where the log file and the plug-in's bundle lie. Text conversion is all or nothing:
 * one ill-formed unit makes the whole result empty. Path functions refuse a NUL before the path
 * reaches the system, and report failure as false or as an Error. Paths that are looked up have
 * fallbacks, so the caller gets a usable string without an error to handle. The log path is
 * settled on its first use, which happens while the library loads.
 */
#include "korvanta/common/platform.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvanta {

namespace {

// Lies above U+10FFFF, so no decoded character can be mistaken for it.
constexpr char32_t invalid_scalar = 0xFFFFFFFF;

// D800 to DFFF are UTF-16 surrogate halves, which stand for no character by themselves and are
// refused in both directions of conversion.
bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

/// Decodes one UTF-8 sequence at `i`, advancing it; `invalid_scalar` for ill-formed input
/// (truncated, overlong, surrogate or beyond U+10FFFF).
char32_t decode_utf8(std::string_view text, std::size_t& i) {
    // Goes through unsigned char because a plain char may be signed, and bytes from 0x80 up would
    // then turn negative and spoil the mask tests.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length;
    char32_t c;
    char32_t minimum;
    // The lead byte's high bits give the length, its low bits the first part of the value. E2 82
    // AC has lead 1110xxxx, so length is 3 and c starts at 2; the next bytes make it 0x82, then
    // 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return invalid_scalar;
    }
    // The caller guarantees i < text.size(), so the subtraction cannot wrap. On this and the other
    // failures i stays where it was, so a caller must stop rather than retry.
    if (text.size() - i < length) return invalid_scalar;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) return invalid_scalar;
        c = (c << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (c < minimum || !is_scalar_value(c)) return invalid_scalar;
    i += length;
    return c;
}

// Expects a scalar value, which wide_to_utf8 checks first. U+00E9 takes the two-byte branch: 0xE9
// >> 6 is 3, giving C3, and the low six bits 0x29 give A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

/// The 6-bit value of each base64 alphabet character; -1 for every other byte.
constexpr std::array<signed char, 256> base64_values = [] {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<signed char, 256> values{};
    // The filler has to be -1, since 0 is the value of 'A'.
    values.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}();

/// A path holding a NUL would reach the system cut short, naming another file.
bool holds_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Computed at load; nothing opens the file unless diagnostic logging is compiled in.
[[maybe_unused]] const std::string& log_file_path_at_load = log_file_path();

}  // namespace

std::wstring utf8_to_wide(std::string_view text) {
    std::wstring out;
    // A character takes at least one byte, so the byte count is enough room for the wide text.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = decode_utf8(text, i);
        if (c == invalid_scalar) return {};
        out += static_cast<wchar_t>(c);
    }
    return out;
}

std::wstring& assign_utf8(std::wstring& target, const char* text) {
    // A null pointer and ill-formed text both leave the target empty; its old content is never
    // kept.
    target = text ? utf8_to_wide(text) : std::wstring();
    return target;
}

std::string wide_to_utf8(std::wstring_view text) {
    static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 here");
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        if (!is_scalar_value(c)) return {};
        append_utf8(out, c);
    }
    return out;
}

std::string get_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // Copied at once, because a later change to the environment may invalidate the pointer. An
    // unset variable and an empty one look the same to callers.
    return value ? std::string(value) : std::string();
}

bool file_access_ok(const std::string& path, int mode) {
    // Unknown mode bits are refused instead of being dropped, which would answer a weaker question
    // than the one asked.
    if ((mode & ~access_read_write) != 0 || holds_nul(path)) return false;
    // Read and write together become R_OK | W_OK, and access() then succeeds only if both are
    // granted.
    const int how = mode == access_exists ? F_OK : ((mode & access_read) ? R_OK : 0) | ((mode & access_write) ? W_OK : 0);
    return ::access(path.c_str(), how) == 0;
}

Error check_file_access(const std::string& path, int mode) {
    if (file_access_ok(path, mode)) return Error{ErrorCode::ok, {}};
    return Error{ErrorCode::access_error,
                 format_error_message("File %s could not be found or has no certain permissions", path.c_str())};
}

Error create_directories(const std::string& path) {
    std::error_code ec;
    if (holds_nul(path))
        ec = std::make_error_code(std::errc::invalid_argument);
    else
        std::filesystem::create_directories(std::filesystem::path(path), ec);
    if (ec) return Error{ErrorCode::runtime_failure, ec.message()};
    return Error{ErrorCode::ok, {}};
}

void base64_decode(std::span<const std::uint8_t> text, std::vector<std::uint8_t>& out) {
    // Decoded into a local vector so that `text` may view `out` itself.
    std::vector<std::uint8_t> bytes;
    // Three bytes for each full group and up to two for the last: 7 characters reserve 7 / 4 * 3 +
    // 2 = 5, just what 4 + 3 characters give.
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int count = 0;
    for (const std::uint8_t c : text) {
        const signed char value = base64_values[c];
        // Padding and line breaks are skipped like other bytes outside the alphabet, and do not
        // close the current group.
        if (value < 0) continue;
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // A last group of k values, completed with zeros, gives its first k - 1 bytes.
    if (count > 1) {
        // Moves the values to where a full group would hold them. "TQ" is 19 and 16, so group is
        // 0x4D0; shifted by 12 it is 0x4D0000, whose top byte 0x4D is 'M'.
        group <<= 6 * (4 - count);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (count == 3) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    }
    out = std::move(bytes);
}

void base64_decode(std::string_view text, std::vector<std::uint8_t>& out) {
    base64_decode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
}

std::string get_temp_folder() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        std::string folder = get_env(name);
        if (!folder.empty()) return folder;
    }
    return "/tmp";
}

std::string make_log_file_path() {
    std::string path = get_env("KORVANTA_LOGFILE");
    if (!path.empty()) return path;
    return get_temp_folder() + "/KorvantaPluginLog.txt";
}

const std::string& log_file_path() {
    // A local static, so the initialiser that runs at load can call this without depending on the
    // order of other globals. Later changes to the environment have no effect on the path.
    static const std::string path = make_log_file_path();
    return path;
}

// Expects <bundle>/Contents/Linux-x86-64/<binary>: /opt/a.bundle/Contents/Linux-x86-64/a.ofx gives
// /opt/a.bundle. Any other layout gives the installed path.
std::string bundle_path_of_binary(const std::string& binary_path) {
    namespace fs = std::filesystem;
    if (binary_path.empty()) return std::string(installed_bundle_path);
    std::error_code ec;
    fs::path binary = fs::absolute(fs::path(binary_path), ec);
    if (ec) return std::string(installed_bundle_path);
    // Dots must go before parent_path(), which only strips the last component: in
    // Linux-x86-64/./a.ofx the parent's filename would be "." and the test below would fail.
    binary = binary.lexically_normal();
    const fs::path platform_folder = binary.parent_path();
    const fs::path contents = platform_folder.parent_path();
    if (platform_folder.filename() != "Linux-x86-64" || contents.filename() != "Contents")
        return std::string(installed_bundle_path);
    return contents.parent_path().string();
}

std::string get_bundle_path() {
    // The address of a function of this file names the binary it was linked into (the plug-in),
    // also when the host process links this library too.
    Dl_info info{};
    // holds_nul has internal linkage, so its address cannot resolve to a copy in another loaded
    // library.
    if (::dladdr(reinterpret_cast<const void*>(&holds_nul), &info) == 0 || info.dli_fname == nullptr)
        return std::string(installed_bundle_path);
    return bundle_path_of_binary(info.dli_fname);
}

}  // namespace korvanta
