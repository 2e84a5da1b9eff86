/*
 * Publishes the halation controls to an OFX host and copies their values into
 * `State::halation_options`. One table of sliders drives describing, fetching, reading and
 * presetting, so a row's index is also its index in `params_`. With a preset chosen in the profile
 * selector, the preset supplies the base values and the sliders that follow it are hidden; in
 * custom mode the sliders supply them. `changed_param` reacts to edits by adjusting other
 * parameters, while `update_state` reads them at the render time.
 */
#include "korvanta/ofx/halation_context.h"

#include "korvanta/ofx/tools.h"

namespace korvanta::ofx {
namespace {

using states::Halation;
using states::Range;

constexpr const char* group_name = "halationGroup";
constexpr PresetSelectorSpec selector_spec{"halationProfileSelector", "Profile", "Choose Halation Profile"};
constexpr const char* mask_mode_name = "halationMaskMode";
constexpr const char* enabled_name = "halationEnabled";

// The sliders, in describe order, with the range of `states::Halation` each one writes.
struct Slider {
    const char* name;
    const char* label;
    const char* hint;
    Range Halation::*range;                           // a member of Halation...
    Range states::HalationExposure::*exposure_range;  // ...or of its exposure record
    bool follows_preset;                              // hidden and not read while a preset is chosen
};

// Row positions in `sliders` and `params_`, so the order here must match the table: `defringe` is
// 7 and row 7 is "halationDefringe". A row inserted in just one of the two places would make the
// limit check and the hidden slider act on the wrong parameter.
enum SliderRow : std::size_t { low, high, smoothness, local_diffusion, global_diffusion, power, hue, defringe, opacity };

constexpr Slider sliders[] = {
    {"halationExposureThresholdLow", "Source Limiter", "Set Source Brightness Limiter", nullptr,
     &states::HalationExposure::low, true},
    {"halationExposureThresholdHigh", "Background Gain", "Set Background Gain Level", nullptr,
     &states::HalationExposure::high, true},
    {"halationEdgeBlending", "Smoothness", "Set Halation Smoothness", &Halation::smoothness, nullptr, true},
    {"halationDiffusion", "Local Diffusion", "Apply Local Halation Diffusion", &Halation::local_diffusion, nullptr,
     true},
    {"halationSaveLights", "Global Diffusion", "Apply Global Halation and Scattering", &Halation::global_diffusion,
     nullptr, true},
    {"halationPower", "Amplify", "Apply Halation Amplify", &Halation::power, nullptr, false},
    {"halationHue", "Hue", "Apply Halation Hue", &Halation::hue, nullptr, true},
    {"halationDefringe", "Blue Comp.", "Set Blue Compensation under Halation", &Halation::blue_compensation, nullptr,
     true},
    {"halationOpacity", "Impact", "Apply Halation Impact", &Halation::opacity, nullptr, true},
};
// Ties the table's length to the count declared in the class. It compares counts, not order.
static_assert(std::size(sliders) == HalationContext::slider_count);

// Each row sets exactly one of its two member pointers. The exposure pointer is followed without a
// test when `range` is null, so a row with both null is not allowed. The reference returned lets
// `update_state` write the value in place.
Range& field(Halation& h, const Slider& s) { return s.range ? h.*s.range : h.exposure.*s.exposure_range; }
const Range& field(const Halation& h, const Slider& s) { return s.range ? h.*s.range : h.exposure.*s.exposure_range; }

}  // namespace

HalationContext::HalationContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* effect,
                                 bool hide_blue_compensation)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect),
      hide_blue_compensation_(hide_blue_compensation) {
    // `describe` does not use the fetched parameters, so an object built without an effect can
    // still run it.
    if (effect_ == nullptr) return;
    // With blue compensation hidden its slot is not fetched. The loops that touch `params_` test
    // the pointer first and pass over it.
    for (std::size_t i = 0; i < std::size(sliders); ++i)
        if (i != defringe || !hide_blue_compensation_) params_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
    mask_mode_param_ = fetch<OFX::BooleanParam>(mask_mode_name);
    enabled_param_ = fetch<OFX::BooleanParam>(enabled_name);
    selector_ = Selector(effect_, selector_spec);

    // Matches the mask switch to the stored enabled value at construction; later `changed_param`
    // does so when the enabled switch is edited.
    if (mask_mode_param_ && enabled_param_) mask_mode_param_->setEnabled(enabled_param_->getValue());
    update_visibility();
}

HalationContext::~HalationContext() = default;

void HalationContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const Halation& defaults = get_default_state().halation_options;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Halation");
    group->setLabels("Halation", "Halation", "Processing Halation From Red Wave Components");
    if (page) page->addChild(*group);

    // Hosts start each slider from its described default: the default preset's value, so that a
    // new instance opens on that preset's look.
    Selector::describe(desc, page, group, selector_spec);
    const Halation described = Selector::described(defaults);
    for (std::size_t i = 0; i < std::size(sliders); ++i) {
        const Slider& s = sliders[i];
        const Range& range = field(defaults, s);
        // A hidden blue compensation slider is still described under its usual name, but it is
        // secret and its default is 0 instead of the preset's value.
        const bool hidden = i == defringe && hide_blue_compensation_;
        auto* param = define_double_param(desc, s.name, s.label, s.hint, page, group,
                                          hidden ? 0.0 : field(described, s).value, range.min, range.max, 1.0);
        if (hidden) param->setIsSecret(true);
    }

    auto* mask_mode = desc.defineBooleanParam(mask_mode_name);
    mask_mode->setDefault(defaults.mask_view.mode);
    mask_mode->setLabels("Mask Mode", "Mask Mode", "Mask Mode");
    mask_mode->setEvaluateOnChange(true);
    mask_mode->setAnimates(false);
    mask_mode->setParent(*group);
    if (page) page->addChild(*mask_mode);

    auto* enabled = desc.defineBooleanParam(enabled_name);
    // Either source can switch the tool on: with the halation bit in `default_on_mask_` the
    // default is true even if the state's own default is false.
    enabled->setDefault(defaults.enabled || (default_on_mask_ & mask::halation) != 0);
    enabled->setLabels("Enabled", "Enabled", "Enabled");
    enabled->setEvaluateOnChange(true);
    enabled->setAnimates(false);
    enabled->setParent(*group);
    if (page) page->addChild(*enabled);
}

// The parameter is cleared so that the next `update_state` reads false, and the state so that the
// caller sees the change without waiting for that.
State HalationContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_param_) enabled_param_->setValue(false);
    state.halation_options.enabled = false;
    return state;
}

void HalationContext::update_visibility() {
    if (!selector_.exists()) return;
    // A null preset stands for custom mode. With a preset chosen, `custom` is false and the
    // following sliders become secret, while "halationPower" stays visible.
    const bool custom = selector_.preset() == nullptr;
    for (std::size_t i = 0; i < std::size(sliders); ++i)
        if (params_[i] && sliders[i].follows_preset) params_[i]->setIsSecret(!custom);
}

State HalationContext::update_state(State state, const OFX::RenderArguments& args) {
    Halation& h = state.halation_options;
    const Halation* preset = selector_.preset();
    if (preset) {
        // The tool's presence is the product's, not the preset's.
        const bool available = h.available;
        // The whole record is replaced, including the enabled flag and mask mode. Both are set
        // again from their parameters below, so the preset's own values for them do not last.
        h = *preset;
        h.available = available;
    }
    // Has to run after the preset is copied, so that a slider that does not follow presets
    // overrides it: a preset power of 20 with the slider at 35 gives 35. A slider that was not
    // fetched leaves its field as it stands.
    for (std::size_t i = 0; i < std::size(sliders); ++i)
        if (OFX::DoubleParam* p = params_[i]; p && (!preset || !sliders[i].follows_preset))
            field(h, sliders[i]).value = static_cast<float>(p->getValueAtTime(args.time));
    // Unlike the sliders, a switch that was not fetched counts as off.
    h.mask_view.mode = mask_mode_param_ ? mask_mode_param_->getValueAtTime(args.time) : false;
    h.enabled = enabled_param_ ? enabled_param_->getValueAtTime(args.time) : false;
    return state;
}

State HalationContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Keeps low from exceeding high by moving the bound that was not edited. With high at 40,
    // raising low to 60 sets high to 60; with low at 50, dropping high to 30 sets low to 30. An
    // edit of any other parameter moves neither.
    if (OFX::DoubleParam *lo = params_[low], *hi = params_[high]; lo && hi) {
        const double low_value = lo->getValueAtTime(args.time);
        const double high_value = hi->getValueAtTime(args.time);
        if (low_value > high_value) {
            if (name == sliders[low].name) hi->setValue(low_value);
            else if (name == sliders[high].name) lo->setValue(high_value);
        }
    }
    if (name == enabled_name && mask_mode_param_ && enabled_param_) {
        const bool enabled = enabled_param_->getValueAtTime(args.time);
        state.halation_options.enabled = enabled;
        mask_mode_param_->setEnabled(enabled);
    }
    // Null means this change picked no preset, and the sliders stay as they are. Otherwise
    // keyframes on the following sliders are deleted before the new values are written, because
    // remaining keys would go on varying the value over time. "halationPower" receives the
    // preset's value too, but its keys are kept.
    if (const Halation* chosen = selector_.changed(args, name)) {
        // The preset's values land in the sliders, so "custom" later starts from them.
        for (std::size_t i = 0; i < std::size(sliders); ++i)
            if (params_[i] && sliders[i].follows_preset) params_[i]->deleteAllKeys();
        for (std::size_t i = 0; i < std::size(sliders); ++i)
            if (params_[i]) params_[i]->setValue(field(*chosen, sliders[i]).value);
    }
    // Tests the name rather than `chosen`, so the sliders are shown or hidden correctly even when
    // the selector was edited and no preset came back.
    if (name == selector_spec.name) update_visibility();
    return state;
}

}  // namespace korvanta::ofx
