/*
 * Remembers a choice by its option id. When the choice reports an integer fallback, a hidden
 * string parameter stores the id as well; otherwise the choice itself is the single store. Where
 * both exist, a non-empty saved id wins in `chosen`, `show` fits the list to it, and `choose` and
 * `note_change` keep the two in step.
 */
#include "korvanta/ofx/id_choice.h"

namespace korvanta::ofx {

void IdChoice::describe_saved_id(OFX::ImageEffectDescriptor& desc, const OFX::StrChoiceParamDescriptor& choice,
                                 const std::string& choice_name, const std::string& label,
                                 const std::string& default_id, OFX::GroupParamDescriptor* group) {
    if (!choice.isIntegerFallback()) return;
    auto* saved = desc.defineStringParam(saved_id_name(choice_name));
    saved->setLabels(label, label, label);
    saved->setDefault(default_id);
    saved->setIsSecret(true);
    saved->setIsPersistant(true);
    saved->setAnimates(false);
    saved->setEvaluateOnChange(false);
    if (group) saved->setParent(*group);
}

IdChoice::IdChoice(OFX::ImageEffect* effect, const std::string& name) : name_(name) {
    if (effect == nullptr || !effect->paramExists(name_)) return;
    choice_ = effect->fetchStrChoiceParam(name_);
    if (choice_->isIntegerFallback() && effect->paramExists(saved_id_name(name_)))
        saved_id_ = effect->fetchStringParam(saved_id_name(name_));
}

std::string IdChoice::chosen() const {
    if (choice_ == nullptr) return {};
    if (saved_id_) {
        std::string saved = saved_id_->getValue();
        if (!saved.empty()) return saved;
    }
    return choice_->getValue();
}

// An id the list does not offer stays saved while the list displays `otherwise`. With "a" saved
// and the options "b" and "c", `show("b")` displays "b" and `chosen` still returns "a".
void IdChoice::show(const std::string& otherwise) {
    if (saved_id_ == nullptr) return;
    const std::string saved = saved_id_->getValue();
    const std::string id = saved.empty() ? choice_->getValue() : saved;
    const bool offered = choice_->hasOption(id);
    if (offered && saved.empty()) saved_id_->setValue(id);
    const std::string& shown = offered ? id : otherwise;
    if (choice_->hasOption(shown) && choice_->getValue() != shown) choice_->setValue(shown);
}

void IdChoice::choose(const std::string& id) {
    if (choice_ == nullptr) return;
    choice_->setValue(id);
    if (saved_id_ && saved_id_->getValue() != id) saved_id_->setValue(id);
}

bool IdChoice::note_change(const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (choice_ == nullptr || name != name_) return false;
    if (saved_id_ && args.reason != OFX::eChangePluginEdit) {
        const std::string value = choice_->getValue();
        if (saved_id_->getValue() != value) saved_id_->setValue(value);
    }
    return args.reason == OFX::eChangeUserEdit;
}

}  // namespace korvanta::ofx
