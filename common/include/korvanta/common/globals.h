#pragma once

/// Process-wide values that belong to no effect instance: the flags the plug-in's load action
/// sets from what it learns about the host, the default film profile, the false-colour palette
/// and the key of the profile LUT payloads.

#include "korvanta/common/error.h"
#include "korvanta/common/expected.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvanta {

namespace math {
class float3;
}

/// Whether the input list offers the camera entry ("Choose Camera"); true until load clears it
/// for hosts that take camera raw themselves.
bool get_camera_input_enabled() noexcept;
void set_camera_input_enabled(bool enabled) noexcept;

/// Whether the input list offers the extended colour spaces; false.
bool get_extended_input_spaces() noexcept;
void set_extended_input_spaces(bool enabled) noexcept;

/// The host type by which the input list builds its colour-space transforms (0 or 1); 0.
int get_stream_transform_mode() noexcept;
void set_stream_transform_mode(int mode) noexcept;

/// The first overlay option; 0 until load, which sets it to 1000. Nothing reads it.
int get_overlay_option_a() noexcept;
void set_overlay_option_a(int value) noexcept;

/// The false-colours kernel's overlay option (999 and 1000 select its two overlay flags); 0
/// until load, which sets it to 1000.
int get_overlay_option_b() noexcept;
void set_overlay_option_b(int value) noexcept;

/// The film profile the film-profile control selects while none is chosen.
inline const std::string default_film_profile_id{"kodak-vision3-250d"};

/// The GPU kernel that traces the bloom emitter's reversed edges.
inline const std::string glow_reversed_edges_kernel_name{"kernel_glowReveresedEdges"};

/// The 16 false-colour zones (red, green, blue), zone 0 first.
const std::vector<math::float3>& false_colors_palette();

/// The palette as 48 floats: each zone's red, green and blue in zone order, ready for upload.
std::vector<float> make_false_colors_palette();

inline constexpr std::size_t profile_cipher_key_size = 32;

/// The key file installed with the product: the bundle's Contents/Resources/profile.key.
std::string profile_cipher_key_path();

/// Reads a key file of exactly `profile_cipher_key_size` bytes. 602 when it cannot be opened,
/// 604 when it holds another number of bytes. The key itself never appears in a message.
nonstd::expected<std::vector<std::uint8_t>, Error> read_profile_cipher_key(const std::string& path);

/// The process-wide key of the profile LUT payloads, read from `profile_cipher_key_path` on
/// first use (loading the library opens no file), or the failure of that read.
const nonstd::expected<std::vector<std::uint8_t>, Error>& profile_cipher_key_copy();

}  // namespace korvanta
