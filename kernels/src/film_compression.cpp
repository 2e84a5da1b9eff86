/*
 * Passes film compression settings to a single shader pass, keeping a copy of just that section of
 * the state, which set_state() replaces and setup() reads at encoding.
 */
#include <korvanta/kernels/film_compression.h>

#include <korvanta/module/args/film_compression.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

FilmCompression::FilmCompression(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::film_compression, source, destination, wait_until_completed, library_path),
      film_compression_(state.film_compression) {}

FilmCompression::~FilmCompression() = default;

void FilmCompression::set_state(const State& state) { film_compression_ = state.film_compression; }

// Written as a negated comparison so that a NaN impact counts as identity along with zero and
// negative ones; testing for <= 0 would let NaN through as active.
bool FilmCompression::is_identity() const { return !(film_compression_.impact.map() > 0.0f); }

void FilmCompression::setup(CommandEncoder& encoder) {
  namespace arg = module::korvanta_film_compression;
  encoder.set(film_compression_.impact.map(), arg::impact);
  encoder.set(film_compression_.range.map(), arg::range);
  // A percentage turned into a fraction: 80 becomes 0.8.
  encoder.set(film_compression_.white_point.value / 100.0f, arg::white_point);
  encoder.set(film_compression_.color_density.map(), arg::color_density);
}

}  // namespace korvanta
