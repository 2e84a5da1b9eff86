#pragma once

/// The grain tool's control: its parameters, the bundle's grain presets in a selector whose first
/// option is "custom", and `grain_options` of the `State`.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/preset_selector.h"
#include "korvanta/presets/profile_repository.h"

#include <array>
#include <cstddef>
#include <vector>

namespace korvanta::ofx {

class GrainContext : public EffectContext {
public:
    GrainContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);
    ~GrainContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// Writes the sliders (or the chosen preset, with the amount kept live over it), the enabled
    /// switch and the render time the grain is drawn for.
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Hides the parameters a preset drives while a preset is chosen.
    void update_param_visibility();

    static constexpr std::size_t slider_count = 8;
    static constexpr std::size_t choice_count = 2;

private:
    std::array<OFX::DoubleParam*, slider_count> sliders_{};
    std::array<OFX::ChoiceParam*, choice_count> choices_{};
    OFX::BooleanParam* is_clustered_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    PresetSelector<states::detail::GrainProfileList> selector_;
    /// Resolution factor, size scale, shadows, midtones, highlights, colour amount, resolution type
    /// and type generator, as far as the host has them.
    std::vector<OFX::ValueParam*> preset_params_;
};

}  // namespace korvanta::ofx
