#pragma once

/// A camera profile's LUT resident on the GPU: the CLUT file's square 2-D LUT image converted
/// into a 3-D table on one command queue. Made and loaded only by the profile caches.

#include "korvanta/common/error.h"
#include "korvanta/gpu/clut.h"
#include "korvanta/gpu/command.h"
#include "korvanta/states/stream_space.h"
#include "korvanta/user/lut_files.h"

#include <cstdint>
#include <memory>

namespace korvanta {

class CameraProfile : public Command {
public:
    /// `space` is copied; the table's conversion keeps a pointer to the copy, so the profile is
    /// neither copied nor moved.
    CameraProfile(const void* command_queue, const StreamSpace& space, std::int32_t space_option, bool wait_until_completed);
    CameraProfile(const CameraProfile&) = delete;
    CameraProfile& operator=(const CameraProfile&) = delete;
    ~CameraProfile() override;

    /// Decodes the payload and converts it; on failure the decoder's error, and no table.
    Error load(const ClutData& data);
    /// The 3-D table; empty until a load succeeds.
    const std::shared_ptr<CLut>& get_clut() const noexcept { return clut; }

private:
    StreamSpace space;
    std::int32_t space_option;
    std::shared_ptr<CLut> clut;
};

/// One LUT image into a table of `target_type` on the queue: decoded as a square 2-D LUT and
/// converted, waiting for the conversion. The step shared by the camera and film profiles. 300
/// for an image that is no square LUT of a side s³ with s² <= 256 points per axis (refused from
/// its header, before it is decoded); 400 when the device cannot hold the table.
nonstd::expected<std::shared_ptr<CLut>, Error> load_profile_lut(const void* command_queue, const std::vector<std::uint8_t>& image,
                                                                CLut::Type target_type, const StreamSpace& space,
                                                                std::int32_t space_option);

}  // namespace korvanta
