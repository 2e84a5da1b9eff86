#include "korvanta/user/camera_profile.h"

#include "korvanta/gpu/texture_holder.h"
#include "korvanta/gpu/texture_input.h"

#include <cmath>
#include <exception>

namespace korvanta {

namespace {

/// The most points per axis a profile's table may have.
constexpr std::uint64_t max_lut_points = 256;

/// A square LUT image: a side of s³ pixels holding a table of s² points per axis (s = the
/// rounded cube root of the width, as the size is taken), at most `max_lut_points`.
Error check_lut_layout(std::uint64_t width, std::uint64_t height) {
    const auto side = static_cast<std::uint64_t>(std::lround(std::cbrt(static_cast<float>(width))));
    if (width == height && side >= 1 && side * side <= max_lut_points && side * side * side == width) return Error{ErrorCode::ok, {}};
    return Error{ErrorCode::not_supported_format,
                 format_error_message("LUT image of %llux%llu pixels is no square table of at most %llu points per axis",
                                      static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                                      static_cast<unsigned long long>(max_lut_points))};
}

}  // namespace

nonstd::expected<std::shared_ptr<CLut>, Error> load_profile_lut(const void* command_queue, const std::vector<std::uint8_t>& image,
                                                                CLut::Type target_type, const StreamSpace& space,
                                                                std::int32_t space_option) {
    // The layout is checked from the header before anything is decoded, and again on the picture.
    if (const auto size = read_image_size(image))
        if (Error error = check_lut_layout(size->first, size->second)) return nonstd::make_unexpected(std::move(error));
    CLutSquareInput input(command_queue);
    if (Error error = input.load_from_image(image)) return nonstd::make_unexpected(std::move(error));
    const auto& texture = input.get_texture();
    if (Error error = check_lut_layout(texture->get_width(), texture->get_height())) return nonstd::make_unexpected(std::move(error));
    try {
        // The conversion waits for its kernel, so the table is filled once this returns.
        return std::make_shared<CLutTransform>(command_queue, input, target_type, 0, space, space_option, false, "");
    } catch (const std::exception& e) {
        // A table the device cannot hold.
        return nonstd::make_unexpected(Error{ErrorCode::runtime_failure, e.what()});
    }
}

CameraProfile::CameraProfile(const void* command_queue, const StreamSpace& space, std::int32_t space_option, bool wait_until_completed)
    : Command(command_queue, wait_until_completed), space(space), space_option(space_option) {}

CameraProfile::~CameraProfile() = default;

Error CameraProfile::load(const ClutData& data) {
    auto lut = load_profile_lut(get_command_queue(), data.payload, CLut::type_3d, space, space_option);
    if (!lut) return lut.error();
    clut = std::move(*lut);
    return Error{ErrorCode::ok, {}};
}

}  // namespace korvanta
