/*
 * Feeds the grain settings of `State` from a preset or from the panel's own sliders and choices,
 * with the two tables below driving declaration, fetching, reading and writing alike. `describe`
 * opens the panel on the default preset's values, `changed_param` copies a newly chosen preset
 * into the parameters, and `update_state` settles at render time which source counts for each
 * field. `preset_params_` collects the parameters that a preset hides and whose keys it clears.
 */
#include "korvanta/ofx/grain_context.h"

#include "korvanta/ofx/tools.h"
#include "korvanta/presets/profile_repository.h"

#include <algorithm>
#include <optional>

namespace korvanta::ofx {
namespace {

using states::Grain;
using List = states::detail::GrainProfileList;

constexpr const char* group_name = "grainGroup";
constexpr const char* is_clustered_name = "grainIsClustered";
constexpr const char* enabled_name = "grainEnabled";

// A double parameter and the member of `states::Grain` it writes. `follows_preset`: a preset sets
// it and hides it; the others stay the user's under a preset.
struct Slider {
    const char* name;
    const char* label;
    const char* hint;
    // Returns a reference so that one accessor serves both to read a value out of a preset and to
    // write a slider's value into the state. It takes a non-const `Grain`, so callers holding a
    // const preset copy it first.
    float& (*value)(Grain&);
    // Limits are functions because most are read from the default state's ranges when the panel is
    // described; only the uniformity has fixed ones, 0.4 to 3.0.
    float (*lower)(const Grain&);
    float (*upper)(const Grain&);
    double increment;
    bool follows_preset;
    // Hidden from the description onwards. The one secret row does not follow presets either, so
    // it never enters `preset_params_` and switching to custom does not reveal it.
    bool secret;
};

// Describe order; the uniformity is declared after the choices.
constexpr std::array<Slider, GrainContext::slider_count> sliders = {{
    {"grainSizeScale", "Size", "Apply Grain Size", [](Grain& g) -> float& { return g.scale.value; },
     [](const Grain& g) { return g.scale.min; }, [](const Grain& g) { return g.scale.max; }, 0.01, true, false},
    {"grainAmount", "Amount", "Apply Total Grain Amount", [](Grain& g) -> float& { return g.amount.value; },
     [](const Grain& g) { return g.amount.min; }, [](const Grain& g) { return g.amount.max; }, 1.0, false, false},
    // The state's range runs from 100 down to 0; the slider runs upwards.
    {"grainResolutionFactor", "Film Resolution", "Apply Total Film Resolution",
     [](Grain& g) -> float& { return g.resolution_factor.value; },
     [](const Grain& g) { return std::min(g.resolution_factor.min, g.resolution_factor.max); },
     [](const Grain& g) { return std::max(g.resolution_factor.min, g.resolution_factor.max); }, 0.1, true, false},
    {"grainShadows", "Shadows", "Apply Grain Shadows Amount", [](Grain& g) -> float& { return g.shadows.value; },
     [](const Grain& g) { return g.shadows.min; }, [](const Grain& g) { return g.shadows.max; }, 1.0, true, false},
    {"grainMidtones", "Midtones", "Apply Grain Midtones Amount", [](Grain& g) -> float& { return g.midtones.value; },
     [](const Grain& g) { return g.shadows.min; }, [](const Grain& g) { return g.shadows.max; }, 1.0, true, false},
    {"grainHighlights", "Highlights", "Apply Grain Highlights Amount",
     [](Grain& g) -> float& { return g.highlights.value; }, [](const Grain& g) { return g.highlights.min; },
     [](const Grain& g) { return g.highlights.max; }, 1.0, true, false},
    {"grainColorAmount", "Chroma", "Apply Grain Chroma Amount", [](Grain& g) -> float& { return g.color.value; },
     [](const Grain& g) { return g.color.min; }, [](const Grain& g) { return g.color.max; }, 1.0, true, false},
    {"grainClusterSize", "Uniformity", "Apply Grain Uniformity Amount",
     [](Grain& g) -> float& { return g.cluster_size; }, [](const Grain&) { return 0.4f; },
     [](const Grain&) { return 3.0f; }, 0.001, false, true},
}};
// The last row is treated apart: `describe` declares it after the choices and `changed_param`
// skips it. A new slider therefore goes before it in the table, and `fetch_order` needs its index
// too.
constexpr std::size_t uniformity = GrainContext::slider_count - 1;

struct Option {
    const char* name;
    const char* label;
};

// The stored number is the option's position, so "Positive" is 1 and "Noise" is 1. Reordering the
// options would change what an already saved number selects.
struct Choice {
    const char* name;
    const char* label;
    const char* hint;
    // A member pointer lets the same row supply the default in `describe`, receive the value in
    // `update_state` and provide it in `changed_param`.
    std::int32_t Grain::*value;
    std::array<Option, 2> options;
};

constexpr std::array<Choice, GrainContext::choice_count> choices = {{
    {"grainResolutionType", "Film Type", "Film Type", &Grain::resolution_type, {{{"Negative", ""}, {"Positive", ""}}}},
    {"grainTypeGenerator", "Mode", "Generator Mode", &Grain::type,
     {{{"Analogue", "Analogue Grain"}, {"Noise", "Noise Grain"}}}},
}};

// The order in which the constructor fetches the sliders (resolution factor before size).
constexpr std::array<std::size_t, GrainContext::slider_count> fetch_order = {1, 2, 0, 3, 4, 5, 6, uniformity};

using Selector = PresetSelector<List>;
constexpr PresetSelectorSpec selector_spec{"grainProfileSelector", "Profile", "Choose Film Grain Profile"};

}  // namespace

GrainContext::GrainContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    if (effect_ == nullptr) return;
    // Every slider index has to occur in `fetch_order` once, or its handle is not fetched. Handles
    // are still stored at their table position, so only the sequence of fetching and of
    // `preset_params_` differs from the table.
    for (const std::size_t i : fetch_order) {
        sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
        if (sliders_[i] && sliders[i].follows_preset) preset_params_.push_back(sliders_[i]);
    }
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    is_clustered_ = fetch<OFX::BooleanParam>(is_clustered_name);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        choices_[i] = fetch<OFX::ChoiceParam>(choices[i].name);
        // Choices carry no flag: each one found is governed by the preset.
        if (choices_[i]) preset_params_.push_back(choices_[i]);
    }
    selector_ = Selector(effect_, selector_spec);
    // Needs both the selector and the complete list, hence its place at the end.
    update_param_visibility();
}

