#pragma once

/// The blur tool's control: one radius per colour channel, a gang switch that
/// keeps the three equal when the user edits one, an enable and a legacy switch
/// (`blur` of the `State`, which the render's blur mode reads).

#include "korvanta/ofx/effect_context.h"

#include <array>

namespace korvanta::ofx {

class BlurContext : public EffectContext {
public:
  BlurContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
              std::shared_ptr<platform::User> user, OFX::ImageEffect *effect);

  void describe(OFX::PageParamDescriptor *page,
                OFX::ImageEffectDescriptor &desc,
                OFX::ContextEnum context) override;
  /// With gang on, a user's edit of one radius sets the other two to it.
  State changed_param(State state, const OFX::InstanceChangedArgs &args,
                      const std::string &name) override;
  State update_state(State state, const OFX::RenderArguments &args) override;

private:
  std::array<OFX::DoubleParam *, 3> radii_{};     ///< red, green, blue
  std::array<OFX::BooleanParam *, 3> switches_{}; ///< gang, enabled, legacy
};

} // namespace korvanta::ofx
