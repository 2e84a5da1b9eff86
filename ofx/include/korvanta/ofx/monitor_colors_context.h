#pragma once

/// The monitor colours tool's control: the false-colour and the clipping views,
/// kept exclusive when the user switches one on, written into `output` of the
/// `State`. The views are for the host's viewer: a render the host does not
/// mark as interactive leaves them out unless "monitorInFinalRender" asks for
/// them.

#include "korvanta/ofx/effect_context.h"

namespace korvanta::ofx {

class MonitorColorsContext : public EffectContext {
public:
  MonitorColorsContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                       std::shared_ptr<platform::User> user,
                       OFX::ImageEffect *effect);

  void describe(OFX::PageParamDescriptor *page,
                OFX::ImageEffectDescriptor &desc,
                OFX::ContextEnum context) override;
  /// Both views off.
  State disable(State state, const OFX::InstanceChangedArgs &args,
                const std::string &name) override;
  /// A user's switching one view on switches the other off.
  State changed_param(State state, const OFX::InstanceChangedArgs &args,
                      const std::string &name) override;
  State update_state(State state, const OFX::RenderArguments &args) override;

private:
  OFX::BooleanParam *false_colors_param_ = nullptr;
  OFX::BooleanParam *clipping_param_ = nullptr;
  OFX::BooleanParam *final_render_param_ = nullptr;
};

} // namespace korvanta::ofx
