#pragma once

/// A headless OpenFX image-effect host.
///
/// `Host` loads bundles (dlopen of Contents/Linux-x86-64/NAME.ofx) and implements the
/// host's suites; `Plugin` is one image effect of a bundle, loaded and described in each
/// context it supports; `Instance` is one use of it, with its clips and parameters, the
/// drivers a user's edits and the overlay's pen would send, and renders from host memory.
/// Objects must not outlive the object that made them (Host > Plugin > Instance > Overlay).
///
/// The host is as strict as the standard: descriptor, instance, clip, parameter and
/// interact property sets hold exactly the properties the standard defines for them, so a
/// plug-in that sets any other name gets kOfxStatErrUnknown, as on a real host; one that
/// writes a property the standard makes read-only for it (the host's, a clip instance's, an
/// image's, an action's arguments in, a parameter instance's script name, ...) gets
/// kOfxStatErrValue and the value stays.
///
/// Host modes: a test plays one of the hosts a plug-in meets by making its Host from
/// `host_options(mode)` (or by setting the HostOptions switches itself):
///
///     Host host(host_options(HostMode::NoStrChoice));
///
///   Standard              string choices, keyframes, the GPU render properties (no CUDA)
///   Cuda                  as Standard, and renders may take the CUDA road
///   NoStrChoice           "OfxParamHostPropSupportsStrChoice" 0: string-choice parameters
///                         cannot be defined
///   NoCuda                no GPU render extension: its properties exist nowhere
///   NoKeyframes           the keyframe calls answer kOfxStatErrMissingHostFeature
///   NoOptionalProperties  no GPU render properties, no spatial awareness, no host overlay
///                         handles, no thumbnail flag
///   FixedDefaults         parameter values start from the described defaults when the instance
///                         is made and never follow a default changed later (as hosts built on
///                         the standard's host support library do)
///   Minimal               all of the restrictions above at once
///
/// To run a test in every mode, parametrise it over `all_host_modes()`;
/// `host_mode_name` gives each a name for the test's label. korvanta-render takes the same
/// names with --host-mode.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvanta/ofxhost/param.h"
#include "korvanta/ofxhost/property_set.h"

