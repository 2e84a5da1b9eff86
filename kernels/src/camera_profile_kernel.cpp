/*
 * Applies the lookup table of a camera profile to the picture. set_state() gets the profile from
 * the shared cache, and process() runs the kernel with its table or, when there is none, copies
 * the source to the destination.
 */
#include <korvanta/kernels/camera_profile_kernel.h>

#include <korvanta/common/globals.h>
#include <korvanta/module/args/camera.h>
#include <korvanta/module/kernel_names.h>
#include <korvanta/user/profile_cache.h>

namespace korvanta {

namespace {

/// The kind of request the camera profiles are loaded with.
constexpr std::int32_t camera_space_option = 2;

}  // namespace

CameraProfileKernel::CameraProfileKernel(const void* command_queue, const State& state,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                         const std::string& library_path)
    : Kernel(command_queue, module::names::camera_profile, source, destination, wait_until_completed, library_path) {
  // The profile is looked up during construction, so the kernel can run without a separate
  // set_state() call.
  set_state(state);
}

CameraProfileKernel::~CameraProfileKernel() = default;

void CameraProfileKernel::set_state(const State& state) {
  state_ = state;
  const states::CLutFile& reference = state_.input.camera.profile;
  // Without the product's key no payload deciphers; the profile then has no table.
  const auto& key = profile_cipher_key_copy();
  // The span only views the bytes held by `key`, which must stay in scope until the lookup has
  // returned. An absent key becomes an empty span.
  const std::span<const std::uint8_t> key_bytes = key ? std::span<const std::uint8_t>(*key) : std::span<const std::uint8_t>();
  profile_ = get_camera_profile_cache().get_camera_profile(get_command_queue(), reference.get_file_path(),
                                                           reference.get_cache_dir_path(), key_bytes, state_.input.space,
                                                           camera_space_option);
}

// The tests run from the outside in, so a missing profile or cube is never dereferenced; a cube
// without a texture counts as no table.
bool CameraProfileKernel::has_table() const { return profile_ && profile_->get_clut() && profile_->get_clut()->get_texture(); }

void CameraProfileKernel::process() {
  // Tested at each run, because set_state() may have replaced the profile in the meantime.
  if (!has_table()) {
    PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), "").process();
    return;
  }
  Kernel::process();
}

void CameraProfileKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::korvanta_camera_profile;
  if (has_table()) encoder.set(profile_->get_clut()->get_texture(), arg::lut);
}

}  // namespace korvanta
