#pragma once

/// The LUT export tool's control: the LUT size and whether the input transform
/// stays out of the exported LUT (`export_options` of the `State`). The "Export
/// LUT" button it declares is handled by the instance, which starts the LUT
/// exporter.

#include "korvanta/ofx/effect_context.h"

#include <array>
#include <cstdint>

namespace korvanta::ofx {

class ExportContext : public EffectContext {
public:
  struct LutSize {
    std::int32_t resolution; ///< written to `export_options.options.resolution`
    const char *label;
  };
  /// The "sizeSelector" options, in choice order.
  static const std::array<LutSize, 2> lut_sizes;

  ExportContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                std::shared_ptr<platform::User> user, OFX::ImageEffect *effect);

  void describe(OFX::PageParamDescriptor *page,
                OFX::ImageEffectDescriptor &desc,
                OFX::ContextEnum context) override;
  State update_state(State state, const OFX::RenderArguments &args) override;

private:
  OFX::PushButtonParam *export_button_ = nullptr;
  OFX::ChoiceParam *size_ = nullptr;
  OFX::BooleanParam *disable_input_transform_ = nullptr;
};

} // namespace korvanta::ofx
