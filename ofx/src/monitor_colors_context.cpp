/*
 * Offers two viewing aids, false colours and clipping colours, and decides for each render whether
 * they appear. The user's edits keep the two from being on together, in `changed_param`.
 * `update_state` then combines each switch with the kind of render: interactive renders show the
 * aids, others do so only if the final-render switch is on.
 */
#include "korvanta/ofx/monitor_colors_context.h"

#include "korvanta/ofx/tools.h"

namespace korvanta::ofx {
namespace {

constexpr const char *group_name = "falseColorGroup";
constexpr const char *false_colors_name = "falseColorEnabled";
constexpr const char *clipping_name = "clippingColorsEnabled";
constexpr const char *final_render_name = "monitorInFinalRender";

} // namespace

MonitorColorsContext::MonitorColorsContext(std::uint32_t tool_mask,
                                           std::uint32_t default_on_mask,
                                           std::shared_ptr<platform::User> user,
                                           OFX::ImageEffect *effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
  false_colors_param_ = fetch<OFX::BooleanParam>(false_colors_name);
  clipping_param_ = fetch<OFX::BooleanParam>(clipping_name);
  final_render_param_ = fetch<OFX::BooleanParam>(final_render_name);
}

void MonitorColorsContext::describe(OFX::PageParamDescriptor *page,
                                    OFX::ImageEffectDescriptor &desc,
                                    OFX::ContextEnum) {
  auto *group = desc.defineGroupParam(group_name);
  group->setHint("Monitor Group");
  group->setLabels("Monitor", "Monitor", "Monitor");
  // An equality test, not a bit test: the group starts open only when monitor colours is the sole
  // bit in the default-on mask.
  group->setOpen(default_on_mask_ == mask::monitor_colors);

  define_bool_param(desc, false_colors_name, "False Color IRE, 16 zones",
                    "Check False Colors", page, group, false);
  define_bool_param(desc, clipping_name, "Clipping Indication",
                    "Clipping Indication", page, group, false);
  auto *final_render =
      define_bool_param(desc, final_render_name, "Show In Final Renders",
                        "Show In Final Renders", page, group, false);
  final_render->setHint("Also write the monitor colours into renders that are "
                        "not for the viewer, such as final renders and "
                        "exports. Hosts that do not say which renders are for "
                        "the viewer count as final renders.");
}

// Clears both aids in the parameters and in the state. The final-render switch keeps its value, as
// it shows nothing by itself.
State MonitorColorsContext::disable(State state,
                                    const OFX::InstanceChangedArgs &,
                                    const std::string &) {
  if (false_colors_param_)
    false_colors_param_->setValue(false);
  if (clipping_param_)
    clipping_param_->setValue(false);
  state.output.clipping_colors.enabled = false;
  state.output.false_colors.enabled = false;
  return state;
}

// Turning one aid on turns the other off: with clipping on, ticking false colours clears clipping.
// Turning an aid off changes nothing else. Edits with another reason, such as those made by
// `setValue` here, are ignored. The state is returned unchanged, as `update_state` reads the
// switches later.
State MonitorColorsContext::changed_param(State state,
                                          const OFX::InstanceChangedArgs &args,
                                          const std::string &name) {
  if (args.reason != OFX::eChangeUserEdit || !false_colors_param_ ||
      !clipping_param_)
    return state;
  if (name == false_colors_name && false_colors_param_->getValue() &&
      clipping_param_->getValue())
    clipping_param_->setValue(false);
  else if (name == clipping_name && clipping_param_->getValue() &&
           false_colors_param_->getValue())
    false_colors_param_->setValue(false);
  return state;
}

State MonitorColorsContext::update_state(State state,
                                         const OFX::RenderArguments &args) {
  // With false colours ticked and the final-render switch off, an interactive render gives `shown`
  // true and the colours appear; an export gives false and both flags are cleared although the box
  // stays ticked. A missing final-render parameter counts as off.
  const bool shown = args.interactiveRenderStatus ||
                     (final_render_param_ && final_render_param_->getValue());
  // A switch that was not fetched leaves its flag in the state as it was.
  if (false_colors_param_)
    state.output.false_colors.enabled =
        shown && false_colors_param_->getValue();
  if (clipping_param_)
    state.output.clipping_colors.enabled = shown && clipping_param_->getValue();
  return state;
}

} // namespace korvanta::ofx
