#pragma once

/// The output tool's control: the total impact of the film emulation, which the
/// output blend uses to mix the processed image with the unprocessed frame
/// (`output.opacity` of the `State`).

#include "korvanta/ofx/effect_context.h"

namespace korvanta::ofx {

class OutputContext : public EffectContext {
public:
  OutputContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                std::shared_ptr<platform::User> user, OFX::ImageEffect *effect);

  void describe(OFX::PageParamDescriptor *page,
                OFX::ImageEffectDescriptor &desc,
                OFX::ContextEnum context) override;
  /// The impact at the render time; full impact without the parameter.
  State update_state(State state, const OFX::RenderArguments &args) override;

private:
  OFX::DoubleParam *impact_ = nullptr;
};

} // namespace korvanta::ofx
