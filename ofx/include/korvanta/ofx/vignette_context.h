#pragma once

/// The vignette tool's control: its parameters and `vignette_options` of the `State`. Its centre
/// is the parameter the on-screen position overlay drags, with the hidden drag flag.

#include "korvanta/ofx/effect_context.h"

#include <array>

namespace korvanta::ofx {

class VignetteContext : public EffectContext {
public:
    /// The parameter pair the position overlay drives.
    struct CentreParams {
        static constexpr const char* position = "vignettePosition";
        static constexpr const char* interaction = "vignettePositionInteraction";
    };
    /// The slider rows: exposure, size, feather, aspect ratio.
    static constexpr std::size_t slider_count = 4;

    VignetteContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect);
    ~VignetteContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// The centre is stored turned with the film when overscan turns it sideways: (x, y) as (y, -x).
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    std::array<OFX::DoubleParam*, slider_count> sliders_{};  // null where not offered
    OFX::BooleanParam* interaction_ = nullptr;
    OFX::Double2DParam* position_ = nullptr;
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
};

}  // namespace korvanta::ofx