namespace korvanta::ofxhost {

/// What went wrong, so that callers can tell failures apart.
enum class ErrorKind {
    Bundle,  ///< no bundle, no binary, no entry points, no such plug-in
    Plugin,  ///< the plug-in failed or threw in an action other than render
    Usage,   ///< a request the plug-in or host cannot take (unknown parameter, bad value)
    Image,   ///< an image the clip cannot take (layout, size, missing)
    Render,  ///< the render action failed or threw
};

class HostError : public std::runtime_error {
public:
    HostError(ErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

/// The name of an OpenFX status code ("kOfxStatErrValue"), or its number.
std::string status_name(int status);

struct Rect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
    bool operator==(const Rect&) const = default;
};

/// Pixels owned by the caller, described as an OpenFX image: `data` is the pixel at
/// (bounds.x1, bounds.y1), the bottom-left one; rows go up by `row_bytes` (may be negative).
struct ImageView {
    void* data = nullptr;
    Rect bounds;
    long row_bytes = 0;
    std::string depth = "OfxBitDepthFloat";
    std::string components = "OfxImageComponentRGBA";
};

/// A float RGBA image in host memory, bottom row first; rows may carry padding bytes.
class FloatImage {
public:
    FloatImage(int width, int height, int row_padding_bytes = 0);
    int width() const { return width_; }
    int height() const { return height_; }
    long row_bytes() const { return row_bytes_; }
    float* pixel(int x, int y);
    const float* pixel(int x, int y) const;
    ImageView view();

private:
    int width_, height_;
    long row_bytes_;
    std::vector<unsigned char> bytes_;
};

/// An image of any depth and components the host takes, in host memory, bottom row first,
/// zero-filled; rows may carry padding bytes.
class HostImage {
public:
    HostImage(int width, int height, std::string depth = "OfxBitDepthFloat",
              std::string components = "OfxImageComponentRGBA", int row_padding_bytes = 0);
    int width() const { return width_; }
    int height() const { return height_; }
    long row_bytes() const { return row_bytes_; }
    const std::string& depth() const { return depth_; }
    const std::string& components() const { return components_; }
    /// Bytes of one pixel.
    int pixel_bytes() const { return pixel_bytes_; }
    void* row(int y);
    const void* row(int y) const;
    ImageView view();

private:
    int width_, height_;
    std::string depth_, components_;
    int pixel_bytes_;
    long row_bytes_;
    std::vector<unsigned char> bytes_;
};

/// The depth and components of a clip's images, and their pixel aspect ratio.
struct ClipLayout {
    std::string depth = "OfxBitDepthFloat";
    std::string components = "OfxImageComponentRGBA";
    double pixel_aspect = 1.0;
    bool operator==(const ClipLayout&) const = default;
};

/// What a plug-in reports through the progress suite.
struct ProgressEvent {
    enum class Kind { Start, Update, End };
    Kind kind;
    std::string label;      ///< of Start
    double fraction = 0.0;  ///< of Update, 0 to 1
};

struct Message {
    std::string type;  ///< "OfxMessageError", "OfxMessageWarning", ...
    std::string id;
    std::string text;  ///< formatted by the host from the plug-in's format and arguments
};

/// One entry of an instance's log of parameter edits made by the plug-in.
struct EditEvent {
    enum class Kind { Begin, End, Set };
    Kind kind;
    std::string name;  ///< edit-block name (Begin) or parameter name (Set)
    bool operator==(const EditEvent&) const = default;
};

/// A list that several threads append to.
template <typename T>
class SharedLog {
public:
    void push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    std::vector<T> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> items_;
};

/// One instance-changed action the host sent.
struct ChangeEvent {
    std::string name;    ///< parameter or clip
    std::string reason;  ///< "OfxChangeUserEdited", "OfxChangePluginEdited", "OfxChangeTime"
    int depth = 0;       ///< 0 for the host's own, 1 and more for those nested in a plug-in's edit
    bool operator==(const ChangeEvent&) const = default;
};

class Host;
class Instance;
class Plugin;
struct Bundle;

/// A clip of a descriptor or an instance.
class Clip {
public:
    explicit Clip(std::string name);
    /// The instance of a descriptor; `thumbnail_flag` adds the host extension's thumbnail flag.
    Clip(const Clip& descriptor, bool thumbnail_flag = true);
    Clip& operator=(const Clip&) = delete;
    ~Clip();
    const std::string& name() const { return name_; }
    PropertySet& properties() { return properties_; }
    const PropertySet& properties() const { return properties_; }

private:
    friend class Instance;
    friend struct Suites;
    std::string name_;
    PropertySet properties_;
    // Render-time state: the one image the clip holds and the images handed out.
    std::optional<ImageView> image_;
    double image_time_ = 0.0;
    // The region of definition clipGetRegionOfDefinition answers.
    double rod_[4] = {0.0, 0.0, 0.0, 0.0};
    // The frames-needed answer, as first, last pairs; empty when not asked.
    std::vector<double> frames_needed_;
    std::vector<std::unique_ptr<PropertySet>> fetched_;
};

/// An image-effect handle: a descriptor (describe, describe-in-context) or an instance.
class Effect {
public:
    Effect(Host& host, Instance* instance);
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    ~Effect();
    PropertySet& properties() { return properties_; }
    const PropertySet& properties() const { return properties_; }
    ParamSet& params() { return params_; }
    const ParamSet& params() const { return params_; }
    const std::vector<std::unique_ptr<Clip>>& clips() const { return clips_; }
    Clip* clip(const std::string& name) const;
    Clip* add_clip(std::unique_ptr<Clip> clip);
    Instance* instance() const { return instance_; }
    Host& host() const { return host_; }

private:
    Host& host_;
    Instance* instance_;
    PropertySet properties_;
    ParamSet params_;
    std::vector<std::unique_ptr<Clip>> clips_;
};

struct HostOptions {
    std::string name = "com.korvanta.ofxhost";  ///< "OfxPropName"
    std::string label = "Korvanta headless host";
    /// Report "OfxParamPropHasHostOverlayHandle" on 2-D position parameters.
    bool host_overlay_handles = false;
    /// Pose as a CUDA host: renders may then run from device memory of the CUDA stand-in
    /// on a stream of the host's. Needs gpu_render.
    bool cuda = false;
    /// Know the GPU render extension: its capability properties on the host, descriptors
    /// and instances, and "OfxImageEffectPropCudaEnabled" in render arguments.
    bool gpu_render = true;
    /// Support string-choice parameters; without, defining one fails with kOfxStatErrUnknown.
    bool str_choice = true;
    /// Support keyframes; without, the keyframe calls (and setting a value at a time) answer
    /// kOfxStatErrMissingHostFeature and parameters hold one value.
    bool keyframes = true;
    /// Define the properties a conforming host may leave out: spatial awareness, host overlay
    /// handles ("OfxParamPropHasHostOverlayHandle" and its companion), the thumbnail flag.
    bool optional_properties = true;
    /// An instance's parameter that nothing has set follows its current default, also one the
    /// plug-in changes after the instance exists. Without, each value is fixed to the described
    /// default when the instance is made.
    bool defaults_follow = true;
};

enum class HostMode { Standard, Cuda, NoStrChoice, NoCuda, NoKeyframes, NoOptionalProperties, FixedDefaults, Minimal };

/// The options of a mode (see the top of this header).
HostOptions host_options(HostMode mode);
/// Every mode, Standard first.
const std::vector<HostMode>& all_host_modes();
/// "standard", "cuda", "no-str-choice", "no-cuda", "no-keyframes", "no-optional-properties",
/// "fixed-defaults", "minimal".
std::string host_mode_name(HostMode mode);
/// The mode of a name of host_mode_name; nullopt for another name.
std::optional<HostMode> parse_host_mode(const std::string& name);

class Host {
public:
    explicit Host(HostOptions options = {});
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();

