/*
 * Loads OpenFX bundles, describes their plug-ins and builds the property sets through which host
 * and plug-in see each other. Host::load opens a bundle, picks a plug-in record and wraps it in a
 * Plugin, which runs setHost, load, describe and describe-in-context in that order;
 * create_instance then works from the described contexts. Plugin::call wraps the plug-in's entry
 * point: it makes the host current on the thread and turns exceptions into HostError. Effects and
 * clips register their addresses as live handles, and a message finds its host through such a
 * handle or through the thread's current host.
 */
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "handles.h"
#include "host_internal.h"
#include "ofxStatusNames.h"

namespace korvanta::ofxhost {

namespace fs = std::filesystem;

std::string status_name(int status) {
    // A null name means the status is unknown; its number is shown instead, as in "status 1234".
    const char* name = ofxStatusName(status);
    return name ? name : "status " + std::to_string(status);
}

// ---- images ----

namespace {

// Checked before anything is allocated: a negative size must not become a huge allocation.
long checked_row_bytes(int width, int height, int row_padding_bytes) {
    // The sign of the padding is tested before the remainder, because sizeof makes that an
    // unsigned division. Padding in whole floats keeps the floats of each row aligned.
    if (width < 0 || height < 0 || row_padding_bytes < 0 || row_padding_bytes % sizeof(float) != 0) {
        throw std::invalid_argument("bad image size");
    }
    // Four float channels a pixel: width 10 with 8 bytes of padding gives 10 * 16 + 8 = 168. The
    // width is widened to long before the multiplication, so a large one does not overflow int.
    return static_cast<long>(width) * 4 * static_cast<long>(sizeof(float)) + row_padding_bytes;
}

}  // namespace

FloatImage::FloatImage(int width, int height, int row_padding_bytes)
    : width_(width), height_(height), row_bytes_(checked_row_bytes(width, height, row_padding_bytes)),
      bytes_(static_cast<size_t>(row_bytes_) * static_cast<size_t>(height), 0) {}

float* FloatImage::pixel(int x, int y) {
    // The row offset counts bytes and 4 * x counts floats, so the cast has to come between them:
    // with rows of 168 bytes, pixel(2, 1) lies 168 + 32 = 200 bytes in. The caller keeps x and y
    // inside the image.
    return reinterpret_cast<float*>(bytes_.data() + static_cast<size_t>(y) * static_cast<size_t>(row_bytes_)) + 4 * x;
}

const float* FloatImage::pixel(int x, int y) const {
    return reinterpret_cast<const float*>(bytes_.data() + static_cast<size_t>(y) * static_cast<size_t>(row_bytes_)) +
           4 * x;
}

// The view borrows the buffer, so it must not be used after the image is gone. Depth and
// components keep the defaults of ImageView.
ImageView FloatImage::view() {
    ImageView v;
    v.data = bytes_.data();
    v.bounds = {0, 0, width_, height_};
    v.row_bytes = row_bytes_;
    return v;
}

namespace {

int checked_pixel_bytes(const std::string& depth, const std::string& components) {
    ImageView layout;
    layout.depth = depth;
    layout.components = components;
    // A view with just its layout filled in is enough for pixel_bytes, which gives 0 for a pair it
    // does not know. Throwing on 0 keeps a useless row size from being worked out later.
    const int bytes = pixel_bytes(layout);
    if (bytes == 0) {
        throw std::invalid_argument("unknown image layout " + depth + " " + components);
    }
    return bytes;
}

}  // namespace

HostImage::HostImage(int width, int height, std::string depth, std::string components, int row_padding_bytes)
    : width_(width), height_(height), depth_(std::move(depth)), components_(std::move(components)),
      pixel_bytes_(checked_pixel_bytes(depth_, components_)) {
    // Tested before the sizes are cast to size_t, where a negative number would turn into a huge
    // one. Unlike in FloatImage, the padding need not be a multiple of the size of a float.
    if (width < 0 || height < 0 || row_padding_bytes < 0) {
        throw std::invalid_argument("bad image size");
    }
    row_bytes_ = static_cast<long>(width) * pixel_bytes_ + row_padding_bytes;
    bytes_.assign(static_cast<size_t>(row_bytes_) * static_cast<size_t>(height), 0);
}

void* HostImage::row(int y) { return bytes_.data() + static_cast<size_t>(y) * static_cast<size_t>(row_bytes_); }

const void* HostImage::row(int y) const {
    return bytes_.data() + static_cast<size_t>(y) * static_cast<size_t>(row_bytes_);
}

ImageView HostImage::view() {
    ImageView v;
    v.data = bytes_.data();
    v.bounds = {0, 0, width_, height_};
    v.row_bytes = row_bytes_;
    v.depth = depth_;
    v.components = components_;
    return v;
}

// ---- clips and effects ----

Clip::Clip(std::string name) : name_(std::move(name)), properties_(false) {
    // The set was made with plugin_may_create false, so the names defined here are the ones a
    // plug-in can set on a clip descriptor; another name fails with kOfxStatErrUnknown. The labels
    // start out as the clip's name.
    properties_.define(kOfxPropType, kOfxTypeClip);
    properties_.define(kOfxPropName, name_);
    properties_.define(kOfxPropLabel, name_);
    properties_.define(kOfxPropShortLabel, name_);
    properties_.define(kOfxPropLongLabel, name_);
    // Has a type but no values yet, so a plug-in that sets index 0 appends the first one.
    properties_.define(kOfxImageEffectPropSupportedComponents, PropType::String);
    properties_.define(kOfxImageEffectPropTemporalClipAccess, 0);
    properties_.define(kOfxImageClipPropOptional, 0);
    properties_.define(kOfxImageClipPropFieldExtraction, kOfxImageFieldDoubled);
    properties_.define(kOfxImageClipPropIsMask, 0);
    properties_.define(kOfxImageEffectPropSupportsTiles, 1);
    properties_.set_read_only({kOfxPropType, kOfxPropName});
    handles::add(this, handles::Kind::Clip);
}

// Starts from the descriptor's properties as the plug-in left them, then adds the state that
// belongs to an instance.
Clip::Clip(const Clip& descriptor, bool thumbnail_flag)
    : name_(descriptor.name_), properties_(descriptor.properties_) {
    // The first component type the plug-in listed becomes the clip's type, mapped and unmapped
    // alike: a list of Alpha and RGBA gives Alpha, and an empty list gives RGBA.
    const auto components = descriptor.properties_.get_string(kOfxImageEffectPropSupportedComponents, 0,
                                                               kOfxImageComponentRGBA);
    if (thumbnail_flag) {
        properties_.define(kOfxImageClipPropThumbnail, 0);
    }
    properties_.define(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
    properties_.define(kOfxImageEffectPropComponents, components);
    properties_.define(kOfxImageClipPropUnmappedPixelDepth, kOfxBitDepthFloat);
    properties_.define(kOfxImageClipPropUnmappedComponents, components);
    properties_.define(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied);
    properties_.define(kOfxImagePropPixelAspectRatio, 1.0);
    properties_.define(kOfxImageEffectPropFrameRate, 24.0);
    properties_.define_doubles(kOfxImageEffectPropFrameRange, {0.0, 0.0});
    properties_.define(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    properties_.define(kOfxImageClipPropConnected, 1);
    properties_.define(kOfxImageClipPropContinuousSamples, 0);
    properties_.define_doubles(kOfxImageEffectPropUnmappedFrameRange, {0.0, 0.0});
    properties_.define(kOfxImageEffectPropUnmappedFrameRate, 24.0);
    properties_.set_all_read_only();  // a clip instance's properties are all the host's
    handles::add(this, handles::Kind::Clip);
}

// From here on a lookup of this address as a clip finds nothing, so a handle that a plug-in has
// kept is refused rather than followed.
Clip::~Clip() { handles::remove(this, handles::Kind::Clip); }

Effect::Effect(Host& host, Instance* instance) : host_(host), instance_(instance), properties_(false) {
    // A descriptor passes a null instance, which leaves its parameters without an owner.
    params_.set_owner(instance);
    params_.host_overlay_handles = host.options().host_overlay_handles;
    // Points into the host, so the host has to outlive this effect and its parameters.
    params_.host_options = &host.options();
    handles::add(this, handles::Kind::Effect);
}

Effect::~Effect() { handles::remove(this, handles::Kind::Effect); }

Clip* Effect::clip(const std::string& name) const {
    for (const auto& c : clips_) {
        if (c->name() == name) {
            return c.get();
        }
    }
    return nullptr;
}

Clip* Effect::add_clip(std::unique_ptr<Clip> clip) {
    // A second clip of the same name is refused: the list stays as it was, and the clip passed in
    // is destroyed on return. The lookup needs "this->" because the parameter hides the method.
    if (this->clip(clip->name()) != nullptr) {
        return nullptr;
    }
    clips_.push_back(std::move(clip));
    return clips_.back().get();
}

// ---- host ----

namespace {
// One per thread, so calls into plug-ins of different hosts on different threads do not disturb
// each other.
thread_local Host* t_current_host = nullptr;
}

Host* current_host() { return t_current_host; }
// Keeps the previous host, so scopes can nest: if a call for host A leads to one for host B, A is
// current again once B's scope ends. Scopes must therefore end in the reverse order on the thread
// that made them.
ScopedHost::ScopedHost(Host& host) : saved_(t_current_host) { t_current_host = &host; }
ScopedHost::~ScopedHost() { t_current_host = saved_; }

// Each mode changes a few of the default options. Minimal combines what the other restricting
// modes switch off, so an option added for a new restricting mode belongs there as well.
HostOptions host_options(HostMode mode) {
    HostOptions o;
    switch (mode) {
    case HostMode::Standard: break;
    case HostMode::Cuda: o.cuda = true; break;
    case HostMode::NoStrChoice: o.str_choice = false; break;
    case HostMode::NoCuda: o.gpu_render = false; break;
    case HostMode::NoKeyframes: o.keyframes = false; break;
    // Leaves out the GPU render properties too, not just those under optional_properties.
    case HostMode::NoOptionalProperties:
        o.gpu_render = false;
        o.optional_properties = false;
        break;
    case HostMode::FixedDefaults: o.defaults_follow = false; break;
    case HostMode::Minimal:
        o.defaults_follow = false;
        o.gpu_render = false;
        o.str_choice = false;
        o.keyframes = false;
        o.optional_properties = false;
        break;
    }
    return o;
}

namespace {

struct ModeName {
    HostMode mode;
    const char* name;
};

// Serves the list of modes, the names and the parser alike. A mode without a row here would be
// missing from all_host_modes, print as "unknown" and not parse.
constexpr ModeName kModeNames[] = {
    {HostMode::Standard, "standard"},
    {HostMode::Cuda, "cuda"},
    {HostMode::NoStrChoice, "no-str-choice"},
    {HostMode::NoCuda, "no-cuda"},
    {HostMode::NoKeyframes, "no-keyframes"},
    {HostMode::NoOptionalProperties, "no-optional-properties"},
    {HostMode::FixedDefaults, "fixed-defaults"},
    {HostMode::Minimal, "minimal"},
};

// The capability properties of the GPU render extension, on hosts, descriptors and instances.
constexpr const char* kGpuCapabilities[] = {
    kOfxImageEffectPropCudaRenderSupported,   kOfxImageEffectPropCudaStreamSupported,
    kOfxImageEffectPropOpenCLRenderSupported, kOfxImageEffectPropMetalRenderSupported,
    kOfxImageEffectPropOpenGLRenderSupported,
};

}  // namespace

const std::vector<HostMode>& all_host_modes() {
    // Built on the first call, in table order; the language makes this initialisation safe when
    // several threads arrive at once.
    static const std::vector<HostMode> modes = [] {
        std::vector<HostMode> out;
        for (const auto& m : kModeNames) {
            out.push_back(m.mode);
        }
        return out;
    }();
    return modes;
}

std::string host_mode_name(HostMode mode) {
    for (const auto& m : kModeNames) {
        if (m.mode == mode) {
            return m.name;
        }
    }
    return "unknown";
}

// The match is exact, including case: "cuda" gives HostMode::Cuda, while "CUDA" gives nullopt.
std::optional<HostMode> parse_host_mode(const std::string& name) {
    for (const auto& m : kModeNames) {
        if (name == m.name) {
            return m.mode;
        }
    }
    return std::nullopt;
}

Host::Host(HostOptions options) : options_(std::move(options)), properties_(false) {
    // The CUDA properties are defined below just for hosts with gpu_render, so without it a
    // plug-in could not be told that CUDA is on.
    if (options_.cuda && !options_.gpu_render) {
        throw std::invalid_argument("a CUDA host needs the GPU render extension (HostOptions::gpu_render)");
    }
    auto& p = properties_;
    // The flag also covers the properties defined after it. It binds the suite calls of a plug-in,
    // not define, which is the host's own way in.
    p.set_all_read_only();  // the host describes itself; a plug-in only reads
    p.define(kOfxPropType, kOfxTypeImageEffectHost);
    p.define(kOfxPropName, options_.name);
    p.define(kOfxPropLabel, options_.label);
    p.define_ints(kOfxPropVersion, {1, 0, 0});
    p.define(kOfxPropVersionLabel, "1.0");
    p.define(kOfxPropAPIVersion, PropType::Int, {PropValue(1), PropValue(4)});
    p.define(kOfxImageEffectHostPropIsBackground, 0);
    p.define(kOfxImageEffectPropSupportsOverlays, 1);
    p.define(kOfxImageEffectPropSupportsMultiResolution, 0);
    p.define(kOfxImageEffectPropSupportsTiles, 0);
    p.define(kOfxImageEffectPropTemporalClipAccess, 0);
    p.define_strings(kOfxImageEffectPropSupportedComponents,
                     {kOfxImageComponentRGBA, kOfxImageComponentRGB, kOfxImageComponentAlpha});
    p.define_strings(kOfxImageEffectPropSupportedContexts,
                     {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral});
    p.define_strings(kOfxImageEffectPropSupportedPixelDepths,
                     {kOfxBitDepthFloat, kOfxBitDepthHalf, kOfxBitDepthShort, kOfxBitDepthByte});
    // Each clip's images are made to the depth asked for, so depths may differ between clips.
    p.define(kOfxImageEffectPropSupportsMultipleClipDepths, 1);
    p.define(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
    p.define(kOfxImageEffectPropSetableFrameRate, 0);
    p.define(kOfxImageEffectPropSetableFielding, 0);
    p.define(kOfxImageEffectInstancePropSequentialRender, 0);
    p.define(kOfxParamHostPropSupportsCustomInteract, 0);
    // The keyframes option governs booleans and choices; custom, string, string-choice and
    // parametric animation are reported as 0 whatever the options say.
    const int animates = options_.keyframes ? 1 : 0;
    p.define(kOfxParamHostPropSupportsCustomAnimation, 0);
    p.define(kOfxParamHostPropSupportsStringAnimation, 0);
    p.define(kOfxParamHostPropSupportsBooleanAnimation, animates);
    p.define(kOfxParamHostPropSupportsChoiceAnimation, animates);
    p.define(kOfxParamHostPropSupportsStrChoice, options_.str_choice ? 1 : 0);
    p.define(kOfxParamHostPropSupportsStrChoiceAnimation, 0);
    p.define(kOfxParamHostPropSupportsParametricAnimation, 0);
    p.define(kOfxParamHostPropMaxParameters, -1);
    p.define(kOfxParamHostPropMaxPages, 0);
    p.define_ints(kOfxParamHostPropPageRowColumnCount, {0, 0});
    p.define(kOfxPropHostOSHandle, static_cast<void*>(nullptr));
    p.define(kOfxImageEffectHostPropNativeOrigin, kOfxHostNativeOriginBottomLeft);
    p.define(kOfxImageEffectPropRenderQualityDraft, 0);
    // Without the extension these names are absent rather than "false", so a plug-in that asks
    // gets kOfxStatErrUnknown. Code that reads them has to allow for both answers.
    if (options_.gpu_render) {
        for (const char* name : kGpuCapabilities) {
            p.define(name, "false");
        }
        // Replaces the "false" from the loop. OpenCL, Metal and OpenGL stay "false" even when CUDA
        // is on.
        p.define(kOfxImageEffectPropCudaRenderSupported, options_.cuda ? "true" : "false");
        p.define(kOfxImageEffectPropCudaStreamSupported, options_.cuda ? "true" : "false");
    }
    // Plug-ins receive this address in setHost and may keep it, so it stays the same until the
    // destructor has unloaded them. It refers to properties_, which lives as long as the host.
    ofx_host_ = new OfxHost{handle_of(properties_), &Suites::fetch};
}

Host::~Host() {
    // Instances are gone by now (they must not outlive the host); unload each plug-in.
    plugins_.clear();
    // Libraries stay mapped (RTLD_NODELETE): plug-ins keep static state that a later
    // host in the same process may load again.
    for (auto& b : bundles_) {
        dlclose(b->library);
    }
    // Comes after the plug-ins are cleared, because their unload action may still use this struct.
    delete static_cast<OfxHost*>(ofx_host_);
}

// Uses the same lookup that plug-ins get through OfxHost, so a caller here sees the suites a
// plug-in would.
const void* Host::suite(const char* name, int version) { return Suites::fetch(nullptr, name, version); }

std::vector<Message> Host::messages() const { return messages_.items(); }

void Host::post(const void* handle, Message message) {
    // A live instance keeps its own messages. A descriptor has no instance, so its messages go to
    // the host's list, as do those with a null, stale or foreign handle.
    if (auto* e = handles::get<Effect>(handle, handles::Kind::Effect); e != nullptr && e->instance() != nullptr) {
        e->instance()->post(std::move(message));
        return;
    }
    messages_.push(std::move(message));
}

void Suites::post(const void* handle, Message message) {
    // The message suite has no host argument: find the host through the handle, else
    // through the one host whose plug-in is talking (any of them keeps the message).
    if (auto* e = handles::get<Effect>(handle, handles::Kind::Effect)) {
        e->host().post(handle, std::move(message));
        return;
    }
    if (auto* i = handles::get<Overlay::Handle>(handle, handles::Kind::Interact)) {
        // An interact is not an effect itself but names one in its properties. That handle is
        // checked again, since the effect may be gone; if it is, the search goes on to the current
        // host.
        auto* effect_handle = i->properties.get_pointer(kOfxPropEffectInstance);
        if (auto* e = handles::get<Effect>(effect_handle, handles::Kind::Effect)) {
            e->host().post(effect_handle, std::move(message));
            return;
        }
    }
    // When no host is current on this thread either, the message is dropped.
    if (auto* host = current_host()) {
        host->post(nullptr, std::move(message));
    }
}

Bundle& Host::open_bundle(const fs::path& bundle_path) {
    std::error_code ec;
    // Resolves links and ".." so that two spellings of one path find the same open bundle. On an
    // error the path comes back empty and the directory test below refuses it.
    const auto path = fs::weakly_canonical(bundle_path, ec);
    for (auto& b : bundles_) {
        if (b->path == path) {
            return *b;
        }
    }
    if (!fs::is_directory(path, ec)) {
        throw HostError(ErrorKind::Bundle, "no OpenFX bundle at " + bundle_path.string());
    }
    // NAME.ofx.bundle holds Contents/Linux-x86-64/NAME.ofx.
    const auto folder = path.filename().string();
    const std::string suffix = ".bundle";
    // The length test refuses a folder called just ".bundle", which would leave no name for the
    // binary.
    if (folder.size() <= suffix.size() || !folder.ends_with(suffix)) {
        throw HostError(ErrorKind::Bundle,
                        "not an OpenFX bundle (the folder name must end in .ofx.bundle): " + path.string());
    }
    // Drops the 7 characters of ".bundle": Blur.ofx.bundle gives Contents/Linux-x86-64/Blur.ofx.
    const auto binary = path / "Contents" / "Linux-x86-64" / folder.substr(0, folder.size() - suffix.size());
    if (!fs::is_regular_file(binary, ec)) {
        throw HostError(ErrorKind::Bundle, "bundle " + path.string() + " has no binary " + binary.string());
    }
    // Clears an older error, so that the text read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes a missing function show up here instead of in the middle of a render.
    // RTLD_LOCAL keeps the exports of one bundle, which have the same names in every bundle, from
    // serving another library's lookups.
    void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        const char* why = dlerror();
        throw HostError(ErrorKind::Bundle,
                        "cannot load " + binary.string() + ": " + (why != nullptr ? why : "unknown error"));
    }
    auto b = std::make_unique<Bundle>();
    b->path = path;
    b->binary = binary;
    b->library = library;
    b->number_of_plugins = reinterpret_cast<int (*)()>(dlsym(library, "OfxGetNumberOfPlugins"));
    b->get_plugin = reinterpret_cast<OfxPlugin* (*)(int)>(dlsym(library, "OfxGetPlugin"));
    // A bundle is kept only once both functions are found, so image_effects can call them without
    // a test.
    if (b->number_of_plugins == nullptr || b->get_plugin == nullptr) {
        dlclose(library);
        throw HostError(ErrorKind::Bundle, binary.string() + " is not an OpenFX plug-in: it does not export " +
                                               (b->number_of_plugins == nullptr ? "OfxGetNumberOfPlugins"
                                                                                : "OfxGetPlugin"));
    }
    bundles_.push_back(std::move(b));
    // The list holds pointers, so this reference stays valid when more bundles are opened; a
    // Plugin keeps it for its whole life.
    return *bundles_.back();
}

namespace {

// The image-effect plug-ins of a bundle, by identifier.
std::vector<std::pair<std::string, OfxPlugin*>> image_effects(const Bundle& b) {
    std::vector<std::pair<std::string, OfxPlugin*>> out;
    int n = 0;
    try {
        n = b.number_of_plugins();
    } catch (...) {
        // An exception from the plug-in's code becomes a Bundle error, a kind that the search path
        // passes over.
        throw HostError(ErrorKind::Bundle, b.binary.string() + ": OfxGetNumberOfPlugins threw an exception");
    }
    for (int i = 0; i < n; ++i) {
        OfxPlugin* p = nullptr;
        try {
            p = b.get_plugin(i);
        } catch (...) {
            throw HostError(ErrorKind::Bundle, b.binary.string() + ": OfxGetPlugin threw an exception");
        }
        // The null tests come first because the comparisons read the fields. Records of another
        // API or API version are skipped without an error, so the result may be empty even when
        // the bundle reports plug-ins.
        if (p == nullptr || p->pluginApi == nullptr || p->pluginIdentifier == nullptr || p->mainEntry == nullptr ||
            std::string_view(p->pluginApi) != kOfxImageEffectPluginApi ||
            p->apiVersion != kOfxImageEffectPluginApiVersion) {
            continue;
        }
        out.emplace_back(p->pluginIdentifier, p);
    }
    return out;
}

}  // namespace

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) {
        out += (out.empty() ? "" : ", ") + s;
    }
    // An empty list reads "none" in the error messages; the items a and b read "a, b".
    return out.empty() ? "none" : out;
}

Plugin& Host::load(const fs::path& bundle_path, const std::string& id) {
    auto& bundle = open_bundle(bundle_path);
    const auto effects = image_effects(bundle);
    std::vector<std::string> ids;
    for (const auto& [name, record] : effects) {
        ids.push_back(name);
    }
    const OfxPlugin* record = nullptr;
    if (id.empty()) {
        // Without an id the choice must be unambiguous: a bundle with no image effect fails here
        // just like one with two.
        if (effects.size() != 1) {
            throw HostError(ErrorKind::Bundle, "bundle " + bundle.path.string() + " has " +
                                                   std::to_string(effects.size()) +
                                                   " image effects; choose one with its id: " + join(ids));
        }
        record = effects.front().second;
    } else {
        for (const auto& [name, r] : effects) {
            if (name == id) {
                record = r;
            }
        }
        if (record == nullptr) {
            throw HostError(ErrorKind::Bundle, "bundle " + bundle.path.string() + " has no image effect " + id +
                                                   " (it has: " + join(ids) + ")");
        }
    }
    for (auto& p : plugins_) {
        // The record's address identifies a plug-in, so loading it again returns the same Plugin
        // and does not describe it a second time.
        if (p->record_ == record) {
            return *p;
        }
    }
    auto plugin = std::unique_ptr<Plugin>(new Plugin(*this, bundle, record));
    // Runs before the plug-in joins the list. If it throws, the Plugin is destroyed here, which
    // sends the unload action if the load had succeeded, and a later load starts afresh.
    plugin->load_and_describe();
    plugins_.push_back(std::move(plugin));
    return *plugins_.back();
}

Plugin& Host::load_from_search_path(const std::string& id) {
    std::vector<fs::path> folders;
    // These folders go before the standard one, so a plug-in found in them wins over one with the
    // same id in /usr/OFX/Plugins. Empty entries are skipped: "/a::/b" gives /a and /b.
    if (const char* env = std::getenv("OFX_PLUGIN_PATH"); env != nullptr) {
        std::stringstream list(env);
        std::string item;
        while (std::getline(list, item, ':')) {
            if (!item.empty()) {
                folders.emplace_back(item);
            }
        }
    }
    folders.emplace_back("/usr/OFX/Plugins");
    std::vector<std::string> seen;
    for (const auto& folder : folders) {
        std::error_code ec;
        std::vector<fs::path> bundles;
        // An entry may be a bundle itself or a folder of bundles. Of a folder only the direct
        // children are tried, and one that does not exist counts as empty.
        if (folder.filename().string().ends_with(".ofx.bundle")) {
            bundles.push_back(folder);
        } else {
            // increment(ec), not ++: a folder that fails mid-listing ends its listing, not the search.
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code entry_ec;
                if (it->is_directory(entry_ec) && it->path().filename().string().ends_with(".ofx.bundle")) {
                    bundles.push_back(it->path());
                }
            }
        }
        // A directory is listed in no particular order; sorting makes the choice between two
        // bundles with the same id repeatable. It is done folder by folder, so the order of the
        // path still comes first.
        std::sort(bundles.begin(), bundles.end());
        for (const auto& b : bundles) {
            try {
                for (const auto& [name, record] : image_effects(open_bundle(b))) {
                    if (name == id) {
                        // The bundle is already open at this point, so load finds it again by its
                        // path.
                        return load(b, id);
                    }
                    seen.push_back(name);
                }
            } catch (const HostError& e) {
                // The load above runs inside this try too: a plug-in with the right id that fails
                // to load or describe raises a Plugin error, which ends the search instead of
                // letting a later bundle take its place.
                if (e.kind() != ErrorKind::Bundle) {
                    throw;
                }
                // A broken bundle elsewhere on the path does not hide the one asked for.
            }
        }
    }
    throw HostError(ErrorKind::Bundle,
                    "no image effect " + id + " in OFX_PLUGIN_PATH or /usr/OFX/Plugins (found: " + join(seen) + ")");
}

