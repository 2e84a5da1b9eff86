#pragma once

/// The colour-checker generator's control: a switch and the choice of one of
/// three reference charts (`color_checker` of the `State`); with it on, the
/// render draws the chart instead of processing the frame.

#include "korvanta/ofx/effect_context.h"

#include <array>

namespace korvanta::ofx {

class ColorCheckerContext : public EffectContext {
public:
  /// The "cc_Selector" options, in chart order.
  static const std::array<const char *, 3> charts;

  ColorCheckerContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                      std::shared_ptr<platform::User> user,
                      OFX::ImageEffect *effect);

  void describe(OFX::PageParamDescriptor *page,
                OFX::ImageEffectDescriptor &desc,
                OFX::ContextEnum context) override;
  /// The chart's position at the render time (0 without the selector) and the
  /// switch.
  State update_state(State state, const OFX::RenderArguments &args) override;

private:
  OFX::ChoiceParam *selector_ = nullptr;
  OFX::BooleanParam *enabled_ = nullptr;
};

} // namespace korvanta::ofx
