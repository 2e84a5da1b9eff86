/*
 * Offers the print stage and the colour head as host parameters and writes them into
 * state.print_options. One slider table, split into parts, serves declaration, fetching and
 * reading. The print selector is filled from a shared catalogue, of which the instance keeps its
 * own copy in print_luts_ for lookups by id. changed_param handles edits that affect other
 * parameters: ganged filters move together, and a new print adjusts the target white slider.
 * update_state copies the values, applies the chosen print and then warns if that print cannot be
 * used.
 */
#include "korvanta/ofx/film_print_context.h"

#include "korvanta/common/platform.h"
#include "korvanta/ofx/tools.h"
#include "korvanta/user/user.h"

#include "double_rows.h"

#include <algorithm>

namespace korvanta::ofx {
namespace {

constexpr const char* print_group_name = "printCorrectionGroup";
constexpr const char* selector_name = "printProfileList";
constexpr const char* download_name = "printDownloadButton";
constexpr const char* hash_name = "printProfileHash";
constexpr const char* emulation_name = "printCorrectionFilmEmulation";
constexpr const char* print_enabled_name = "printCorrectionEnabled";
constexpr const char* head_group_name = "colorHeadGroup";
constexpr const char* gang_name = "colorHeadGang";
constexpr const char* head_enabled_name = "colorHeadEnabled";

/// A plain float of the state with the bounds its parameter offers.
detail::DoubleField bounded(float& value, float min, float max) { return {&value, min, max}; }

/// Which part of the control a slider belongs to.
enum class Part { media, print, head };

// The part decides under which group and tool mask describe declares the row; reading and fetching
// ignore it.
struct Slider {
    detail::DoubleRow row;
    Part part;
};

// In describe order within each part.
const std::array<Slider, FilmPrintContext::slider_count> sliders = {{
    {{"printIndexISO", "Target White", "Target White", 0.01,
      [](State& s) { return bounded(s.print_options.print_media.iso_index, -2, 2); }},
     Part::media},
    {{"printCorrectionExposure", "Exposure (Ev)", "Apply film positive slide Exposure correction", 0.01,
      [](State& s) { return bounded(s.print_options.exposure, -3, 3); }},
     Part::print},
    {{"printCorrectionContrast", "Tonal Contrast", "Apply film positive slide Contrast correction", 1,
      [](State& s) { return detail::field_of(s.print_options.tonal_contrast); }},
     Part::print},
    {{"printCorrectionColorDensity", "Color Density", "Apply film positive slide Color Density correction", 1,
      [](State& s) { return detail::field_of(s.print_options.color_density); }},
     Part::print},
    {{"printCorrectionSaturation", "Saturation", "Apply film saturation correction", 1,
      [](State& s) { return detail::field_of(s.print_options.saturation); }},
     Part::print},
    {{"slideColorHeadYellow", "Yellow - Blue", "Apply Yellow Filter", 1,
      [](State& s) { return detail::field_of(s.print_options.color_head.yellow); }},
     Part::head},
    {{"slideColorHeadMagenta", "Magenta - Green", "Apply Magenta Filter", 1,
      [](State& s) { return detail::field_of(s.print_options.color_head.magenta); }},
     Part::head},
    {{"slideColorHeadCyan", "Cyan - Red", "Apply Cyan Filter", 1,
      [](State& s) { return detail::field_of(s.print_options.color_head.cyan); }},
     Part::head},
    {{"colorHeadShadowsHue", "Shadows Tone", "Shadow Tone", 1,
      [](State& s) { return detail::field_of(s.print_options.toning.shadows); }},
     Part::head},
    {{"colorHeadMidtonesHue", "Midtones Tone", "Midtones Tone", 1,
      [](State& s) { return detail::field_of(s.print_options.toning.midtones); }},
     Part::head},
    {{"colorHeadHighlightsHue", "Highlights Tone", "Highlight Tone", 1,
      [](State& s) { return detail::field_of(s.print_options.toning.highlights); }},
     Part::head},
    {{"colorHeadPreserveExposure", "Preserve Exposure", "Preserve Exposure", 1,
      [](State& s) { return detail::field_of(s.print_options.color_head.preserve_exposure); }},
     Part::head},
    {{"colorHeadImpact", "Impact", "CH Impact", 1,
      [](State& s) { return detail::field_of(s.print_options.color_head.blending.opacity); }},
     Part::head},
}};

// Positions in the table.
constexpr std::size_t target_white = 0;
// These must follow the table: the five media and print rows take 0 to 4, so yellow is row 5.
// Inserting a row above the filters means updating these numbers, or the gang would move other
// sliders.
constexpr std::size_t yellow = 5, magenta = 6, cyan = 7;
/// The colour head's table rows that the gang switch moves together, and their position after
/// which the gang switch is declared.
constexpr std::array<std::size_t, 3> filters = {yellow, magenta, cyan};

// Returns the row count, 13, for a name that is no slider. That is one past the last row, so
// callers must check the result before indexing.
std::size_t row_of(const std::string& name) {
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (name == sliders[i].row.name) return i;
    return sliders.size();
}

/// A switch appended to the page, not animated.
void define_page_switch(OFX::ImageEffectDescriptor& desc, const char* name, const char* label, const char* short_label,
                        const char* long_label, bool value, OFX::GroupParamDescriptor* group,
                        OFX::PageParamDescriptor* page, bool animates_by_host) {
    auto* param = detail::define_switch(desc, name, label, short_label, long_label, value, group);
    // With animates_by_host true the host's default for animation is left alone; the colour head's
    // switch is the one declared that way.
    if (!animates_by_host) param->setAnimates(false);
    if (page) page->addChild(*param);
}

}  // namespace

FilmPrintContext::FilmPrintContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    if (effect_ == nullptr) return;
    selector_ = IdChoice(effect_, selector_name);
    download_ = fetch<OFX::PushButtonParam>(download_name);
    // Parameter i belongs to table row i, so the position constants above index sliders_ as well.
    for (std::size_t i = 0; i < sliders.size(); ++i) sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].row.name);
    emulation_ = fetch<OFX::BooleanParam>(emulation_name);
    print_enabled_ = fetch<OFX::BooleanParam>(print_enabled_name);
    head_enabled_ = fetch<OFX::BooleanParam>(head_enabled_name);
    gang_ = fetch<OFX::BooleanParam>(gang_name);
    // Comes last because it fills the selector and sets the state of the download button and the
    // target white slider, which must be fetched by then.
    update_profiles_selector();
}