// ---- plug-ins ----

Plugin::Plugin(Host& host, Bundle& bundle, const void* record)
    : host_(host), bundle_(bundle), record_(record) {
    const auto* r = static_cast<const OfxPlugin*>(record);
    id_ = r->pluginIdentifier;
    major_ = r->pluginVersionMajor;
    minor_ = r->pluginVersionMinor;
}

Plugin::~Plugin() {
    // Set only after a successful load action, so a plug-in whose load failed gets no unload. The
    // status of the unload is ignored, and its exceptions stop here because a destructor must not
    // throw.
    if (loaded_) {
        try {
            call(kOfxActionUnload, nullptr, nullptr, nullptr, ErrorKind::Plugin);
        } catch (const HostError&) {
            // Unload failing leaves nothing the host could clean up.
        }
    }
}

const fs::path& Plugin::bundle_path() const { return bundle_.path; }

int Plugin::call(const char* action, const void* handle, PropertySet* in, PropertySet* out, ErrorKind kind) const {
    const auto* r = static_cast<const OfxPlugin*>(record_);
    // Lets a message that the plug-in posts without a usable handle during this call find its
    // host.
    const ScopedHost scope(host_);
    if (in != nullptr) {
        // The mark stays on the caller's set after the call; the host can still change it through
        // define.
        in->set_all_read_only();  // an action's arguments in are the host's
    }
    try {
        // A missing set is passed as a null handle. The status goes back unjudged, because what
        // counts as a failure depends on the action.
        return r->mainEntry(action, handle, in != nullptr ? handle_of(*in) : nullptr,
                            out != nullptr ? handle_of(*out) : nullptr);
    } catch (const std::exception& e) {
        throw HostError(kind, "plug-in " + id_ + " threw an exception in " + action + ": " + e.what());
    } catch (...) {
        throw HostError(kind, "plug-in " + id_ + " threw an exception in " + action);
    }
}

