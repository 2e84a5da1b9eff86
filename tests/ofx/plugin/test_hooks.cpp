// Windows into the plug-in for the tests that drive it through the headless host: the states of
// an instance, its controls, and the process-wide switches the tests step.

#include "ofxsImageEffect.h"

#include "korvanta/common/globals.h"
#include "korvanta/kernels/gates_cache.h"
#include "korvanta/ofx/interaction.h"
#include "korvanta/ofx/processor.h"

#include <cstddef>
#include <cstdint>

namespace OFX::Private {
ImageEffect* retrieveImageEffect(OfxImageEffectHandle handle);
}

namespace {

korvanta::ofx::Interaction* interaction(void* handle) {
    try {
        return dynamic_cast<korvanta::ofx::Interaction*>(
            OFX::Private::retrieveImageEffect(static_cast<OfxImageEffectHandle>(handle)));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

#define KORVANTA_TEST_HOOK extern "C" __attribute__((visibility("default")))

/// Copies the instance's render and parameter states; 0 on success.
KORVANTA_TEST_HOOK int korvanta_test_states(void* handle, korvanta::State* render, korvanta::State* param) {
    auto* effect = interaction(handle);
    if (!effect) return 1;
    *render = effect->get_render_state();
    *param = effect->get_param_state();
    return 0;
}

/// Writes the tools whose controls the instance has, in slot order; returns their number.
KORVANTA_TEST_HOOK int korvanta_test_controls(void* handle, int* tools, int capacity) {
    auto* effect = interaction(handle);
    if (!effect) return -1;
    int count = 0;
    for (std::size_t i = 0; i < korvanta::ofx::tool_count; ++i)
        if (effect->get_control(static_cast<korvanta::ofx::Tool>(i)) && count < capacity)
            tools[count++] = static_cast<int>(i);
    return count;
}

KORVANTA_TEST_HOOK void korvanta_test_set_warning_clock(std::int64_t (*clock)()) {
    korvanta::ofx::set_warning_clock(clock);
}

KORVANTA_TEST_HOOK void korvanta_test_set_queue_observer(void (*observer)(const void*, bool)) {
    korvanta::ofx::set_queue_observer(observer);
}

/// Returns the camera-input flag, after setting it when `set` is 0 or 1.
KORVANTA_TEST_HOOK int korvanta_test_camera_input(int set) {
    if (set == 0 || set == 1) korvanta::set_camera_input_enabled(set == 1);
    return korvanta::get_camera_input_enabled() ? 1 : 0;
}

/// The entries the process-wide gates cache holds: gate splits and perforation strips.
KORVANTA_TEST_HOOK void korvanta_test_gates_cache(std::size_t* gates, std::size_t* perforations) {
    *gates = korvanta::get_gates_cache().gate_count();
    *perforations = korvanta::get_gates_cache().perforation_count();
}
