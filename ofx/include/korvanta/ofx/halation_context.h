#pragma once

/// The halation tool's control: its parameters, the bundle's halation presets in a selector whose
/// first option is "custom", and `halation_options` of the `State`.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/preset_selector.h"

#include <array>

namespace korvanta::ofx {

class HalationContext : public EffectContext {
public:
    using Selector = PresetSelector<states::detail::HalationProfileList>;
    static constexpr std::size_t slider_count = 9;

    /// `hide_blue_compensation`: the blue compensation is declared hidden with default 0, and
    /// never fetched or written.
    HalationContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect, bool hide_blue_compensation);
    ~HalationContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Hides the preset-driven sliders while the selector names a preset that can be applied.
    void update_visibility();

private:
    std::array<OFX::DoubleParam*, slider_count> params_{};  // by slider row; null where not offered
    OFX::BooleanParam* mask_mode_param_ = nullptr;
    OFX::BooleanParam* enabled_param_ = nullptr;
    Selector selector_;
    bool hide_blue_compensation_;
};

}  // namespace korvanta::ofx