    /// The host property set the plug-in reads; tests may change it before loading.
    PropertySet& properties() { return properties_; }
    const HostOptions& options() const { return options_; }

    /// Loads the image effect `id` from the bundle at `bundle` (the NAME.ofx.bundle
    /// folder). An empty id takes the bundle's only image effect.
    Plugin& load(const std::filesystem::path& bundle, const std::string& id = {});
    /// Loads `id` from the first bundle that has it in OFX_PLUGIN_PATH, then /usr/OFX/Plugins.
    Plugin& load_from_search_path(const std::string& id);

    /// The suite a plug-in's fetchSuite would get (null when the host has none).
    static const void* suite(const char* name, int version);

    /// Messages posted with no instance handle (during load or describe).
    std::vector<Message> messages() const;

private:
    friend struct Suites;
    friend class Plugin;
    friend class Instance;
    void post(const void* handle, Message message);
    Bundle& open_bundle(const std::filesystem::path& bundle);

    HostOptions options_;
    PropertySet properties_;
    void* ofx_host_;  // the OfxHost record handed to setHost
    std::vector<std::unique_ptr<Bundle>> bundles_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    SharedLog<Message> messages_;
};

struct InstanceOptions {
    /// Parameters the instance leaves out, as a host that lacks them would.
    std::set<std::string> omit_params;
    double project_width = 1920.0;
    double project_height = 1080.0;
    /// The frames of the effect on the time line (the time-line suite's bounds).
    double first_frame = 0.0;
    double last_frame = 0.0;
    /// Let images reach clips whose descriptors do not list their depth or components.
    bool allow_unsupported_layouts = false;
    /// Values a saved project restores: set before the instance is created, no change sent.
    std::map<std::string, Value> saved_values;
};

class Plugin {
public:
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    ~Plugin();

