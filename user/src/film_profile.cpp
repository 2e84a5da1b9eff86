#include "korvanta/user/film_profile.h"

#include "korvanta/common/log.h"
#include "korvanta/gpu/texture_holder.h"
#include "korvanta/user/camera_profile.h"

namespace korvanta {

FilmProfile::FilmProfile(const void* command_queue, std::int32_t lut_type, const StreamSpace& space, std::int32_t space_option,
                         bool wait_until_completed)
    : Command(command_queue, wait_until_completed), space(space), space_option(space_option), lut_type(lut_type) {}

FilmProfile::~FilmProfile() = default;

Error FilmProfile::load(const MlutData& data) {
    for (std::size_t i = 0; i < data.payloads.size() && i < slot_count; ++i) {
        auto lut = load_profile_lut(get_command_queue(), data.payloads[i], static_cast<CLut::Type>(lut_type), space, space_option);
        if (!lut) return lut.error();
        luts[i] = std::move(*lut);
        KORVANTA_LOG("FilmProfile::load lut size = %zu, length = %zuMb.", luts[i]->get_lut_size(),
                     luts[i]->get_texture() ? luts[i]->get_texture()->get_length() >> 20 : std::size_t{0});
    }
    return Error{ErrorCode::ok, {}};
}

const std::shared_ptr<CLut>& FilmProfile::get_lut(std::size_t index) const noexcept {
    static const std::shared_ptr<CLut> none;
    return index < slot_count ? luts[index] : none;
}

}  // namespace korvanta
