#pragma once

/// The gate weave tool's control: its parameters, the bundle's gate weave presets in a selector
/// whose first option is "custom", and `gate_weave` of the `State`, with the frame time the
/// random time curves key the weave to.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/preset_selector.h"

#include <array>
#include <vector>

namespace korvanta::ofx {

class GateWeaveContext : public EffectContext {
public:
    using Selector = PresetSelector<states::detail::GateWeaveProfileList>;

    GateWeaveContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);
    ~GateWeaveContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Hides the parameters a preset sets while the selector names a preset that can be applied.
    void update_visibility();

    /// The slider rows: translation X, translation Y, rotation, impact.
    static constexpr std::size_t slider_count = 4;

private:
    /// Writes a preset's values into the parameters.
    void show_preset(const states::GateWeave& preset);

    std::array<OFX::DoubleParam*, slider_count> sliders_{};  // null where not offered
    OFX::IntParam* period_ = nullptr;
    OFX::BooleanParam* keep_size_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    Selector selector_;
    std::vector<OFX::ValueParam*> preset_params_;  // hidden while a preset is chosen
};

}  // namespace korvanta::ofx
