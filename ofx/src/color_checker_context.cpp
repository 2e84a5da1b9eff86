/*
 * Lets the user pick a colour chart and switch it on, and passes both choices to `color_checker`
 * of the `State`. The chart travels as a bare position in the list of names, from the described
 * options to the render.
 */
#include "korvanta/ofx/color_checker_context.h"

namespace korvanta::ofx {
namespace {

constexpr const char *group_name = "cc_Group";
constexpr const char *selector_name = "cc_Selector";
constexpr const char *enabled_name = "cc_Enabled";

} // namespace

// Order matters: the position in this list is the number stored in `color_checker.chart`, so
// moving an entry changes which chart a given number selects.
const std::array<const char *, 3> ColorCheckerContext::charts = {
    "SG140, R0 (Ulvek Lab)",
    "SG96, R0 (Ulvek Lab)",
    "CC24 Passport",
};

ColorCheckerContext::ColorCheckerContext(std::uint32_t tool_mask,
                                         std::uint32_t default_on_mask,
                                         std::shared_ptr<platform::User> user,
                                         OFX::ImageEffect *effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
  selector_ = fetch<OFX::ChoiceParam>(selector_name);
  enabled_ = fetch<OFX::BooleanParam>(enabled_name);
}

void ColorCheckerContext::describe(OFX::PageParamDescriptor *page,
                                   OFX::ImageEffectDescriptor &desc,
                                   OFX::ContextEnum) {
  auto *group = desc.defineGroupParam(group_name);
  group->setHint("Color Checker Group");
  group->setLabels("Color Checker Generator", "Color Checker Generator",
                   "Color Checker Generator");
  group->setOpen(true);

  auto *selector = define_choice_param(desc, selector_name, "CC Type",
                                       "CC Type", page, group);
  // `define_choice_param` turns animation on; this undoes it, so one chart holds for the whole
  // clip. That helper also sets the default to 0, the first name appended below.
  selector->setAnimates(false);
  for (const char *chart : charts)
    selector->appendOption(chart, chart);

  define_bool_param(desc, enabled_name, "Enabled", "Enabled", page, group,
                    get_default_state().color_checker.enabled);
}

// The render keeps the position within the charts there are.
State ColorCheckerContext::update_state(State state,
                                        const OFX::RenderArguments &args) {
  // A missing selector forces chart 0, whereas a missing Enabled switch leaves the incoming flag
  // alone.
  state.color_checker.chart =
      selector_ ? selector_->getValueAtTime(args.time) : 0;
  if (enabled_)
    state.color_checker.enabled = enabled_->getValue();
  return state;
}

} // namespace korvanta::ofx
