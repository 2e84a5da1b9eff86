/*
 * Carries the LUT export settings from host parameters to the render state. describe declares a
 * group with the input transform switch, the size choice and the export button; the constructor
 * fetches them under the same name constants, and update_state copies the switch and the size into
 * state.export_options. The size table ties both ends together: describe fills the choice from it
 * and update_state indexes it with the chosen position.
 */
#include "korvanta/ofx/export_context.h"

#include <algorithm>

namespace korvanta::ofx {
namespace {

constexpr const char *group_name = "exportGroup";
constexpr const char *size_name = "sizeSelector";
constexpr const char *button_name = "exportButton";
constexpr const char *disable_input_name = "exportDisableInputTransform";

} // namespace

// A row's index is its choice position, so reordering rows would change what a saved project
// selects.
const std::array<ExportContext::LutSize, 2> ExportContext::lut_sizes = {{
    {0, "Small (17x17x17)"},
    {1, "Normal (33x33x33)"},
}};

ExportContext::ExportContext(std::uint32_t tool_mask,
                             std::uint32_t default_on_mask,
                             std::shared_ptr<platform::User> user,
                             OFX::ImageEffect *effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
  export_button_ = fetch<OFX::PushButtonParam>(button_name);
  size_ = fetch<OFX::ChoiceParam>(size_name);
  disable_input_transform_ = fetch<OFX::BooleanParam>(disable_input_name);
}

void ExportContext::describe(OFX::PageParamDescriptor *page,
                             OFX::ImageEffectDescriptor &desc,
                             OFX::ContextEnum) {
  auto *group = desc.defineGroupParam(group_name);
  group->setHint("LUT Generator Group");
  group->setLabels("LUT Generator", "LUT Generator", "LUT Generator");
  group->setOpen(false);

  // Changing what an export takes changes no frame.
  auto *disable_input = define_bool_param(
      desc, disable_input_name, "Disable Input Transform",
      "Disable Input Transform", page, group,
      !get_default_state().export_options.enabled.camera_profile);
  disable_input->setEvaluateOnChange(false);

  auto *size =
      define_choice_param(desc, size_name, "LUT Size", "LUT Size", page, group);
  size->setEvaluateOnChange(false);
  size->setAnimates(false);
  for (const LutSize &row : lut_sizes)
    size->appendOption(row.label);

  auto *button = desc.definePushButtonParam(button_name);
  button->setLabels("Export LUT", "Export LUT", "Export LUT");
  button->setHint("LUT includes all currently enabled plugin settings (except "
                  "Grain, Bloom, Halation and Vignette effects).");
  button->setParent(*group);
  if (page)
    page->addChild(*button);
}

State ExportContext::update_state(State state,
                                  const OFX::RenderArguments &args) {
  // A position the table lacks (an older or newer project) takes the nearest
  // size.
  const int position = size_ ? size_->getValueAtTime(args.time) : 0;
  // The upper bound is the row count minus one: with two rows, position 5 becomes 1 and -1 becomes
  // 0.
  const auto index = static_cast<std::size_t>(
      std::clamp(position, 0, static_cast<int>(lut_sizes.size()) - 1));
  state.export_options.options.resolution = lut_sizes[index].resolution;
  // The parameter says "disable" where the state says "enabled", so the value is inverted here, as
  // it is for the default in describe: a checked box gives camera_profile false. Without the
  // parameter the incoming value stays.
  if (disable_input_transform_)
    state.export_options.enabled.camera_profile =
        !disable_input_transform_->getValue();
  return state;
}

} // namespace korvanta::ofx
