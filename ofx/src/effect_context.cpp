/*
 * Supplies what the tool controls share: a base class whose hooks do nothing, and helpers that
 * declare host parameters in a uniform way. Each state hook takes a `State` by value and returns
 * it, so a control overrides only the stages it takes part in and a caller can feed one control's
 * result to the next. The helpers set labels, defaults and ranges, then attach the parameter to
 * its group and page.
 */
#include "korvanta/ofx/effect_context.h"

#include "korvanta/ofx/interaction.h"
#include "korvanta/user/user.h"

namespace korvanta::ofx {

// The effect is kept as a plain pointer and not deleted here, so it has to outlive the control. It
// may be null, as `BloomContext` allows for.
EffectContext::EffectContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                             std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : effect_(effect), tool_mask_(tool_mask), default_on_mask_(default_on_mask), user_(std::move(user)) {}

EffectContext::~EffectContext() = default;

void EffectContext::describe(OFX::PageParamDescriptor*, OFX::ImageEffectDescriptor&, OFX::ContextEnum) {}

// The default leaves a tool running; a control that can be switched off overrides this to clear
// its own flag.
State EffectContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) { return state; }

State EffectContext::changed_param(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return state;
}

State EffectContext::refresh_profiles(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return state;
}

State EffectContext::update_state(State state, const OFX::RenderArguments&) { return state; }

const State& EffectContext::get_default_state() const {
    // Built on the first call and shared by all controls, so references into it stay valid between
    // calls. A control that wants different defaults has to change a copy.
    static const State state;
    return state;
}

// Gives null when there is no effect or when it is not an `Interaction`, so callers must check the
// result.
Interaction* EffectContext::get_interaction() const { return dynamic_cast<Interaction*>(effect_); }

namespace {

// A template, so that one body serves each descriptor type; the same text fills the normal, short
// and long labels.
template <class D>
void set_labels_and_hint(D* param, const std::string& label, const std::string& hint) {
    param->setLabels(label, label, label);
    param->setHint(hint);
}

// Group and page are independent and either may be null: the group becomes the parameter's parent,
// while the page lists it as a child.
void place(OFX::ParamDescriptor* param, OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group) {
    if (group) param->setParent(*group);
    if (page) page->addChild(*param);
}

}  // namespace

// Choices are saved with the project: a reopened project keeps the looks the user chose.
OFX::StrChoiceParamDescriptor* define_str_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       const std::string& label, const std::string& hint,
                                                       OFX::PageParamDescriptor* page,
                                                       OFX::GroupParamDescriptor* group) {
    auto* param = desc.defineStrChoiceParam(name);
    // One string choice holds for all frames, unlike the indexed choice below, which can be keyed.
    param->setAnimates(false);
    param->setEvaluateOnChange(true);
    set_labels_and_hint(param, label, hint);
    param->setScriptName(name);
    param->setIsPersistant(true);
    place(param, page, group);
    return param;
}

OFX::ChoiceParamDescriptor* define_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group) {
    auto* param = desc.defineChoiceParam(name);
    param->setAnimates(true);
    param->setEvaluateOnChange(true);
    set_labels_and_hint(param, label, hint);
    param->setIsPersistant(true);
    // Points at the first option, although there are none yet: the caller appends them to the
    // returned descriptor. A caller that wants a choice fixed over time turns animation off there
    // too.
    param->setDefault(0);
    place(param, page, group);
    return param;
}

OFX::DoubleParamDescriptor* define_double_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                                                double default_value, double min, double max, double increment,
                                                bool evaluate_on_change) {
    auto* param = desc.defineDoubleParam(name);
    set_labels_and_hint(param, label, hint);
    param->setDefault(default_value);
    // The permitted range and the display range are the same, so the slider spans every value that
    // may be entered.
    param->setRange(min, max);
    param->setIncrement(increment);
    param->setDisplayRange(min, max);
    // Marks the number as a scale factor, so hosts do not treat it as a position or a length in
    // the image.
    param->setDoubleType(OFX::eDoubleTypeScale);
    // With false, a change of this parameter alone does not ask the host for a new render.
    param->setEvaluateOnChange(evaluate_on_change);
    place(param, page, group);
    return param;
}

OFX::IntParamDescriptor* define_int_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                                          int default_value, int min, int max, bool evaluate_on_change) {
    auto* param = desc.defineIntParam(name);
    set_labels_and_hint(param, label, hint);
    param->setDefault(default_value);
    param->setRange(min, max);
    param->setDisplayRange(min, max);
    param->setEvaluateOnChange(evaluate_on_change);
    place(param, page, group);
    return param;
}

OFX::BooleanParamDescriptor* define_bool_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                               const std::string& label, const std::string& long_label,
                                               OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                                               bool default_value) {
    auto* param = desc.defineBooleanParam(name);
    param->setDefault(default_value);
    // The long text also fills the host's short label; only the normal label differs.
    param->setLabels(label, long_label, long_label);
    param->setEvaluateOnChange(true);
    // Since the switch has one value for all frames, controls may read it with a plain `getValue`,
    // as the blur does, and get the same answer as at the render time.
    param->setAnimates(false);
    place(param, page, group);
    return param;
}

}  // namespace korvanta::ofx