FilmPrintContext::~FilmPrintContext() = default;

void FilmPrintContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const State& defaults = get_default_state();
    // Declares the rows of one part within the half-open range from..to. The range lets a caller
    // split a part in two and put another parameter in between.
    const auto rows_of = [&](Part part, OFX::GroupParamDescriptor* group, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (sliders[i].part == part) detail::define_row(desc, sliders[i].row, defaults, page, group);
    };

    // Film breath alone is enough to declare these parameters. The group is then hidden at the end
    // of the block, so they exist without being shown.
    if (tool_mask_ & (mask::print | mask::film_breath)) {
        auto* group = desc.defineGroupParam(print_group_name);
        group->setLabels("Print", "Print", "Print");
        group->setHint("Print Options");
        // The selector, download button and target white depend on print_media separately, so the
        // print group can exist without them. In that case selector_.exists() guards the code that
        // needs a selection.
        if (tool_mask_ & mask::print_media) {
            auto* selector = define_str_choice_param(desc, selector_name, "Profile", "Choose Print Profile", page, group);
            selector->setAnimates(false);
            // The catalogue's looks as they stand now, so that a new instance starts on the first.
            const std::vector<PrintLutEntry> entries = get_print_lut_catalogue().get_entries();
            for (const PrintLutEntry& entry : entries) selector->appendOption(entry.id, entry.caption);
            const std::string default_id = entries.empty() ? std::string() : entries.front().id;
            if (!default_id.empty()) selector->setDefault(default_id);
            IdChoice::describe_saved_id(desc, *selector, selector_name, "Profile", default_id, group);
            auto* download = desc.definePushButtonParam(download_name);
            download->setLabels("Download Profiles", "Download Profiles", "Download Profiles");
            download->setParent(*group);
            // Hidden at first; update_profiles_selector decides for an instance whether to show
            // it.
            download->setIsSecret(true);
            if (page) page->addChild(*download);
            rows_of(Part::media, group, 0, sliders.size());
            auto* hash = desc.defineIntParam(hash_name);
            hash->setLabels("Current Print Hash", "Current Print Hash", "Current Print Hash");
            hash->setAnimates(false);
            hash->setEvaluateOnChange(true);
            hash->setDefault(0);
            hash->setParent(*group);
            hash->setIsSecret(true);
        }
        rows_of(Part::print, group, 0, sliders.size());
        define_page_switch(desc, emulation_name, "Analogue Range Limiter", "Analogue Range Limiter",
                           "Analogue Range Limiter", defaults.print_options.print_film_emulation, group, page, false);
        define_page_switch(desc, print_enabled_name, "Enabled", "Enabled", "Enabled", defaults.print_options.enabled,
                           group, page, false);
        if ((tool_mask_ & mask::print) == 0) group->setIsSecret(true);
    }

    if (tool_mask_ & (mask::color_head | mask::film_breath)) {
        auto* group = desc.defineGroupParam(head_group_name);
        group->setLabels("Color Head", "YMC CH", "Color Head");
        group->setHint("YMC Color Head");
        group->setOpen(false);
        // Declares rows 5 to 7, the three filters. The rest, 8 to 12, follow after the gang
        // switch, so the switch appears right below the sliders it ties together.
        rows_of(Part::head, group, yellow, cyan + 1);
        define_page_switch(desc, gang_name, "Gang", "Gang", "Gang Filters", defaults.print_options.color_head.colors_gang,
                           group, page, false);
        rows_of(Part::head, group, cyan + 1, sliders.size());
        define_page_switch(desc, head_enabled_name, "Enabled", "Enabled", "Enable Color Head",
                           defaults.print_options.color_head.enabled || (default_on_mask_ & mask::color_head) != 0,
                           group, page, true);
        // The colour head counterpart of the print group: declared for film breath, shown if the
        // tool itself is in the mask.
        if ((tool_mask_ & mask::color_head) == 0) group->setIsSecret(true);
    }
}