    const std::string& id() const { return id_; }
    unsigned version_major() const { return major_; }
    unsigned version_minor() const { return minor_; }
    const std::filesystem::path& bundle_path() const;
    Host& host() const { return host_; }
    /// The descriptor filled by describe.
    const Effect& descriptor() const { return *descriptor_; }
    /// The supported contexts, each described.
    std::vector<std::string> contexts() const;
    /// The descriptor filled by describe-in-context; throws for a context not supported.
    const Effect& context(const std::string& context) const;
    /// Describe and every describe-in-context as JSON, properties in definition order.
    std::string describe_json() const;

    /// Creates an instance; an empty context takes "OfxImageEffectContextFilter" when
    /// supported, else the first one.
    std::unique_ptr<Instance> create_instance(const std::string& context = {}, InstanceOptions options = {});

private:
    friend class Host;
    friend class Instance;
    Plugin(Host& host, Bundle& bundle, const void* record);
    void load_and_describe();
    /// Runs an action; a thrown exception becomes a HostError of `kind`.
    int call(const char* action, const void* handle, PropertySet* in, PropertySet* out, ErrorKind kind) const;

    Host& host_;
    Bundle& bundle_;
    const void* record_;  // the OfxPlugin
    std::string id_;
    unsigned major_ = 0, minor_ = 0;
    bool loaded_ = false;
    std::unique_ptr<Effect> descriptor_;
    std::map<std::string, std::unique_ptr<Effect>> contexts_;
    std::vector<std::string> context_order_;
};

struct RenderRequest {
    double time = 0.0;
    std::optional<Rect> window;  ///< default: the output image's bounds
    double render_scale = 1.0;
    std::map<std::string, ImageView> images;  ///< by clip name; "Output" is required
    /// Render on the CUDA road: the host copies the images into device memory, passes them
    /// with its stream and copies the output back. Needs HostOptions::cuda.
    bool cuda = false;
    /// "OfxImageEffectPropInteractiveRenderStatus": the frame is for a viewer, not a final render.
    bool interactive = false;
};

class Overlay;
struct CudaRoad;

class Instance {
public:
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance();

    Plugin& plugin() const { return plugin_; }
    const std::string& context() const { return context_; }
    Effect& effect() { return *effect_; }
    /// What the plug-in described for this instance's context.
    const Effect& descriptor() const { return plugin_.context(context_); }

    // Parameters.
    bool has_param(const std::string& name) const;
    /// Throws HostError (Usage) for a name the instance does not have.
    Param& param(const std::string& name) const;
    /// The value at the instance's current time. Spatial doubles are in canonical
    /// coordinates here, also those the plug-in reads and writes normalised (the older
    /// normalised double types) and those whose default it gave normalised.
    Value value(const std::string& name) const;
    Value value_at(const std::string& name, double time) const;
    /// The timeline's current time, at which "current value" reads are taken.
    void set_time(double time) { time_ = time; }
    double time() const { return time_; }
    /// Sets a value as the user would (a key at `time` when given) and sends the change.
    void user_edit(const std::string& name, const Value& value, std::optional<double> time = {});
    /// Presses a push button.
    void press(const std::string& name);
    /// Sends an instance-changed action for `name` with `reason` (e.g. "OfxChangeTime").
    void notify_changed(const std::string& name, const std::string& reason, double time);

    // Clips.
    Clip& clip(const std::string& name) const;

