#pragma once

/// The film breath tool's control: its parameters, the bundle's film breath presets in a selector
/// whose first option is "custom", and `film_breath` of the `State`, which the random time curves
/// turn into the print's exposure, contrast and colour drift of each frame.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/preset_selector.h"

#include <array>
#include <vector>

namespace korvanta::ofx {

class FilmBreathContext : public EffectContext {
public:
    using Selector = PresetSelector<states::detail::FilmBreathProfileList>;
    /// The slider rows: exposure, tonal contrast, colour, impact.
    static constexpr std::size_t slider_count = 4;

    FilmBreathContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);
    ~FilmBreathContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    /// A chosen preset's whole profile, with "Impact" still the user's; "custom" reads every parameter.
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Hides the period and the preset-driven sliders while the selector names a preset.
    void update_param_visibility();

private:
    std::array<OFX::DoubleParam*, slider_count> sliders_{};  // null where not offered
    OFX::IntParam* period_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    Selector selector_;
    std::vector<OFX::ValueParam*> preset_params_;  // hidden while a preset is chosen
};

}  // namespace korvanta::ofx
