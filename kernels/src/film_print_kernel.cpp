/*
 * Renders the print settings into a 3D table by running an identity table through one kernel, then
 * binds that table and a strength to a second kernel that processes the frame. set_state on the
 * outer kernel stores the state, passes it to the inner one and marks the table dirty if a setting
 * behind it changed. The next process call renders a dirty table before the frame, so a run of
 * frames with unchanged print settings shares one table.
 */
#include <korvanta/kernels/film_print_kernel.h>

#include <algorithm>
#include <cmath>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/print.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

/// What the print table is rendered from.
bool same_table(const states::Print& a, const states::Print& b) {
  // These six values are the ones FilmPrintKernelProfile::setup sends to the module. A setting
  // added there has to be compared here too, or changing it would leave the old table in use.
  // Mapped values are compared, since the mapped value is what gets encoded.
  return a.exposure == b.exposure && a.print_film_emulation == b.print_film_emulation &&
         a.tonal_contrast.map() == b.tonal_contrast.map() && a.print_density == b.print_density &&
         a.color_density.map() == b.color_density.map() && a.print_model == b.print_model;
}

}  // namespace

namespace impl {

// The base receives no source or destination because process() binds the two tables itself. Both
// start as identity tables of the same lut_size; only print_lut_ is ever bound as a destination,
// so the identity input stays intact from one render to the next.
FilmPrintKernelProfile::FilmPrintKernelProfile(const void* command_queue, const State& state,
                                               bool wait_until_completed, const std::string& library_path)
    : korvanta::Kernel(command_queue, module::names::film_print_lut, nullptr, nullptr, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)),
      identity_lut_(std::make_shared<CLut3DIdentity>(command_queue, lut_size, false, "")),
      print_lut_(std::make_shared<CLut3DIdentity>(command_queue, lut_size, false, "")) {}

FilmPrintKernelProfile::~FilmPrintKernelProfile() = default;

void FilmPrintKernelProfile::set_state(const State& state) { *state_ = state; }

// The frame's textures are ignored on purpose: this kernel works only from table to table.
void FilmPrintKernelProfile::process(const std::shared_ptr<TextureHolder>&, const std::shared_ptr<TextureHolder>&) {
  process();
}

void FilmPrintKernelProfile::process() {
  set_source(identity_lut_->get_texture());
  set_destination(print_lut_->get_texture());
  korvanta::Kernel::process();
  // Counts completed calls; a throw from the base call above leaves the count unchanged.
  ++renders_;
}

void FilmPrintKernelProfile::setup(CommandEncoder& encoder) {
  namespace arg = module::film_print_lut;
  const states::Print& p = state_->print_options;
  encoder.set(p.exposure, arg::exposure);
  encoder.set(p.print_film_emulation, arg::emulation);
  encoder.set(p.tonal_contrast.map(), arg::tonal_contrast);
  encoder.set(p.print_density, arg::print_density);
  encoder.set(p.color_density.map(), arg::color_density);
  encoder.set(p.print_model, arg::print_model);
}

}  // namespace impl

// The table kernel is built from *state_, so state_ has to be declared ahead of print_lut_kernel_
// in the class.
FilmPrintKernel::FilmPrintKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::film_print, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)),
      print_lut_kernel_(std::make_shared<impl::FilmPrintKernelProfile>(command_queue, *state_, wait_until_completed,
                                                                        library_path)) {}

FilmPrintKernel::~FilmPrintKernel() = default;

// The table is rendered again only when what it holds changes; a frame whose strength is 0 does
// not read it.
void FilmPrintKernel::set_state(const State& state) {
  // The comparison has to come before the assignment below, which overwrites the old options.
  const bool changed = !same_table(state_->print_options, state.print_options);
  *state_ = state;
  print_lut_kernel_->set_state(state);
  if (changed) lut_dirty_ = true;
}

void FilmPrintKernel::process(const std::shared_ptr<TextureHolder>& source,
                              const std::shared_ptr<TextureHolder>& destination) {
  set_source(source);
  set_destination(destination);
  process();
}

void FilmPrintKernel::process() {
  if (lut_dirty_) {
    print_lut_kernel_->process();
    // Cleared only after the render has returned, so a render that throws is tried again on the
    // next frame.
    lut_dirty_ = false;
  }
  Kernel::process();
}

void FilmPrintKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::film_print;
  encoder.set(print_lut_kernel_->get_print_lut()->get_texture(), arg::lut);
  encoder.set(strength(state_->print_options), arg::strength);
}

float FilmPrintKernel::strength(const states::Print& print) {
  if (print.print_film_emulation) return 1.0f;
  // Absolute values keep opposite adjustments from cancelling out. The logarithm rises steeply:
  // exposure 0.003 alone gives s = 0.001 and ln(1.5), about 0.41, while exposure 0.03 gives ln(6),
  // which is capped at 1. With all three at zero the result is exactly 0.
  const float s = std::fabs(print.exposure / 3.0f) + std::fabs(print.tonal_contrast.map()) +
                  std::fabs(print.color_density.map());
  return std::min(std::log(1.0f + 500.0f * s), 1.0f);
}

}  // namespace korvanta
