/*
 * Ties the film stock menu, push/pull, the enable switches and the developer sliders of the
 * effect's panel to `State`. `describe` declares the parameters, and the constructor fetches them
 * from an instance by the same names and fills the menu from the user's film storage. At render
 * time `update_state` copies the parameter values into `State` and warns when the chosen profile
 * has no file. `update_profiles_selector` does the menu work for both construction and a later
 * refresh, and it caches the default profile id that `changed_param` reuses.
 */
#include "korvanta/ofx/film_profile_context.h"

#include "korvanta/common/globals.h"
#include "korvanta/ofx/tools.h"
#include "korvanta/user/film/profile_storage.h"
#include "korvanta/user/user.h"

#include "double_rows.h"

namespace korvanta::ofx {
namespace {

constexpr const char* group_name = "profilesGroup";
constexpr const char* selector_name = "profileList";
constexpr const char* download_name = "filmDownloadButton";
constexpr const char* push_pull_name = "indexISO";
constexpr const char* enabled_name = "profileEnabled";
constexpr const char* developer_group_name = "developerGroup";
constexpr const char* developer_enabled_name = "developerEnabled";
// Serves as a menu id while the storage lists no profiles. `report_unavailable` compares against
// it to stay quiet in that case, so both places have to use the same constant.
constexpr const char* placeholder_id = "update_profiles";
constexpr const char* placeholder_label = "Update Profiles";

// A row's position is also the index of its handle in `developer_`: the constructor fills that
// array by row index, and `write_rows` receives the table and the handles together. Each accessor
// picks the developer field its row stands for.
constexpr std::array<detail::DoubleRow, 4> developer_rows = {{
    {"developerContrastGain", "Contrast Boost", "Contrast Boost", 0.1,
     [](State& s) { return detail::field_of(s.input.developer.contrast); }},
    {"developerContrastBase", "Gamma Correction", "Gamma Correction", 0.1,
     [](State& s) { return detail::field_of(s.input.developer.midtone_point); }},
    {"developerContrastColor", "Color Separation", "Color Separation", 0.1,
     [](State& s) { return detail::field_of(s.input.developer.color_contrast); }},
    {"developerColorBoost", "Color Boost", "Color Boost", 0.1,
     [](State& s) { return detail::field_of(s.input.developer.color_boost); }},
}};

// The slider is symmetric about zero, from -2.0 to +2.0 Ev; with the 0.01 increment used in
// `describe` that makes 400 steps.
constexpr double push_pull_limit = 2.0;

}  // namespace

FilmProfileContext::FilmProfileContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                       std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    // With no effect there is nothing to fetch from, so the constructor ends here and the menu is
    // not filled. The methods below test a handle before using it for this reason.
    if (effect_ == nullptr) return;
    download_ = fetch<OFX::PushButtonParam>(download_name);
    selector_ = IdChoice(effect_, selector_name);
    push_pull_ = fetch<OFX::DoubleParam>(push_pull_name);
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    for (std::size_t i = 0; i < developer_rows.size(); ++i)
        developer_[i] = fetch<OFX::DoubleParam>(developer_rows[i].name);
    developer_enabled_ = fetch<OFX::BooleanParam>(developer_enabled_name);
    // Comes after the fetches because it works through `selector_` and `download_`. No event
    // supplies a time during construction, so a saved choice is written back at time 0.
    update_profiles_selector(0);
}

FilmProfileContext::~FilmProfileContext() = default;

void FilmProfileContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const State& defaults = get_default_state();
    auto* group = desc.defineGroupParam(group_name);
    group->setLabels("Film", "Film", "Film");
    group->setHint("Korvanta Film Profiles");

    auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Film Profile", page, group);
    selector->setAnimates(false);
    // A new instance starts on the default stock when the library holds it.
    std::string default_id;
    // The default is the id held by the found record. With no user, or no such record,
    // `default_id` stays empty and the menu gets no default here.
    if (user_)
        if (const auto found = user_->get_film_storage()->get_profile(default_film_profile_id, -1))
            default_id = found->id;
    if (!default_id.empty()) selector->setDefault(default_id);
    IdChoice::describe_saved_id(desc, *selector, selector_name, "Profile", default_id, group);

    auto* download = desc.definePushButtonParam(download_name);
    download->setLabels("Download Profiles", "Download Profiles", "Download Profiles");
    download->setParent(*group);
    // Starts hidden. `update_profiles_selector` reveals the button when the storage has no
    // profiles and hides it again once it has some.
    download->setIsSecret(true);
    if (page) page->addChild(*download);

    define_double_param(desc, push_pull_name, "Push/Pull (Ev)", "Apply Film Pull/Push Correction", page, group,
                        defaults.film.iso_index, -push_pull_limit, push_pull_limit, 0.01);
    // The default is on when either source asks for it: a false `defaults.film.enabled` with the
    // film bit set in `default_on_mask_` still gives a switch that starts on.
    detail::define_switch(desc, enabled_name, "Enabled", "Enabled", "Enabled",
                          defaults.film.enabled || (default_on_mask_ & mask::film_profile) != 0, group)
        ->setAnimates(false);

    // The developer controls are declared only when their bit is in `tool_mask_`. Parameters
    // needed regardless of that bit belong above this return.
    if ((tool_mask_ & mask::developer) == 0) return;
    auto* developer = desc.defineGroupParam(developer_group_name);
    developer->setLabels("Film Developer", "Developer", "Film Developer Preparation");
    developer->setHint("Film Developer Preparation");
    developer->setOpen(false);
    for (const detail::DoubleRow& row : developer_rows) detail::define_row(desc, row, defaults, page, developer);
    detail::define_switch(desc, developer_enabled_name, "Enabled", "Enabled", "Enabled",
                          defaults.input.developer.enabled || (default_on_mask_ & mask::developer) != 0, developer)
        ->setAnimates(false);
}

