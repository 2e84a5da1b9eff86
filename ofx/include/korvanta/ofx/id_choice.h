#pragma once

/// A string choice whose options come from data that can change between bundles or user libraries
/// (presets, film and print profiles, gates, input spaces), saved by the id of its option on every
/// host.
///
/// On a host without string choices the choice is an integer one, which saves a position that
/// another list of options would move. There a hidden string parameter (the choice's name + "Id",
/// described with the choice's default) saves the chosen id beside it and wins over the position;
/// the choice only shows it. On a host with string choices the choice's value is the id itself.
///
/// How a control uses it:
/// ```
/// // describe, after the choice's options and default
/// IdChoice::describe_saved_id(desc, *choice, name, label, default_id, group);
/// // constructor, and after each time the control rebuilds the options
/// choice_ = IdChoice(effect_, name);
/// choice_.show(default_id);
/// // changed_param, for every change and before any early return
/// if (choice_.note_change(args, name)) { /* the user chose choice_.chosen() */ }
/// // whenever the control reads the choice (update_state, changed_param)
/// const std::string id = choice_.chosen();
/// // where the control chooses for the user (a new gate's first shape)
/// choice_.choose(id);
/// ```

#include "ofxsImageEffect.h"
#include "ofxsParam.h"

#include <string>

namespace korvanta::ofx {

class IdChoice {
public:
    /// The hidden string parameter that saves the chosen id on hosts without string choices.
    static std::string saved_id_name(const std::string& choice_name) { return choice_name + "Id"; }

    /// On a host without string choices, declares the saved id of `choice` (secret, saved with the
    /// project, not animated, no render on change), starting from `default_id`.
    static void describe_saved_id(OFX::ImageEffectDescriptor& desc, const OFX::StrChoiceParamDescriptor& choice,
                                  const std::string& choice_name, const std::string& label,
                                  const std::string& default_id, OFX::GroupParamDescriptor* group);

    IdChoice() = default;
    /// Fetches the choice named `name` of `effect` and, where the host lacks string choices, its
    /// saved id. Nothing when the effect is null or has no such choice.
    IdChoice(OFX::ImageEffect* effect, const std::string& name);

    bool exists() const { return choice_ != nullptr; }
    OFX::StrChoiceParam* param() const { return choice_; }

    /// The chosen id: the saved id when one is saved, else the choice's value. It may name no
    /// option the choice offers now. "" without the choice.
    std::string chosen() const;

    /// Brings the shown option in line with the chosen id once the choice's options are declared:
    /// the choice shows the chosen id, or `otherwise` when it offers no such option (the saved id
    /// stays, so that options that have it again bring it back); an empty saved id takes the id
    /// the choice shows. Only on hosts without string choices, whose value is no id.
    void show(const std::string& otherwise);

    /// Chooses `id`, an option the choice offers, as the plug-in does for the user.
    void choose(const std::string& id);

    /// For every change a control sees: true when `name` is the choice and the user chose. On
    /// hosts without string choices a change the user or the host made saves the id the choice
    /// now shows; the plug-in's own (show) keeps the saved id.
    bool note_change(const OFX::InstanceChangedArgs& args, const std::string& name);

private:
    std::string name_;
    OFX::StrChoiceParam* choice_ = nullptr;
    OFX::StringParam* saved_id_ = nullptr;
};

}  // namespace korvanta::ofx
