/*
 * Connects the overscan controls of the host to the overscan part of the render state. describe
 * declares the parameters and a first set of gates and shapes, and the constructor fetches them
 * and fills both lists again for the instance. The shape list depends on the chosen gate, so it is
 * rebuilt when the user picks another gate. update_state samples the parameters for a frame and,
 * while overscan is on, warns once about a gate or shape that cannot be shown.
 */
#include "korvanta/ofx/overscan_context.h"

#include "korvanta/assets/gate_repository.h"
#include "korvanta/kernels/gates_cache.h"
#include "korvanta/ofx/tools.h"
#include "korvanta/states/choices.h"

#include <algorithm>

namespace korvanta::ofx {
namespace {

using states::Overscan;
using states::Range;

constexpr const char* group_name = "overscanName";
constexpr const char* gate_name = "overscanGateSelector";
constexpr const char* shape_name = "overscanGateShapeShapeSelector";
constexpr const char* perforation_name = "overscanPerforationType";
constexpr const char* orientation_name = "overscanOrientation";
constexpr const char* enabled_name = "overscanEnabled";

// The sliders, in describe order. "Exposure" writes a plain float; the others a range's value.
struct Slider {
    const char* name;
    const char* label;
    const char* hint;
    double increment;
    // A pointer to member, so that one row serves both to read the defaults in describe and to
    // write the state in update_state.
    Range Overscan::*range;  // null for the exposure
};

constexpr double exposure_min = -2.0;
constexpr double exposure_max = 2.0;

// Row i belongs to sliders_[i]: the constructor and update_state pair the two by position, so a
// reordered table still works but the two loops must keep the same index.
constexpr std::array<Slider, OverscanContext::slider_count> sliders = {{
    {"overscanExposure", "Exposure", "Scanner Exposure", 0.01, nullptr},
    {"overscanScale", "Scale", "Film Gate Scale Factor", 0.1, &Overscan::scale},
    {"overscanLensZoom", "Lens Zoom", "Film Overscan Lens Zoom", 0.1, &Overscan::lens_zoom},
    {"overscanLensOffsetX", "Offset X", "Film Overscan Offset X", 0.1, &Overscan::offset_x},
    {"overscanLensOffsetY", "Offset Y", "Film Overscan Offset Y", 0.1, &Overscan::offset_y},
    {"overscanGateDefocus", "Gate Defocus", "Film Gate Defocus", 0.1, &Overscan::gate_defocus},
}};

struct Switch {
    const char* name;
    const char* label;
    bool Overscan::*flag;
};

// The value goes into the flag as it is, without negation. For the first row true therefore means
// a static gate, as the label says, although the parameter name speaks of changing.
constexpr std::array<Switch, OverscanContext::switch_count> switches = {{
    {"overscanGateChangingOn", "Static Gate", &Overscan::static_gate},
    {"overscanFlip", "Flip", &Overscan::flip},
}};

// The option of a choice index, the last one for an index past the list and the first for a
// negative one.
int choice_value(const std::vector<int>& values, int index) {
    // With three values, index 7 is clamped to 2 and index -3 to 0. The list must not be empty,
    // since the upper bound would then be -1, below the lower one.
    return values[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(values.size()) - 1))];
}

// Goes the opposite way to choice_value, to turn a default from the state into an option position.
// A value that is not listed gives 0, the first option.
int choice_index(const std::vector<int>& values, int value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? 0 : static_cast<int>(found - values.begin());
}


// The host stores the position of an option, so the labels must stand in the same order as the
// value list that update_state looks the position up in.
void define_choice(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* group,
                   const char* name, const char* label, const std::vector<std::string>& labels, int default_index) {
    auto* param = define_choice_param(desc, name, label, label, page, group);
    param->setAnimates(false);
    for (const std::string& option : labels) param->appendOption(option, option);
    param->setDefault(default_index);
}

}  // namespace

