#pragma once
// What the plug-in tests share: the bundles, a user folder of their own, the hooks of the test
// builds, and small images.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvanta/ofx/tools.h"
#include "korvanta/ofxhost/host.h"
#include "korvanta/states/state.h"

namespace korvanta::ofx::test {

namespace host = korvanta::ofxhost;

inline const std::string plugin_id = "com.korvanta.halation.v7";

inline std::filesystem::path user_folder() {
    return std::filesystem::temp_directory_path() / ("korvanta_ofx_tests_" + std::to_string(::getpid()));
}

/// The plug-in's user folders go to a folder of the test run, set before any plug-in loads and
/// removed when the run ends.
inline const bool user_folder_set = [] {
    std::filesystem::create_directories(user_folder());
    ::setenv("KORVANTA_USER_LOCAL", user_folder().c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(user_folder(), ignored);
    });
    return true;
}();

inline std::filesystem::path binary_of(const std::filesystem::path& bundle) {
    const std::string name = bundle.stem().string();  // NAME of NAME.ofx.bundle
    return bundle / "Contents/Linux-x86-64" / (std::filesystem::path(name).stem().string() + ".ofx");
}

/// The hooks of a test build, resolved once it is loaded.
struct Hooks {
    int (*states)(void*, State*, State*) = nullptr;
    int (*controls)(void*, int*, int) = nullptr;
    void (*set_warning_clock)(std::int64_t (*)()) = nullptr;
    void (*set_queue_observer)(void (*)(const void*, bool)) = nullptr;
    int (*camera_input)(int) = nullptr;
    void (*gates_cache)(std::size_t*, std::size_t*) = nullptr;

    explicit Hooks(const std::filesystem::path& bundle) {
        void* library = ::dlopen(binary_of(bundle).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!library) throw std::runtime_error("test bundle not loaded: " + bundle.string());
        states = reinterpret_cast<decltype(states)>(::dlsym(library, "korvanta_test_states"));
        controls = reinterpret_cast<decltype(controls)>(::dlsym(library, "korvanta_test_controls"));
        set_warning_clock = reinterpret_cast<decltype(set_warning_clock)>(::dlsym(library, "korvanta_test_set_warning_clock"));
        set_queue_observer =
            reinterpret_cast<decltype(set_queue_observer)>(::dlsym(library, "korvanta_test_set_queue_observer"));
        camera_input = reinterpret_cast<decltype(camera_input)>(::dlsym(library, "korvanta_test_camera_input"));
        gates_cache = reinterpret_cast<decltype(gates_cache)>(::dlsym(library, "korvanta_test_gates_cache"));
        ::dlclose(library);  // the host keeps it loaded
    }

    State render_state(host::Instance& instance) const {
        State render, param;
        EXPECT_EQ(states(&instance.effect(), &render, &param), 0);
        return render;
    }
    State param_state(host::Instance& instance) const {
        State render, param;
        EXPECT_EQ(states(&instance.effect(), &render, &param), 0);
        return param;
    }
};

/// One host with one plug-in loaded from `bundle`.
struct Loaded {
    explicit Loaded(const std::filesystem::path& bundle, host::HostOptions options = {})
        : host(std::move(options)), plugin(host.load(bundle, plugin_id)), hooks_bundle(bundle) {}
    Hooks hooks() const { return Hooks(hooks_bundle); }

    host::Host host;
    host::Plugin& plugin;
    std::filesystem::path hooks_bundle;
};

/// A float RGBA image whose pixel (x, y) holds a value of its own in each channel.
inline host::FloatImage pattern_image(int width, int height, int row_padding_bytes = 0) {
    host::FloatImage image(width, height, row_padding_bytes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image.pixel(x, y);
            p[0] = 0.01f * x;
            p[1] = 0.02f * y;
            p[2] = 0.25f;
            p[3] = 1.0f;
        }
    return image;
}

/// Every channel of every pixel, row by row.
inline std::vector<float> pixels(const host::FloatImage& image) {
    std::vector<float> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.insert(out.end(), image.pixel(x, y), image.pixel(x, y) + 4);
    return out;
}

inline host::FloatImage filled(int width, int height, float value, int padding = 0) {
    host::FloatImage image(width, height, padding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::fill(image.pixel(x, y), image.pixel(x, y) + 4, value);
    return image;
}

/// Each halation slider, the member of `states::Halation` it writes, and where a preset file keeps it.
struct HalationSlider {
    const char* param;
    states::Range& (*field)(states::Halation&);
    std::vector<std::string> json_path;  ///< below a preset's "profile"
};

inline const std::vector<HalationSlider>& halation_sliders() {
    using H = states::Halation;
    static const std::vector<HalationSlider> rows = {
        {"halationExposureThresholdLow", [](H& h) -> states::Range& { return h.exposure.low; }, {"exposure", "low"}},
        {"halationExposureThresholdHigh", [](H& h) -> states::Range& { return h.exposure.high; }, {"exposure", "high"}},
        {"halationEdgeBlending", [](H& h) -> states::Range& { return h.smoothness; }, {"smoothness"}},
        {"halationDiffusion", [](H& h) -> states::Range& { return h.local_diffusion; }, {"local_diffusion"}},
        {"halationSaveLights", [](H& h) -> states::Range& { return h.global_diffusion; }, {"global_diffusion"}},
        {"halationPower", [](H& h) -> states::Range& { return h.power; }, {"power"}},
        {"halationHue", [](H& h) -> states::Range& { return h.hue; }, {"hue"}},
        {"halationDefringe", [](H& h) -> states::Range& { return h.blue_compensation; }, {"blue_compensation"}},
        {"halationOpacity", [](H& h) -> states::Range& { return h.opacity; }, {"opacity"}},
    };
    return rows;
}

inline void render(host::Instance& instance, host::FloatImage& source, host::FloatImage& output, bool cuda = false,
                   double time = 0) {
    host::RenderRequest request;
    request.images["Source"] = source.view();
    request.images["Output"] = output.view();
    request.cuda = cuda;
    request.time = time;
    instance.render(request);
}

/// An instance of the all-tools test bundle per test, the bundle loaded once per suite.
class AllToolsControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loaded = new Loaded(KORVANTA_ALL_TOOLS_BUNDLE); }
    static void TearDownTestSuite() {
        delete loaded;
        loaded = nullptr;
    }
    void SetUp() override { instance = loaded->plugin.create_instance(); }

    /// The render state after rendering a small frame of `i` at `time`.
    State render_state(host::Instance& i, double time = 0) {
        host::FloatImage source(4, 4), output(4, 4);
        host::RenderRequest request;
        request.images["Source"] = source.view();
        request.images["Output"] = output.view();
        request.time = time;
        i.render(request);
        return loaded->hooks().render_state(i);
    }
    State render_state(double time = 0) { return render_state(*instance, time); }
    double number(const std::string& name) {
        const host::Value v = instance->value(name);
        return std::holds_alternative<int>(v) ? std::get<int>(v) : std::get<double>(v);
    }
    std::string text(const std::string& name) { return std::get<std::string>(instance->value(name)); }
    bool secret(const std::string& name) {
        return instance->param(name).properties().get_int("OfxParamPropSecret") != 0;
    }
    std::vector<std::string> options(const std::string& name) {
        return instance->param(name).properties().get_strings("OfxParamPropChoiceEnum");
    }

    static inline Loaded* loaded = nullptr;
    std::unique_ptr<host::Instance> instance;
};

}  // namespace korvanta::ofx::test
