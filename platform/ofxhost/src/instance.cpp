/*
 * Runs one plug-in instance: it copies the descriptor's parameters and clips, sends the plug-in
 * its actions and collects the messages and edits that come back. The constructor finishes the
 * whole instance before the create action goes out. Edits leave through send_changed, and a value
 * the plug-in sets in reply returns through plugin_changed, one level deeper. render agrees clip
 * layouts, hangs images on the clips for the length of the call and settles regions before the
 * render action; the plug-in meanwhile fetches and releases those images through the Suites
 * functions, which share the clips' state and one image registry. Overlay drives the separate
 * interact entry point.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "device_images.h"
#include "handles.h"
#include "host_internal.h"

namespace korvanta::ofxhost {

namespace {

// Plug-in value changes nest instance-changed actions; a plug-in that keeps answering
// its own changes with more changes is cut off here rather than overflowing the stack.
constexpr int kMaxChangeDepth = 32;
// Counts the send_changed calls now on this thread's stack. It is per thread because nesting is a
// matter of one stack: changes sent on another thread do not use up this one's allowance.
thread_local int t_change_depth = 0;

// The id on messages the host itself posts, which tells them apart in the instance's log from
// those a plug-in sent.
const char kHostMessageId[] = "ofxhost";

// Which clip handed out which image, so that a release finds its clip.
struct ImageRegistry {
    // The registry is shared by the clips of all instances in the process, and the per-instance
    // render lock does not cover it, so each access to `owner` takes this mutex.
    std::mutex mutex;
    // Keyed by the address of the property set, which is also the value of the image handle the
    // plug-in holds. An entry lives from get_image until release_image or the end of the render,
    // whichever comes first.
    std::unordered_map<const PropertySet*, Clip*> owner;
};

ImageRegistry& image_registry() {
    static auto* registry = new ImageRegistry;  // never destroyed, like the handle registry
    return *registry;
}

// Returns 0 for an unknown depth instead of throwing, so that check_image can name the clip in its
// error.
int bytes_per_component(const std::string& depth) {
    if (depth == kOfxBitDepthByte) {
        return 1;
    }
    // Short is a 16-bit integer and Half a 16-bit float: the same size, though their pixels are
    // not interchangeable.
    if (depth == kOfxBitDepthShort || depth == kOfxBitDepthHalf) {
        return 2;
    }
    if (depth == kOfxBitDepthFloat) {
        return 4;
    }
    return 0;
}

// Like bytes_per_component, gives 0 for a name it does not know and leaves the error to the
// caller.
int component_count(const std::string& components) {
    if (components == kOfxImageComponentRGBA || components == kOfxImageComponentYUVA) {
        return 4;
    }
    if (components == kOfxImageComponentRGB) {
        return 3;
    }
    if (components == kOfxImageComponentAlpha) {
        return 1;
    }
    return 0;
}

std::string time_text(double t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", t);
    return buffer;
}

}  // namespace

int pixel_bytes(const ImageView& image) {
    // An RGBA float pixel takes 4 * 4 = 16 bytes. An unknown depth or component name makes the
    // product 0, which would turn the pixel helpers below into no-ops on one spot; render relies
    // on check_image to refuse such images first.
    return bytes_per_component(image.depth) * component_count(image.components);
}

// Builds the instance in a fixed order: effect properties, parameters, clips, defaults, saved
// values, and only then the create action, during which the plug-in may already read any of them.
// Throws HostError when a saved value does not fit or the plug-in refuses; as with any constructor
// that throws, the destructor then does not run and no destroy action is sent.
Instance::Instance(Plugin& plugin, const std::string& context, InstanceOptions options)
    : plugin_(plugin), context_(context), options_(std::move(options)) {
    const Effect& descriptor = plugin.context(context);
    const HostOptions& host_options = plugin.host().options();
    effect_ = std::make_unique<Effect>(plugin.host_, this);
    // The instance holds the standard's instance properties only, not the descriptor's.
    auto& p = effect_->properties();
    const double w = options_.project_width;
    const double h = options_.project_height;
    p.define(kOfxPropType, kOfxTypeImageEffectInstance);
    p.define(kOfxImageEffectPropContext, context);
    p.define(kOfxPropInstanceData, static_cast<void*>(nullptr));
    p.define_doubles(kOfxImageEffectPropProjectSize, {w, h});
    p.define_doubles(kOfxImageEffectPropProjectOffset, {0.0, 0.0});
    p.define_doubles(kOfxImageEffectPropProjectExtent, {w, h});
    p.define(kOfxImageEffectPropProjectPixelAspectRatio, 1.0);
    // Both end frames count, hence the 1: frames 1 to 100 last 100 frames, and a single frame
    // lasts 1.
    p.define(kOfxImageEffectInstancePropEffectDuration, options_.last_frame - options_.first_frame + 1.0);
    p.define(kOfxImageEffectInstancePropSequentialRender, 0);
    p.define(kOfxImageEffectPropFrameRate, 24.0);
    p.define(kOfxPropIsInteractive, 0);
    // Tiles count as supported when the descriptor gives no value; render falls back the same way
    // when it decides whether to crop.
    p.define(kOfxImageEffectPropSupportsTiles, descriptor.properties().get_int(kOfxImageEffectPropSupportsTiles, 0, 1));
    p.set_read_only({kOfxPropType, kOfxImageEffectPropContext, kOfxImageEffectPropProjectSize,
                     kOfxImageEffectPropProjectOffset, kOfxImageEffectPropProjectExtent,
                     kOfxImageEffectPropProjectPixelAspectRatio, kOfxImageEffectInstancePropEffectDuration,
                     kOfxImageEffectPropFrameRate, kOfxPropIsInteractive});
    // The GPU properties exist on the instance only when the host offers GPU rendering; an entry
    // the descriptor lacks reads as "false".
    if (host_options.gpu_render) {
        for (const char* name : {kOfxImageEffectPropCudaRenderSupported, kOfxImageEffectPropCudaStreamSupported,
                                 kOfxImageEffectPropOpenCLRenderSupported, kOfxImageEffectPropMetalRenderSupported,
                                 kOfxImageEffectPropOpenGLRenderSupported}) {
            p.define(name, descriptor.properties().get_string(name, 0, "false"));
        }
    }

    for (const auto& d : descriptor.params().params()) {
        // An omitted parameter is absent from the instance altogether: has_param gives false,
        // param() throws, and a saved value for it is refused below.
        if (options_.omit_params.contains(d->name())) {
            continue;
        }
        // Each instance works on its own copy, so changes to its values and properties leave the
        // descriptor, which other instances are built from, as it was.
        auto param = std::make_unique<Param>(*d);
        // The owner is what links a parameter back to this instance. Without it normalisation()
        // finds no project size and gives nullopt, and Suites::plugin_changed drops the change.
        param->set_owner(this);
        param->properties().define(kOfxPropType, kOfxTypeParameterInstance);
        param->properties().define(kOfxParamPropDataPtr, static_cast<void*>(nullptr));
        // What the plug-in described and the host's own state; labels, hints, visibility, ranges,
        // defaults and options stay writable.
        param->properties().set_read_only(
            {kOfxParamPropScriptName, kOfxParamPropParent, kOfxParamPropAnimates, kOfxParamPropIsAnimating,
             kOfxParamPropIsAutoKeying, kOfxParamPropPersistant, kOfxParamPropPluginMayWrite,
             kOfxParamPropCacheInvalidation, kOfxParamPropCanUndo, kOfxParamPropDoubleType,
             kOfxParamPropDefaultCoordinateSystem, kOfxParamPropStringMode, kOfxParamPropStringFilePathExists,
             kOfxParamPropPageChild, kOfxParamPropDimensionLabel, kOfxParamPropInteractV1,
             kOfxParamPropInteractSize, kOfxParamPropInteractSizeAspect, kOfxParamPropInteractMinimumSize,
             kOfxParamPropInteractPreferedSize, kOfxParamPropUseHostOverlayHandle,
             kOfxParamPropParametricDimension, kOfxParamPropParametricUIColour,
             kOfxParamPropParametricInteractBackground, kOfxParamPropParametricRange});
        effect_->params().add(std::move(param));
    }
    for (const auto& c : descriptor.clips()) {
        auto clip = std::make_unique<Clip>(*c, host_options.optional_properties);
        // Until a render supplies an image, the region of definition reaches up to the project
        // size, so a plug-in that asks for it in its create action gets a usable answer.
        clip->rod_[2] = w;
        clip->rod_[3] = h;
        const std::vector<double> frames{options_.first_frame, options_.last_frame};
        clip->properties().define_doubles(kOfxImageEffectPropFrameRange, frames);
        clip->properties().define_doubles(kOfxImageEffectPropUnmappedFrameRange, frames);
        effect_->add_clip(std::move(clip));
    }
    // Needs the project size defined above and the owners set in the parameter loop. It comes
    // before the defaults are fixed and the saved values applied, so that those steps work with
    // canonical defaults.
    normalise_defaults();
    if (!host_options.defaults_follow) {
        for (const auto& param : effect_->params().params()) {
            param->fix_to_default();
        }
    }
    // Saved values go in after the defaults, so they win, and before the create action, so the
    // plug-in finds them in place when it sets itself up.
    for (const auto& [name, value] : options_.saved_values) {
        Param* param = effect_->params().find(name);
        if (param == nullptr) {
            throw HostError(ErrorKind::Usage, "a saved value for " + name + ", which the instance does not have");
        }
        // A value of the wrong type or size surfaces as std::invalid_argument; callers of this
        // class expect HostError, so it is translated here.
        try {
            param->set_value(value, 0.0);
        } catch (const std::invalid_argument& e) {
            throw HostError(ErrorKind::Usage, e.what());
        }
    }

    // created_ is still false during this call. Values the plug-in sets while it is being created
    // are therefore logged by plugin_changed but send no instance-changed actions.
    const int status = plugin_.call(kOfxActionCreateInstance, handle_of(*effect_), nullptr, nullptr, ErrorKind::Plugin);
    if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
        throw HostError(ErrorKind::Plugin, "plug-in " + plugin_.id() + " failed in " + kOfxActionCreateInstance +
                                               ": " + status_name(status));
    }
    // From here on plugin_changed sends instance-changed actions, and the destructor owes the
    // plug-in a destroy action.
    created_ = true;
}

Instance::~Instance() {
    // The overlay's interact refers to this effect instance, so it has to be destroyed while the
    // instance still exists for the plug-in.
    overlay_.reset();
    if (created_) {
        // Cleared before the call, so that a value set during the destroy action does not set off
        // instance-changed actions on a half-destroyed instance.
        created_ = false;
        try {
            plugin_.call(kOfxActionDestroyInstance, handle_of(*effect_), nullptr, nullptr, ErrorKind::Plugin);
        } catch (const HostError&) {
            // Nothing is left to recover once the plug-in has failed to let go of the instance.
        }
    }
}

// ---- parameters ----

namespace {

// One row of the table that tells how a double type relates to the project: which axes it runs
// along, whether the project offset applies, and whether the plug-in sees its values normalised.
struct SpatialType {
    const char* type;
    int dimensions;  // 1: along `axis`, 2: both
    int axis;        // 0 x, 1 y
    bool absolute;   // a position (offset added), not a size
    bool normalised_values;
};

// The first six types hold canonical values and matter only when their default is given in
// normalised coordinates; the last six are normalised both in their values and in their defaults.
constexpr SpatialType kSpatialTypes[] = {
    {kOfxParamDoubleTypeX, 1, 0, false, false},
    {kOfxParamDoubleTypeXAbsolute, 1, 0, true, false},
    {kOfxParamDoubleTypeY, 1, 1, false, false},
    {kOfxParamDoubleTypeYAbsolute, 1, 1, true, false},
    {kOfxParamDoubleTypeXY, 2, 0, false, false},
    {kOfxParamDoubleTypeXYAbsolute, 2, 0, true, false},
    {kOfxParamDoubleTypeNormalisedX, 1, 0, false, true},
    {kOfxParamDoubleTypeNormalisedXAbsolute, 1, 0, true, true},
    {kOfxParamDoubleTypeNormalisedY, 1, 1, false, true},
    {kOfxParamDoubleTypeNormalisedYAbsolute, 1, 1, true, true},
    {kOfxParamDoubleTypeNormalisedXY, 2, 0, false, true},
    {kOfxParamDoubleTypeNormalisedXYAbsolute, 2, 0, true, true},
};

// Applies the scale and offset to a double or to each element of a vector of doubles; other kinds
// of value come back unchanged. With a scale of 1920 and an offset of 0, a normalised 0.5 becomes
// 960, and 960 maps back to 0.5.
Value map_values(const Value& v, const Normalisation& n, bool to_canonical) {
    auto one = [&](double x, size_t i) {
        // A dimension without a scale, or with a scale of 0, passes through untouched. This keeps
        // the inverse mapping from dividing by zero for a project of no width or height.
        if (i >= n.scale.size() || n.scale[i] == 0.0) {
            return x;
        }
        return to_canonical ? x * n.scale[i] + n.offset[i] : (x - n.offset[i]) / n.scale[i];
    };
    if (const auto* d = std::get_if<double>(&v)) {
        return one(*d, 0);
    }
    if (const auto* vec = std::get_if<std::vector<double>>(&v)) {
        std::vector<double> out(vec->size());
        for (size_t i = 0; i < vec->size(); ++i) {
            out[i] = one((*vec)[i], i);
        }
        return out;
    }
    return v;
}

}  // namespace

Value Normalisation::to_canonical(const Value& normalised) const { return map_values(normalised, *this, true); }
Value Normalisation::to_normalised(const Value& canonical) const { return map_values(canonical, *this, false); }

// Finds the parameter's row in kSpatialTypes and reads the scale and offset from the owning
// effect's project properties. In a 1920 x 1080 project, a one-dimensional Y type gives a scale of
// {1080} and a two-dimensional XY type {1920, 1080}.
std::optional<Normalisation> normalisation(const Param& param, bool for_default) {
    // Only floating-point values can be spatial, and a parameter without an owner belongs to no
    // project that could supply a size.
    if (param.owner() == nullptr || param.kind().text || param.kind().integral || !param.kind().valued) {
        return std::nullopt;
    }
    const auto& p = param.properties();
    const auto type = p.get_string(kOfxParamPropDoubleType);
    const SpatialType* spatial = nullptr;
    for (const auto& t : kSpatialTypes) {
        // The dimensions must agree as well: an XY type on a one-dimensional parameter matches no
        // row and so is treated as not spatial.
        if (type == t.type && t.dimensions == param.kind().dimensions) {
            spatial = &t;
        }
    }
    if (spatial == nullptr) {
        return std::nullopt;
    }
    const bool normalised_default =
        for_default && p.get_string(kOfxParamPropDefaultCoordinateSystem) == kOfxParamCoordinatesNormalised;
    // A canonical type still gets a mapping when the caller asks about its default and that
    // default is declared normalised. Its ordinary values, asked for with for_default false, get
    // none.
    if (!spatial->normalised_values && !normalised_default) {
        return std::nullopt;
    }
    const auto& e = param.owner()->effect().properties();
    Normalisation n;
    for (int i = 0; i < spatial->dimensions; ++i) {
        // A one-dimensional type takes its axis from the table, so a Y type reads element 1 of the
        // project size; a two-dimensional type walks both axes in order.
        const int axis = spatial->dimensions == 1 ? spatial->axis : i;
        n.scale.push_back(e.get_double(kOfxImageEffectPropProjectSize, axis));
        // Only a position moves with the project's origin. A size such as a width is the same
        // wherever the project starts, so its offset is 0.
        n.offset.push_back(spatial->absolute ? e.get_double(kOfxImageEffectPropProjectOffset, axis) : 0.0);
    }
    return n;
}

// Defaults given in normalised coordinates become canonical once the project is known.
void Instance::normalise_defaults() {
    // Must run once only: a second pass would scale defaults that are already canonical. In a
    // project 1920 wide, a default of 0.25 becomes 480, and another pass would make it 921600.
    for (const auto& param : effect_->params().params()) {
        const auto n = normalisation(*param, true);
        if (!n) {
            continue;
        }
        const Value value = n->to_canonical(param->default_value());
        if (const auto* d = std::get_if<double>(&value)) {
            param->properties().define(kOfxParamPropDefault, *d);
        } else if (const auto* vec = std::get_if<std::vector<double>>(&value)) {
            param->properties().define_doubles(kOfxParamPropDefault, *vec);
        }
    }
}

// Passes the event to the listener and hands back its answer; with no listener set the answer is
// true.
bool Instance::progress(const ProgressEvent& event) {
    std::function<bool(const ProgressEvent&)> listener;
    {
        std::lock_guard lock(progress_mutex_);
        // The listener is copied under the lock and called outside it. It may therefore run for
        // long, or replace itself through set_progress_listener, without deadlocking on
        // progress_mutex_.
        listener = progress_;
    }
    return !listener || listener(event);
}

void Instance::set_progress_listener(std::function<bool(const ProgressEvent&)> listener) {
    std::lock_guard lock(progress_mutex_);
    progress_ = std::move(listener);
}

bool Suites::progress(Instance& instance, const ProgressEvent& event) { return instance.progress(event); }
const InstanceOptions& Suites::options(const Instance& instance) { return instance.options_; }

bool Instance::has_param(const std::string& name) const { return effect_->params().find(name) != nullptr; }

// Looks a parameter up or throws a usage error that lists the names a caller could have meant.
// Parameters that neither hold a value nor are push buttons are left out of that list, since they
// can be neither set nor pressed.
Param& Instance::param(const std::string& name) const {
    if (auto* p = effect_->params().find(name)) {
        return *p;
    }
    std::vector<std::string> names;
    for (const auto& p : effect_->params().params()) {
        if (p->kind().valued || p->type() == kOfxParamTypePushButton) {
            names.push_back(p->name());
        }
    }
    throw HostError(ErrorKind::Usage,
                    "plug-in " + plugin_.id() + " has no parameter " + name + " (it has: " + join(names) + ")");
}

Value Instance::value(const std::string& name) const { return value_at(name, time_); }

// Refuses parameters without a value up front, so the caller gets an error with the parameter's
// name and type.
Value Instance::value_at(const std::string& name, double time) const {
    auto& p = param(name);
    if (!p.kind().valued) {
        throw HostError(ErrorKind::Usage, "parameter " + name + " (" + p.type() + ") holds no value");
    }
    return p.value_at(time);
}

// Sets a value as a user would and then tells the plug-in. The value is already in place when the
// instance-changed action arrives, so the plug-in reads the new one. Failures of either step come
// out as HostError; a plug-in failure does not undo the value.
void Instance::user_edit(const std::string& name, const Value& value, std::optional<double> time) {
    auto& p = param(name);
    if (!p.kind().valued) {
        throw HostError(ErrorKind::Usage, "parameter " + name + " (" + p.type() + ") takes no value");
    }
    try {
        // A key is set only when the caller gives a time and the host offers keyframes. Otherwise
        // the value is set as a whole at the instance's current time, although a time the caller
        // gave is still the one reported to the plug-in.
        if (time && plugin_.host().options().keyframes) {
            p.set_value_at(*time, value);
        } else {
            p.set_value(value, time_);
        }
    } catch (const std::invalid_argument& e) {
        throw HostError(ErrorKind::Usage, e.what());
    }
    // Kept outside the try block, which translates only errors about the value itself.
    send_changed(kOfxTypeParameter, name, kOfxChangeUserEdited, time.value_or(time_));
}

// A push button has no value to store, so pressing it consists of nothing but the change notice.
void Instance::press(const std::string& name) {
    auto& p = param(name);
    if (p.type() != kOfxParamTypePushButton) {
        throw HostError(ErrorKind::Usage, "parameter " + name + " is not a push button");
    }
    send_changed(kOfxTypeParameter, name, kOfxChangeUserEdited, time_);
}

// Sends a change notice without touching a value. Parameters and clips share one name space here:
// a name that both have is taken as the parameter.
void Instance::notify_changed(const std::string& name, const std::string& reason, double time) {
    if (effect_->clip(name) != nullptr && !has_param(name)) {
        send_changed(kOfxTypeClip, name, reason, time);
        return;
    }
    param(name);  // throws for an unknown name
    send_changed(kOfxTypeParameter, name, reason, time);
}

// Sends the begin, changed and end actions for one change. The begin and end actions carry only
// the reason; the action between them also says what changed and at what time. It can re-enter
// itself: a plug-in that sets a value inside the changed action arrives here again through
// plugin_changed, on the same stack.
void Instance::send_changed(const std::string& type, const std::string& name, const std::string& reason,
                            double time) {
    PropertySet begin(false);
    begin.define(kOfxPropChangeReason, reason);
    PropertySet in(false);
    in.define(kOfxPropType, type);
    in.define(kOfxPropName, name);
    in.define(kOfxPropChangeReason, reason);
    in.define(kOfxPropTime, time);
    in.define_doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});

    const auto handle = handle_of(*effect_);
    // Logged before the counter goes up, so a user's edit has depth 0 and a change the plug-in
    // makes in answer to it has depth 1.
    changes_.push({name, reason, t_change_depth});
    ++t_change_depth;
    // Lowers the counter on the way out even when an action throws. Otherwise each failed change
    // would leave the thread one level deeper, until plugin_changed refused to send at all.
    struct Depth {
        ~Depth() { --t_change_depth; }
    } depth;
    for (const auto& [action, args] : {std::pair{kOfxActionBeginInstanceChanged, &begin},
                                       std::pair{kOfxActionInstanceChanged, &in},
                                       std::pair{kOfxActionEndInstanceChanged, &begin}}) {
        const int status = plugin_.call(action, handle, args, nullptr, ErrorKind::Plugin);
        if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
            throw HostError(ErrorKind::Plugin, "plug-in " + plugin_.id() + " failed in " + action + " for " + name +
                                                   ": " + status_name(status));
        }
    }
}

// Handles a value set by the plug-in itself. The edit is logged in each case; whether the plug-in
// is told about it depends on the state of the instance and on how deep the changes already nest.
void Instance::plugin_changed(Param& param, double time) {
    record({EditEvent::Kind::Set, param.name()});
    if (!created_) {
        return;  // no instance-changed actions while the instance is made or destroyed
    }
    // With a limit of 32, changes at depths 0 to 31 are sent. The next one finds the counter at 32
    // and is reported as a message, while its edit stays in the log.
    if (t_change_depth >= kMaxChangeDepth) {
        post({kOfxMessageError, kHostMessageId,
              "instance-changed actions nested deeper than " + std::to_string(kMaxChangeDepth) + " at parameter " +
                  param.name() + "; further changes are not sent"});
        return;
    }
    // An exception must not travel from here through the plug-in's own frames, which lie between
    // this call and the host code that began the action.
    try {
        send_changed(kOfxTypeParameter, param.name(), kOfxChangePluginEdited, time);
    } catch (const HostError& e) {
        // The plug-in is inside its own call here: keep the failure for the caller to see.
        post({kOfxMessageError, kHostMessageId, e.what()});
    }
}

void Suites::plugin_changed(Param& param, double time) {
    // A parameter without an owner is not part of an instance, so there is no one to notify.
    if (param.owner() != nullptr) {
        param.owner()->plugin_changed(param, time);
    }
}

int Suites::edit_begin(ParamSet& set, const char* name) {
    if (set.owner() != nullptr) {
        // std::string cannot be built from a null pointer, so a missing name is logged as an empty
        // one.
        set.owner()->record({EditEvent::Kind::Begin, name != nullptr ? name : ""});
    }
    return kOfxStatOK;
}

int Suites::edit_end(ParamSet& set) {
    if (set.owner() != nullptr) {
        // The end event carries no name; its place in the log is what ties it to the begin event
        // before it.
        set.owner()->record({EditEvent::Kind::End, ""});
    }
    return kOfxStatOK;
}

// ---- clips and images ----

Clip& Instance::clip(const std::string& name) const {
    if (auto* c = effect_->clip(name)) {
        return *c;
    }
    std::vector<std::string> names;
    for (const auto& c : effect_->clips()) {
        names.push_back(c->name());
    }
    throw HostError(ErrorKind::Usage,
                    "plug-in " + plugin_.id() + " has no clip " + name + " (it has: " + join(names) + ")");
}

// Rejects an image that later code could not handle. Depth and components are tested first because
// the row size is computed from them, and the pixel helpers, which check nothing, rely on the
// result. The plug-in's own limits come last, since allow_unsupported_layouts lifts only those.
void Instance::check_image(const Clip& clip, const ImageView& image) const {
    const auto& name = clip.name();
    const int bytes = bytes_per_component(image.depth);
    const int components = component_count(image.components);
    if (bytes == 0) {
        throw HostError(ErrorKind::Image, "clip " + name + ": unknown pixel depth " + image.depth);
    }
    if (components == 0) {
        throw HostError(ErrorKind::Image, "clip " + name + ": unknown components " + image.components);
    }
    if (image.bounds.width() <= 0 || image.bounds.height() <= 0) {
        throw HostError(ErrorKind::Image, "clip " + name + ": the image is empty");
    }
    if (image.data == nullptr) {
        throw HostError(ErrorKind::Image, "clip " + name + ": the image has no pixels");
    }
    // The bytes one row of pixels needs: 1920 RGBA float pixels take 1920 * 4 * 4 = 30720. Widened
    // to long before multiplying, so a wide image does not overflow int.
    const long row = static_cast<long>(image.bounds.width()) * components * bytes;
    // A negative row_bytes is legal and means that rows run backwards in memory, so only its
    // magnitude is compared. Padding at the end of a row is allowed.
    if (std::labs(image.row_bytes) < row) {
        throw HostError(ErrorKind::Image, "clip " + name + ": rows of " + std::to_string(std::labs(image.row_bytes)) +
                                              " bytes cannot hold " + std::to_string(image.bounds.width()) +
                                              " pixels (" + std::to_string(row) + " bytes)");
    }
    // The image property that holds the row size is an int, and get_image narrows to it; a larger
    // stride would be cut short there.
    if (std::labs(image.row_bytes) > INT_MAX) {
        throw HostError(ErrorKind::Image, "clip " + name + ": rows of " + std::to_string(std::labs(image.row_bytes)) +
                                              " bytes are more than an OpenFX image can describe");
    }
    if (options_.allow_unsupported_layouts) {
        return;
    }
    const auto supported = clip.properties().get_strings(kOfxImageEffectPropSupportedComponents);
    // An empty list means that the clip states no restriction, not that it takes nothing. The
    // depth test below reads its list the same way.
    if (!supported.empty() && std::find(supported.begin(), supported.end(), image.components) == supported.end()) {
        throw HostError(ErrorKind::Image, "clip " + name + " does not take " + image.components +
                                              " images (it takes: " + join(supported) + ")");
    }
    const auto depths = descriptor().properties().get_strings(kOfxImageEffectPropSupportedPixelDepths);
    if (!depths.empty() && std::find(depths.begin(), depths.end(), image.depth) == depths.end()) {
        throw HostError(ErrorKind::Image, "plug-in " + plugin_.id() + " does not take " + image.depth +
                                              " images (it takes: " + join(depths) + ")");
    }
}

namespace {
// Declared early because get_image needs it before its definition further down. Both unnamed
// namespaces are the same one within a source file, so this names that very function.
Rect covered(const std::vector<double>& region);
}

// Hands the plug-in a property set describing the clip's current image. It fails without touching
// `out` when the clip has no image, when another time is asked for, or when the time lies outside
// the frames the plug-in announced. The pixels are not copied: the set points at the image's own
// data.
int Suites::get_image(Clip& clip, double time, OfxPropertySetHandle* out) {
    if (!clip.image_ || time != clip.image_time_) {
        return kOfxStatFailed;  // the host holds one frame per clip, at the render's time
    }
    // frames_needed_ is a flat list of first and last pairs. With {3, 5, 9, 9}, times 3 to 5 and
    // time 9 pass and time 7 fails. An empty list restricts nothing, and an odd last element is
    // ignored.
    if (!clip.frames_needed_.empty()) {
        bool needed = false;
        for (size_t i = 0; i + 1 < clip.frames_needed_.size(); i += 2) {
            needed = needed || (time >= clip.frames_needed_[i] && time <= clip.frames_needed_[i + 1]);
        }
        if (!needed) {
            return kOfxStatFailed;  // a frame the plug-in did not ask for
        }
    }
    const auto& image = *clip.image_;
    auto set = std::make_unique<PropertySet>(false);
    auto& p = *set;
    p.set_all_read_only();
    const auto& b = image.bounds;
    p.define(kOfxPropType, kOfxTypeImage);
    p.define(kOfxImagePropData, image.data);
    // These are the bounds of the possibly cropped image, so they can be smaller than the region
    // of definition set below.
    p.define_ints(kOfxImagePropBounds, {b.x1, b.y1, b.x2, b.y2});
    // The clip's region of definition, which a region-of-interest crop leaves whole.
    const Rect rod = covered({clip.rod_[0], clip.rod_[1], clip.rod_[2], clip.rod_[3]});
    p.define_ints(kOfxImagePropRegionOfDefinition, {rod.x1, rod.y1, rod.x2, rod.y2});
    // The narrowing relies on check_image, which has refused requested images whose rows exceed
    // INT_MAX bytes.
    p.define(kOfxImagePropRowBytes, static_cast<int>(image.row_bytes));
    p.define(kOfxImageEffectPropPixelDepth, image.depth);
    p.define(kOfxImageEffectPropComponents, image.components);
    p.define(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied);
    p.define(kOfxImagePropPixelAspectRatio, 1.0);
    p.define_doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    p.define(kOfxImagePropField, kOfxImageFieldNone);
    // Built from the clip and the time, such as "Source@12", so fetching the same frame twice
    // gives the same identifier.
    p.define(kOfxImagePropUniqueIdentifier, clip.name() + "@" + time_text(time));
    *out = handle_of(p);
    {
        auto& r = image_registry();
        std::lock_guard lock(r.mutex);
        // Each fetch gets an entry of its own, even for the same frame, and so has to be released
        // separately.
        r.owner[set.get()] = &clip;
    }
    // The clip takes ownership. Moving the unique_ptr leaves the set where it is on the heap, so
    // the handle already written to `out` stays valid until the release or the end of the render.
    clip.fetched_.push_back(std::move(set));
    return kOfxStatOK;
}

// Finds the clip through the registry, forgets the entry and destroys the property set. A handle
// that is not a property set, or is one that no clip handed out as an image, gives
// kOfxStatErrBadHandle.
int Suites::release_image(OfxPropertySetHandle handle) {
    auto* set = handles::get<PropertySet>(handle, handles::Kind::PropertySet);
    if (set == nullptr) {
        return kOfxStatErrBadHandle;
    }
    Clip* clip = nullptr;
    {
        auto& r = image_registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.owner.find(set);
        if (it == r.owner.end()) {
            return kOfxStatErrBadHandle;
        }
        clip = it->second;
        // Removed before the set is destroyed below, so the registry does not keep the address of
        // a dead set that a later allocation could reuse.
        r.owner.erase(it);
    }
    // This destroys the property set, so the pointer is good only for comparison here and the
    // plug-in's handle is dead afterwards. The pixels belong to the image and stay.
    std::erase_if(clip->fetched_, [&](const auto& p) { return p.get() == set; });
    return kOfxStatOK;
}

int Suites::region_of_definition(Clip& clip, OfxRectD* out) {
    *out = {clip.rod_[0], clip.rod_[1], clip.rod_[2], clip.rod_[3]};
    return kOfxStatOK;
}

// ---- rendering ----

namespace {

// Depths from the deepest, the order in which a host picks one a plug-in supports.
constexpr const char* kDepthsDeepestFirst[] = {kOfxBitDepthFloat, kOfxBitDepthHalf, kOfxBitDepthShort,
                                               kOfxBitDepthByte};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<double> doubles_of(const Rect& r) { return {double(r.x1), double(r.y1), double(r.x2), double(r.y2)}; }

// The pixels of `r` that a region in canonical coordinates covers (render scale 1, square pixels).
Rect covered(const std::vector<double>& region) {
    // Rounds outwards, so a partly covered pixel counts as covered: {0.4, 0, 9.1, 5} gives {0, 0,
    // 10, 5}. floor also moves negative values outwards, -0.5 to -1, where a bare cast would give
    // 0. The region must have four elements.
    return {static_cast<int>(std::floor(region[0])), static_cast<int>(std::floor(region[1])),
            static_cast<int>(std::ceil(region[2])), static_cast<int>(std::ceil(region[3]))};
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    // Rectangles that are apart or merely touch would give a zero or negative size. For x ranges 0
    // to 10 and 10 to 20 the result is a default Rect, which the callers test with empty().
    if (r.x2 <= r.x1 || r.y2 <= r.y1) {
        return {};
    }
    return r;
}

bool empty(const Rect& r) { return r.width() <= 0 || r.height() <= 0; }

// The start of pixel (x, y) of an image.
char* pixel_at(const ImageView& image, int x, int y) {
    // Row 0 in memory is the row at bounds.y1, and both offsets are counted from the corner of the
    // bounds. In an RGBA byte image that starts at x = 10, pixel 12 lies 2 * 4 = 8 bytes into its
    // row. The product is signed, so a negative row_bytes steps backwards. The pixel must lie
    // within the bounds, as nothing here checks it.
    return static_cast<char*>(image.data) + static_cast<long>(y - image.bounds.y1) * image.row_bytes +
           static_cast<long>(x - image.bounds.x1) * pixel_bytes(image);
}

// The same pixels, seen as an image of bounds `r` inside `image`.
ImageView cropped(const ImageView& image, const Rect& r) {
    // No pixels move: the view shares memory with `image` and keeps its row_bytes, which is what
    // skips the cropped-off part of each row. `r` must lie within the bounds of `image`.
    ImageView out = image;
    out.data = pixel_at(image, r.x1, r.y1);
    out.bounds = r;
    return out;
}

// Clears the pixels of `window` that lie outside `kept`.
void clear_outside(const ImageView& image, const Rect& window, const Rect& kept) {
    // Expects `window` inside the image and `kept` either inside `window` or empty. With a window
    // from x = 0 to 100 and 10 to 90 kept, each kept row loses 0 to 10 and 90 to 100; a row above
    // or below `kept`, or any row when it is empty, is cleared whole.
    const int bytes = pixel_bytes(image);
    for (int y = window.y1; y < window.y2; ++y) {
        const bool row_kept = !empty(kept) && y >= kept.y1 && y < kept.y2;
        if (!row_kept) {
            std::memset(pixel_at(image, window.x1, y), 0, static_cast<size_t>(window.width()) * bytes);
            continue;
        }
        if (kept.x1 > window.x1) {
            std::memset(pixel_at(image, window.x1, y), 0, static_cast<size_t>(kept.x1 - window.x1) * bytes);
        }
        if (window.x2 > kept.x2) {
            std::memset(pixel_at(image, kept.x2, y), 0, static_cast<size_t>(window.x2 - kept.x2) * bytes);
        }
    }
}

void copy_pixels(const ImageView& from, const ImageView& to, const Rect& r) {
    // The pixel size is taken from `to` alone, so both images must share depth and components;
    // render checks this before it copies.
    const size_t bytes = static_cast<size_t>(r.width()) * pixel_bytes(to);
    // Copies row by row because the two images may differ in stride and in bounds; each row is
    // located separately in its own image.
    for (int y = r.y1; y < r.y2; ++y) {
        std::memcpy(pixel_at(to, r.x1, y), pixel_at(from, r.x1, y), bytes);
    }
}

}  // namespace

// Sends an action for which a default reply is as good as success, and throws for other statuses.
// The status is returned because callers need the difference: on kOfxStatOK the plug-in has
// answered in `out`, while on a default reply the host's defaults stand.
int Instance::action(const char* name, PropertySet* in, PropertySet* out, ErrorKind kind) {
    const int status = plugin_.call(name, handle_of(*effect_), in, out, kind);
    if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
        throw HostError(kind, "plug-in " + plugin_.id() + " failed in " + name + ": " + status_name(status));
    }
    return status;
}

// Works out the layout of each clip: first the defaults for the given inputs, then the plug-in's
// own answer on top, checked against what it declared. The result is also written to the clips'
// properties. An input that is missing from `inputs` starts from a default ClipLayout.
std::map<std::string, ClipLayout> Instance::clip_preferences(const std::map<std::string, ClipLayout>& inputs) {
    const auto& d = descriptor().properties();
    const auto depths = d.get_strings(kOfxImageEffectPropSupportedPixelDepths);
    const auto host_depths = plugin_.host().properties().get_strings(kOfxImageEffectPropSupportedPixelDepths);
    auto supports = [&](const std::string& depth) {
        // The two lists are read differently: an empty plug-in list means no restriction, while a
        // depth must be named in the host's list to count.
        return (depths.empty() || listed(depths, depth)) && listed(host_depths, depth);
    };
    // Picks the deepest depth that plug-in and host support and that `among` accepts, and falls
    // back to float when none qualifies.
    auto deepest = [&](auto&& among) -> std::string {
        for (const char* depth : kDepthsDeepestFirst) {
            if (supports(depth) && among(depth)) {
                return depth;
            }
        }
        return kOfxBitDepthFloat;
    };
    // Both sides have to agree before clips may differ in depth; if either lacks the property's
    // support, one depth is shared.
    const bool multiple_depths =
        d.get_int(kOfxImageEffectPropSupportsMultipleClipDepths) != 0 &&
        plugin_.host().properties().get_int(kOfxImageEffectPropSupportsMultipleClipDepths) != 0;

    // The standard's defaults: an input keeps its layout where the plug-in takes it, else
    // the deepest depth and first components it takes; the output follows the inputs.
    std::map<std::string, ClipLayout> out;
    std::vector<std::string> input_depths;
    for (const auto& c : effect_->clips()) {
        if (c->name() == kOfxImageEffectOutputClipName) {
            continue;
        }
        const auto given = inputs.find(c->name());
        ClipLayout layout = given != inputs.end() ? given->second : ClipLayout{};
        if (!supports(layout.depth)) {
            layout.depth = deepest([](const char*) { return true; });
        }
        const auto components = c->properties().get_strings(kOfxImageEffectPropSupportedComponents);
        if (!components.empty() && !listed(components, layout.components)) {
            layout.components = components.front();
        }
        input_depths.push_back(layout.depth);
        out[c->name()] = layout;
    }
    ClipLayout output;
    // The output takes the deepest of the depths chosen for the inputs: byte and float inputs give
    // a float output. A generator without inputs gets the deepest depth it supports.
    output.depth = input_depths.empty() ? deepest([](const char*) { return true; })
                                        : deepest([&](const char* depth) { return listed(input_depths, depth); });
    if (const auto source = out.find(kOfxImageEffectSimpleSourceClipName); source != out.end()) {
        output.components = source->second.components;
    }
    if (auto* clip = effect_->clip(kOfxImageEffectOutputClipName)) {
        const auto components = clip->properties().get_strings(kOfxImageEffectPropSupportedComponents);
        if (!components.empty() && !listed(components, output.components)) {
            output.components = components.front();
        }
        out[kOfxImageEffectOutputClipName] = output;
    }
    // With a single shared depth the inputs follow the output's. A byte input beside a float one
    // is therefore expected as float, and render refuses it as byte unless unsupported layouts are
    // allowed.
    if (!multiple_depths) {
        for (auto& [name, layout] : out) {
            layout.depth = output.depth;
        }
    }

    // Filled with the defaults before the call, so whatever the plug-in leaves alone reads back as
    // the default. The per-clip names end in the clip's name, as in
    // "OfxImageClipPropDepth_Source".
    PropertySet answer(false);
    for (const auto& [name, layout] : out) {
        answer.define("OfxImageClipPropComponents_" + name, layout.components);
        answer.define("OfxImageClipPropDepth_" + name, layout.depth);
        answer.define("OfxImageClipPropPAR_" + name, layout.pixel_aspect);
    }
    answer.define(kOfxImageEffectPropFrameRate, effect_->properties().get_double(kOfxImageEffectPropFrameRate, 0, 24.0));
    answer.define(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    answer.define(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied);
    answer.define(kOfxImageClipPropContinuousSamples, 0);
    answer.define(kOfxImageEffectFrameVarying, 0);
    // Only kOfxStatOK means the plug-in has answered; after a default reply the layouts computed
    // above are used as they are.
    if (action(kOfxImageEffectActionGetClipPreferences, nullptr, &answer, ErrorKind::Plugin) == kOfxStatOK) {
        for (auto& [name, layout] : out) {
            const auto depth = answer.get_string("OfxImageClipPropDepth_" + name);
            const auto components = answer.get_string("OfxImageClipPropComponents_" + name);
            // The lookup cannot give null, because the keys of `out` were taken from this effect's
            // own clips.
            const auto supported = effect_->clip(name)->properties().get_strings(kOfxImageEffectPropSupportedComponents);
            if (!supports(depth)) {
                throw HostError(ErrorKind::Plugin, "plug-in " + plugin_.id() + " asked for " + depth + " images on clip " +
                                                       name + ", a depth it does not support");
            }
            if (!supported.empty() && !listed(supported, components)) {
                throw HostError(ErrorKind::Plugin, "plug-in " + plugin_.id() + " asked for " + components +
                                                       " images on clip " + name + ", which the clip does not take");
            }
            layout.depth = depth;
            layout.components = components;
            layout.pixel_aspect = answer.get_double("OfxImageClipPropPAR_" + name, 0, 1.0);
        }
        // The plug-in may have changed a single clip, so the one-depth rule has to be checked
        // again on its answer. Comparing each clip with the first one is enough.
        if (!multiple_depths) {
            for (const auto& [name, layout] : out) {
                if (layout.depth != out.begin()->second.depth) {
                    throw HostError(ErrorKind::Plugin, "plug-in " + plugin_.id() +
                                                           " asked for clips of different depths without supporting "
                                                           "multiple clip depths");
                }
            }
        }
        if (auto* clip = effect_->clip(kOfxImageEffectOutputClipName)) {
            clip->properties().define(kOfxImageEffectPropPreMultiplication,
                                      answer.get_string(kOfxImageEffectPropPreMultiplication, 0, kOfxImagePreMultiplied));
        }
    }
    // Done after a default reply too, so that the clips show the agreed layout before the plug-in
    // gets its next action.
    for (const auto& [name, layout] : out) {
        auto& p = effect_->clip(name)->properties();
        p.define(kOfxImageEffectPropPixelDepth, layout.depth);
        p.define(kOfxImageEffectPropComponents, layout.components);
        p.define(kOfxImagePropPixelAspectRatio, layout.pixel_aspect);
    }
    return out;
}

// Renders one window of one frame into the caller's output image. The steps build on one another:
// checks, clip preferences, images on the clips, region of definition, identity, regions of
// interest, frames needed, then the render action. Failures come out as HostError, and the local
// guards restore the clips and clear the uncovered pixels however the function is left.
void Instance::render(const RenderRequest& request) {
    // The clips carry the images of the current render, so one instance renders one request at a
    // time; others wait here.
    std::lock_guard lock(render_mutex_);
    for (const auto& [name, image] : request.images) {
        // clip() throws for a name the effect does not have, so the lookups by image name further
        // down can rely on the clip being there.
        check_image(clip(name), image);
    }
    const auto output = request.images.find(kOfxImageEffectOutputClipName);
    if (output == request.images.end()) {
        throw HostError(ErrorKind::Image, "no image for the Output clip");
    }
    for (const auto& c : effect_->clips()) {
        if (!request.images.contains(c->name()) && c->properties().get_int(kOfxImageClipPropOptional) == 0) {
            throw HostError(ErrorKind::Image, "no image for clip " + c->name());
        }
    }
    // Without a window the whole output is rendered. A window that is given must lie within the
    // output's bounds, because the clearing and copying below write to it without further checks.
    const Rect window = request.window.value_or(output->second.bounds);
    const Rect& ob = output->second.bounds;
    if (window.width() <= 0 || window.height() <= 0 || window.x1 < ob.x1 || window.y1 < ob.y1 || window.x2 > ob.x2 ||
        window.y2 > ob.y2) {
        throw HostError(ErrorKind::Usage, "the render window lies outside the output image");
    }

    // Images must come in the layout the clip preferences give their clip.
    std::map<std::string, ClipLayout> inputs;
    for (const auto& [name, image] : request.images) {
        if (name != kOfxImageEffectOutputClipName) {
            // Only depth and components are passed on; the pixel aspect keeps the default of
            // ClipLayout.
            inputs[name] = {image.depth, image.components};
        }
    }
    const auto layouts = clip_preferences(inputs);
    if (!options_.allow_unsupported_layouts) {
        for (const auto& [name, image] : request.images) {
            // at() finds an entry for each image: the names were checked against the clips above,
            // and clip_preferences returns a layout for each clip.
            const auto& want = layouts.at(name);
            if (image.depth != want.depth || image.components != want.components) {
                throw HostError(ErrorKind::Image, "clip " + name + " takes " + want.depth + " " + want.components +
                                                      " images here (the plug-in's clip preferences), not " +
                                                      image.depth + " " + image.components);
            }
        }
    }

    // On the CUDA road the plug-in sees device copies of the images.
    const auto cuda = cuda_mode(request.cuda);
    // Made at the first CUDA render and kept for later ones, so an instance that renders only on
    // the CPU does without it.
    if (cuda && !cuda_) {
        cuda_ = std::make_unique<CudaRoad>();
    }
    // Declared in this order so that the device images are destroyed first, while the scope is
    // still in force. The guards below are declared later still, so the clips drop their views
    // before the device memory goes.
    std::optional<CudaScope> scope;
    std::optional<DeviceImages> device;
    std::map<std::string, ImageView> images = request.images;
    if (cuda) {
        scope.emplace(*cuda_);
        device.emplace(cuda_->stream);
        for (auto& [name, image] : images) {
            // Only the local map is redirected to the device. request.images still holds the
            // caller's memory, which the identity copy, the final clear and the download use.
            image = device->upload(image);
        }
    }

    for (const auto& c : effect_->clips()) {
        auto& p = c->properties();
        const auto it = images.find(c->name());
        p.define(kOfxImageClipPropConnected, it != images.end() ? 1 : 0);
        // Ranges are valid for one render only; an entry left over from another frame would make
        // get_image refuse this one.
        c->frames_needed_.clear();
        if (it == images.end()) {
            continue;
        }
        const auto& image = it->second;
        p.define(kOfxImageEffectPropPixelDepth, image.depth);
        p.define(kOfxImageEffectPropComponents, image.components);
        p.define(kOfxImageClipPropUnmappedPixelDepth, image.depth);
        p.define(kOfxImageClipPropUnmappedComponents, image.components);
        const auto& b = image.bounds;
        // The region of definition starts out as the full image bounds and is not narrowed when
        // the image is cropped to a region of interest later.
        c->rod_[0] = b.x1;
        c->rod_[1] = b.y1;
        c->rod_[2] = b.x2;
        c->rod_[3] = b.y2;
        c->image_ = image;
        // get_image compares times exactly, so the plug-in has to ask for the very time it was
        // given.
        c->image_time_ = request.time;
    }
    // Whatever the plug-in did, the clips hold no image after the render.
    struct Cleanup {
        Instance& self;
        ~Cleanup() {
            for (const auto& c : self.effect_->clips()) {
                // Sets still in the list are images the plug-in fetched but did not release. The
                // count adds up over the renders of this instance.
                self.unreleased_images_ += static_cast<int>(c->fetched_.size());
                {
                    // The registry entries go before the sets are destroyed, so a late release
                    // finds no entry and gets a bad-handle status instead of reaching into a clip
                    // that has moved on.
                    auto& r = image_registry();
                    std::lock_guard lock(r.mutex);
                    for (const auto& set : c->fetched_) {
                        r.owner.erase(set.get());
                    }
                }
                c->fetched_.clear();
                c->image_.reset();
                c->frames_needed_.clear();
            }
        }
    } cleanup{*this};

    const std::vector<double> scale{request.render_scale, request.render_scale};

    // The output's region of definition; by default the Source's, else all inputs'.
    std::vector<double> rod;
    for (const auto& [name, image] : request.images) {
        if (name == kOfxImageEffectOutputClipName) {
            continue;
        }
        const auto r = doubles_of(image.bounds);
        // Source settles the matter and ends the loop; until it turns up, the regions are merged.
        // Inputs of {0, 0, 10, 10} and {5, 5, 20, 8} without a Source give {0, 0, 20, 10}.
        if (name == kOfxImageEffectSimpleSourceClipName || rod.empty()) {
            rod = r;
            if (name == kOfxImageEffectSimpleSourceClipName) {
                break;
            }
        } else {
            rod = {std::min(rod[0], r[0]), std::min(rod[1], r[1]), std::max(rod[2], r[2]), std::max(rod[3], r[3])};
        }
    }
    // A generator has no input to take a region from, so it gets the whole project.
    if (rod.empty()) {
        rod = {0.0, 0.0, options_.project_width, options_.project_height};
    }
    {
        PropertySet in(false);
        in.define(kOfxPropTime, request.time);
        in.define_doubles(kOfxImageEffectPropRenderScale, scale);
        PropertySet out(false);
        // The default goes into the answer first, so reading it back after a default reply gives
        // the same region again.
        out.define_doubles(kOfxImageEffectPropRegionOfDefinition, rod);
        action(kOfxImageEffectActionGetRegionOfDefinition, &in, &out, ErrorKind::Render);
        if (out.dimension(kOfxImageEffectPropRegionOfDefinition) == 4) {
            for (int i = 0; i < 4; ++i) {
                rod[static_cast<size_t>(i)] = out.get_double(kOfxImageEffectPropRegionOfDefinition, i);
            }
        }
    }
    auto* output_clip = effect_->clip(kOfxImageEffectOutputClipName);
    // Stored on the clip so that a region-of-definition query for the output during the later
    // actions gives the plug-in's own answer.
    std::copy(rod.begin(), rod.end(), output_clip->rod_);
    // Nothing is rendered outside the region of definition: a host shows black there.
    const Rect inside = intersect(window, covered(rod));
    struct Clear {
        const ImageView& image;
        const Rect& window;
        const Rect& inside;
        // Runs on each way out from here: early returns, errors and the normal end. On the CUDA
        // road the normal end comes after the download, so pixels brought back from the device
        // outside `inside` are cleared as well.
        ~Clear() { clear_outside(image, window, inside); }
    } clear{output->second, window, inside};
    // Nothing to render. As `inside` is empty, the guard above clears the whole window.
    if (empty(inside)) {
        return;
    }

    {
        PropertySet in(false);
        in.define(kOfxPropTime, request.time);
        in.define(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
        in.define_ints(kOfxImageEffectPropRenderWindow, {inside.x1, inside.y1, inside.x2, inside.y2});
        in.define_doubles(kOfxImageEffectPropRenderScale, scale);
        PropertySet out(false);
        out.define(kOfxPropName, "");
        out.define(kOfxPropTime, request.time);
        // kOfxStatOK means that the output equals a clip the plug-in names, and the host copies it
        // without a render action; a default reply means that a real render is needed.
        if (action(kOfxImageEffectActionIsIdentity, &in, &out, ErrorKind::Render) == kOfxStatOK) {
            const auto name = out.get_string(kOfxPropName);
            // Looks among the caller's images, not the device copies, so the copy below works the
            // same with and without CUDA.
            const auto from = request.images.find(name);
            if (from == request.images.end() || name == kOfxImageEffectOutputClipName) {
                throw HostError(ErrorKind::Render, "plug-in " + plugin_.id() + " is an identity of clip \"" + name +
                                                       "\", which has no image");
            }
            if (out.get_double(kOfxPropTime) != request.time) {
                throw HostError(ErrorKind::Render, "plug-in " + plugin_.id() + " is an identity of clip " + name +
                                                       " at time " + time_text(out.get_double(kOfxPropTime)) +
                                                       "; the host holds frame " + time_text(request.time) + " only");
            }
            // copy_pixels moves raw bytes and converts nothing, so the two layouts have to match.
            if (from->second.depth != output->second.depth || from->second.components != output->second.components) {
                throw HostError(ErrorKind::Render, "plug-in " + plugin_.id() + " is an identity of clip " + name +
                                                       ", whose images differ in layout from the output's");
            }
            // The source may be smaller than the area to fill. With `inside` from x = 0 to 100 and
            // a source from 0 to 60, columns 0 to 60 are copied and 60 to 100 cleared.
            const Rect copied = intersect(inside, from->second.bounds);
            clear_outside(output->second, inside, copied);
            if (!empty(copied)) {
                copy_pixels(from->second, output->second, copied);
            }
            return;
        }
    }

    {
        // Each input's region of interest; a plug-in that takes tiles gets only that much.
        PropertySet in(false);
        in.define(kOfxPropTime, request.time);
        in.define_doubles(kOfxImageEffectPropRenderScale, scale);
        in.define_doubles(kOfxImageEffectPropRegionOfInterest, doubles_of(inside));
        PropertySet out(false);
        for (const auto& c : effect_->clips()) {
            if (c->name() != kOfxImageEffectOutputClipName) {
                // The default is that each input is needed over the same area that is rendered. A
                // plug-in that looks at neighbouring pixels, such as a blur, answers with a larger
                // region.
                out.define_doubles(kOfxImageClipPropRoI_ + c->name(), doubles_of(inside));
            }
        }
        action(kOfxImageEffectActionGetRegionsOfInterest, &in, &out, ErrorKind::Render);
        const bool tiles = descriptor().properties().get_int(kOfxImageEffectPropSupportsTiles, 0, 1) != 0;
        for (const auto& c : effect_->clips()) {
            // Cropping needs the consent of both the plug-in and the clip; otherwise the clip
            // keeps its full image whatever region was asked for.
            if (!tiles || !c->image_ || c->name() == kOfxImageEffectOutputClipName ||
                c->properties().get_int(kOfxImageEffectPropSupportsTiles, 0, 1) == 0) {
                continue;
            }
            const auto name = std::string(kOfxImageClipPropRoI_) + c->name();
            if (out.dimension(name) != 4) {
                continue;
            }
            std::vector<double> roi(4);
            for (int i = 0; i < 4; ++i) {
                roi[static_cast<size_t>(i)] = out.get_double(name, i);
            }
            // A region may reach past the image, and a crop must not: -5 to 105 on an image that
            // covers 0 to 1920 becomes 0 to 105.
            const Rect r = intersect(covered(roi), c->image_->bounds);
            if (empty(r)) {
                // After this get_image fails for the clip, just as it does for a clip that was
                // given no image.
                c->image_.reset();  // nothing of it is needed
            } else {
                c->image_ = cropped(*c->image_, r);
            }
        }
    }

    // Without temporal access this step is skipped and frames_needed_ stays empty, which get_image
    // takes as no restriction.
    if (descriptor().properties().get_int(kOfxImageEffectPropTemporalClipAccess) != 0) {
        PropertySet in(false);
        in.define(kOfxPropTime, request.time);
        PropertySet out(false);
        for (const auto& c : effect_->clips()) {
            if (c->name() != kOfxImageEffectOutputClipName) {
                out.define_doubles(kOfxImageClipPropFrameRange_ + c->name(), {request.time, request.time});
            }
        }
        action(kOfxImageEffectActionGetFramesNeeded, &in, &out, ErrorKind::Render);
        for (const auto& c : effect_->clips()) {
            if (c->name() != kOfxImageEffectOutputClipName) {
                for (const auto& v : out.property(kOfxImageClipPropFrameRange_ + c->name()).values) {
                    // The ranges are stored flat, first and last in turn, the form get_image
                    // reads. The default of the current time twice lets just that frame through.
                    c->frames_needed_.push_back(std::get<double>(v));
                }
            }
        }
    }

    PropertySet in(false);
    in.define(kOfxPropTime, request.time);
    in.define(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    in.define_ints(kOfxImageEffectPropRenderWindow, {inside.x1, inside.y1, inside.x2, inside.y2});
    in.define_doubles(kOfxImageEffectPropRenderScale, scale);
    in.define(kOfxImageEffectPropSequentialRenderStatus, 0);
    in.define(kOfxImageEffectPropInteractiveRenderStatus, request.interactive ? 1 : 0);
    in.define(kOfxImageEffectPropRenderQualityDraft, 0);
    // These two properties appear only on a host that offers GPU rendering. The stream goes along
    // only with a CUDA render, when the image pointers refer to device memory.
    if (plugin_.host().options().gpu_render) {
        in.define(kOfxImageEffectPropCudaEnabled, cuda ? 1 : 0);
        if (cuda) {
            in.define(kOfxImageEffectPropCudaStream, cuda_->stream);
        }
    }
    // Called directly and not through action(), because a default reply is no success here: a
    // plug-in that did not handle the render has written no pixels.
    const int status = plugin_.call(kOfxImageEffectActionRender, handle_of(*effect_), &in, nullptr, ErrorKind::Render);
    if (status != kOfxStatOK) {
        throw HostError(ErrorKind::Render, "plug-in " + plugin_.id() + " failed to render frame " +
                                               time_text(request.time) + ": " + status_name(status));
    }
    if (cuda) {
        // Brings the device copy of the output back into the caller's image. It is reached only
        // after a successful render, and the Clear guard runs after it.
        device->download(images.at(kOfxImageEffectOutputClipName), output->second);
    }
}

// Null until the first CUDA render has created the stream.
const void* Instance::cuda_stream() const { return cuda_ ? cuda_->stream : nullptr; }

// Compares the request with what host and plug-in can do and returns `asked` unchanged, or throws
// a usage error. "true" allows both roads and "needed" only CUDA; any other value allows only the
// CPU. The host does not switch roads on its own.
bool Instance::cuda_mode(bool asked) const {
    const auto supported = descriptor().properties().get_string(kOfxImageEffectPropCudaRenderSupported, 0, "false");
    if (asked && !plugin_.host().options().cuda) {
        throw HostError(ErrorKind::Usage, "a CUDA render needs a host made with HostOptions::cuda");
    }
    if (asked && supported != "true" && supported != "needed") {
        throw HostError(ErrorKind::Usage, "plug-in " + plugin_.id() + " does not render with CUDA");
    }
    if (!asked && supported == "needed") {
        throw HostError(ErrorKind::Usage, "plug-in " + plugin_.id() + " renders only with CUDA");
    }
    return asked;
}

// render does not send the sequence actions itself, so a caller that wants them puts
// begin_sequence and end_sequence around its renders with the same range.
void Instance::begin_sequence(double first, double last) {
    sequence(kOfxImageEffectActionBeginSequenceRender, first, last);
}

void Instance::end_sequence(double first, double last) { sequence(kOfxImageEffectActionEndSequenceRender, first, last); }

// Both sequence actions take the same arguments and differ only in name. The range is inclusive
// and is stepped one frame at a time.
void Instance::sequence(const char* action, double first, double last) {
    PropertySet in(false);
    in.define_doubles(kOfxImageEffectPropFrameRange, {first, last});
    in.define(kOfxImageEffectPropFrameStep, 1.0);
    in.define(kOfxPropIsInteractive, 0);
    in.define_doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    in.define(kOfxImageEffectPropSequentialRenderStatus, 0);
    in.define(kOfxImageEffectPropInteractiveRenderStatus, 0);
    const int status = plugin_.call(action, handle_of(*effect_), &in, nullptr, ErrorKind::Render);
    if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
        throw HostError(ErrorKind::Render,
                        "plug-in " + plugin_.id() + " failed in " + action + ": " + status_name(status));
    }
}

// ---- messages and logs ----

void Instance::post(Message message) { messages_.push(std::move(message)); }
std::vector<Message> Instance::messages() const { return messages_.items(); }
void Instance::clear_messages() { messages_.clear(); }
void Instance::record(EditEvent event) { edit_log_.push(std::move(event)); }
std::vector<EditEvent> Instance::edit_log() const { return edit_log_.items(); }
void Instance::clear_edit_log() { edit_log_.clear(); }

// ---- overlay ----

Overlay& Instance::overlay() {
    // The overlay is made on first use. If its constructor throws, overlay_ stays empty and the
    // next call tries again.
    if (!overlay_) {
        void* entry = descriptor().properties().get_pointer(kOfxImageEffectPluginPropOverlayInteractV1);
        if (entry == nullptr) {
            throw HostError(ErrorKind::Usage, "plug-in " + plugin_.id() + " has no overlay interact");
        }
        overlay_.reset(new Overlay(*this, entry));
    }
    return *overlay_;
}

// Follows the interact's life cycle: a descriptor handle is described first, and then a second
// handle becomes the instance that receives the events. If either step throws, the destructor does
// not run, so no destroy action goes to an interact that was not created.
Overlay::Overlay(Instance& instance, void* entry) : instance_(instance), entry_(entry) {
    descriptor_ = std::make_unique<Handle>();
    descriptor_->properties.define(kOfxInteractPropHasAlpha, 0);
    descriptor_->properties.define(kOfxInteractPropBitDepth, 8);
    if (!send(kOfxActionDescribeInteract, descriptor_.get(), nullptr)) {
        // A default reply to describe is acceptable.
    }
    handle_ = std::make_unique<Handle>();
    auto& p = handle_->properties;
    // This is how the interact finds the effect it belongs to, and through it the parameters it
    // draws or edits.
    p.define(kOfxPropEffectInstance, static_cast<void*>(handle_of(instance.effect())));
    p.define(kOfxPropInstanceData, static_cast<void*>(nullptr));
    p.define_doubles(kOfxInteractPropPixelScale, {1.0, 1.0});
    p.define_doubles(kOfxInteractPropBackgroundColour, {0.0, 0.0, 0.0});
    p.define_doubles(kOfxInteractPropSuggestedColour, {1.0, 1.0, 1.0});
    p.define(kOfxInteractPropHasAlpha, 0);
    p.define(kOfxInteractPropBitDepth, 8);
    p.define(kOfxInteractPropSlaveToParam, PropType::String);
    p.set_read_only({kOfxPropType, kOfxPropEffectInstance, kOfxInteractPropPixelScale,
                     kOfxInteractPropBackgroundColour, kOfxInteractPropSuggestedColour, kOfxInteractPropHasAlpha,
                     kOfxInteractPropBitDepth});
    send(kOfxActionCreateInstanceInteract, handle_.get(), nullptr);
}

// The handles are members and outlive this body, so the plug-in can still read its properties
// during the destroy action. An exception leaving a destructor would end the program, so a failure
// is swallowed.
Overlay::~Overlay() {
    try {
        send(kOfxActionDestroyInstanceInteract, handle_.get(), nullptr);
    } catch (const HostError&) {
        // The interact is gone either way.
    }
}

// Events go to the instance handle; only the constructor addresses the descriptor handle.
bool Overlay::send(const char* action, PropertySet* in) { return send(action, handle_.get(), in); }

// Calls the interact entry point and turns its status into three outcomes: true when the plug-in
// handled the action, false for a default reply, and HostError for anything else.
bool Overlay::send(const char* action, Handle* handle, PropertySet* in) {
    auto* entry = reinterpret_cast<OfxPluginEntryPoint*>(entry_);
    const auto& id = instance_.plugin().id();
    // Marks the host as current on this thread for the length of the call, so a message posted
    // without a handle can be traced to it. The destructor runs on the throwing paths too.
    const ScopedHost scope(instance_.plugin().host());
    int status = kOfxStatOK;
    try {
        status = entry(action, handle, in != nullptr ? handle_of(*in) : nullptr, nullptr);
    } catch (const std::exception& e) {
        throw HostError(ErrorKind::Plugin, "overlay of " + id + " threw an exception in " + action + ": " + e.what());
    } catch (...) {
        // Also catches what is not a std::exception, so that callers have to deal with HostError
        // only.
        throw HostError(ErrorKind::Plugin, "overlay of " + id + " threw an exception in " + action);
    }
    if (status == kOfxStatOK) {
        return true;
    }
    if (status == kOfxStatReplyDefault) {
        return false;
    }
    throw HostError(ErrorKind::Plugin, "overlay of " + id + " failed in " + action + ": " + status_name(status));
}

namespace {

// The arguments every interact event carries.
void event_args(PropertySet& in, Effect& effect, double time) {
    // The handle of the effect, not of the interact, which travels as the entry point's handle
    // argument.
    in.define(kOfxPropEffectInstance, static_cast<void*>(handle_of(effect)));
    in.define(kOfxPropTime, time);
    in.define_doubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
    in.define_doubles(kOfxInteractPropPixelScale, {1.0, 1.0});
    in.define_doubles(kOfxInteractPropBackgroundColour, {0.0, 0.0, 0.0});
}

}  // namespace

// Shared by the three pen events. The result says whether the plug-in handled the event, as in
// send.
bool Overlay::pen(const char* action, double x, double y, double time) {
    PropertySet in(false);
    event_args(in, instance_.effect(), time);
    in.define_doubles(kOfxInteractPropPenPosition, {x, y});
    // With a pixel scale of 1 the viewport position is the canonical position rounded to whole
    // pixels: 10.6 becomes 11 and -0.6 becomes -1.
    in.define_ints(kOfxInteractPropPenViewportPosition, {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
    // Pressure is full for each pen event, motion and release included.
    in.define(kOfxInteractPropPenPressure, 1.0);
    return send(action, &in);
}

bool Overlay::focus(const char* action, double time) {
    PropertySet in(false);
    event_args(in, instance_.effect(), time);
    return send(action, &in);
}

bool Overlay::pen_down(double x, double y, double time) { return pen(kOfxInteractActionPenDown, x, y, time); }
bool Overlay::pen_motion(double x, double y, double time) { return pen(kOfxInteractActionPenMotion, x, y, time); }
bool Overlay::pen_up(double x, double y, double time) { return pen(kOfxInteractActionPenUp, x, y, time); }
bool Overlay::gain_focus(double time) { return focus(kOfxInteractActionGainFocus, time); }
bool Overlay::lose_focus(double time) { return focus(kOfxInteractActionLoseFocus, time); }

// Reads a running total kept by the instance handle. The counter is atomic, so this can be called
// while a plug-in thread asks for a redraw.
int Overlay::redraw_requests() const { return handle_->redraws; }

}  // namespace korvanta::ofxhost