OverscanContext::OverscanContext(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(tool_mask, default_on_mask, std::move(user), effect) {
    // Without an effect there is nothing to fetch from. update_state and disable test each
    // parameter before using it for this reason.
    if (effect_ == nullptr) return;
    for (std::size_t i = 0; i < sliders.size(); ++i) sliders_[i] = fetch<OFX::DoubleParam>(sliders[i].name);
    for (std::size_t i = 0; i < switches.size(); ++i) switches_[i] = fetch<OFX::BooleanParam>(switches[i].name);
    enabled_ = fetch<OFX::BooleanParam>(enabled_name);
    perforation_ = fetch<OFX::ChoiceParam>(perforation_name);
    orientation_ = fetch<OFX::ChoiceParam>(orientation_name);
    gate_ = IdChoice(effect_, gate_name);
    shape_ = IdChoice(effect_, shape_name);
    // The gates have to be listed before the shapes, because the gate chosen from them decides
    // which shapes are offered.
    if (gate_.exists()) {
        fill_gate_options();
        // A reopened project keeps the shape it was saved with.
        fill_shape_options(gate_.chosen(), false);
    }
}

OverscanContext::~OverscanContext() = default;

// Runs on the descriptor, before there is an instance, so it takes every default from the default
// state and the gate repository and touches no fetched parameter. Both id choices also get a
// companion from IdChoice::describe_saved_id with the same default.
void OverscanContext::describe(OFX::PageParamDescriptor* page, OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const Overscan& defaults = get_default_state().overscan;

    auto* group = desc.defineGroupParam(group_name);
    group->setHint("Overscan");
    group->setLabels("Overscan", "Overscan", "Overscan");
    if (page) page->addChild(*group);

    // The gates are compiled in: their options and defaults are declared here already, so that a
    // host without string choices keeps them, and filled again for each instance.
    auto* gate = define_str_choice_param(desc, gate_name, "Gate Type", "Choose Film Gate Type", page, group);
    const gate_repo& repository = get_gate_repository();
    for (const std::uint64_t id : repository.get_ids_by_tags({}))
        if (const auto& format = repository.get(id)) gate->appendOption(format->id, format->caption);
    std::string default_gate;
    // The default gate comes from its hash, while the default shapes below come from defaults.id.
    // Both must name the same gate for the default shape to belong to the default gate. If the
    // hash is not found, no default is set.
    if (const auto& format = repository.get(default_gate_id_hash())) default_gate = format->id;
    if (!default_gate.empty()) gate->setDefault(default_gate);
    IdChoice::describe_saved_id(desc, *gate, gate_name, "Gate Type", default_gate, group);
    auto* shape = define_str_choice_param(desc, shape_name, "Gate Shape", "Choose Film Gate Shape", page, group);
    std::string default_shape;
    if (const auto& format = gate_repo::get_by_id(defaults.id)) {
        for (const auto& record : format->shapes) shape->appendOption(record.state.id, record.state.name);
        if (!format->shapes.empty()) default_shape = format->shapes.front().state.id;
    }
    if (!default_shape.empty()) shape->setDefault(default_shape);
    IdChoice::describe_saved_id(desc, *shape, shape_name, "Gate Shape", default_shape, group);

    define_choice(desc, page, group, perforation_name, "Perforation Mode", perforation_mode_labels,
                  choice_index(perforation_mode_values, defaults.perforation_mode));
    define_choice(desc, page, group, orientation_name, "Film Orientation", film_orientation_labels,
                  choice_index(film_orientation_values, defaults.film_orientation));
    for (const Slider& s : sliders) {
        // A row without a range is the exposure, a plain float in the state that brings no bounds
        // of its own; it uses exposure_min and exposure_max instead.
        if (s.range) {
            const Range& range = defaults.*s.range;
            define_double_param(desc, s.name, s.label, s.hint, page, group, range.value, range.min, range.max,
                                s.increment)
                ->setDigits(2);
        } else {
            define_double_param(desc, s.name, s.label, s.hint, page, group, defaults.exposure, exposure_min,
                                exposure_max, s.increment)
                ->setDigits(2);
        }
    }
    for (const Switch& s : switches) define_bool_param(desc, s.name, s.label, s.label, page, group, defaults.*s.flag);
    // Either source can switch the tool on by default: with the overscan bit set in
    // default_on_mask_ the box starts ticked even if the default state has it off.
    define_bool_param(desc, enabled_name, "Enabled", "Enabled", page, group,
                      defaults.enabled || (default_on_mask_ & mask::overscan) != 0);
}

// Rebuilds the gate list of this instance from the repository, in the same order as describe. The
// default is noted only when its id turns up in the loop, so a missing default leaves the string
// empty and the parameter's default unchanged.
void OverscanContext::fill_gate_options() {
    OFX::StrChoiceParam* gate = gate_.param();
    if (!gate) return;
    // Keys go before the options, so that none remains for an option the reset removes.
    gate->deleteAllKeys();
    if (gate->getNOptions() > 0) gate->resetOptions();
    const gate_repo& repository = get_gate_repository();
    std::string default_gate;
    for (const std::uint64_t id : repository.get_ids_by_tags({})) {
        const auto& format = repository.get(id);
        if (!format) continue;
        gate->appendOption(format->id, format->caption);
        if (id == default_gate_id_hash()) default_gate = format->id;
    }
    if (!default_gate.empty()) gate->setDefault(default_gate);
    // A gate a later bundle lacks shows the default; its id stays saved.
    gate_.show(default_gate);
}

// Lists the shapes of one gate and settles which is selected. With select_first the first shape is
// taken regardless of the earlier choice, which suits a new gate; without it, as in the
// constructor, the saved shape is kept if the gate has it.
void OverscanContext::fill_shape_options(const std::string& gate_id, bool select_first) {
    OFX::StrChoiceParam* shape = shape_.param();
    if (!shape) return;
    shape->deleteAllKeys();
    if (shape->getNOptions() > 0) shape->resetOptions();
    const auto& format = gate_repo::get_by_id(gate_id);
    // An unknown gate, or one without shapes, leaves the list empty and selects nothing.
    if (!format || format->shapes.empty()) return;
    for (const auto& record : format->shapes) shape->appendOption(record.state.id, record.state.name);
    const std::string& first = format->shapes.front().state.id;
    shape->setDefault(first);
    // Read once the gate's shapes are listed: without string choices an unsaved id is the shown one.
    if (!select_first) shape_.show(first);
    // If a project holds shape "b" and the gate lists "a" and "b", "b" stays; if the gate lists
    // only "a" and "c", "a" is chosen.
    if (select_first || !shape->hasOption(shape_.chosen())) shape_.choose(first);
}

// Changes both the parameter and the state: update_state reads enabled_ again, so changing the
// state alone would last only until the next frame.
State OverscanContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.overscan.enabled = false;
    return state;
}

State OverscanContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Both choices are told of the change before the reason is tested, so they also see changes
    // that the user did not make. Two separate statements make sure that the second call is not
    // skipped when the first returns true.
    const bool gate_chosen = gate_.note_change(args, name);
    const bool shape_chosen = shape_.note_change(args, name);
    // Past this point only user edits count; values set by the plug-in itself, such as those from
    // fill_shape_options, do not start another refill.
    if (args.reason != OFX::eChangeUserEdit) return state;
    if (gate_chosen) {
        // Only the gate id is put into the state here. The shape that goes with the refilled list
        // reaches the state through the next update_state.
        state.overscan.id = gate_.chosen();
        fill_shape_options(state.overscan.id);
    } else if (shape_chosen) {
        state.overscan.gate_shape_id = shape_.chosen();
    } else if (name == enabled_name && enabled_) {
        state.overscan.enabled = enabled_->getValue();
        // The gates cache is reset when the user switches overscan off, not when it is switched
        // on.
        if (!state.overscan.enabled) get_gates_cache().reset();
    }
    return state;
}

// Overwrites the overscan fields from the parameters at args.time. A missing parameter leaves its
// field as it came in, except enabled, which becomes false. For ranges only the value changes, not
// the bounds.
State OverscanContext::update_state(State state, const OFX::RenderArguments& args) {
    Overscan& o = state.overscan;
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        if (!sliders_[i]) continue;
        const auto value = static_cast<float>(sliders_[i]->getValueAtTime(args.time));
        if (sliders[i].range) (o.*sliders[i].range).value = value;
        else o.exposure = value;
    }
    for (std::size_t i = 0; i < switches.size(); ++i)
        if (switches_[i]) o.*switches[i].flag = switches_[i]->getValueAtTime(args.time);
    // The parameter yields an option position, which choice_value translates: position 1 becomes
    // the second entry of perforation_mode_values, whatever number that is.
    if (perforation_) o.perforation_mode = choice_value(perforation_mode_values, perforation_->getValueAtTime(args.time));
    if (orientation_) o.film_orientation = choice_value(film_orientation_values, orientation_->getValueAtTime(args.time));
    if (gate_.exists()) o.id = gate_.chosen();
    if (shape_.exists()) o.gate_shape_id = shape_.chosen();
    o.enabled = enabled_ ? enabled_->getValue() : false;
    o.time = args.time;
    // Comes last, because the check needs the gate and shape ids written above.
    if (o.enabled) check_gate(o);
    return state;
}

// Only reports; the state stays as it is. effect_ is used without a test because update_state
// calls this only when enabled, which takes a fetched enabled_, and the constructor fetches that
// only with an effect.
void OverscanContext::check_gate(const Overscan& overscan) {
    std::string problem;
    const auto& format = gate_repo::get_by_id(overscan.id);
    if (!format) {
        problem = "Overscan: the film gate \"" + overscan.id + "\" is not known; the frame is shown without a gate.";
    } else {
        // A shape counts as pictured when it is found, has a non-empty image list and none of its
        // images is empty. The end test must come first, since the later conditions dereference
        // the iterator.
        const auto shape = std::find_if(format->shapes.begin(), format->shapes.end(),
                                        [&](const auto& s) { return s.state.id == overscan.gate_shape_id; });
        const bool pictured = shape != format->shapes.end() && shape->images && !shape->images->empty() &&
                              std::none_of(shape->images->begin(), shape->images->end(),
                                           [](const auto& picture) { return picture.empty(); });
        if (!pictured)
            problem = "Overscan: the gate shape \"" + overscan.gate_shape_id + "\" of \"" + format->caption +
                      "\" has no picture; the frame is shown without a gate.";
    }
    // The same problem on a hundred frames in a row gives one message. Once a frame has no problem
    // the memory is cleared, so the same problem is reported again if it returns; a different text
    // is reported at once.
    if (problem.empty() || problem == warned_) {
        if (problem.empty()) warned_.clear();
        return;
    }
    warned_ = problem;
    effect_->sendMessage(OFX::Message::eMessageWarning, problem, problem);
}

}  // namespace korvanta::ofx
