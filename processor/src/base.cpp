#include <korvanta/processor/base.h>

#include <array>

#include <korvanta/kernels/ca_reduction_kernel.h>
#include <korvanta/kernels/camera_profile_kernel.h>
#include <korvanta/kernels/film_bloom_kernel.h>
#include <korvanta/kernels/film_color_kernels.h>
#include <korvanta/kernels/film_compression.h>
#include <korvanta/kernels/film_damage_kernel.h>
#include <korvanta/kernels/film_grain_kernel.h>
#include <korvanta/kernels/film_print_kernel.h>
#include <korvanta/kernels/film_profile_kernel.h>
#include <korvanta/kernels/halation_bloom_mixer.h>
#include <korvanta/kernels/halation_kernel.h>
#include <korvanta/kernels/overscan_kernel.h>
#include <korvanta/kernels/overscan_mask.h>
#include <korvanta/kernels/scan_grain_kernel.h>
#include <korvanta/kernels/source_boost.h>
#include <korvanta/kernels/stream_transform.h>
#include <korvanta/kernels/vignette_kernel.h>
#include <korvanta/kernels/wb_kernel.h>
#include <korvanta/processor/stream_input.h>
#include <korvanta/states/state.h>

namespace korvanta::processor {

namespace {

// What every kernel of the stage is made with: no textures (the filter hands them over per run).
struct Context {
  const void* command_queue;
  const State& state;
  bool wait_until_completed;
  const std::string& library_path;
};

// One item of the chain, in chain order. A kernel is made when `built` holds and placed when
// `placed` holds too (no test: always), with its first enabled flag and the filter's per-item flag.
struct ChainRow {
  Base::Slot slot;
  bool (*built)(const State&);
  bool (*placed)(const State&);
  bool (*initially_enabled)(const State&);
  bool in_place;
  std::shared_ptr<Kernel> (*make)(const Context&);
};

template <class K>
std::shared_ptr<Kernel> make(const Context& c) {
  return std::make_shared<K>(c.command_queue, c.state, nullptr, nullptr, c.wait_until_completed, c.library_path);
}

template <class K>
void refresh(Kernel& kernel, const State& state) {
  static_cast<K&>(kernel).set_state(state);
}

bool always(const State&) { return true; }

bool input_present(const State& s) { return s.input.available || s.input.camera.available; }
bool input_tool(const State& s) { return s.input.available; }
bool camera_present(const State& s) { return s.input.camera.available; }
bool input_on(const State& s, bool) { return s.input.enabled; }
bool halation_and_bloom(const State& s) { return s.halation_options.available && s.bloom_options.available; }
bool grain_present(const State& s) { return s.grain_options.available; }

template <class K>
void refresh_grain(Kernel& kernel, const State& state) {
  static_cast<K&>(kernel).update(state);
}

// The input space into the working space (direction 1) or back (direction 0), at full impact; the
// transforms take nothing more from the state.
template <int Direction>
std::shared_ptr<Kernel> make_stream_transform(const Context& c) {
  return std::make_shared<StreamTransform>(c.command_queue, nullptr, nullptr, c.state.input.space, Direction, 1.0f,
                                           c.wait_until_completed, c.library_path);
}

// The film and print rows' tests.
bool print_present(const State& s) { return s.print_options.available; }
bool print_or_breath_present(const State& s) { return s.print_options.available || s.film_breath.available; }
bool print_or_breath_on(const State& s, bool) { return s.print_options.enabled || s.film_breath.enabled; }
bool print_media_present(const State& s) { return s.print_options.available && s.print_options.print_media.available; }
bool normalize_on(const State& s, bool) {
  if (s.print_options.print_media.profile.id == "linear") return s.film.enabled;
  return s.film.profile.normalize && (s.film.enabled || s.print_options.enabled);
}

std::shared_ptr<Kernel> make_normalize(const Context& c) {
  return std::make_shared<FilmNormalizeKernel>(c.command_queue, nullptr, nullptr, false, c.wait_until_completed,
                                               c.library_path);
}

std::shared_ptr<Kernel> make_cineon_transform(const Context& c) {
  return std::make_shared<StreamTransform>(c.command_queue, nullptr, nullptr, cineon_print_log_space(), 1, 1.0f,
                                           c.wait_until_completed, c.library_path);
}

// The kernels whose item the stage places, in chain order; a tool's row joins when its kernel
// class exists.
const std::vector<ChainRow>& chain_rows() {
  static const std::vector<ChainRow> rows = {
      {Base::input_transform, input_present, nullptr, [](const State& s) { return s.input.space_active; }, true,
       make_stream_transform<1>},
      // Without the camera the source boost is made but never placed, so it never runs.
      {Base::source_boost, input_tool, camera_present, always, true, make<SourceBoost>},
      {Base::camera_profile, [](const State& s) { return s.input.available && s.input.camera.available; }, nullptr,
       always, true, make<CameraProfileKernel>},
      {Base::ca_reduction, [](const State& s) { return s.input.available && s.input.ca_reduction.available; },
       nullptr, always, false, make<CAReductionKernel>},
      {Base::white_balance, input_tool, nullptr, always, true, make<WBKernel>},
      {Base::film_compression, [](const State& s) { return s.film_compression.available; }, nullptr, always, true,
       make<FilmCompression>},
      {Base::mixer, halation_and_bloom, nullptr, always, false, make<HalationBloomMixer>},
      {Base::halation, [](const State& s) { return s.halation_options.available && !s.bloom_options.available; },
       nullptr, always, false, make<HalationKernel>},
      {Base::bloom, [](const State& s) { return s.bloom_options.available && !s.halation_options.available; },
       nullptr, always, false, make<FilmBloomKernel>},
      {Base::vignette, [](const State& s) { return s.vignette_options.available; }, nullptr, always, true,
       make<VignetteKernel>},
      // After the vignette, before grain: the kernels after it receive the frame's gate mask.
      {Base::overscan, [](const State& s) { return s.overscan.available; }, nullptr, always, true,
       make<OverscanKernel>},
      {Base::film_grain, grain_present, nullptr, [](const State& s) { return s.grain_options.type == 0; }, false,
       make<FilmGrainKernel>},
      {Base::scan_grain, grain_present, nullptr, [](const State& s) { return s.grain_options.type == 1; }, false,
       make<ScanGrainKernel>},
      // The print corrections, then the negative, the print media and the colour work after it.
      {Base::film_print, print_present, nullptr, always, true, make<FilmPrintKernel>},
      {Base::normalize, [](const State& s) { return s.film.available; }, nullptr, always, true, make_normalize},
      {Base::film_profile, [](const State& s) { return s.film.available; }, nullptr, always, true,
       make<FilmProfileKernel>},
      {Base::print_profile, print_media_present, nullptr, always, true, make<FilmPrintProfileKernel>},
      {Base::cineon_transform, print_media_present, nullptr, [](const State&) { return false; }, true,
       make_cineon_transform},
      {Base::expand, [](const State& s) { return s.expand.available; }, nullptr, always, true,
       make<FilmExpandKernel>},
      {Base::color_head, [](const State& s) { return s.print_options.color_head.available || s.film_breath.available; },
       nullptr, [](const State&) { return false; }, true, make<ColorHeadKernel>},
      {Base::film_damage, [](const State& s) { return s.film_damage.available; }, nullptr, always, true,
       make<FilmDamageKernel>},
      {Base::saturation, print_or_breath_present, nullptr, always, true, make<FilmSaturationKernel>},
      {Base::output_transform, input_present, nullptr, [](const State& s) { return s.output.space_active; }, true,
       make_stream_transform<0>},
  };
  return rows;
}

// One step of `update`, in update order. A step whose `applies` test fails is skipped whole. A
// gate-aware kernel gets the stage's parameter object first while overscan is off; `refresh`
// hands it the state (only while it is enabled, with `refresh_only_enabled`); `enabled` gives its
// flag from the state and `any` (no test: the item keeps its flag).
struct UpdateRow {
  Base::Slot slot;
  bool (*applies)(const State&);
  bool shared_params_without_overscan;
  void (*refresh)(Kernel&, const State&);
  bool refresh_only_enabled;
  bool (*enabled)(const State&, bool any);
};

const std::vector<UpdateRow>& update_rows() {
  static const std::vector<UpdateRow> rows = {
      {Base::input_transform, nullptr, false, nullptr, false,
       [](const State& s, bool any) { return s.input.space_active && any; }},
      {Base::film_compression, nullptr, false, refresh<FilmCompression>, false,
       [](const State& s, bool) { return s.film_compression.enabled; }},
      {Base::source_boost, nullptr, false, refresh<SourceBoost>, false, input_on},
      // The camera profile is refreshed only while it runs: on the camera entry, with the camera on.
      {Base::camera_profile, nullptr, false, refresh<CameraProfileKernel>, true,
       [](const State& s, bool) { return s.input.space.type == StreamSpace::camera_type && s.input.camera.enabled; }},
      {Base::ca_reduction, nullptr, false, refresh<CAReductionKernel>, false,
       [](const State& s, bool) { return s.input.ca_reduction.enabled; }},
      {Base::white_balance, nullptr, false, refresh<WBKernel>, false, input_on},
      // Updated only while either effect is on; otherwise the mixer keeps its flag and options.
      {Base::mixer, [](const State& s) { return s.halation_options.enabled || s.bloom_options.enabled; }, true,
       refresh<HalationBloomMixer>, false, [](const State&, bool) { return true; }},
      {Base::halation, nullptr, true, refresh<HalationKernel>, false,
       [](const State& s, bool) { return s.halation_options.enabled; }},
      {Base::bloom, nullptr, true, refresh<FilmBloomKernel>, false,
       [](const State& s, bool) { return s.bloom_options.enabled; }},
      // Inside the gate, overscan draws the vignette itself.
      {Base::vignette, nullptr, false, refresh<VignetteKernel>, false,
       [](const State& s, bool) { return s.vignette_options.enabled && !s.overscan.enabled; }},
      {Base::film_print, nullptr, false, refresh<FilmPrintKernel>, false, print_or_breath_on},
      {Base::saturation, nullptr, false, refresh<FilmSaturationKernel>, false, print_or_breath_on},
      {Base::film_grain, nullptr, true, refresh_grain<FilmGrainKernel>, false,
       [](const State& s, bool) { return s.grain_options.enabled && s.grain_options.type == 0; }},
      {Base::scan_grain, nullptr, false, refresh_grain<ScanGrainKernel>, false,
       [](const State& s, bool) { return s.grain_options.enabled && s.grain_options.type == 1; }},
      {Base::normalize, nullptr, false, nullptr, false, normalize_on},
      {Base::film_profile, nullptr, false, refresh<FilmProfileKernel>, false,
       [](const State& s, bool) { return s.film.enabled; }},
      {Base::print_profile, nullptr, false, refresh<FilmPrintProfileKernel>, false,
       [](const State& s, bool) { return s.print_options.enabled && s.print_options.print_media.profile.is_exist; }},
      {Base::cineon_transform, nullptr, false, nullptr, false,
       [](const State& s, bool) { return s.print_options.enabled && s.print_options.cineon_print_space; }},
      {Base::color_head, nullptr, false, refresh<ColorHeadKernel>, false,
       [](const State& s, bool) { return s.print_options.color_head.enabled || s.film_breath.enabled; }},
      // After the colour head, before film damage.
      {Base::overscan, nullptr, false, refresh<OverscanKernel>, false,
       [](const State& s, bool) { return s.overscan.enabled; }},
      {Base::film_damage, nullptr, true, refresh<FilmDamageKernel>, false,
       [](const State& s, bool) { return s.film_damage.enabled; }},
      {Base::expand, nullptr, false, refresh<FilmExpandKernel>, false,
       [](const State& s, bool) { return s.expand.enabled; }},
      {Base::output_transform, nullptr, false, nullptr, false,
       [](const State& s, bool any) { return s.output.space_active && any; }},
  };
  return rows;
}

// The receivers of the overscan kernel's film-gate mask, in registration order.
struct ListenerRow {
  Base::Slot slot;
  void (*deliver)(Kernel&, const std::shared_ptr<TextureHolder>&);
};

const std::vector<ListenerRow>& listener_rows() {
  static const std::vector<ListenerRow> rows = {
      {Base::film_damage,
       [](Kernel& k, const std::shared_ptr<TextureHolder>& m) { static_cast<FilmDamageKernel&>(k).set_mask(m); }},
      {Base::mixer,
       [](Kernel& k, const std::shared_ptr<TextureHolder>& m) { static_cast<HalationBloomMixer&>(k).set_gate_mask(m); }},
      {Base::halation,
       [](Kernel& k, const std::shared_ptr<TextureHolder>& m) { static_cast<HalationKernel&>(k).set_overscan_mask(m); }},
      {Base::bloom,
       [](Kernel& k, const std::shared_ptr<TextureHolder>& m) { static_cast<FilmBloomKernel&>(k).set_overscan_mask(m); }},
      {Base::film_grain,
       [](Kernel& k, const std::shared_ptr<TextureHolder>& m) { static_cast<FilmGrainKernel&>(k).set_overscan_mask(m); }},
      {Base::color_head,
       [](Kernel& k, const std::shared_ptr<TextureHolder>& m) { static_cast<ColorHeadKernel&>(k).set_gate_mask(m); }},
  };
  return rows;
}

// Whether the stream transforms have anything to wrap: a tool that works in the working space is
// on, or the two stream spaces differ.
bool any_tool_on(const State& s) {
  if (s.input.ca_reduction.enabled || s.expand.enabled || s.print_options.enabled ||
      s.print_options.color_head.enabled || s.film.enabled || s.grain_options.enabled || s.bloom_options.enabled ||
      s.halation_options.enabled || s.vignette_options.enabled || s.film_breath.enabled)
    return true;
  return s.input.space.id != s.input.second_space.id;
}

constexpr std::array<std::string_view, Base::slot_count> slot_names = {
    "input_transform", "output_transform", "cineon_transform", "source_boost", "film_compression",
    "camera_profile",  "ca_reduction",     "white_balance",    "film_grain",   "scan_grain",
    "halation",        "bloom",            "mixer",            "normalize",    "film_profile",
    "print_profile",   "expand",           "film_print",       "saturation",   "color_head",
    "vignette",        "film_damage",      "overscan",
};

}  // namespace

Base::Base(const void* command_queue, const State& state, bool /*flag*/, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
  name_ = "Base Filter";
  const Context context{command_queue, state, wait_until_completed, library_path};
  for (const ChainRow& row : chain_rows()) {
    if (!row.built(state)) continue;
    std::shared_ptr<Kernel>& kernel = kernels_[row.slot];
    if (!kernel) kernel = row.make(context);
    if (row.placed && !row.placed(state)) continue;
    const bool enabled = row.initially_enabled(state);
    add(kernel, enabled, row.in_place);
    items_.push_back({row.slot, enabled});
  }
  // The listeners capture the stage; they live inside the overscan kernel, which the stage owns.
  if (auto* producer = dynamic_cast<OverscanMask*>(kernels_[overscan].get())) {
    for (const ListenerRow& row : listener_rows()) {
      if (!kernels_[row.slot] && row.slot != film_damage) continue;
      producer->add_listener([this, producer, row] {
        if (const auto& receiver = kernels_[row.slot]) row.deliver(*receiver, producer->get_mask());
      });
    }
  }
}

Base::~Base() {
  shared_params_.reset();
  for (int slot = slot_count - 1; slot >= 0; --slot) kernels_[slot].reset();
}

void Base::update(const State& state) {
  const bool any = any_tool_on(state);
  for (const UpdateRow& row : update_rows()) {
    const std::shared_ptr<Kernel>& kernel = kernels_[row.slot];
    if (!kernel) continue;
    if (row.applies && !row.applies(state)) continue;
    if (row.shared_params_without_overscan && !state.overscan.enabled) kernel->set_shared_params(shared_params_);
    const bool enabled = row.enabled ? row.enabled(state, any) : true;
    if (row.refresh && (!row.refresh_only_enabled || enabled)) row.refresh(*kernel, state);
    if (row.enabled) enable(row.slot, enabled);
  }
}

void Base::set_shared_params(const std::shared_ptr<Kernel::SharedParams>& shared_params) {
  shared_params_ = shared_params;
}

const std::shared_ptr<Kernel>& Base::get_kernel(Slot slot) const { return kernels_[slot]; }

std::string_view Base::slot_name(Slot slot) { return slot_names[slot]; }

void Base::enable(Slot slot, bool enabled) {
  if (!set_enabled(kernels_[slot], enabled)) return;
  for (Item& item : items_)
    if (item.slot == slot) item.enabled = enabled;
}

}  // namespace korvanta::processor
