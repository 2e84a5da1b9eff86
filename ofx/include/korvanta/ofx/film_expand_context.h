#pragma once

/// The film expand tool's control: black and white point with a colour mode; it writes `expand`
/// of the `State`.

#include "korvanta/ofx/effect_context.h"

#include <array>

namespace korvanta::ofx {

class FilmExpandContext : public EffectContext {
public:
    FilmExpandContext(std::uint32_t tool_mask, std::uint32_t default_on_mask, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    std::array<OFX::DoubleParam*, 2> points_{};
    OFX::ChoiceParam* mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
};

}  // namespace korvanta::ofx
