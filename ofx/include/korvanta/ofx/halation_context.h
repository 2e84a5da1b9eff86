#pragma once

/// The halation tool's control: its parameters, the bundle's halation presets in a selector whose
/// first option is "custom", and `halation_options` of the `State`.

#include "korvanta/ofx/effect_context.h"

#include <vector>

namespace korvanta::ofx {

class HalationContext : public EffectContext {
public:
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

    /// Rebuilds the selector's options, its default and the detail parameters' defaults from the
    /// preset list.
    void update_selectors();
    /// Hides the detail parameters while a preset is chosen.
    void update_visibility();

private:
    std::string selected_option() const;

    OFX::DoubleParam* low_param = nullptr;
    OFX::DoubleParam* high_param = nullptr;
    OFX::DoubleParam* diffusion_param = nullptr;
    OFX::DoubleParam* power_param = nullptr;
    OFX::DoubleParam* hue_param = nullptr;
    OFX::DoubleParam* edge_blending_param = nullptr;
    OFX::DoubleParam* save_lights_param = nullptr;
    OFX::DoubleParam* defringe_param = nullptr;
    OFX::DoubleParam* opacity_param = nullptr;
    OFX::BooleanParam* mask_mode_param = nullptr;
    OFX::BooleanParam* enabled_param = nullptr;
    OFX::StrChoiceParam* profile_selector = nullptr;
    std::vector<OFX::DoubleParam*> detail_params;
    bool hide_blue_compensation;
};

}  // namespace korvanta::ofx
