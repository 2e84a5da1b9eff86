/*
 * Exposes film damage as host parameters: a profile selector, global sliders, and one set of
 * parameters per damage kind found in the patch repository. describe and the constructor both walk
 * that repository and build parameter names from a kind's caption, so they meet on the same names.
 * update_state fills state.film_damage from the chosen preset or, in custom mode, from the kinds'
 * parameters, then applies the global parameters and switches. changed_param shows a newly chosen
 * preset in the parameters and clears the patch cache when the user turns the tool off.
 */
#include "korvanta/ofx/film_damage_context.h"

#include "korvanta/assets/patch_repository.h"
#include "korvanta/kernels/patch_cache.h"
#include "korvanta/ofx/tools.h"

#include <algorithm>

namespace korvanta::ofx {
namespace {

using states::FilmDamage;
using states::PatchState;
using states::Range;

constexpr const char* group_name = "filmDamageGroup";
constexpr PresetSelectorSpec selector_spec{"filmDamageGlobalPresetSelector", "Profile", "Choose Film Damage Profile"};
constexpr const char* period_name = "filmDamageGlobalPeriod";
constexpr const char* amount_jitter_name = "filmDamageAmountJitter";
constexpr const char* enabled_name = "filmDamageEnabled";
constexpr int period_min = 1;

// The global sliders in describe order (the period follows the first); a row that
// `follows_preset` is hidden under a preset, the total amount stays the user's.
struct GlobalSlider {
    const char* name;
    const char* label;
    Range FilmDamage::*range;
    bool follows_preset;
};

// Order matters beyond looks: describe declares row 0, then the period, then the rest, and
// globals_ is indexed in step with this table.
constexpr std::array<GlobalSlider, FilmDamageContext::global_count> globals = {{
    {"amountImpactDamageGroup", "Total Amount", &FilmDamage::total_amount, false},
    {"filmDamageGlobalOpacity", "Global Opacity", &FilmDamage::opacity, true},
    {"filmDamageGlobalChromaticity", "Global Chromaticity", &FilmDamage::chromaticity, true},
}};

// A kind's sliders after its amount: the field of its name, its label, its hint after the kind's
// caption, and the range of `states::PatchState` it writes.
struct KindSlider {
    const char* field;
    const char* label;
    const char* hint;
    Range PatchState::*range;
};

// The hints begin with a space because describe appends them to the kind's caption: "Dust" would
// give "Dust Scale".
constexpr std::array<KindSlider, FilmDamageContext::kind_slider_count> kind_sliders = {{
    {"scale", "Scale", " Scale", &PatchState::scale},
    {"size_balance", "Size Balance", " Size Balance", &PatchState::size_balance},
    {"negative_balance", "White-Black", " White-Black", &PatchState::negative_balance},
}};
constexpr const char* amount_field = "amount";
constexpr const char* enabled_field = "enabled";

// The kinds of the damage-patch repository, in its order.
std::vector<PatchState> repository_kinds() {
    std::vector<PatchState> kinds;
    const auto& repository = get_patch_repository();
    for (const std::size_t id : repository->get_ids_by_types({}))
        if (const auto bundle = repository->get(id)) kinds.push_back(bundle->get_state());
    return kinds;
}

// The entry of a preset for the kind of that caption, or null.
const PatchState* entry_named(const std::vector<PatchState>& entries, const std::string& name) {
    for (const PatchState& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

// Kind "Dust" with field "scale" gives "filmDamageGroupDust_scale". Hosts identify a parameter by
// this name, so changing a caption in the repository gives its kind new parameters and leaves
// values saved under the old name behind.
std::string FilmDamageContext::kind_param_name(const std::string& kind, const char* field) {
    return std::string(group_name) + kind + "_" + field;
}

FilmDamageContext::FilmDamageContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    if (effect_ == nullptr) return;
    for (std::size_t i = 0; i < globals.size(); ++i) globals_[i] = fetch<OFX::DoubleParam>(globals[i].name);
    period_ = fetch<OFX::IntParam>(period_name);
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    amount_jitter_ = fetch<OFX::BooleanParam>(amount_jitter_name);
    selector_ = Selector(effect_, selector_spec);
    // Kinds are discovered at run time, so their parameters live in a growing list and are later
    // matched by name, not by position.
    for (const PatchState& kind : repository_kinds()) {
        KindParams k{.name = kind.name};
        k.amount = fetch<OFX::IntParam>(kind_param_name(kind.name, amount_field));
        // Slider i of a kind belongs to row i of kind_sliders; the methods that read or set these
        // sliders rely on that.
        for (std::size_t i = 0; i < kind_sliders.size(); ++i)
            k.sliders[i] = fetch<OFX::DoubleParam>(kind_param_name(kind.name, kind_sliders[i].field));
        k.enabled = fetch<OFX::BooleanParam>(kind_param_name(kind.name, enabled_field));
        kinds_.push_back(k);
    }
    // Runs after the last kind is stored, since it hides or shows what it finds in kinds_.
    update_visibility();
}

FilmDamageContext::~FilmDamageContext() = default;

void FilmDamageContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc,
                                 OFX::ContextEnum) {
    const FilmDamage& defaults = get_default_state().film_damage;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Film Damage");
    group->setLabels("Film Damage", "Film Damage", "Film Damage");
    if (page) page->addChild(*group);

    // Hosts start each parameter from its described default: the default preset's value.
    Selector::describe(desc, page, group, selector_spec);
    const FilmDamage described = Selector::described(defaults);
    for (const PatchState& kind : repository_kinds()) {
        // Starting values come from the described preset's entry for the kind. A kind the preset
        // does not list starts from its own repository state, and the bounds come from the
        // repository in both cases.
        const PatchState* start = entry_named(described.damage_types, kind.name);
        if (start == nullptr) start = &kind;
        const std::string& t = kind.name;
        // The amount is a float in the state but an integer for the host, so the casts drop
        // fractions: 12.7 would be declared as 12.
        define_int_param(desc, kind_param_name(t, amount_field), t + " Amount", t + " Amount", page, group,
                         static_cast<int>(start->amount.value), static_cast<int>(kind.amount.min),
                         static_cast<int>(kind.amount.max));
        for (const KindSlider& s : kind_sliders) {
            const Range& range = kind.*s.range;
            define_double_param(desc, kind_param_name(t, s.field), s.label, t + s.hint, page, group,
                                (start->*s.range).value, range.min, range.max, 0.1);
        }
        define_bool_param(desc, kind_param_name(t, enabled_field), t + " Enabled", t + " Enabled", page, group,
                          start->enabled)
            ->setAnimates(false);
    }
    // Mixes two sources: the default state gives the bounds, the described preset the starting
    // value.
    const auto define_global = [&](const GlobalSlider& g) {
        const Range& range = defaults.*g.range;
        define_double_param(desc, g.name, g.label, g.label, page, group, (described.*g.range).value, range.min,
                            range.max, 0.1);
    };
    define_global(globals[0]);
    // The longest period offered is the default state's length, and the shortest is 1.
    define_int_param(desc, period_name, "Global Period", "The Frequency of Amount Changing in Frames", page, group,
                     described.period, period_min, defaults.length);
    for (std::size_t i = 1; i < globals.size(); ++i) define_global(globals[i]);
    // A product that switches the tool on by default switches on both the jitter and the main
    // switch, as either source being true is enough.
    const bool on = (default_on_mask_ & mask::film_damage) != 0;
    define_bool_param(desc, amount_jitter_name, "Amount Jitter", "Amount Jitter Enabled", page, group,
                      defaults.amount_jitter || on)
        ->setAnimates(false);
    define_bool_param(desc, enabled_name, "Enabled", "All Damage Enabled", page, group, defaults.enabled || on)
        ->setAnimates(false);
}

State FilmDamageContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    // Jitter has a switch of its own, so it is cleared along with the main one, in the parameter
    // and in the state.
    if (amount_jitter_) amount_jitter_->setValue(false);
    state.film_damage.enabled = false;
    state.film_damage.amount_jitter = false;
    return state;
}

void FilmDamageContext::update_visibility() {
    // Without a selector there is no preset to hide behind, so visibility is left as it is.
    if (!selector_.exists()) return;
    const bool hidden = selector_.preset() != nullptr;
    // Skips the total amount, whose row does not follow the preset, so that slider stays visible
    // under a preset. The period and the kinds' parameters have no such flag and are hidden
    // together.
    for (std::size_t i = 0; i < globals.size(); ++i)
        if (globals_[i] && globals[i].follows_preset) globals_[i]->setIsSecret(hidden);
    if (period_) period_->setIsSecret(hidden);
    for (const KindParams& k : kinds_) {
        if (k.amount) k.amount->setIsSecret(hidden);
        for (OFX::DoubleParam* p : k.sliders)
            if (p) p->setIsSecret(hidden);
        if (k.enabled) k.enabled->setIsSecret(hidden);
    }
}

void FilmDamageContext::show_preset(const FilmDamage& preset) {
    for (std::size_t i = 0; i < globals.size(); ++i)
        if (globals_[i]) globals_[i]->setValue((preset.*globals[i].range).value);
    if (period_) period_->setValue(preset.period);
    for (const KindParams& k : kinds_) {
        // Matched by caption, because the preset may list the kinds in another order or leave some
        // out.
        const PatchState* entry = entry_named(preset.damage_types, k.name);
        if (entry == nullptr) continue;  // a kind the preset lacks keeps its parameters
        if (k.amount) {
            // Keys go first so that the single preset value replaces the animation instead of
            // joining it.
            k.amount->deleteAllKeys();
            k.amount->setValue(static_cast<int>(entry->amount.value));
        }
        for (std::size_t i = 0; i < kind_sliders.size(); ++i)
            if (k.sliders[i]) {
                k.sliders[i]->deleteAllKeys();
                k.sliders[i]->setValue((entry->*kind_sliders[i].range).value);
            }
        if (k.enabled) k.enabled->setEnabled(entry->enabled);
    }
}

State FilmDamageContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Called before the reason is tested, so the selector is told of changes that the user did not
    // make as well.
    const FilmDamage* chosen = selector_.changed(args, name);
    // Values set by the plug-in itself, such as those from show_preset, are reported with a
    // different reason and skip this block, so showing a preset does not set off another round.
    if (args.reason == OFX::eChangeUserEdit) {
        update_visibility();
        if (name == enabled_name && enabled_) {
            state.film_damage.enabled = enabled_->getValue();
            // Off: the tiles' textures go; the next frame that draws rebuilds them.
            if (!state.film_damage.enabled) get_patch_cache()->clear();
        }
        // Runs after the visibility update, which asks the selector itself, so the two steps do
        // not depend on each other's order.
        if (chosen) show_preset(*chosen);
    }
    return state;
}

