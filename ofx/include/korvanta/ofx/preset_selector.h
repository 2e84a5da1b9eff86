#pragma once

/// The preset selector of a preset-driven tool: a choice whose first option is "custom" and whose
/// other options are the presets of the bundle's index (group -1) that can be applied, declared with
/// its default at describe so that a host shows them before any instance exists.
///
/// What a choice means:
/// - a preset that can be applied (non-empty id and name, found by id in a list that read whole): that
///   preset; the tool's preset-driven sliders are hidden and not read;
/// - "custom", an empty value, an id the bundle no longer has, or any choice when the index file is
///   missing or damaged: custom, the sliders shown and read.
/// The choice is saved by id on every host (IdChoice), so a later bundle with other presets reopens
/// a project on the same look.
///
/// How a control uses it (ofx/src/halation_context.cpp is the model):
/// ```
/// using Selector = PresetSelector<states::detail::BloomProfileList>;
/// constexpr PresetSelectorSpec selector_spec{"bloomProfileSelector", "Profile", "Choose Bloom Profile"};
/// // describe: the selector, then every preset-driven slider with the default preset's value
/// Selector::describe(desc, page, group, selector_spec);
/// const states::Bloom described = Selector::described(get_default_state().bloom_options);
/// // constructor (with an effect): fetch; posts the index file's problem once
/// selector_ = Selector(effect_, selector_spec);
/// // update_state
/// if (const states::Bloom* preset = selector_.preset()) { /* copy *preset, keep the live sliders */ }
/// else { /* read every slider */ }
/// // changed_param, for every change
/// if (const states::Bloom* chosen = selector_.changed(args, name)) { /* write *chosen into the sliders */ }
/// /* hide the preset-driven sliders exactly when selector_.preset() is not null */
/// ```

#include "ofxsImageEffect.h"
#include "ofxsParam.h"

#include "korvanta/common/error.h"
#include "korvanta/common/hash.h"
#include "korvanta/ofx/id_choice.h"
#include "korvanta/presets/profile_repository.h"

#include <optional>
#include <string>
#include <vector>

namespace korvanta::ofx {

struct PresetSelectorSpec {
    const char* name;  ///< the choice parameter; also its script name
    const char* label;
    const char* hint;
};

/// The options of a selector beyond "custom", in index order, and its default.
struct PresetMenu {
    struct Option {
        std::string id;
        std::string label;
    };
    std::vector<Option> presets;
    /// The index's default id when it is offered, else the first offered preset, else "custom".
    std::string default_id;
    /// Why presets are missing or cannot be applied (a missing or damaged index file).
    std::optional<Error> problem;
};

/// What every preset selector shares; PresetSelector adds the presets of one kind.
class PresetSelectorBase {
public:
    static constexpr const char* custom_id = "custom";
    static constexpr const char* custom_label = "Custom";

    /// The chosen option's id as the parameters hold it: "custom", a preset id, an id no preset has
    /// or "". "custom" without a selector.
    std::string chosen() const;
    /// Whether the instance has the selector.
    bool exists() const { return choice_.exists(); }

protected:
    PresetSelectorBase() = default;
    /// Fetches the selector (and the saved id) of `effect`, brings the choice in line with a saved id
    /// and posts the menu's problem as a warning.
    PresetSelectorBase(OFX::ImageEffect* effect, const PresetSelectorSpec& spec, const PresetMenu& menu);

    /// Declares the choice, "custom" first, and on hosts without string choices the saved id.
    static void describe_menu(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                              OFX::GroupParamDescriptor* group, const PresetSelectorSpec& spec,
                              const PresetMenu& menu);
    /// For changed_param: keeps the saved id in step with the choice; true when `name` is the
    /// selector and the user chose.
    bool note_change(const OFX::InstanceChangedArgs& args, const std::string& name);

private:
    IdChoice choice_;
};

template <class List>
class PresetSelector : public PresetSelectorBase {
public:
    using Profile = typename List::item_type::profile_type;

    PresetSelector() = default;
    PresetSelector(OFX::ImageEffect* effect, const PresetSelectorSpec& spec)
        : PresetSelectorBase(effect, spec, menu()) {}

    /// The list of group -1 of the process-wide repository (loaded on first use), or null.
    static const List* list() {
        const auto& repository = states::detail::profile_repository<List>();
        const auto found = repository.find(-1);
        return found == repository.end() ? nullptr : &found->second;
    }

    /// The preset of `id` when it can be applied, else null.
    static const typename List::item_type* find(const std::string& id) {
        const List* presets = list();
        if (presets == nullptr || id.empty()) return nullptr;
        const auto found = presets->index.find(fnv1a64(id));
        if (found == presets->index.end() || found->second >= presets->profiles.size()) return nullptr;
        const auto& item = presets->profiles[found->second];
        return item.id == id && !item.name.empty() ? &item : nullptr;
    }

    static PresetMenu menu() {
        PresetMenu m;
        if (const List* presets = list())
            for (std::size_t i = 0; i < presets->profiles.size(); ++i) {
                const auto& item = presets->profiles[i];
                if (find(item.id) == &item) m.presets.push_back({item.id, item.name});
            }
        const List* presets = list();
        if (presets && find(presets->default_id)) m.default_id = presets->default_id;
        else m.default_id = m.presets.empty() ? custom_id : m.presets.front().id;
        m.problem = states::detail::get_profile_problem<List>(-1);
        return m;
    }

    static void describe(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                         OFX::GroupParamDescriptor* group, const PresetSelectorSpec& spec) {
        describe_menu(desc, page, group, spec, menu());
    }

    /// The values the tool's sliders are described with: the default preset's, or `state_default`
    /// when the default is "custom".
    static Profile described(const Profile& state_default) {
        const auto* item = find(menu().default_id);
        return item ? item->profile : state_default;
    }

    /// The preset the choice names, or null for custom.
    const Profile* preset() const {
        const auto* item = find(chosen());
        return item ? &item->profile : nullptr;
    }

    /// Call for every change the control sees. Returns the preset the user has just chosen, or null
    /// (another parameter, another reason, "custom").
    const Profile* changed(const OFX::InstanceChangedArgs& args, const std::string& name) {
        return note_change(args, name) ? preset() : nullptr;
    }
};

}  // namespace korvanta::ofx
