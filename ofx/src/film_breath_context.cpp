/*
 * Offers the Film Breath tool as host parameters and writes their values into state.film_breath
 * for a render. A profile selector chooses between presets and custom values: under a preset the
 * period and the sliders marked follows_preset are hidden and update_state takes them from the
 * preset, while in custom mode it reads them from the parameters. changed_param copies a newly
 * chosen preset into the parameters. One slider table drives declaration, fetching and reading, so
 * its order must match that of sliders_.
 */
#include "korvanta/ofx/film_breath_context.h"

#include "korvanta/ofx/tools.h"

#include "range_sliders.h"

namespace korvanta::ofx {
namespace {

using states::FilmBreath;
using states::Range;

constexpr const char* group_name = "filmBreath";
constexpr PresetSelectorSpec selector_spec{"filmBreathProfileSelector", "Profile", "Choose Film Breath profile"};
constexpr const char* period_name = "filmBreathPeriod";
constexpr const char* enabled_name = "filmBreathEnabled";

// The sliders, in describe order, with the range of `states::FilmBreath` each one writes. A row
// that `follows_preset` is hidden and set by a chosen preset; impact stays the user's.
using Slider = detail::RangeSlider<FilmBreath>;

constexpr std::array<Slider, FilmBreathContext::slider_count> sliders = {{
    {"filmBreathExposure", "Exposure", "Exposure Breath", [](FilmBreath& b) -> Range& { return b.exposure.impact; },
     true},
    {"filmBreathContrast", "Tonal Contrast", "Tonal Contrast Breath",
     [](FilmBreath& b) -> Range& { return b.contrast.impact; }, true},
    {"filmBreathColor", "Color", "Color Breath", [](FilmBreath& b) -> Range& { return b.color.impact; }, true},
    {"filmBreathImpact", "Impact", "Total Impact Breath", [](FilmBreath& b) -> Range& { return b.impact; }, false},
}};

}  // namespace

FilmBreathContext::FilmBreathContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    // Without an effect no parameter is fetched and preset_params_ stays empty; the later methods
    // test the fetched pointers before use.
    if (effect_ == nullptr) return;
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    period_ = fetch<OFX::IntParam>(period_name);
    // Null parameters stay out of preset_params_, which lets the loops that hide them or clear
    // their keys use the pointers unchecked.
    if (period_) preset_params_.push_back(period_);
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
        if (sliders_[i] && sliders[i].follows_preset) preset_params_.push_back(sliders_[i]);
    }
    selector_ = Selector(effect_, selector_spec);
    // Needs both the selector and the filled preset_params_, so it comes last.
    update_param_visibility();
}

FilmBreathContext::~FilmBreathContext() = default;

void FilmBreathContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                                 OFX::ContextEnum) {
    const FilmBreath& defaults = get_default_state().film_breath;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Film Breath");
    group->setLabels("Film Breath", "Film Breath", "Film Breath");
    if (page) page->addChild(*group);

    // Hosts start each parameter from its described default: the default preset's value.
    Selector::describe(desc, page, group, selector_spec);
    const FilmBreath described = Selector::described(defaults);
    define_int_param(desc, period_name, "Period", "Breath Duration In Frames", page, group, described.period,
                     detail::period_min, detail::period_max);
    for (const Slider& s : sliders) {
        // The bounds come from the default state and the starting value from the described preset,
        // so a preset changes where a slider starts but not how far it can move.
        const Range& range = s.of(defaults);
        define_double_param(desc, s.name, s.label, s.hint, page, group, s.of(described).value, range.min,
                            range.max, 1.0);
    }
    define_bool_param(desc, enabled_name, "Enabled", "Enabled", page, group,
                      defaults.enabled || (default_on_mask_ & mask::film_breath) != 0);
}

State FilmBreathContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.film_breath.enabled = false;
    return state;
}

void FilmBreathContext::update_param_visibility() {
    if (!selector_.exists()) return;
    const bool custom = selector_.preset() == nullptr;
    for (OFX::ValueParam* p : preset_params_) p->setIsSecret(!custom);
}

State FilmBreathContext::update_state(State state, const OFX::RenderArguments& args) {
    FilmBreath& b = state.film_breath;
    // Saved first because assigning a preset replaces the whole struct, this flag included.
    const bool available = b.available;
    const FilmBreath* preset = selector_.preset();
    if (preset) {
        b = *preset;
    } else if (period_) {
        b.period = period_->getValueAtTime(args.time);
    }
    // Runs after the preset is copied in, so the impact slider overwrites the preset's impact
    // while exposure, contrast and color keep the preset's values. In custom mode the four are
    // read at the render time, so their keys take effect.
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (OFX::DoubleParam* p = sliders_[i]; p && (!preset || !sliders[i].follows_preset))
            sliders[i].field(b).value = static_cast<float>(p->getValueAtTime(args.time));
    // Set after the copy as well, so the user's switch and not the preset decides whether the tool
    // runs. Without the switch it is off.
    b.enabled = enabled_ ? enabled_->getValue() : false;
    // The tool's presence is the product's, not the preset's.
    b.available = available;
    return state;
}

State FilmBreathContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (const FilmBreath* chosen = selector_.changed(args, name)) {
        // The preset's values land in the parameters, so "custom" later starts from them.
        for (OFX::ValueParam* p : preset_params_) p->deleteAllKeys();
        if (period_) period_->setValue(chosen->period);
        for (std::size_t i = 0; i < sliders.size(); ++i)
            if (sliders_[i]) sliders_[i]->setValue(sliders[i].of(*chosen).value);
    }
    // Stands outside the branch above so that it also runs when the selector changed but yielded
    // no preset, which is when hidden parameters may have to reappear.
    if (name == selector_spec.name) update_param_visibility();
    return state;
}

}  // namespace korvanta::ofx