// The pointer leads into print_luts_ and is invalid once update_profiles_selector assigns a new
// list. Null means that the instance's copy has no print with that id.
const PrintLutEntry* FilmPrintContext::entry_of(const std::string& id) const {
    const auto found = std::find_if(print_luts_.begin(), print_luts_.end(), [&](const PrintLutEntry& e) { return e.id == id; });
    return found == print_luts_.end() ? nullptr : &*found;
}

void FilmPrintContext::update_profiles_selector() {
    OFX::StrChoiceParam* selector = selector_.param();
    // Without a selector there is nothing to fill, and without a user there is no print storage to
    // read, so the list stays as it was.
    if (!selector || !user_) return;
    PrintLutCatalogue& catalogue = get_print_lut_catalogue();
    // The catalogue is rebuilt and published whole, so a render of another instance reading it
    // meanwhile sees either the old list or the new one.
    const std::size_t added = catalogue.refill(*user_->get_print_storage());
    // The instance's own copy keeps entry_of steady when another instance refills the shared
    // catalogue; it changes at the next call here.
    print_luts_ = catalogue.get_entries();
    // The button is offered when the refill added no prints from the user's storage, and hidden
    // once it added at least one.
    if (download_) download_->setIsSecret(added > 0);

    // Old options are removed before the list is appended, otherwise a second refresh would show
    // each print twice.
    if (selector->getNOptions() > 0) selector->resetOptions();
    for (const PrintLutEntry& entry : print_luts_) selector->appendOption(entry.id, entry.caption);
    const std::string default_id = print_luts_.empty() ? std::string() : print_luts_.front().id;
    if (!default_id.empty()) selector->setDefault(default_id);
    // The saved id, not a position, names the print: a catalogue with other prints keeps it.
    selector_.show(default_id);
    // Read after the selector has been updated, so that the slider's state matches the print now
    // shown. Target white is usable if that print is known and has an ISO index; its value is not
    // changed here.
    const PrintLutEntry* selected = entry_of(selector_.chosen());
    if (auto* white = sliders_[target_white]) white->setEnabled(selected && selected->has_iso_index);
}

State FilmPrintContext::refresh_profiles(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // Touches parameters and the instance's list, not the state, which goes back unchanged.
    update_profiles_selector();
    return state;
}

State FilmPrintContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Runs before the early return so that the selector notes changes that did not come from the
    // user too.
    const bool chosen = selector_.note_change(args, name);
    // The setValue calls below are reported as changes made by the plug-in and end here. Without
    // this test, one ganged filter setting the others would set off further rounds.
    if (args.reason != OFX::eChangeUserEdit) return state;
    const bool ganged = gang_ && gang_->getValue();
    const std::size_t moved = row_of(name);
    // The search in filters comes first and guards the index: for a name that is no slider, moved
    // is 13, which is not in filters, so sliders_[moved] is not evaluated.
    const bool filter_moved = std::find(filters.begin(), filters.end(), moved) != filters.end() && sliders_[moved];
    // Turning the gang on brings the three filters back to their defaults instead of picking one
    // slider's value for the others. Turning it off changes no slider.
    if (ganged && name == gang_name) {
        const auto& head = get_default_state().print_options.color_head;
        const float values[] = {head.yellow.value, head.magenta.value, head.cyan.value};
        for (std::size_t i = 0; i < filters.size(); ++i)
            if (auto* p = sliders_[filters[i]]) p->setValue(values[i]);
    } else if (ganged && filter_moved) {
        // The moved filter gives its value at the current time to the other two: yellow set to 12
        // makes magenta and cyan 12 as well. Differences between them are not kept.
        const double value = sliders_[moved]->getValueAtTime(args.time);
        for (const std::size_t other : filters)
            if (other != moved && sliders_[other]) sliders_[other]->setValue(value);
    } else if (chosen) {
        // An id that is absent from the instance's list leaves the target white slider untouched.
        if (const PrintLutEntry* entry = entry_of(selector_.chosen())) {
            if (auto* white = sliders_[target_white]) {
                white->setEnabled(entry->has_iso_index);
                // A print with an ISO index starts from the default target white, so an adjustment
                // made for the previous print does not carry over. For a print without one, the
                // slider is disabled and keeps its value.
                if (entry->has_iso_index) white->setValue(get_default_state().print_options.print_media.iso_index);
            }
        }
    }
    return state;
}

State FilmPrintContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (print_enabled_) print_enabled_->setValue(false);
    if (head_enabled_) head_enabled_->setValue(false);
    state.print_options.enabled = false;
    state.print_options.color_head.enabled = false;
    // Toning has no switch of its own; it shares the colour head's, as in update_state, so both
    // flags are cleared together.
    state.print_options.toning.enabled = false;
    return state;
}

State FilmPrintContext::update_state(State state, const OFX::RenderArguments& args) {
    states::Print& print = state.print_options;
    // write_rows works on plain rows, while the table wraps them with their part, so the rows are
    // copied out once, on the first call, and shared by the instances. Order is kept, so row i
    // still matches sliders_[i].
    static const std::array<detail::DoubleRow, slider_count> rows = [] {
        std::array<detail::DoubleRow, slider_count> out{};
        for (std::size_t i = 0; i < slider_count; ++i) out[i] = sliders[i].row;
        return out;
    }();
    detail::write_rows(state, rows, sliders_, args.time);
    // An absent switch counts as off here and in the next two lines, while an absent gang switch
    // leaves the state's value alone.
    print.print_film_emulation = emulation_ ? emulation_->getValue() : false;
    print.enabled = print_enabled_ ? print_enabled_->getValue() : false;
    print.color_head.enabled = print.toning.enabled = head_enabled_ ? head_enabled_->getValue() : false;
    if (gang_) print.color_head.colors_gang = gang_->getValue();
    // The print is set from the chosen id on each update, so the state follows the selector. The
    // result is dropped because the next call examines the profile that ended up in the state.
    if (selector_.exists() && user_) (void)state.set_print_profile(selector_.chosen(), *user_);
    report_unavailable(state);
    return state;
}

// Warns once per unavailable print, not once per frame: reported_id_ holds the id last warned
// about. If "A" is unavailable for a hundred updates, one message appears; switching to an
// unavailable "B" gives a second.
void FilmPrintContext::report_unavailable(const State& state) {
    const states::Print& print = state.print_options;
    const std::string& id = print.print_media.profile.id;
    const PrintLutEntry* entry = entry_of(id);
    // A built-in look has no file; a downloaded one must be in the catalogue with its file.
    const bool missing = selector_.exists() && print.enabled && !id.empty() &&
                         (!entry || (!entry->is_builtin && !file_access_ok(print.print_media.profile.get_file_path(), access_read)));
    if (!missing) {
        // Forgetting the id when nothing is wrong lets the same print be reported again if it
        // becomes unavailable later. Switching the print stage off also counts, so switching it on
        // again repeats the warning.
        reported_id_.clear();
        return;
    }
    if (id == reported_id_) return;
    // Stored before the message is sent, so that an update during the message already finds this
    // id reported.
    reported_id_ = id;
    const std::string text = "Print profile \"" + id +
                             "\" is not available: the print media is left out. Choose another profile or download "
                             "profiles again.";
    effect_->sendMessage(OFX::Message::eMessageWarning, text, text);
}

}  // namespace korvanta::ofx