State FilmDamageContext::update_state(State state, const OFX::RenderArguments& args) {
    FilmDamage& d = state.film_damage;
    // Kept aside because the preset assignment below replaces the whole struct.
    const bool available = d.available;
    if (const FilmDamage* preset = selector_.preset()) {
        d = *preset;
    } else {
        // Each entry is a copy: edits to it reach the state through update_damage_type at the end
        // of the loop body. In custom mode the kinds listed are those of the incoming state, not
        // those of kinds_.
        for (PatchState entry : d.get_damage_types()) {
            const auto k = std::find_if(kinds_.begin(), kinds_.end(),
                                        [&](const KindParams& p) { return p.name == entry.name; });
            if (k == kinds_.end()) continue;  // a kind without parameters keeps its values
            // A parameter that could not be fetched reads as 0, and an absent kind switch as off,
            // rather than keeping the entry's old value.
            entry.amount.value = k->amount ? static_cast<float>(k->amount->getValueAtTime(args.time)) : 0.0f;
            for (std::size_t i = 0; i < kind_sliders.size(); ++i)
                (entry.*kind_sliders[i].range).value =
                    k->sliders[i] ? static_cast<float>(k->sliders[i]->getValueAtTime(args.time)) : 0.0f;
            entry.enabled = k->enabled ? k->enabled->getValue() : false;
            d.update_damage_type(entry);
        }
    }
    for (std::size_t i = 0; i < globals.size(); ++i)
        if (globals_[i]) (d.*globals[i].range).value = static_cast<float>(globals_[i]->getValueAtTime(args.time));
    if (period_) d.period = period_->getValueAtTime(args.time);
    // The two switches treat absence differently: without its parameter the tool is off, while the
    // jitter keeps the value of the preset or the incoming state.
    d.enabled = enabled_ ? enabled_->getValue() : false;
    if (amount_jitter_) d.amount_jitter = amount_jitter_->getValue();
    // The tool's presence is the product's, not the preset's.
    d.available = available;
    // Written after the preset copy, which would otherwise replace the time of the frame being
    // rendered with the preset's.
    d.frame_time = args.time;
    return state;
}

}  // namespace korvanta::ofx