    /// Renders one frame from host memory as a host does: clip preferences, region of
    /// definition, identity, regions of interest, frames needed (temporal plug-ins), then
    /// render. Images must have the layout the clip preferences give their clip (see
    /// clip_preferences), unless InstanceOptions::allow_unsupported_layouts. Pixels of the
    /// window outside the region of definition are cleared; an identity copies its clip.
    /// A plug-in that supports tiles gets each input cropped to its region of interest.
    /// Throws HostError on failure.
    void render(const RenderRequest& request);
    /// Sends the clip-preferences action for inputs of the given layouts (by clip name) and
    /// returns the layout of every clip, Output included, with the plug-in's answers applied
    /// over the standard's defaults.
    std::map<std::string, ClipLayout> clip_preferences(const std::map<std::string, ClipLayout>& inputs);
    /// Receives the plug-in's progress reports; returning false asks it to stop.
    void set_progress_listener(std::function<bool(const ProgressEvent&)> listener);
    void begin_sequence(double first, double last);
    void end_sequence(double first, double last);

    std::vector<Message> messages() const;
    void clear_messages();
    std::vector<EditEvent> edit_log() const;
    void clear_edit_log();
    /// The instance-changed actions sent, in order.
    std::vector<ChangeEvent> changes() const { return changes_.items(); }
    void clear_changes() { changes_.clear(); }
    /// The stream the CUDA road renders on; null before the first CUDA render.
    const void* cuda_stream() const;
    /// Images the plug-in fetched and did not release, over all renders.
    int unreleased_images() const { return unreleased_images_; }

    /// The overlay interact, described and created on first use; throws when the
    /// plug-in declares none.
    Overlay& overlay();

private:
    friend class Host;
    friend class Plugin;
    friend struct Suites;
    Instance(Plugin& plugin, const std::string& context, InstanceOptions options);
    void normalise_defaults();
    void post(Message message);
    void record(EditEvent event);
    /// A value the plug-in set: logs it and sends the nested instance-changed action.
    void plugin_changed(Param& param, double time);
    void send_changed(const std::string& type, const std::string& name, const std::string& reason, double time);
    void check_image(const Clip& clip, const ImageView& image) const;
    /// Runs an effect action whose OK and default replies both pass; throws HostError of
    /// `kind` for any other status.
    int action(const char* name, PropertySet* in, PropertySet* out, ErrorKind kind);
    bool progress(const ProgressEvent& event);
    void sequence(const char* action, double first, double last);
    /// Whether a render asked for the CUDA road takes it; throws when it cannot.
    bool cuda_mode(bool asked) const;

    Plugin& plugin_;
    std::string context_;
    InstanceOptions options_;
    std::unique_ptr<Effect> effect_;
    double time_ = 0.0;
    bool created_ = false;
    int unreleased_images_ = 0;
    std::mutex render_mutex_;  // one frame at a time per instance
    SharedLog<Message> messages_;
    SharedLog<EditEvent> edit_log_;
    SharedLog<ChangeEvent> changes_;
    std::unique_ptr<Overlay> overlay_;
    std::unique_ptr<CudaRoad> cuda_;  // made on the first CUDA render
    std::mutex progress_mutex_;
    std::function<bool(const ProgressEvent&)> progress_;
};

/// The overlay interact of one instance. Pen positions are canonical coordinates.
class Overlay {
public:
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    ~Overlay();

    /// Each returns whether the interact handled the event.
    bool pen_down(double x, double y, double time = 0.0);
    bool pen_motion(double x, double y, double time = 0.0);
    bool pen_up(double x, double y, double time = 0.0);
    bool gain_focus(double time = 0.0);
    bool lose_focus(double time = 0.0);
    /// Redraws the interact asked for.
    int redraw_requests() const;

    struct Handle;  ///< an interact handle (descriptor or instance), opaque to callers

private:
    friend class Instance;
    friend struct Suites;
    Overlay(Instance& instance, void* entry);
    bool pen(const char* action, double x, double y, double time);
    bool focus(const char* action, double time);
    bool send(const char* action, PropertySet* in);
    bool send(const char* action, Handle* handle, PropertySet* in);

    Instance& instance_;
    void* entry_;
    std::unique_ptr<Handle> descriptor_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace korvanta::ofxhost
