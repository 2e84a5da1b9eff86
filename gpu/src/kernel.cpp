/*
 * Ties a named GPU function to a source and a destination texture and launches it. process binds
 * the textures that are set, lets setup add further arguments, and takes the launch size from the
 * destination, else the source, else get_encoder_size. The textures stay in impl_ between calls,
 * so process() without arguments runs again on the last pair. The derived kernels here only choose
 * the function's name.
 */
#include <korvanta/gpu/kernel.h>

#include <array>
#include <stdexcept>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace impl {
struct Kernel {
  std::shared_ptr<TextureHolder> source;
  std::shared_ptr<TextureHolder> destination;
  std::shared_ptr<korvanta::Kernel::SharedParams> shared_params;
};
}  // namespace impl

Kernel::Kernel(const void* command_queue, const std::string& kernel_name, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      impl_(std::make_shared<impl::Kernel>(impl::Kernel{source, destination, nullptr})) {}

Kernel::~Kernel() = default;

// The pair replaces the stored one for later calls too; a null pointer clears its slot.
void Kernel::process(const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination) {
  set_source(source);
  set_destination(destination);
  process();
}

void Kernel::process() {
  execute([this](CommandEncoder& encoder) {
    // Textures take the first indices without a gap: source 0 and destination 1, or destination 0
    // when there is no source.
    int next = 0;
    if (impl_->source) encoder.set(impl_->source, next++);
    if (impl_->destination) encoder.set(impl_->destination, next);
    // setup is not told the next free index. It must know it: 2 with both textures, 1 with one, 0
    // with none.
    setup(encoder);
    if (impl_->destination) return CommandEncoder::Size::From(impl_->destination);
    if (impl_->source) return CommandEncoder::Size::From(impl_->source);
    return get_encoder_size();
  });
}

bool Kernel::is_identity() const { return false; }

void Kernel::setup(CommandEncoder& encoder) {
  if (setup_block) setup_block(encoder);
}

std::shared_ptr<TextureHolder> Kernel::get_source() const { return impl_->source; }
std::shared_ptr<TextureHolder> Kernel::get_destination() const { return impl_->destination; }
void Kernel::set_source(const std::shared_ptr<TextureHolder>& source) { impl_->source = source; }
void Kernel::set_destination(const std::shared_ptr<TextureHolder>& destination) { impl_->destination = destination; }
// Returned by reference, so a caller can replace the stored pointer in place.
std::shared_ptr<Kernel::SharedParams>& Kernel::get_shared_params() { return impl_->shared_params; }
void Kernel::set_shared_params(const std::shared_ptr<SharedParams>& params) { impl_->shared_params = params; }

// Reached from process only when neither texture is set, so a kernel that runs without textures
// must override it.
CommandEncoder::Size Kernel::get_encoder_size() {
  throw std::runtime_error("get_encoder_size must be defined for kernel: " + get_name());
}

PassKernel::PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path)
    : Kernel(command_queue, module::names::pass, source, destination, wait_until_completed, library_path) {}

// The position in the array is the mode number: 0 is bilinear, 3 is box_average. The array is
// static, so the returned reference stays valid.
const std::string& ResampleKernel::kernel_name(int mode) {
  static const std::array<std::string, 4> names{module::names::bilinear, module::names::bicubic,
                                                module::names::smooth_bicubic, module::names::box_average};
  if (mode < 0 || mode >= static_cast<int>(names.size()))
    throw std::invalid_argument("resample mode out of range: " + std::to_string(mode));
  return names[static_cast<std::size_t>(mode)];
}

// The name is looked up while the base's arguments are evaluated, so a mode out of range throws
// before Kernel's constructor runs.
ResampleKernel::ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, int mode, bool wait_until_completed,
                               const std::string& library_path)
    : Kernel(command_queue, kernel_name(mode), source, destination, wait_until_completed, library_path) {}

}  // namespace korvanta
