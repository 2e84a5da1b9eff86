/*
 * Offers the bloom settings as host parameters and carries their values into `bloom_options` of
 * the `State`. The slider table drives every stage: describing, fetching, reading at render time
 * and taking over a preset all walk it by index, so `params_[i]` belongs to `sliders[i]`
 * throughout. The preset selector decides who supplies the numbers. With a preset chosen its whole
 * record is copied and only the rows that do not follow it are read from the host; with none, all
 * present sliders are read.
 */
#include "korvanta/ofx/bloom_context.h"

#include "korvanta/ofx/tools.h"

#include "double_rows.h"

namespace korvanta::ofx {
namespace {

using states::Bloom;

constexpr const char* group_name = "bloomGroup";
constexpr PresetSelectorSpec selector_spec{"bloomProfileSelector", "Profile", "Choose Bloom Profile"};
constexpr const char* mask_mode_name = "bloomMaskMode";
constexpr const char* enabled_name = "bloomCorrectionEnabled";

// The sliders, in describe order, with the value of `states::Bloom` each one writes. A row that
// `follows_preset` is hidden and set by a chosen preset; "Amplify" stays the user's.
struct Slider {
    const char* name;
    const char* label;
    const char* hint;
    // Returns a pointer into the record passed in, so the result is usable only while that record
    // lives. The reference is mutable because the same accessor serves reading defaults and
    // writing at render time.
    detail::DoubleField (*field)(Bloom&);
    bool follows_preset;
};

constexpr std::array<Slider, BloomContext::slider_count> sliders = {{
    {"bloomHighlightsThreshold", "Highlights", "Apply Highlights Threshold",
     [](Bloom& b) {
         // Built by hand because `field_of` expects a member called `value`, while this record
         // keeps its number in `upper_value`.
         states::BloomThresholds& t = b.bloom.thresholds;
         return detail::DoubleField{&t.upper_value, t.min, t.max};
     },
     true},
    {"bloomFalloff", "Source Limiter", "Apply Source Limiter Level",
     [](Bloom& b) { return detail::field_of(b.falloff); }, true},
    {"bloomDetails", "Details", "Apply Details Filter",
     [](Bloom& b) { return detail::field_of(b.edges_mask.details_radius); }, true},
    {"bloomDiffusionDepth", "Diffusion", "Apply Diffusion Depth",
     [](Bloom& b) { return detail::field_of(b.bloom.diffusion_amount); }, true},
    {"bloomAmplifyBrightness", "Amplify", "Apply Amplify Emitter Brightness",
     [](Bloom& b) { return detail::field_of(b.bloom.brightness_amplify); }, false},
    {"bloomLightsMaskLevel", "Save Lights", "Apply Save Lights Level",
     [](Bloom& b) { return detail::field_of(b.lights_mask_level); }, true},
    {"bloomSaturation", "Saturation", "Apply Bloom Saturation Level",
     [](Bloom& b) { return detail::field_of(b.saturation); }, true},
    {"bloomImpact", "Impact", "Apply Bloom Impact", [](Bloom& b) { return detail::field_of(b.impact); }, true},
}};

// The cast only lets the shared accessors take a const record. Callers must do no more than read
// through the result: the default `State` is a const object, and writing to it would be undefined
// behaviour.
detail::DoubleField field(const Bloom& b, const Slider& s) { return s.field(const_cast<Bloom&>(b)); }

}  // namespace

BloomContext::BloomContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    // Without an effect there is nothing to fetch from; `describe` manages with the masks and the
    // default `State` alone.
    if (effect_ == nullptr) return;
    for (std::size_t i = 0; i < sliders.size(); ++i) params_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
    mask_mode_ = fetch<OFX::BooleanParam>(mask_mode_name);
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    if (mask_mode_ && enabled_) mask_mode_->setEnabled(enabled_->getValue());
    selector_ = Selector(effect_, selector_spec);
    // Has to follow the selector's assignment, since visibility depends on whether a preset is
    // selected.
    update_param_visibility();
}

