#pragma once

/// The gate weave tool's control: its parameters, the bundle's gate weave presets in a selector
/// whose first option is "custom", and `gate_weave` of the `State`, with the frame time the
/// random time curves key the weave to.

#include "korvanta/ofx/effect_context.h"

#include <array>
#include <vector>

namespace korvanta::ofx {

class GateWeaveContext : public EffectContext {
public:
    GateWeaveContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);
    ~GateWeaveContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Rebuilds the selector's options ("custom" first, then the presets) and, from the default
    /// preset, the selector's default and the parameters' defaults.
    void fill_profile_options();
    /// Hides the parameters a preset sets while a preset is chosen.
    void update_visibility();

    /// The slider rows: translation X, translation Y, rotation, impact.
    static constexpr std::size_t slider_count = 4;

private:
    std::string selected_option() const;
    /// Writes a preset's values into the parameters; `defaults` sets their defaults instead.
    void show_preset(const states::GateWeave& preset, bool defaults);

    std::array<OFX::DoubleParam*, slider_count> sliders_{};  // null where not offered
    OFX::IntParam* period_ = nullptr;
    OFX::BooleanParam* keep_size_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    std::vector<OFX::ValueParam*> preset_params_;  // hidden while a preset is chosen
};

}  // namespace korvanta::ofx
