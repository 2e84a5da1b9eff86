#pragma once

/// The print stage's control: the print film (print media from the print-LUT catalogue and the
/// user's print library, "Target White", print exposure, tonal contrast, colour density,
/// saturation, the analogue range limiter) and the colour head (yellow, magenta and cyan
/// filtration with ganging, split toning, exposure preservation, impact); it writes
/// `print_options` of the `State`.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/id_choice.h"
#include "korvanta/presets/print_lut_catalogue.h"

#include <array>
#include <string>
#include <vector>

namespace korvanta::ofx {

class FilmPrintContext : public EffectContext {
public:
    /// With a host effect, fills the print profile selector.
    FilmPrintContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);
    ~FilmPrintContext() override;

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    /// Rebuilds the print-LUT catalogue from the user's print library and the selector's
    /// options from it; "Target White" is offered only for a downloaded print profile.
    void update_profiles_selector();

    /// The double parameters, in the order of the control's table.
    static constexpr std::size_t slider_count = 13;

private:
    const PrintLutEntry* entry_of(const std::string& id) const;
    /// Tells the user once per selection that the chosen print profile cannot be rendered.
    void report_unavailable(const State& state);

    std::array<OFX::DoubleParam*, slider_count> sliders_{};
    OFX::BooleanParam* emulation_ = nullptr;
    OFX::BooleanParam* print_enabled_ = nullptr;
    OFX::BooleanParam* head_enabled_ = nullptr;
    OFX::BooleanParam* gang_ = nullptr;
    IdChoice selector_;
    OFX::PushButtonParam* download_ = nullptr;
    std::vector<PrintLutEntry> print_luts_;
    std::string reported_id_;
};

}  // namespace korvanta::ofx
