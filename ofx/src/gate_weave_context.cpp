/*
 * Fills the gate weave part of `State` either from a chosen preset or from the individual
 * parameters; a null `preset()` means the user is on custom values. `changed_param` copies a newly
 * chosen preset into the parameters and hides those it governs, while `update_state` picks the
 * source again at each call. `preset_params_`, built once in the constructor, decides which
 * parameters are hidden and lose their keys.
 */
#include "korvanta/ofx/gate_weave_context.h"

#include "korvanta/ofx/tools.h"

#include "range_sliders.h"

namespace korvanta::ofx {
namespace {

using states::GateWeave;
using states::Range;

constexpr const char* group_name = "gateWeave";
constexpr PresetSelectorSpec selector_spec{"gateWeaveProfileSelector", "Profile", "Choose Gate Weave profile"};
constexpr const char* period_name = "gateWeavePeriod";
constexpr const char* keep_size_name = "gateWeaveKeepSize";
constexpr const char* enabled_name = "gateWeaveEnabled";

// The sliders, in describe order, with the range of `states::GateWeave` each one writes. A row
// that `follows_preset` is hidden and set by a chosen preset; impact stays the user's.
using Slider = detail::RangeSlider<GateWeave>;

// Impact has to remain the last row, because `update_state` finds it as `sliders.size() - 1`. Row
// positions also index the handles in `sliders_`.
constexpr std::array<Slider, GateWeaveContext::slider_count> sliders = {{
    {"gateWeaveOffset_x", "Translation X", "Horizontal translation Gate Weave Impact",
     [](GateWeave& w) -> Range& { return w.translate_curve_x.impact; }, true},
    {"gateWeaveOffset_y", "Translation Y", "Vertical translation Gate Weave Impact",
     [](GateWeave& w) -> Range& { return w.translate_curve_y.impact; }, true},
    {"gateWeaveRotate", "Rotation", "Rotation Gate Weave Impact",
     [](GateWeave& w) -> Range& { return w.rotate.impact; }, true},
    {"gateWeaveImpact", "Impact", "Total Impact Gate Weave", [](GateWeave& w) -> Range& { return w.impact; },
     false},
}};


}  // namespace

GateWeaveContext::GateWeaveContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    if (effect_ == nullptr) return;
    for (std::size_t i = 0; i < sliders.size(); ++i) sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
    period_ = fetch<OFX::IntParam>(period_name);
    keep_size_ = fetch<OFX::BooleanParam>(keep_size_name);
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    selector_ = Selector(effect_, selector_spec);
    // Hidden in this order: keep size, period, then the sliders a preset sets.
    for (OFX::ValueParam* p : {static_cast<OFX::ValueParam*>(keep_size_), static_cast<OFX::ValueParam*>(period_)})
        if (p) preset_params_.push_back(p);
    // Impact is left out by its false `follows_preset`, so it stays visible under a preset and
    // keeps its keys when one is chosen.
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (sliders_[i] && sliders[i].follows_preset) preset_params_.push_back(sliders_[i]);
    // Runs last because it asks `selector_` for the preset and walks the finished
    // `preset_params_`.
    update_visibility();
}

GateWeaveContext::~GateWeaveContext() = default;

void GateWeaveContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const GateWeave& defaults = get_default_state().gate_weave;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Gate Weave");
    group->setLabels("Gate Weave", "Gate Weave", "Gate Weave");
    if (page) page->addChild(*group);

    // Hosts start each parameter from its described default: the default preset's value.
    Selector::describe(desc, page, group, selector_spec);
    const GateWeave described = Selector::described(defaults);
    define_int_param(desc, period_name, "Period", "Gate Weave Duration In Frames", page, group, described.period,
                     detail::period_min, detail::period_max);
    // Starting values come from the described preset but the limits come from the plain defaults,
    // so the slider's travel does not depend on which preset is the default.
    for (const Slider& s : sliders) {
        const Range& range = s.of(defaults);
        define_double_param(desc, s.name, s.label, s.hint, page, group, s.of(described).value, range.min,
                            range.max, 1.0);
    }
    define_bool_param(desc, keep_size_name, "Auto Zoom", "Zoom and Keep Source Size", page, group,
                      described.auto_zoom);
    define_bool_param(desc, enabled_name, "Enabled", "Enabled", page, group,
                      defaults.enabled || (default_on_mask_ & mask::gate_weave) != 0);
}

// The parameter is switched off along with the state; otherwise the next `update_state` would read
// it and turn the tool on again.
State GateWeaveContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.gate_weave.enabled = false;
    return state;
}

// Includes impact, so choosing a preset moves that slider to the preset's value; the user can then
// change it, and `update_state` follows the slider.
void GateWeaveContext::show_preset(const GateWeave& preset) {
    if (keep_size_) keep_size_->setValue(preset.auto_zoom);
    if (period_) period_->setValue(preset.period);
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (sliders_[i]) sliders_[i]->setValue(sliders[i].of(preset).value);
}

void GateWeaveContext::update_visibility() {
    if (!selector_.exists()) return;
    // Custom shows the parameters and a preset hides them. If the selector was not found, the
    // early return above leaves their visibility alone.
    const bool custom = selector_.preset() == nullptr;
    for (OFX::ValueParam* p : preset_params_) p->setIsSecret(!custom);
}

State GateWeaveContext::update_state(State state, const OFX::RenderArguments& args) {
    GateWeave& w = state.gate_weave;
    // Kept aside because assigning a preset replaces the whole struct, including this flag.
    const bool available = w.available;
    const std::size_t impact = sliders.size() - 1;
    if (const GateWeave* preset = selector_.preset()) {
        w = *preset;
        // Only the value is replaced; the limits stay the preset's. A preset with impact 50 and a
        // slider at 20 renders with 20.
        if (sliders_[impact]) w.impact.value = static_cast<float>(sliders_[impact]->getValueAtTime(args.time));
    } else {
        // A missing switch means no zoom, whereas a missing period or slider leaves what the state
        // already held.
        w.auto_zoom = keep_size_ ? keep_size_->getValueAtTime(args.time) : false;
        if (period_) w.period = period_->getValueAtTime(args.time);
        for (std::size_t i = 0; i < sliders.size(); ++i)
            if (sliders_[i]) sliders[i].field(w).value = static_cast<float>(sliders_[i]->getValueAtTime(args.time));
    }
    w.enabled = enabled_ ? enabled_->getValue() : false;
    // The tool's presence is the product's, not the preset's.
    w.available = available;
    // Set after the branch, since copying a preset would overwrite it.
    w.time = args.time;
    return state;
}

State GateWeaveContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (const GateWeave* chosen = selector_.changed(args, name)) {
        // The preset's values land in the parameters, so "custom" later starts from them.
        for (OFX::ValueParam* p : preset_params_) p->deleteAllKeys();
        show_preset(*chosen);
    }
    // Outside the block above so that it also runs when `changed` returns null, as it has to for a
    // move to custom, which brings the hidden parameters back.
    if (name == selector_spec.name) update_visibility();
    return state;
}

}  // namespace korvanta::ofx
