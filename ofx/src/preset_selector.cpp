#include "korvanta/ofx/preset_selector.h"

#include "korvanta/ofx/effect_context.h"

#include <algorithm>

namespace korvanta::ofx {

void PresetSelectorBase::describe_menu(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                       OFX::GroupParamDescriptor* group, const PresetSelectorSpec& spec,
                                       const PresetMenu& menu) {
    auto* choice = define_str_choice_param(desc, spec.name, spec.label, spec.hint, page, group);
    choice->appendOption(custom_id, custom_label);
    for (const auto& option : menu.presets) choice->appendOption(option.id, option.label);
    choice->setDefault(menu.default_id);
    if (!choice->isIntegerFallback()) return;

    // The integer choice saves a position, which another bundle's presets would move.
    auto* saved = desc.defineStringParam(saved_id_name(spec.name));
    saved->setLabels(spec.label, spec.label, spec.label);
    saved->setDefault(menu.default_id);
    saved->setIsSecret(true);
    saved->setIsPersistant(true);
    saved->setAnimates(false);
    saved->setEvaluateOnChange(false);
    if (group) saved->setParent(*group);
}

PresetSelectorBase::PresetSelectorBase(OFX::ImageEffect* effect, const PresetSelectorSpec& spec,
                                       const PresetMenu& menu)
    : name_(spec.name) {
    if (effect == nullptr || !effect->paramExists(name_)) return;
    choice_ = effect->fetchStrChoiceParam(name_);
    if (choice_->isIntegerFallback() && effect->paramExists(saved_id_name(name_)))
        saved_id_ = effect->fetchStringParam(saved_id_name(name_));

    // A project saved with a preset this bundle lacks shows "custom", as it acts; the saved id stays.
    if (saved_id_) {
        const std::string saved = saved_id_->getValue();
        const bool offered = saved == custom_id || std::any_of(menu.presets.begin(), menu.presets.end(),
                                                               [&](const auto& o) { return o.id == saved; });
        const std::string shown = offered ? saved : std::string(custom_id);
        if (!saved.empty() && choice_->getValue() != shown) choice_->setValue(shown);
    }
    // The user learns why the looks are missing or cannot be applied; "custom" still works.
    if (menu.problem) effect->sendMessage(OFX::Message::eMessageWarning, menu.problem->message(), menu.problem->message());
}

std::string PresetSelectorBase::chosen() const {
    if (choice_ == nullptr) return custom_id;
    if (saved_id_) {
        std::string saved = saved_id_->getValue();
        if (!saved.empty()) return saved;
    }
    return choice_->getValue();
}

bool PresetSelectorBase::note_change(const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (choice_ == nullptr || name != name_) return false;
    // The plug-in's own edits (a saved id the bundle lacks, shown as "custom") keep the saved id.
    if (saved_id_ && args.reason != OFX::eChangePluginEdit) {
        const std::string value = choice_->getValue();
        if (saved_id_->getValue() != value) saved_id_->setValue(value);
    }
    return args.reason == OFX::eChangeUserEdit;
}

}  // namespace korvanta::ofx
