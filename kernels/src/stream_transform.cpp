/*
 * Converts an image to or from a stream colour space with a lookup table, a parametric function or
 * both. process asks a process-wide cache for the table first: without one it copies the pixels,
 * otherwise the base class runs the kernel and setup binds the arguments. The direction picks the
 * table and is also passed to the kernel.
 */
#include <korvanta/kernels/stream_transform.h>

#include <stdexcept>

#include <korvanta/gpu/math_types.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/stream_transform.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

// The kernel reads these records byte for byte.
static_assert(sizeof(StreamSpace::TransformFunc::Params<6>) == 28);
// The step from 28 to 44 bytes is four more parameters of 4 bytes, which leaves 4 bytes beyond the
// parameters in either record. Padding or a new field would shift what the kernel reads.
static_assert(sizeof(StreamSpace::TransformFunc::Params<10>) == 44);
static_assert(sizeof(StreamSpace::Matrix4) == 64);

// Copies the elements in their stored order, without transposing.
math::float4x4 matrix(const StreamSpace::Matrix4& m) {
  math::float4x4 out;
  std::copy(m.begin(), m.end(), out.memptr());
  return out;
}

// is_identity and setup both ask this, so they agree on whether a table counts. For a non-identity
// table with just the forward half present, direction 1 gives true and direction 0 gives false.
bool applies_lut(const StreamSpace& space, int direction) {
  if (!space.transform_lut.is_identity && direction == 0) return space.transform_lut.inverse.present;
  return space.transform_lut.forward.present;
}

}  // namespace

CLutCubeCache& stream_transform_lut_cache() {
  // Never destroyed: its tables go with the process. Releasing them from a static destructor
  // would make CUDA calls after the runtime's per-thread state has gone at exit.
  static CLutCubeCache* const cache = new CLutCubeCache;
  return *cache;
}

StreamTransform::StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, const StreamSpace& space,
                                 int direction, float impact, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::stream_transform, source, destination, wait_until_completed, library_path),
      direction_(direction),
      impact_(impact) {
  space_ = space;
}

StreamTransform::~StreamTransform() = default;

void StreamTransform::process() {
  // This check has to come before Kernel::process, because setup throws when the cache returns no
  // table.
  if (!stream_transform_lut_cache().get(get_command_queue(), space_, direction_)) {
    PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), get_library_path())
        .process();
    return;
  }
  Kernel::process();
}

// Without a table or a function the kernel copies its pixels; impact 1 mixes nothing back.
bool StreamTransform::is_identity() const {
  // A direction other than 0 or 1 counts as a copy even if the space has a table or a function.
  const bool copies = (direction_ != 0 && direction_ != 1) ||
                      (!applies_lut(space_, direction_) && space_.transform_func.is_identity);
  return copies && impact_ >= 1.0f;
}

void StreamTransform::setup(CommandEncoder& encoder) {
  const std::shared_ptr<CLutCubeInput> lut = stream_transform_lut_cache().get(get_command_queue(), space_, direction_);
  if (!lut) throw std::runtime_error("No colour table for stream space: " + space_.id);
  const StreamSpace::TransformFunc& f = space_.transform_func;
  namespace arg = module::stream_transform_ext;
  encoder.set(lut->get_texture(), arg::lut);
  encoder.set(&f.params_a, sizeof f.params_a, arg::params_a);
  encoder.set(&f.params_b, sizeof f.params_b, arg::params_b);
  encoder.set(matrix(f.matrix_a), arg::matrix_a);
  encoder.set(matrix(f.matrix_b), arg::matrix_b);
  encoder.set(&direction_, sizeof direction_, arg::direction);
  // The table is bound in any case; this flag and the next one switch the table and the function
  // separately.
  encoder.set(applies_lut(space_, direction_), arg::apply_lut);
  encoder.set(!f.is_identity, arg::apply_function);
  encoder.set(impact_, arg::impact);
}

}  // namespace korvanta