GrainContext::~GrainContext() = default;

void GrainContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const Grain defaults = get_default_state().grain_options;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Film Grain");
    group->setLabels("Film Grain", "Film Grain Emulation", "Film Grain Emulation");
    group->setIsSecret(false);
    if (page) page->addChild(*group);

    // Hosts start each parameter from its described default: the default preset's value, so that
    // a new instance opens on that preset's look.
    Selector::describe(desc, page, group, selector_spec);
    // Not const, because the value accessors ask for a mutable `Grain`. It supplies starting
    // values only; the limits are taken from `defaults`.
    Grain start = Selector::described(defaults);

    auto define_slider = [&](const Slider& s) {
        auto* param = define_double_param(desc, s.name, s.label, s.hint, page, group, s.value(start), s.lower(defaults),
                                          s.upper(defaults), s.increment);
        if (s.secret) param->setIsSecret(true);
    };
    // Stops short of the uniformity, which is declared after the choices below.
    for (std::size_t i = 0; i < uniformity; ++i) define_slider(sliders[i]);

    for (const Choice& c : choices) {
        auto* param = define_choice_param(desc, c.name, c.label, c.hint, page, group);
        // Without animation a choice has one value for the whole clip, which is why `update_state`
        // reads it without a time.
        param->setAnimates(false);
        param->setEnabled(true);
        for (const Option& o : c.options) param->appendOption(o.name, o.label);
        // The default is an option position, so the options are appended before it is set.
        param->setDefault(start.*c.value);
    }

    define_slider(sliders[uniformity]);

    auto define_switch = [&](const char* name, const char* label, bool value) {
        auto* param = desc.defineBooleanParam(name);
        param->setDefault(value);
        param->setLabels(label, label, label);
        param->setEvaluateOnChange(true);
        param->setParent(*group);
        if (page) page->addChild(*param);
        return param;
    };
    // Stays hidden in custom mode as well, since it is not in `preset_params_`; its value still
    // reaches the state there.
    define_switch(is_clustered_name, "Clustered", defaults.is_clustered)->setIsSecret(true);
    // Either source is enough to start switched on: the default state or the grain bit in
    // `default_on_mask_`.
    define_switch(enabled_name, "Enabled", defaults.enabled || (default_on_mask_ & mask::grain) != 0)
        ->setAnimates(false);
}

// Clears the switch as well as the flag, because `update_state` takes the flag from the switch.
State GrainContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.grain_options.enabled = false;
    return state;
}

// A null preset stands for custom, which shows the governed parameters. Without a selector nothing
// is changed.
void GrainContext::update_param_visibility() {
    if (!selector_.exists()) return;
    const bool custom = selector_.preset() == nullptr;
    for (OFX::ValueParam* p : preset_params_) p->setIsSecret(!custom);
}

State GrainContext::update_state(State state, const OFX::RenderArguments& args) {
    Grain& g = state.grain_options;
    const Grain* preset = selector_.preset();
    if (preset) {
        // The tool's presence is the product's, not the preset's.
        const bool available = g.available;
        g = *preset;
        g.available = available;
    } else {
        // Read only in custom mode; under a preset the flag arrives with the struct copied above.
        if (is_clustered_) g.is_clustered = is_clustered_->getValueAtTime(args.time);
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices_[i]) g.*choices[i].value = choices_[i]->getValue();
    }
    // Under a preset only the amount stays live; the hidden uniformity is the preset's.
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (sliders_[i] && (!preset || (!sliders[i].follows_preset && !sliders[i].secret)))
            sliders[i].value(g) = static_cast<float>(sliders_[i]->getValueAtTime(args.time));
    // A switch that was not found counts as off. This and the frame time are written after the
    // preset copy, which would otherwise replace them.
    g.enabled = enabled_ ? enabled_->getValueAtTime(args.time) : false;
    g.frame_time = args.time;
    return state;
}

State GrainContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (const Grain* chosen = selector_.changed(args, name)) {
        // The preset's values land in the parameters, so "custom" later starts from them.
        for (OFX::ValueParam* p : preset_params_) p->deleteAllKeys();
        // A mutable copy, needed because the accessors do not accept the const preset.
        Grain profile = *chosen;
        // The amount is written too, although it stays the user's afterwards and keeps its keys.
        // The uniformity is skipped: its hidden slider holds its own value, while `update_state`
        // uses the preset's as long as one is chosen.
        for (const std::size_t i : fetch_order)
            if (sliders_[i] && i != uniformity) sliders_[i]->setValue(sliders[i].value(profile));
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices_[i]) choices_[i]->setValue(profile.*choices[i].value);
    }
    // Also has to run when the selector moves to custom and no preset is returned, or the
    // parameters would remain hidden.
    if (name == selector_spec.name) update_param_visibility();
    return state;
}

}  // namespace korvanta::ofx