namespace {

// The properties the standard defines on an effect descriptor, at their defaults.
void define_descriptor_properties(PropertySet& p, const std::string& id, const fs::path& bundle,
                                  const HostOptions& options) {
    // An effect's set takes no new names from a plug-in, so this list settles what a plug-in can
    // set on its descriptor. Each value is also what a reset restores.
    p.define(kOfxPropType, kOfxTypeImageEffect);
    p.set_read_only({kOfxPropType});
    p.define(kOfxPropLabel, id);
    p.define(kOfxPropShortLabel, id);
    p.define(kOfxPropLongLabel, id);
    p.define_strings(kOfxPropIcon, {"", ""});
    p.define_ints(kOfxPropVersion, {0});
    p.define(kOfxPropVersionLabel, "");
    p.define(kOfxPropPluginDescription, "");
    p.define(kOfxPluginPropFilePath, bundle.string());
    p.define(kOfxImageEffectPluginPropGrouping, "");
    // Empty until the plug-in fills it in its describe action; load_and_describe refuses a plug-in
    // that leaves it empty.
    p.define(kOfxImageEffectPropSupportedContexts, PropType::String);
    p.define(kOfxImageEffectPropSupportedPixelDepths, PropType::String);
    p.define(kOfxImageEffectPluginPropSingleInstance, 0);
    p.define(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderInstanceSafe);
    p.define(kOfxImageEffectPluginPropHostFrameThreading, 1);
    p.define(kOfxImageEffectPluginPropOverlayInteractV1, static_cast<void*>(nullptr));
    p.define(kOfxImageEffectPluginPropOverlayInteractV2, static_cast<void*>(nullptr));
    p.define(kOfxImageEffectPropSupportsMultiResolution, 1);
    p.define(kOfxImageEffectPropSupportsTiles, 1);
    p.define(kOfxImageEffectPropTemporalClipAccess, 0);
    p.define(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 1);
    p.define(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
    p.define(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
    p.define(kOfxImageEffectPropClipPreferencesSlaveParam, PropType::String);
    // When the option is off the name is missing, so a plug-in that sets it gets
    // kOfxStatErrUnknown. The GPU properties below follow the same pattern and match those on the
    // host.
    if (options.optional_properties) {
        p.define(kOfxImageEffectPropNoSpatialAwareness, "false");
    }
    if (options.gpu_render) {
        for (const char* name : kGpuCapabilities) {
            p.define(name, "false");
        }
    }
}

// The status of a describe-like action: OK or a default reply pass, anything else fails.
void check(int status, const std::string& id, const char* action) {
    if (status != kOfxStatOK && status != kOfxStatReplyDefault) {
        throw HostError(ErrorKind::Plugin, "plug-in " + id + " failed in " + action + ": " + status_name(status));
    }
}

}  // namespace

void Plugin::load_and_describe() {
    const auto* r = static_cast<const OfxPlugin*>(record_);
    try {
        // Comes before the load action, in which a plug-in may already fetch suites through this
        // pointer.
        if (r->setHost != nullptr) {
            r->setHost(static_cast<OfxHost*>(host_.ofx_host_));
        }
    } catch (...) {
        throw HostError(ErrorKind::Plugin, "plug-in " + id_ + " threw an exception in setHost");
    }
    check(call(kOfxActionLoad, nullptr, nullptr, nullptr, ErrorKind::Plugin), id_, kOfxActionLoad);
    // From here the destructor owes the plug-in an unload, also when one of the steps below
    // throws.
    loaded_ = true;

    // The null instance marks a descriptor, so messages about it end up in the host's list.
    descriptor_ = std::make_unique<Effect>(host_, nullptr);
    define_descriptor_properties(descriptor_->properties(), id_, bundle_.path, host_.options());
    check(call(kOfxActionDescribe, handle_of(*descriptor_), nullptr, nullptr, ErrorKind::Plugin), id_,
          kOfxActionDescribe);

    const auto supported = descriptor_->properties().get_strings(kOfxImageEffectPropSupportedContexts);
    if (supported.empty()) {
        throw HostError(ErrorKind::Plugin, "plug-in " + id_ + " declares no context");
    }
    for (const auto& context : supported) {
        // A context that is listed twice is described once.
        if (contexts_.contains(context)) {
            continue;
        }
        auto described = std::make_unique<Effect>(host_, nullptr);
        // Each context gets an effect of its own that starts with the properties set in describe.
        // What the plug-in adds or changes for one context therefore shows neither in another nor
        // in the base descriptor.
        described->properties() = descriptor_->properties();
        PropertySet in(false);
        in.define(kOfxImageEffectPropContext, context);
        check(call(kOfxImageEffectActionDescribeInContext, handle_of(*described), &in, nullptr, ErrorKind::Plugin),
              id_, kOfxImageEffectActionDescribeInContext);
        // The map serves lookups, while context_order_ keeps the plug-in's own order for listings
        // and for the default in create_instance. Both are filled together, after the action has
        // succeeded, so each name in one is in the other.
        contexts_[context] = std::move(described);
        context_order_.push_back(context);
    }
}

std::vector<std::string> Plugin::contexts() const { return context_order_; }

const Effect& Plugin::context(const std::string& context) const {
    const auto it = contexts_.find(context);
    // Names the supported contexts in the error and reports it as Usage, because the request was
    // wrong and not the plug-in.
    if (it == contexts_.end()) {
        throw HostError(ErrorKind::Usage,
                        "plug-in " + id_ + " does not support context " + context + " (it supports: " +
                            join(context_order_) + ")");
    }
    return *it->second;
}

namespace {

using Json = nlohmann::ordered_json;

Json to_json(const PropertySet& set) {
    Json out = Json::object();
    // Names come in the order they were defined, and the ordered JSON type keeps it, so the same
    // properties give the same text. A property without values becomes an empty array.
    for (const auto& name : set.names()) {
        Json values = Json::array();
        // property returns a copy; the loop's reference to its values keeps that copy alive until
        // the loop ends.
        for (const auto& v : set.property(name).values) {
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, void*>) {
                        // Addresses change from run to run; only whether one is set is stable.
                        values.push_back(x == nullptr ? Json(nullptr) : Json("(pointer)"));
                    } else {
                        values.push_back(x);
                    }
                },
                v);
        }
        out[name] = std::move(values);
    }
    return out;
}

