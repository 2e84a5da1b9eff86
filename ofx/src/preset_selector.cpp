#include "korvanta/ofx/preset_selector.h"

#include "korvanta/ofx/effect_context.h"

namespace korvanta::ofx {

void PresetSelectorBase::describe_menu(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                       OFX::GroupParamDescriptor* group, const PresetSelectorSpec& spec,
                                       const PresetMenu& menu) {
    auto* choice = define_str_choice_param(desc, spec.name, spec.label, spec.hint, page, group);
    choice->appendOption(custom_id, custom_label);
    for (const auto& option : menu.presets) choice->appendOption(option.id, option.label);
    choice->setDefault(menu.default_id);
    IdChoice::describe_saved_id(desc, *choice, spec.name, spec.label, menu.default_id, group);
}

PresetSelectorBase::PresetSelectorBase(OFX::ImageEffect* effect, const PresetSelectorSpec& spec,
                                       const PresetMenu& menu)
    : choice_(effect, spec.name) {
    if (!choice_.exists()) return;
    // A project saved with a preset this bundle lacks shows "custom", as it acts; the saved id stays.
    choice_.show(custom_id);
    // The user learns why the looks are missing or cannot be applied; "custom" still works.
    if (menu.problem) effect->sendMessage(OFX::Message::eMessageWarning, menu.problem->message(), menu.problem->message());
}

std::string PresetSelectorBase::chosen() const { return choice_.exists() ? choice_.chosen() : custom_id; }

bool PresetSelectorBase::note_change(const OFX::InstanceChangedArgs& args, const std::string& name) {
    return choice_.note_change(args, name);
}

}  // namespace korvanta::ofx
