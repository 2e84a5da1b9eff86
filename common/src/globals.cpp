/*
 * Holds process-wide settings as independent atomics and builds three further values on demand:
 * the false-colour palette, its flat float form and the profile key. The palette and the key
 * result are function-local statics, created at the first call and shared by reference afterwards.
 * The key's path is derived from the bundle's location, and its reader returns errors as values,
 * so a failed read travels to the caller in the same object as a key would.
 */
#include "korvanta/common/globals.h"

#include "korvanta/common/math.h"
#include "korvanta/common/platform.h"

#include <atomic>
#include <fstream>
#include <iterator>

namespace korvanta {

namespace {

// Constant-initialised, so the defaults are in place before any dynamic initialiser runs and a
// getter may be called that early.
std::atomic<bool> camera_input_enabled{true};
std::atomic<bool> extended_input_spaces{false};
std::atomic<int> stream_transform_mode{0};
std::atomic<int> overlay_option_a{0};
std::atomic<int> overlay_option_b{0};

}  // namespace

// Written once by the load action, before any render reads them; no other data hangs on them.
bool get_camera_input_enabled() noexcept { return camera_input_enabled.load(); }
void set_camera_input_enabled(bool enabled) noexcept { camera_input_enabled.store(enabled, std::memory_order_relaxed); }

bool get_extended_input_spaces() noexcept { return extended_input_spaces.load(); }
void set_extended_input_spaces(bool enabled) noexcept {
    extended_input_spaces.store(enabled, std::memory_order_relaxed);
}

int get_stream_transform_mode() noexcept { return stream_transform_mode.load(); }
void set_stream_transform_mode(int mode) noexcept { stream_transform_mode.store(mode, std::memory_order_relaxed); }

int get_overlay_option_a() noexcept { return overlay_option_a.load(std::memory_order_relaxed); }
void set_overlay_option_a(int value) noexcept { overlay_option_a.store(value, std::memory_order_relaxed); }

int get_overlay_option_b() noexcept { return overlay_option_b.load(std::memory_order_relaxed); }
void set_overlay_option_b(int value) noexcept { overlay_option_b.store(value, std::memory_order_relaxed); }

const std::vector<math::float3>& false_colors_palette() {
    static const std::vector<math::float3> palette{
        {0.28f, 0.16f, 0.31f}, {0.16f, 0.36f, 0.53f}, {0.22f, 0.48f, 0.61f}, {0.30f, 0.59f, 0.65f},
        {0.42f, 0.60f, 0.63f}, {0.51f, 0.55f, 0.48f}, {0.48f, 0.70f, 0.35f}, {0.59f, 0.64f, 0.59f},
        {0.84f, 0.53f, 0.50f}, {0.87f, 0.66f, 0.64f}, {0.85f, 0.86f, 0.78f}, {0.95f, 0.93f, 0.52f},
        {1.00f, 0.97f, 0.33f}, {0.95f, 0.65f, 0.23f}, {0.93f, 0.27f, 0.18f}, {0.80f, 0.10f, 0.05f},
    };
    return palette;
}

// Returns a fresh vector at each call, owned by the caller. Zone i starts at index 3 * i: zone 1
// fills elements 3 to 5 with 0.16, 0.36, 0.53.
std::vector<float> make_false_colors_palette() {
    std::vector<float> values;
    values.reserve(false_colors_palette().size() * 3);
    // Copies element by element through `storage`, because a `float3` also holds the pointers of
    // its accessors and an array of them is not a plain run of floats.
    for (const math::float3& zone : false_colors_palette())
        values.insert(values.end(), zone.storage.begin(), zone.storage.end());
    return values;
}

std::string profile_cipher_key_path() { return get_bundle_path() + "/Contents/Resources/profile.key"; }

nonstd::expected<std::vector<std::uint8_t>, Error> read_profile_cipher_key(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nonstd::make_unexpected(
            Error{ErrorCode::not_found, format_error_message("file %s could not be opened or found", path.c_str())});
    // One byte more than a key, so that a longer file is told apart.
    std::vector<std::uint8_t> key(profile_cipher_key_size + 1);
    file.read(reinterpret_cast<char*>(key.data()), static_cast<std::streamsize>(key.size()));
    // The count read decides, not the stream's fail state: a correct 32-byte file also ends in eof
    // and fail, since 33 bytes were asked for. A 40-byte file gives 33 and an empty one 0, and
    // both are refused below.
    key.resize(static_cast<std::size_t>(file.gcount()));
    if (file.bad() || key.size() != profile_cipher_key_size)
        return nonstd::make_unexpected(Error{
            ErrorCode::storage_error,
            format_error_message("profile key %s must hold %zu bytes", path.c_str(), profile_cipher_key_size)});
    return key;
}

const nonstd::expected<std::vector<std::uint8_t>, Error>& profile_cipher_key_copy() {
    // Initialised once even when several threads arrive together. A failure is kept like a key, so
    // a key file installed after the first call is not seen until the library is loaded anew.
    static const nonstd::expected<std::vector<std::uint8_t>, Error> key =
        read_profile_cipher_key(profile_cipher_key_path());
    return key;
}

}  // namespace korvanta
