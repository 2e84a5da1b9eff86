/*
 * Draws film damage such as a set of patch kinds over a frame. process() gathers the patches of
 * all usable kinds into one list and draws them from source to destination in batches; when
 * nothing is drawn, the plain pass of the base class runs instead. is_identity() applies the same
 * skipping rules without touching any texture.
 */
#include <korvanta/kernels/film_damage_kernel.h>

#include <memory>
#include <vector>

#include <korvanta/assets/patch_repository.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/patch_kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

FilmDamageKernel::FilmDamageKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                   const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)) {}

FilmDamageKernel::~FilmDamageKernel() = default;

void FilmDamageKernel::set_state(const State& state) { *state_ = state; }

void FilmDamageKernel::set_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

// Works on a copy, so the stored kind keeps its own values and repeated calls do not compound the
// scaling.
states::PatchState FilmDamageKernel::scaled(const states::PatchState& kind, const State& state) {
  const states::FilmDamage& d = state.film_damage;
  states::PatchState s = kind;
  s.opacity.value *= d.opacity.map();
  s.chromaticity.value *= d.chromaticity.map();
  s.amount.value *= d.total_amount.map();
  return s;
}

bool FilmDamageKernel::is_identity() const {
  const states::FilmDamage& d = state_->film_damage;
  if (!d.enabled) return true;
  const auto& repository = get_patch_repository();
  for (const states::PatchState& kind : d.get_damage_types()) {
    if (!kind.enabled || !repository->get(kind.get_id_hash())) continue;
    // Less than one whole patch counts as no damage: an amount of 4 with a total amount mapped to
    // 0.2 gives 0.8, and the kind is passed over.
    if (scaled(kind, *state_).amount.value >= 1.0f) return false;
  }
  return true;
}

void FilmDamageKernel::process() {
  const auto source = get_source();
  const auto destination = get_destination();
  const states::FilmDamage& d = state_->film_damage;
  bool drawn = false;
  if (d.enabled && source && destination) {
    const auto& repository = get_patch_repository();
    // One set of options serves all kinds. With no overscan mask set, open_mask() supplies one
    // made for this source.
    PatchKernel::Options options{.amount_jitter = d.amount_jitter,
                                 .freeze = d.freeze,
                                 .mask = overscan_mask_ ? overscan_mask_ : open_mask(get_command_queue(), source),
                                 .frame_time = d.frame_time};
    // Every kind's patches in one sequence of batches, each kind's in its order: the frame is
    // read and written once per six patches rather than once per kind.
    std::vector<std::unique_ptr<PatchKernel>> kinds;
    // Slots from all kinds are appended in kind order, while kinds keeps the kernels that planned
    // them alive until the batches are drawn.
    std::vector<impl::PatchSlot> slots;
    for (const states::PatchState& kind : d.get_damage_types()) {
      if (!kind.enabled) continue;
      const auto bundle = repository->get(kind.get_id_hash());
      // A kind whose bundle the repository does not hold is skipped, just as is_identity() skips
      // it.
      if (!bundle) continue;
      kinds.push_back(std::make_unique<PatchKernel>(get_command_queue(), scaled(kind, *state_), bundle, options,
                                                    source, destination, get_wait_completed(), get_library_path()));
      for (impl::PatchSlot& slot : kinds.back()->plan()) slots.push_back(std::move(slot));
    }
    drawn = impl::draw_batches(*this, slots, source, destination);
  }
  // Reached with damage disabled, a texture missing, or draw_batches() reporting that it drew
  // nothing.
  if (!drawn) PassKernel::process();
}

}  // namespace korvanta
