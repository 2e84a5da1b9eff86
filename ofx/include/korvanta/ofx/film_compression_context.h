#pragma once

/// The film compression tool's control: impact, white point, tonal range and colour density of the
/// film's highlight compression; it writes `film_compression` of the `State`.

#include "korvanta/ofx/effect_context.h"

#include <array>

namespace korvanta::ofx {

class FilmCompressionContext : public EffectContext {
public:
    FilmCompressionContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* effect);

    void describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                  OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    std::array<OFX::DoubleParam*, 4> sliders_{};
    OFX::BooleanParam* enabled_ = nullptr;
};

}  // namespace korvanta::ofx
