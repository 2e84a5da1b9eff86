/*
 * Exposes the expand tool as black and white point sliders, a colour mode choice and a switch, and
 * copies them into state.expand for a render. The points table drives the sliders and the modes
 * table the choice; describe declares from both, and update_state reads back through them. The
 * constructor fetches parameters by the names describe declared.
 */
#include "korvanta/ofx/film_expand_context.h"

#include "korvanta/ofx/tools.h"

#include "double_rows.h"

namespace korvanta::ofx {
namespace {

constexpr const char* group_name = "expandGroup";
constexpr const char* mode_name = "colorMode";
constexpr const char* enabled_name = "expandEnabled";

constexpr std::array<detail::DoubleRow, 2> points = {{
    {"blackPoint", "Black Point", "Apply black point correction", 1.0,
     [](State& s) { return detail::field_of(s.expand.blacks); }},
    {"whitePoint", "White Point", "Apply white point correction", 1.0,
     [](State& s) { return detail::field_of(s.expand.whites); }},
}};

/// The colour modes in choice order: the option text and the mode written.
struct Mode {
    const char* label;
    std::int32_t mode;
};
// The index is the choice position and the number is what the state receives, so the two may
// differ if modes are added or reordered. Now "Luma" sits at position 1 and writes 1.
constexpr std::array<Mode, 2> modes = {{{"Normal", 0}, {"Luma", 1}}};

}  // namespace

FilmExpandContext::FilmExpandContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    // Without an effect nothing is fetched; update_state then leaves the switch as it came and
    // uses the first mode.
    if (effect_ == nullptr) return;
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    for (std::size_t i = 0; i < points.size(); ++i) points_[i] = fetch<OFX::DoubleParam>(points[i].name);
    mode_ = fetch<OFX::ChoiceParam>(mode_name);
}

void FilmExpandContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const State& defaults = get_default_state();
    auto* group = desc.defineGroupParam(group_name);
    group->setLabels("Expand", "Expand", "Expand");
    group->setHint("Expand");

    for (const detail::DoubleRow& row : points) detail::define_row(desc, row, defaults, page, group);

    auto* mode = define_choice_param(desc, mode_name, "Color Mode", "Choose Expanding Color Mode", page, group);
    // Options are appended in table order, which is what lets update_state use the position as an
    // index.
    for (const Mode& m : modes) mode->appendOption(m.label);
    // The mode cannot be keyed, so update_state reads it without a time.
    mode->setAnimates(false);

    // Starts on if either the default state or the product's default-on mask asks for it.
    auto* enabled = detail::define_switch(desc, enabled_name, "Enabled", "Enabled", "Enabled",
                                          defaults.expand.enabled || (default_on_mask_ & mask::film_expand) != 0, group);
    enabled->setAnimates(false);
    if (page) page->addChild(*enabled);
}

State FilmExpandContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.expand.enabled = false;
    return state;
}

State FilmExpandContext::update_state(State state, const OFX::RenderArguments& args) {
    detail::write_rows(state, points, points_, args.time);
    // Without the switch the incoming enabled value stays.
    if (enabled_) state.expand.enabled = enabled_->getValueAtTime(args.time);
    // An absent choice counts as position 0. The check below also covers negative positions, so -1
    // selects "Normal" instead of indexing before the table.
    const int position = mode_ ? mode_->getValue() : 0;
    // A position past the options (a project saved by a later version) reads as the first mode.
    state.expand.value.mode = modes[position >= 0 && position < static_cast<int>(modes.size()) ? position : 0].mode;
    // No parameter controls this impact, so it is set to full strength on each update.
    state.expand.value.impact = 1.0f;
    return state;
}

}  // namespace korvanta::ofx