// Rebuilds the menu from the current storage, so it can run again whenever the library changes. It
// first handles an empty library, then refills the options, and last matches the saved id against
// them.
void FilmProfileContext::update_profiles_selector(double time) {
    OFX::StrChoiceParam* selector = selector_.param();
    if (!selector || !user_) return;
    const auto& storage = user_->get_film_storage();
    const auto ids = storage->get_profile_ids();
    // A null list and an empty one are treated alike: the menu is reduced to one disabled
    // placeholder entry and the download button appears.
    if (!ids || ids->empty()) {
        // Clearing first keeps repeated refreshes from stacking up placeholder entries or leaving
        // old profiles in the menu.
        if (selector->getNOptions() > 0) selector->resetOptions();
        selector->appendOption(placeholder_id, placeholder_label);
        selector->setHint("Check updates to download profiles");
        selector->setDefault(placeholder_id);
        selector->setEnabled(false);
        if (download_) download_->setIsSecret(false);
        return;
    }
    // Looked up only while the cached id is empty, so a refresh after a download can still find
    // it; once found it is kept.
    if (default_profile_id_.empty())
        if (const auto found = storage->get_profile(default_film_profile_id, -1)) default_profile_id_ = found->id;
    selector->setDefault(default_profile_id_);
    if (selector->getNOptions() > 0) selector->resetOptions();
    // Holds the first listed profile that has a record, as the fallback when the default stock is
    // not on the menu. With ids a, b, c and no record for a, the options are b and c and `first`
    // is b.
    std::string first;
    for (const std::string& id : *ids)
        if (const auto record = storage->get_profile(id, -1)) {
            selector->appendOption(record->id, record->caption);
            if (first.empty()) first = record->id;
        }
    selector->setEnabled(true);
    selector->setHint("Choose Film Profile");
    // The saved id, not a position, names the stock: a library with other profiles keeps it.
    const std::string current = selector_.chosen();
    // When no record answers to the saved id, this block leaves the selector's keys and value as
    // they are.
    if (const auto record = storage->get_profile(current, -1)) {
        // Keys go before the value is written, since clearing them afterwards could also remove
        // what the write had just set. They are kept when the profile has no place in the ordered
        // index.
        if (storage->get_ordered_index(record->id) >= 0) selector->deleteAllKeys();
        if (selector->hasOption(record->id)) selector->setValueAtTime(time, record->id);
    }
    // A stock the library lacks is rendered as none and reported; the choice shows the default.
    selector_.show(selector->hasOption(default_profile_id_) ? default_profile_id_ : first);
    if (download_) download_->setIsSecret(true);
}

// Only the menu changes here; the chosen profile enters `State` later, through `update_state`.
State FilmProfileContext::refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string&) {
    update_profiles_selector(args.time);
    return state;
}

// Reacts to the stock menu alone and returns the state unchanged, because `update_state` reads the
// choice itself.
State FilmProfileContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (name == selector_name && selector_.exists()) {
        selector_.note_change(args, name);
        selector_.param()->deleteAllKeys();
        if (!default_profile_id_.empty()) selector_.param()->setDefault(default_profile_id_);
    }
    return state;
}

// Writes both the parameters and the state. Changing only the state would not last, as the next
// `update_state` reads the switches again.
State FilmProfileContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    if (developer_enabled_) developer_enabled_->setValue(false);
    state.film.enabled = false;
    state.input.developer.enabled = false;
    return state;
}

// A handle that was not fetched leaves the incoming state value in place. The report comes last
// because it reads the profile and the enabled flag set here. The result of `set_film_profile` is
// dropped, as the report judges by the profile itself.
State FilmProfileContext::update_state(State state, const OFX::RenderArguments& args) {
    const double t = args.time;
    // An id the library does not know leaves the reference without a file (the kernel then
    // copies its source through); the user hears of it once.
    if (selector_.exists() && user_) (void)state.set_film_profile(selector_.chosen(), *user_);
    if (enabled_) state.film.enabled = enabled_->getValueAtTime(t);
    if (push_pull_) state.film.iso_index = static_cast<float>(push_pull_->getValueAtTime(t));
    detail::write_rows(state, developer_rows, developer_, t);
    if (developer_enabled_) state.input.developer.enabled = developer_enabled_->getValueAtTime(t);
    report_unavailable(state);
    return state;
}

void FilmProfileContext::report_unavailable(const State& state) {
    const states::CLutFile& profile = state.film.profile;
    // The placeholder of an empty library says so itself, with the download button beside it.
    const bool missing = state.film.enabled && selector_.exists() && !profile.id.empty() && profile.id != placeholder_id &&
                         !profile.is_exist;
    // Forgetting the id lets a later failure be reported again. If A is missing, the first render
    // warns and the following ones stay silent; after switching to an available profile, or
    // turning the film off for a render, a return to A warns once more.
    if (!missing) {
        reported_id_.clear();
        return;
    }
    if (profile.id == reported_id_) return;
    reported_id_ = profile.id;
    const std::string text = "Film profile \"" + profile.id +
                             "\" is not available: the film is copied unchanged. Choose another profile or download "
                             "profiles again.";
    // `effect_` is used without a test because reaching this line needs an existing selector, and
    // the constructor binds one only when the effect is not null.
    effect_->sendMessage(OFX::Message::eMessageWarning, text, text);
}

}  // namespace korvanta::ofx
