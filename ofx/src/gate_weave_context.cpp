#include "korvanta/ofx/gate_weave_context.h"

#include "korvanta/ofx/tools.h"
#include "korvanta/presets/profile_repository.h"

namespace korvanta::ofx {
namespace {

using states::GateWeave;
using states::Range;
using List = states::detail::GateWeaveProfileList;

constexpr const char* group_name = "gateWeave";
constexpr const char* selector_name = "gateWeaveProfileSelector";
constexpr const char* period_name = "gateWeavePeriod";
constexpr const char* keep_size_name = "gateWeaveKeepSize";
constexpr const char* enabled_name = "gateWeaveEnabled";
constexpr const char* custom_option = "custom";
constexpr const char* custom_label = "Custom";
constexpr int period_min = 1;
constexpr int period_max = 120;

// The sliders, in describe order, with the range of `states::GateWeave` each one writes. A row
// that `follows_preset` is hidden and set by a chosen preset; impact stays the user's.
struct Slider {
    const char* name;
    const char* label;
    const char* hint;
    Range& (*field)(GateWeave&);
    bool follows_preset;
};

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

const Range& field(const GateWeave& w, const Slider& s) { return s.field(const_cast<GateWeave&>(w)); }

nonstd::expected<List, Error> preset_list() {
    states::detail::ensure_profile_repository<List>();
    return states::detail::get_profile_list<List>(-1);
}

void define_boolean(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                    const char* name, const char* label, const char* long_label, bool value) {
    auto* param = desc.defineBooleanParam(name);
    param->setDefault(value);
    param->setLabels(label, long_label, long_label);
    param->setEvaluateOnChange(true);
    param->setAnimates(false);
    param->setParent(*group);
    if (page) page->addChild(*param);
}

}  // namespace

GateWeaveContext::GateWeaveContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    if (effect_ == nullptr) return;
    for (std::size_t i = 0; i < sliders.size(); ++i) sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
    period_ = fetch<OFX::IntParam>(period_name);
    keep_size_ = fetch<OFX::BooleanParam>(keep_size_name);
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    selector_ = fetch<OFX::StrChoiceParam>(selector_name);
    // Hidden in this order: keep size, period, then the sliders a preset sets.
    for (OFX::ValueParam* p : {static_cast<OFX::ValueParam*>(keep_size_), static_cast<OFX::ValueParam*>(period_)})
        if (p) preset_params_.push_back(p);
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (sliders_[i] && sliders[i].follows_preset) preset_params_.push_back(sliders_[i]);

    if (selector_) fill_profile_options();
    update_visibility();
}

GateWeaveContext::~GateWeaveContext() = default;

void GateWeaveContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const GateWeave& defaults = get_default_state().gate_weave;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Gate Weave");
    group->setLabels("Gate Weave", "Gate Weave", "Gate Weave");
    if (page) page->addChild(*group);

    define_str_choice_param(desc, selector_name, "Profile", "Choose Gate Weave profile", page, group);
    define_int_param(desc, period_name, "Period", "Gate Weave Duration In Frames", page, group, defaults.period,
                     period_min, period_max);
    for (const Slider& s : sliders) {
        const Range& range = field(defaults, s);
        define_double_param(desc, s.name, s.label, s.hint, page, group, range.value, range.min, range.max, 1.0);
    }
    define_boolean(desc, page, group, keep_size_name, "Auto Zoom", "Zoom and Keep Source Size", defaults.auto_zoom);
    define_boolean(desc, page, group, enabled_name, "Enabled", "Enabled",
                   defaults.enabled || (default_on_mask_ & mask::gate_weave) != 0);
}

State GateWeaveContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.gate_weave.enabled = false;
    return state;
}

std::string GateWeaveContext::selected_option() const {
    return selector_ ? selector_->getValue() : std::string(custom_option);
}

void GateWeaveContext::show_preset(const GateWeave& preset, bool defaults) {
    auto put = [defaults](auto* param, auto value) {
        if (!param) return;
        if (defaults) param->setDefault(value);
        else param->setValue(value);
    };
    put(keep_size_, preset.auto_zoom);
    put(period_, preset.period);
    for (std::size_t i = 0; i < sliders.size(); ++i)
        put(sliders_[i], static_cast<double>(field(preset, sliders[i]).value));
}

void GateWeaveContext::fill_profile_options() {
    selector_->deleteAllKeys();
    if (selector_->getNOptions() > 0) selector_->resetOptions();

    const auto list = preset_list();
    if (const auto problem = states::detail::get_profile_problem<List>(-1))
        effect_->sendMessage(OFX::Message::eMessageWarning, problem->message(), problem->message());
    if (!list) return;
    selector_->appendOption(custom_option, custom_label);

    std::string chosen = list->default_id;
    for (const auto& item : list->profiles) {
        if (item.id.empty() || item.name.empty()) continue;
        selector_->appendOption(item.id, item.name);
        if (chosen.empty()) chosen = item.id;
    }
    for (const auto& item : list->profiles) {
        if (item.id.empty() || item.name.empty() || item.id != chosen) continue;
        selector_->setDefault(item.id);
        show_preset(item.profile, true);
        break;
    }
}

void GateWeaveContext::update_visibility() {
    if (!selector_) return;
    const bool custom = selected_option() == custom_option;
    for (OFX::ValueParam* p : preset_params_) p->setIsSecret(!custom);
}

State GateWeaveContext::update_state(State state, const OFX::RenderArguments& args) {
    GateWeave& w = state.gate_weave;
    const bool available = w.available;
    const std::string option = selected_option();
    const std::size_t impact = sliders.size() - 1;
    if (option == custom_option) {
        w.auto_zoom = keep_size_ ? keep_size_->getValueAtTime(args.time) : false;
        if (period_) w.period = period_->getValueAtTime(args.time);
        for (std::size_t i = 0; i < sliders.size(); ++i)
            if (sliders_[i]) sliders[i].field(w).value = static_cast<float>(sliders_[i]->getValueAtTime(args.time));
    } else if (const auto list = preset_list()) {
        if (const auto preset = list->find(option)) {
            w = preset->profile;
            if (sliders_[impact])
                w.impact.value = static_cast<float>(sliders_[impact]->getValueAtTime(args.time));
        }
    }
    w.enabled = enabled_ ? enabled_->getValue() : false;
    // The tool's presence is the product's, not the preset's.
    w.available = available;
    w.time = args.time;
    return state;
}

State GateWeaveContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (args.reason != OFX::eChangeUserEdit) return state;
    update_visibility();
    if (name != selector_name || !selector_) return state;
    const auto list = preset_list();
    if (!list) return state;
    const std::string option = selected_option();
    for (const auto& item : list->profiles) {
        if (item.id != option) continue;
        for (OFX::ValueParam* p : preset_params_) p->deleteAllKeys();
        show_preset(item.profile, false);
        break;
    }
    return state;
}

}  // namespace korvanta::ofx
