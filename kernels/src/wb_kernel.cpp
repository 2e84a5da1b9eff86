/*
 * Passes the mapped temperature and tint of a stored state copy to the white balance kernel.
 * set_state replaces the whole copy, which is_identity and setup then read.
 */
#include <korvanta/kernels/wb_kernel.h>

#include <korvanta/module/args/camera.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

WBKernel::WBKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path)
    : Kernel(command_queue, module::names::white_balance, source, destination, wait_until_completed, library_path),
      state_(state) {}

WBKernel::~WBKernel() = default;

void WBKernel::set_state(const State& state) { state_ = state; }

// Tests the same mapped values that setup sends, not the raw settings. Both must be exactly zero:
// temperature 0 with tint 0.1 is not an identity.
bool WBKernel::is_identity() const {
  return state_.input.wb.temperature.map() == 0.0f && state_.input.wb.tint.map() == 0.0f;
}

void WBKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::white_balance;
  encoder.set(state_.input.wb.temperature.map(), arg::temperature);
  encoder.set(state_.input.wb.tint.map(), arg::tint);
}

}  // namespace korvanta
