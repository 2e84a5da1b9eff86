/*
 * Exposes one slider, the total film impact, and carries its value into the render state. describe
 * declares the parameter from the default state's opacity range, the constructor fetches it by the
 * same name, and update_state samples it for the frame being rendered.
 */
#include "korvanta/ofx/output_context.h"

namespace korvanta::ofx {
namespace {

// The constructor finds the parameter by the name describe gave it, so both use these constants.
constexpr const char *group_name = "outputGroup";
constexpr const char *impact_name = "outputImpact";

} // namespace

OutputContext::OutputContext(std::uint32_t tool_mask,
                             std::uint32_t default_on_mask,
                             std::shared_ptr<platform::User> user,
                             OFX::ImageEffect *effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
  impact_ = fetch<OFX::DoubleParam>(impact_name);
}

void OutputContext::describe(OFX::PageParamDescriptor *page,
                             OFX::ImageEffectDescriptor &desc,
                             OFX::ContextEnum) {
  const auto &opacity = get_default_state().output.opacity;
  auto *group = desc.defineGroupParam(group_name);
  group->setHint("Output Group");
  group->setLabels("Output", "Output", "Output");
  group->setOpen(false);
  define_double_param(desc, impact_name, "Total Impact",
                      "Apply global film impact correction", page, group,
                      opacity.value, opacity.min, opacity.max, 1.0);
}

State OutputContext::update_state(State state,
                                  const OFX::RenderArguments &args) {
  // Without the parameter the opacity takes its upper bound, not its default. Only the value is
  // written; the bounds stay as they came in.
  state.output.opacity.value =
      impact_ ? static_cast<float>(impact_->getValueAtTime(args.time))
              : state.output.opacity.max;
  return state;
}

} // namespace korvanta::ofx