BloomContext::~BloomContext() = default;

void BloomContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const Bloom& defaults = get_default_state().bloom_options;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Bloom");
    group->setLabels("Bloom", "Bloom", "Bloom");
    if (page) page->addChild(*group);

    // Hosts start each slider from its described default: the default preset's value.
    Selector::describe(desc, page, group, selector_spec);
    const Bloom described = Selector::described(defaults);
    for (const Slider& s : sliders) {
        // Bounds come from the default `State`, the starting value from the described preset, so
        // that value has to lie within the default's range.
        const detail::DoubleField range = field(defaults, s);
        define_double_param(desc, s.name, s.label, s.hint, page, group, *field(described, s).value, range.min,
                            range.max, 1.0);
    }
    define_bool_param(desc, mask_mode_name, "Mask Mode", "Mask Mode", page, group, defaults.mask_view.mode);
    define_bool_param(desc, enabled_name, "Enabled", "Enabled", page, group,
                      defaults.enabled || (default_on_mask_ & mask::bloom) != 0);
}

// Switches off both the parameter and the state in hand, so the returned state already agrees with
// what the next `update_state` will read.
State BloomContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.bloom_options.enabled = false;
    return state;
}

void BloomContext::update_param_visibility() {
    if (!selector_.exists()) return;
    // A null preset means "custom": the rows that follow a preset are shown then and hidden
    // otherwise. Amplify is not touched here.
    const bool custom = selector_.preset() == nullptr;
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (params_[i] && sliders[i].follows_preset) params_[i]->setIsSecret(!custom);
}

State BloomContext::update_state(State state, const OFX::RenderArguments& args) {
    Bloom& b = state.bloom_options;
    const Bloom* preset = selector_.preset();
    if (preset) {
        // The tool's presence is the product's, not the preset's.
        const bool available = b.available;
        // Overwrites the whole record, including the enabled flag and the mask view. The sliders,
        // `enabled` and the mask mode must therefore be written after this line, or the preset's
        // values would replace the user's.
        b = *preset;
        b.available = available;
    }
    // With a preset chosen only `bloomAmplifyBrightness` is read from the host; the other seven
    // rows keep the preset's numbers.
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (OFX::DoubleParam* p = params_[i]; p && (!preset || !sliders[i].follows_preset))
            *sliders[i].field(b).value = static_cast<float>(p->getValueAtTime(args.time));
    // Without the parameter bloom is off, whatever the preset or the incoming state says.
    b.enabled = enabled_ ? enabled_->getValueAtTime(args.time) : false;
    if (mask_mode_) b.mask_view.mode = mask_mode_->getValueAtTime(args.time);
    return state;
}

State BloomContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (name == enabled_name && mask_mode_) {
        const bool enabled = enabled_ ? enabled_->getValueAtTime(args.time) : false;
        state.bloom_options.enabled = enabled;
        mask_mode_->setEnabled(enabled);
    }
    if (const Bloom* chosen = selector_.changed(args, name)) {
        // The preset's values land in the sliders, so "custom" later starts from them.
        for (std::size_t i = 0; i < sliders.size(); ++i)
            if (params_[i] && sliders[i].follows_preset) params_[i]->deleteAllKeys();
        // There is no `follows_preset` test here, so Amplify also takes the preset's value at the
        // moment of choice, though its keys stay. The keys of the other rows go first, because
        // leftover animation would outlive a single set value.
        for (std::size_t i = 0; i < sliders.size(); ++i)
            if (params_[i]) params_[i]->setValue(*field(*chosen, sliders[i]).value);
    }
    // Tests the name alone, so it also covers a selector change for which no preset came back, and
    // the sliders reappear.
    if (name == selector_spec.name) update_param_visibility();
    return state;
}

}  // namespace korvanta::ofx
