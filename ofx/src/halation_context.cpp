#include "korvanta/ofx/halation_context.h"

#include "korvanta/ofx/tools.h"
#include "korvanta/presets/profile_repository.h"

#include <array>

namespace korvanta::ofx {
namespace {

using states::Halation;
using states::Range;
using List = states::detail::HalationProfileList;

constexpr const char* group_name = "halationGroup";
constexpr const char* selector_name = "halationProfileSelector";
constexpr const char* low_name = "halationExposureThresholdLow";
constexpr const char* high_name = "halationExposureThresholdHigh";
constexpr const char* edge_blending_name = "halationEdgeBlending";
constexpr const char* diffusion_name = "halationDiffusion";
constexpr const char* save_lights_name = "halationSaveLights";
constexpr const char* power_name = "halationPower";
constexpr const char* hue_name = "halationHue";
constexpr const char* defringe_name = "halationDefringe";
constexpr const char* opacity_name = "halationOpacity";
constexpr const char* mask_mode_name = "halationMaskMode";
constexpr const char* enabled_name = "halationEnabled";
constexpr const char* custom_option = "custom";
constexpr const char* custom_label = "Custom";

// The sliders, in describe order, with the range of `states::Halation` each one writes.
struct Slider {
    const char* name;
    const char* label;
    const char* hint;
    Range Halation::*range;             // a member of Halation...
    Range states::HalationExposure::*exposure_range;  // ...or of its exposure record
};

constexpr std::array<Slider, 9> sliders = {{
    {low_name, "Source Limiter", "Set Source Brightness Limiter", nullptr, &states::HalationExposure::low},
    {high_name, "Background Gain", "Set Background Gain Level", nullptr, &states::HalationExposure::high},
    {edge_blending_name, "Smoothness", "Set Halation Smoothness", &Halation::smoothness, nullptr},
    {diffusion_name, "Local Diffusion", "Apply Local Halation Diffusion", &Halation::local_diffusion, nullptr},
    {save_lights_name, "Global Diffusion", "Apply Global Halation and Scattering", &Halation::global_diffusion,
     nullptr},
    {power_name, "Amplify", "Apply Halation Amplify", &Halation::power, nullptr},
    {hue_name, "Hue", "Apply Halation Hue", &Halation::hue, nullptr},
    {defringe_name, "Blue Comp.", "Set Blue Compensation under Halation", &Halation::blue_compensation, nullptr},
    {opacity_name, "Impact", "Apply Halation Impact", &Halation::opacity, nullptr},
}};

Range& field(Halation& h, const Slider& s) { return s.range ? h.*s.range : h.exposure.*s.exposure_range; }
const Range& field(const Halation& h, const Slider& s) { return s.range ? h.*s.range : h.exposure.*s.exposure_range; }

const Slider& slider(const std::string& name) {
    for (const Slider& s : sliders)
        if (name == s.name) return s;
    return sliders[0];  // unreachable: every caller passes a slider's name
}

nonstd::expected<List, Error> preset_list() {
    states::detail::ensure_profile_repository<List>();
    return states::detail::get_profile_list<List>(-1);
}

}  // namespace

HalationContext::HalationContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* effect,
                                 bool hide_blue_compensation)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect),
      hide_blue_compensation(hide_blue_compensation) {
    if (effect_ == nullptr) return;
    low_param = fetch<OFX::DoubleParam>(low_name);
    high_param = fetch<OFX::DoubleParam>(high_name);
    diffusion_param = fetch<OFX::DoubleParam>(diffusion_name);
    power_param = fetch<OFX::DoubleParam>(power_name);
    hue_param = fetch<OFX::DoubleParam>(hue_name);
    edge_blending_param = fetch<OFX::DoubleParam>(edge_blending_name);
    save_lights_param = fetch<OFX::DoubleParam>(save_lights_name);
    if (!hide_blue_compensation) defringe_param = fetch<OFX::DoubleParam>(defringe_name);
    opacity_param = fetch<OFX::DoubleParam>(opacity_name);
    mask_mode_param = fetch<OFX::BooleanParam>(mask_mode_name);
    enabled_param = fetch<OFX::BooleanParam>(enabled_name);
    profile_selector = fetch<OFX::StrChoiceParam>(selector_name);
    for (OFX::DoubleParam* p : {low_param, high_param, diffusion_param, hue_param, edge_blending_param,
                                save_lights_param, opacity_param, defringe_param})
        if (p) detail_params.push_back(p);

    if (profile_selector) update_selectors();
    if (mask_mode_param && enabled_param) mask_mode_param->setEnabled(enabled_param->getValue());
    update_visibility();
}

HalationContext::~HalationContext() = default;

void HalationContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const Halation& defaults = get_default_state().halation_options;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Halation");
    group->setLabels("Halation", "Halation", "Processing Halation From Red Wave Components");
    if (page) page->addChild(*group);

    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Halation Profile", page, group);
    (void)selector;

    for (const Slider& s : sliders) {
        const Range& range = field(defaults, s);
        const bool hidden = s.name == std::string(defringe_name) && hide_blue_compensation;
        auto* param = define_double_param(desc, s.name, s.label, s.hint, page, group, hidden ? 0.0 : range.value,
                                          range.min, range.max, 1.0);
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
    enabled->setDefault(defaults.enabled || (default_on_mask_ & mask::halation) != 0);
    enabled->setLabels("Enabled", "Enabled", "Enabled");
    enabled->setEvaluateOnChange(true);
    enabled->setAnimates(false);
    enabled->setParent(*group);
    if (page) page->addChild(*enabled);
}

State HalationContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_param) enabled_param->setValue(false);
    state.halation_options.enabled = false;
    return state;
}

std::string HalationContext::selected_option() const {
    return profile_selector ? profile_selector->getValue() : std::string(custom_option);
}

void HalationContext::update_selectors() {
    profile_selector->deleteAllKeys();
    if (profile_selector->getNOptions() > 0) profile_selector->resetOptions();

    const auto list = preset_list();
    // The user learns why the looks are missing or cannot be applied; the values stay as they are.
    if (const auto problem = states::detail::get_profile_problem<List>(-1))
        effect_->sendMessage(OFX::Message::eMessageWarning, problem->message(), problem->message());
    if (!list) return;
    profile_selector->appendOption(custom_option, custom_label);

    std::string chosen = list->default_id;
    for (const auto& item : list->profiles) {
        if (item.id.empty() || item.name.empty()) continue;
        profile_selector->appendOption(item.id, item.name);
        if (chosen.empty()) chosen = item.id;
    }
    for (const auto& item : list->profiles) {
        if (item.id.empty() || item.name.empty() || item.id != chosen) continue;
        profile_selector->setDefault(item.id);
        for (OFX::DoubleParam* p : detail_params) p->setDefault(field(item.profile, slider(p->getName())).value);
        if (power_param) power_param->setDefault(item.profile.power.value);
        break;
    }
}

void HalationContext::update_visibility() {
    if (!profile_selector) return;
    const bool custom = selected_option() == custom_option;
    for (OFX::DoubleParam* p : detail_params) p->setIsSecret(!custom);
}

State HalationContext::update_state(State state, const OFX::RenderArguments& args) {
    Halation& h = state.halation_options;
    const std::string option = selected_option();
    if (option == custom_option) {
        for (OFX::DoubleParam* p : detail_params)
            field(h, slider(p->getName())).value = static_cast<float>(p->getValueAtTime(args.time));
        if (power_param) h.power.value = static_cast<float>(power_param->getValueAtTime(args.time));
    } else if (const auto list = preset_list()) {
        if (const auto preset = list->find(option)) {
            // The tool's presence is the product's, not the preset's.
            const bool available = h.available;
            h = preset->profile;
            h.available = available;
            if (power_param) h.power.value = static_cast<float>(power_param->getValueAtTime(args.time));
        }
    }
    h.mask_view.mode = mask_mode_param ? mask_mode_param->getValueAtTime(args.time) : false;
    h.enabled = enabled_param ? enabled_param->getValueAtTime(args.time) : false;
    return state;
}

State HalationContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (low_param && high_param) {
        const double low = low_param->getValueAtTime(args.time);
        const double high = high_param->getValueAtTime(args.time);
        if (low > high) {
            if (name == low_name) high_param->setValue(low);
            else if (name == high_name) low_param->setValue(high);
        }
    }
    if (name == enabled_name && mask_mode_param && enabled_param) {
        const bool enabled = enabled_param->getValueAtTime(args.time);
        state.halation_options.enabled = enabled;
        mask_mode_param->setEnabled(enabled);
    }
    if (args.reason == OFX::eChangeUserEdit && profile_selector) {
        update_visibility();
        if (name == selector_name) {
            const auto list = preset_list();
            if (!list) return state;
            const std::string option = selected_option();
            for (const auto& item : list->profiles) {
                if (item.id != option) continue;
                for (OFX::DoubleParam* p : detail_params) p->deleteAllKeys();
                for (OFX::DoubleParam* p : detail_params) p->setValue(field(item.profile, slider(p->getName())).value);
                if (power_param) power_param->setValue(item.profile.power.value);
                break;
            }
        }
    }
    return state;
}

}  // namespace korvanta::ofx
