#pragma once

// Pieces shared by the host's source files.

#include <atomic>
#include <cstdarg>
#include <filesystem>
#include <string>
#include <vector>

#include "korvanta/ofxhost/host.h"
#include "ofx_api.h"

namespace korvanta::ofxhost {

/// A loaded bundle binary.
struct Bundle {
    std::filesystem::path path;    // the NAME.ofx.bundle folder
    std::filesystem::path binary;  // Contents/Linux-x86-64/NAME.ofx
    void* library = nullptr;
    int (*number_of_plugins)() = nullptr;
    OfxPlugin* (*get_plugin)(int) = nullptr;
};

/// The host's suites, and the record a plug-in's setHost receives.
struct Suites {
    static const void* fetch(OfxPropertySetHandle host, const char* name, int version);

    // What the suites need of the host's objects beyond their public interfaces.
    static void post(const void* handle, Message message);
    static void plugin_changed(Param& param, double time);
    static int edit_begin(ParamSet& set, const char* name);
    static int edit_end(ParamSet& set);
    static int get_image(Clip& clip, double time, OfxPropertySetHandle* out);
    static int release_image(OfxPropertySetHandle image);
    static int region_of_definition(Clip& clip, OfxRectD* out);
    static bool progress(Instance& instance, const ProgressEvent& event);
    static const InstanceOptions& options(const Instance& instance);
};

/// How a spatial double parameter maps normalised values onto canonical coordinates, per
/// dimension: canonical = normalised * scale + offset (the project's size and offset).
struct Normalisation {
    std::vector<double> scale;
    std::vector<double> offset;
    Value to_canonical(const Value& normalised) const;
    Value to_normalised(const Value& canonical) const;
};

/// The normalisation of a parameter instance's values as the plug-in reads and writes them
/// (the older normalised double types), or nullopt when its values are canonical. With
/// `for_default`, also that of a default given in normalised coordinates
/// ("OfxParamPropDefaultCoordinateSystem").
std::optional<Normalisation> normalisation(const Param& param, bool for_default);

/// Interact handles: a descriptor or an instance of an overlay.
struct Overlay::Handle {
    Handle();
    ~Handle();
    PropertySet properties;
    std::atomic<int> redraws = 0;  // a plug-in may ask from any thread
};

inline OfxPropertySetHandle handle_of(PropertySet& set) { return reinterpret_cast<OfxPropertySetHandle>(&set); }
inline OfxImageEffectHandle handle_of(Effect& effect) { return reinterpret_cast<OfxImageEffectHandle>(&effect); }

/// The host whose plug-in call runs on this thread (for messages posted without a handle).
Host* current_host();
class ScopedHost {
public:
    explicit ScopedHost(Host& host);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    Host* saved_;
};

/// Bytes of one pixel of `image`; 0 for a depth or components the host does not know.
int pixel_bytes(const ImageView& image);

/// The items joined by ", " for a message, or "none".
std::string join(const std::vector<std::string>& items);

/// printf-style formatting of a plug-in's message; a null format gives "".
std::string format_message(const char* format, va_list args);

}  // namespace korvanta::ofxhost
