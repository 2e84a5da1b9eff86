#pragma once

/// A film or print profile's LUTs resident on the GPU: the MLUT file's square 2-D LUT images,
/// each converted into a table of one type on one command queue. Made only by the profile caches.

#include "korvanta/common/error.h"
#include "korvanta/gpu/clut.h"
#include "korvanta/gpu/command.h"
#include "korvanta/states/stream_space.h"
#include "korvanta/user/lut_files.h"

#include <array>
#include <cstdint>
#include <memory>

namespace korvanta {

class FilmProfile : public Command {
public:
    static constexpr std::size_t slot_count = 4;

    /// `space` is copied and must stay where it is (see `CameraProfile`).
    FilmProfile(const void* command_queue, std::int32_t lut_type, const StreamSpace& space, std::int32_t space_option,
                bool wait_until_completed);
    FilmProfile(const FilmProfile&) = delete;
    FilmProfile& operator=(const FilmProfile&) = delete;
    ~FilmProfile() override;

    /// Loads payload i into slot i (payloads past the slots are ignored). The first failure is
    /// returned at once: the slots before it keep their tables, the later ones stay empty. A
    /// record without payloads loads nothing and succeeds.
    Error load(const MlutData& data);
    /// Slot `index` (0 to 3); empty when not loaded or out of range.
    const std::shared_ptr<CLut>& get_lut(std::size_t index) const noexcept;

private:
    StreamSpace space;
    std::int32_t space_option;
    std::array<std::shared_ptr<CLut>, slot_count> luts;
    std::int32_t lut_type;
};

}  // namespace korvanta
