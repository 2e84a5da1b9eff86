#pragma once

/// The bloom tool's control: its parameters, the bundle's bloom presets in a selector whose first
/// option is "custom", and `bloom_options` of the `State`.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/preset_selector.h"

#include <array>

namespace korvanta::ofx {

class BloomContext : public EffectContext {
public:
    using Selector = PresetSelector<states::detail::BloomProfileList>;
    /// The slider rows: highlights, source limiter, details, diffusion, amplify, save lights,
    /// saturation, impact.
    static constexpr std::size_t slider_count = 8;

    BloomContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);
    ~BloomContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// A chosen preset's whole profile, with "Amplify" still the user's; "custom" reads every slider.
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Hides the preset-driven sliders (all but "Amplify") while the selector names a preset.
    void update_param_visibility();

private:
    std::array<OFX::DoubleParam*, slider_count> params_{};  // by slider row; null where not offered
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    Selector selector_;
};

}  // namespace korvanta::ofx
