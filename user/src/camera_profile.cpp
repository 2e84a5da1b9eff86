#include "korvanta/user/camera_profile.h"

namespace korvanta {

nonstd::expected<std::shared_ptr<CLut>, Error> load_profile_lut(const void* command_queue, const std::vector<std::uint8_t>& image,
                                                                CLut::Type target_type, const StreamSpace& space,
                                                                std::int32_t space_option) {
    CLutSquareInput input(command_queue);
    if (Error error = input.load_from_image(image)) return nonstd::make_unexpected(std::move(error));
    // The conversion waits for its kernel, so the table is filled once this returns.
    return std::make_shared<CLutTransform>(command_queue, input, target_type, 0, space, space_option, false, "");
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
