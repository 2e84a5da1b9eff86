/*
 * Describes three blur radii, one per colour channel, and three switches, and writes them into
 * `blur` of the `State`. Two tables pair each parameter with the value it sets, and the fetched
 * pointers are kept in the same order. Ganging happens between the host's parameters when the user
 * edits a radius; rendering then simply reads three equal values.
 */
#include "korvanta/ofx/blur_context.h"

#include "korvanta/ofx/tools.h"

#include "double_rows.h"

namespace korvanta::ofx {
namespace {

constexpr const char *group_name = "blurGroup";

constexpr std::array<detail::DoubleRow, 3> radii = {{
    {"blurRRadius", "Red Radius", "Apply Blur Red Channel", 1.0,
     [](State &s) { return detail::field_of(s.blur.r_radius); }},
    {"blurGRadius", "Green Radius", "Apply Blur Green Channel", 1.0,
     [](State &s) { return detail::field_of(s.blur.g_radius); }},
    {"blurBRadius", "Blue Radius", "Apply Blur Blue Channel", 1.0,
     [](State &s) { return detail::field_of(s.blur.b_radius); }},
}};

struct SwitchRow {
  const char *name;
  const char *label;
  bool &(*field)(State &);
};

constexpr std::array<SwitchRow, 3> switches = {{
    {"blurGang", "Gang", [](State &s) -> bool & { return s.blur.gang; }},
    {"blurEnabled", "Enabled",
     [](State &s) -> bool & { return s.blur.enabled; }},
    {"blurLegacy", "Legacy", [](State &s) -> bool & { return s.blur.legacy; }},
}};
// Position of the Gang row in `switches`; it has to move with the row.
constexpr std::size_t gang = 0;
constexpr std::size_t enabled = 1;

} // namespace

BlurContext::BlurContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                         std::shared_ptr<platform::User> user,
                         OFX::ImageEffect *effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
  for (std::size_t i = 0; i < radii.size(); ++i)
    radii_[i] = fetch<OFX::DoubleParam>(radii[i].name);
  for (std::size_t i = 0; i < switches.size(); ++i)
    switches_[i] = fetch<OFX::BooleanParam>(switches[i].name);
}

void BlurContext::describe(OFX::PageParamDescriptor *page,
                           OFX::ImageEffectDescriptor &desc, OFX::ContextEnum) {
  // A copy, because the shared default `State` is const while the override below and the row
  // accessors need a mutable one. The mask is compared for equality: 0x40000000 turns blur on by
  // default, but 0x40000100, blur plus grain, leaves the default as it is.
  State defaults = get_default_state();
  // A product that offers the blur alone starts with it on.
  if (default_on_mask_ == mask::blur)
    defaults.blur.enabled = true;
  auto *group = desc.defineGroupParam(group_name);
  group->setHint("Blur");
  group->setLabels("Blur", "Blur", "Blur");
  group->setOpen(true);
  for (const detail::DoubleRow &row : radii)
    detail::define_row(desc, row, defaults, page, group);
  for (const SwitchRow &row : switches)
    define_bool_param(desc, row.name, row.label, row.label, page, group,
                      row.field(defaults));
}

State BlurContext::changed_param(State state,
                                 const OFX::InstanceChangedArgs &args,
                                 const std::string &name) {
  // Only edits by the user count. The `setValue` calls below make the host report changes too, and
  // reacting to those would set the radii off again.
  if (args.reason != OFX::eChangeUserEdit || !switches_[gang])
    return state;
  // Ganging needs all three radii, since they are compared and copied as a set.
  for (const OFX::DoubleParam *p : radii_)
    if (!p)
      return state;
  if (!switches_[gang]->getValue())
    return state;
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < radii_.size(); ++i)
    values[i] = radii_[i]->getValueAtTime(args.time);
  if (values[0] == values[1] && values[1] == values[2])
    return state; // a NaN compares unequal
  // Finds which radius was edited. Any other name, such as that of the Gang switch itself, matches
  // no row, so turning Gang on aligns nothing until a radius is next edited.
  for (std::size_t edited = 0; edited < radii.size(); ++edited) {
    if (name != radii[edited].name)
      continue;
    // With radii 2, 2, 2 and green edited to 4, `values` is {2, 4, 2}; red and blue are set to 4
    // and green is left alone.
    for (std::size_t i = 0; i < radii_.size(); ++i)
      if (i != edited)
        radii_[i]->setValue(values[edited]);
  }
  // The state goes back unchanged; the new radii reach it through `update_state`.
  return state;
}

State BlurContext::update_state(State state, const OFX::RenderArguments &args) {
  // Switches do not animate, so they are read without a time, whereas the radii are read at the
  // render time. A missing switch leaves the state's value as it was.
  for (std::size_t i = 0; i < switches.size(); ++i)
    if (switches_[i])
      switches[i].field(state) = switches_[i]->getValue();
  detail::write_rows(state, radii, radii_, args.time);
  return state;
}

} // namespace korvanta::ofx
