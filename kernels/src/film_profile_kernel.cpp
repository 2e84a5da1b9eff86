/*
 * Runs a frame through the three tables of a film profile, or passes it through unchanged when the
 * tables are not available. The base kernel loads a profile from options, colour space and loader
 * option, and binds its tables and the matching settings at encoding time. Two thin subclasses
 * differ only in which options they load: one takes the film of the state, the other its print
 * media with compression switched off. Their set_state goes through load_profile again, so the
 * options and the profile change together.
 */
#include <korvanta/kernels/film_profile_kernel.h>

#include <cmath>
#include <span>

#include <korvanta/common/globals.h>
#include <korvanta/module/args/film.h>
#include <korvanta/module/kernel_names.h>
#include <korvanta/user/profile_cache.h>

namespace korvanta {

namespace {

namespace arg = module::korvanta_film_profile;

/// The kind of request the film and print profiles are loaded with.
constexpr std::int32_t profile_loader_option = 2;

// Works on a copy, so the caller's state keeps its own compression setting.
states::FilmProfile print_media_of(const State& state) {
  states::FilmProfile media = state.print_options.print_media;
  media.compression_enabled = false;
  return media;
}

}  // namespace

FilmBaseProfileKernel::FilmBaseProfileKernel(const void* command_queue, const states::FilmProfile& options,
                                             const StreamSpace& space, std::int32_t loader_option,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::film_profile, source, destination, wait_until_completed, library_path) {
  // The base Kernel is already constructed here, which load_profile needs because it asks for the
  // command queue.
  load_profile(options, space, loader_option);
}

FilmBaseProfileKernel::~FilmBaseProfileKernel() = default;

void FilmBaseProfileKernel::load_profile(const states::FilmProfile& options, const StreamSpace& space,
                                         std::int32_t loader_option) {
  // The options are kept beside the profile because setup reads the push, compression and paper
  // settings from them, not from the profile.
  options_ = options;
  space_ = space;
  loader_option_ = loader_option;
  // Without the product's key no payload deciphers; the profile then has no tables.
  const auto& key = profile_cipher_key_copy();
  const std::span<const std::uint8_t> key_bytes = key ? std::span<const std::uint8_t>(*key) : std::span<const std::uint8_t>();
  profile_ = get_film_profile_cache().get_film_profile(get_command_queue(), options_.profile.get_file_path(),
                                                       options_.profile.get_cache_dir_path(), key_bytes, space_,
                                                       loader_option_);
}

// True only when the profile and all three of its tables, textures included, are there. One
// missing table is enough to make process() pass the picture through.
bool FilmBaseProfileKernel::has_tables() const {
  if (!profile_) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& lut = profile_->get_lut(i);
    if (!lut || !lut->get_texture()) return false;
  }
  return true;
}

void FilmBaseProfileKernel::process() {
  if (!has_tables()) {
    // The frame still has to reach the destination, so a plain copy replaces the film pass. It
    // uses the same queue and the same waiting behaviour as the real one.
    PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), "").process();
    return;
  }
  Kernel::process();
}

void FilmBaseProfileKernel::setup(CommandEncoder& encoder) {
  if (profile_) {
    // The order of the slots has to match the table indices of the profile: 0 is normal, 1 pushed,
    // 2 pulled.
    const arg::Arg slots[] = {arg::normal_lut, arg::pushed_lut, arg::pulled_lut};
    for (std::size_t i = 0; i < 3; ++i)
      if (const auto& lut = profile_->get_lut(i)) encoder.set(lut->get_texture(), slots[i]);
  }
  const float push_pull = options_.iso_index;
  encoder.set(options_.aux_range.map(), arg::amount);
  encoder.set(push_pull, arg::push_pull);
  // A bell curve over the push or pull amount: 0 gives weight 1, 0.5 gives exp(-0.5), about 0.61,
  // and 1 gives exp(-2), about 0.14. The square makes the weight the same for pushing and pulling
  // by equal amounts; the sign reaches the module through push_pull.
  encoder.set(std::exp(-0.5f * (2.0f * push_pull) * (2.0f * push_pull)), arg::normal_weight);
  encoder.set(options_.compression_enabled, arg::compression);
  encoder.set(options_.compression_impact.map(), arg::compression_impact);
  encoder.set(options_.compensate_paper, arg::compensate_paper);
}

FilmProfileKernel::FilmProfileKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, state.film, state.input.space, profile_loader_option, source, destination,
                            wait_until_completed, library_path) {}

// Only the film options and the input space are taken from the state; other changes in it have no
// effect on this kernel.
void FilmProfileKernel::set_state(const State& state) {
  load_profile(state.film, state.input.space, profile_loader_option);
}

// The base loads the media without compression at once, so the one load serves both steps.
FilmPrintProfileKernel::FilmPrintProfileKernel(const void* command_queue, const State& state,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, print_media_of(state), state.input.space, profile_loader_option, source,
                            destination, wait_until_completed, library_path) {}

// Goes through print_media_of as the constructor does, so compression stays off after every
// update.
void FilmPrintProfileKernel::set_state(const State& state) {
  load_profile(print_media_of(state), state.input.space, profile_loader_option);
}

}  // namespace korvanta