// A plug-in's texts need not be UTF-8: bytes that are not show as U+FFFD.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Pretty-prints with objects and arrays of objects opened up, and arrays of plain values
// on one line: one property per line.
void print(const Json& j, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    const std::string inner(static_cast<size_t>(indent) + 2, ' ');
    // Looking at the first element is enough, because the arrays built here do not mix plain
    // values with objects. A version such as [1,0] stays on one line, while the list of clips is
    // opened up.
    const bool open = j.is_object() || (j.is_array() && !j.empty() && j.front().is_structured());
    if (!open) {
        out += dump(j);
        return;
    }
    if (j.empty()) {
        out += j.is_object() ? "{}" : "[]";
        return;
    }
    // Not indented, since it follows a key or an indent that the calling level has already
    // written.
    out += j.is_object() ? "{\n" : "[\n";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        out += first ? "" : ",\n";
        first = false;
        out += inner;
        if (j.is_object()) {
            // The key goes through dump as well, which quotes and escapes it and replaces bytes
            // that are not UTF-8.
            out += dump(Json(it.key())) + ": ";
        }
        // Each level adds two spaces; the text goes into one shared string, so nothing is copied
        // on the way back up.
        print(*it, indent + 2, out);
    }
    out += "\n" + pad + (j.is_object() ? "}" : "]");
}

}  // namespace

