/*
 * Applies the gate weave's scale, shift and rotation to a frame, reading from a snapshot and
 * writing to the destination. process() first settles which texture can serve as the snapshot,
 * then derives a linear-light buffer from it and encodes both with the weave settings.
 */
#include <korvanta/kernels/gate_weave_kernel.h>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/transform_kernel.h>
#include <korvanta/module/args/transform.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace arg = module::gate_weave;

GateWeaveKernel::GateWeaveKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::gate_weave, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)) {}

GateWeaveKernel::~GateWeaveKernel() = default;

void GateWeaveKernel::process() {
  const std::shared_ptr<TextureHolder> source = get_source();
  const std::shared_ptr<TextureHolder> destination = get_destination();
  if (!destination) return;
  TextureDesc desc = destination->get_desc();
  // The type is forced to 2D before the comparison below, so a destination of another type never
  // matches a source directly and the snapshot is always a 2D texture.
  desc.type = TextureDesc::type_2d;
  // A distinct source of the destination's description needs no copy: it is its own snapshot.
  std::shared_ptr<TextureHolder> snapshot = source;
  // When source and destination are one texture, the pass would read pixels it has already
  // overwritten, hence the copy. A source whose description differs is brought to the
  // destination's description by the same step.
  if (!source || source == destination || !(source->get_desc() == desc)) {
    snapshot = TextureHolder::Make(get_command_queue(), desc);
    PassKernel(get_command_queue(), source, snapshot, get_wait_completed()).process();
  }
  const states::GateWeave& weave = state_->gate_weave;
  // Built from the snapshot rather than the source, so both inputs of the pass describe the same
  // pixels at the same size.
  const std::shared_ptr<MemoryHolder> linear = linear_light(snapshot, get_wait_completed(), get_library_path());
  execute([&](CommandEncoder& encoder) {
    encoder.set(snapshot, arg::snapshot);
    encoder.set(destination, arg::destination);
    encoder.set(weave.scale, arg::scale);
    encoder.set(weave.translate_x, arg::translate_x);
    encoder.set(weave.translate_y, arg::translate_y);
    encoder.set(weave.angle, arg::angle);
    encoder.set(linear, arg::linear);
    return CommandEncoder::Size::From(snapshot);
  });
}

}  // namespace korvanta