std::string Plugin::describe_json() const {
    Json doc;
    doc["id"] = id_;
    // Two plain numbers make an array, such as [2,1] for major 2 and minor 1.
    doc["version"] = {major_, minor_};
    auto descriptor = to_json(descriptor_->properties());
    descriptor.erase(kOfxPluginPropFilePath);  // differs per checkout
    doc["describe"] = std::move(descriptor);
    Json contexts = Json::object();
    for (const auto& name : context_order_) {
        const auto& e = *contexts_.at(name);
        Json c;
        Json clips = Json::array();
        for (const auto& clip : e.clips()) {
            // The JSON library reads a list of pairs that each begin with a string as an object,
            // so this adds one object with the two keys and not a nested array.
            clips.push_back({{"name", clip->name()}, {"properties", to_json(clip->properties())}});
        }
        c["clips"] = std::move(clips);
        Json params = Json::array();
        // Parameters are written in the order the plug-in defined them, so a change of that order
        // shows in the text.
        for (const auto& p : e.params().params()) {
            params.push_back({{"name", p->name()}, {"type", p->type()}, {"properties", to_json(p->properties())}});
        }
        c["params"] = std::move(params);
        contexts[name] = std::move(c);
    }
    doc["contexts"] = std::move(contexts);
    std::string out;
    print(doc, 0, out);
    return out;
}

std::unique_ptr<Instance> Plugin::create_instance(const std::string& context, InstanceOptions options) {
    std::string chosen = context;
    if (chosen.empty()) {
        // With no context given, the filter context is preferred, then the first one the plug-in
        // declared. There is always a first one, since load_and_describe throws when none is
        // declared.
        chosen = contexts_.contains(kOfxImageEffectContextFilter) ? std::string(kOfxImageEffectContextFilter)
                                                                  : context_order_.front();
    }
    this->context(chosen);  // throws for an unsupported context
    return std::unique_ptr<Instance>(new Instance(*this, chosen, std::move(options)));
}

}  // namespace korvanta::ofxhost
