/*
 * Converts a lookup table from one layout to another on the GPU. CLutTransform picks a kernel from
 * the source and target types, creates an identity table of the target layout, and has
 * CLutTransformFunction overwrite it with the converted values. A Hald source is first unrolled
 * into a cube, which then serves as the kernel's source. All work happens in the constructor; the
 * getters afterwards only report the resulting table, or an empty one if no kernel fits.
 */
#include <korvanta/gpu/clut.h>

#include <array>
#include <stdexcept>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/lut.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

// The conversion kernel by source type (rows 0 to 3) and target type (columns 0 to 2); a target
// type outside 0 to 2 takes the source's own kind, a Hald source none.
constexpr std::array<std::array<const char*, 3>, 4> conversion_kernels{{
    {module::names::resample_3d_lut, module::names::convert_1d_lut_to_2d, module::names::convert_1d_lut_to_3d},
    {module::names::convert_2d_lut_to_1d, module::names::resample_2d_lut, module::names::convert_2d_lut_to_3d},
    {module::names::convert_3d_lut_to_1d, module::names::convert_3d_lut_to_2d, module::names::resample_3d_lut},
    {module::names::convert_3d_lut_to_1d, module::names::convert_3d_lut_to_2d, module::names::resample_3d_lut},
}};

// The target column of a source and target type, -1 for no target.
int target_column(int source_type, int target_type) {
  // Also guards the row index, since callers use source_type directly to index conversion_kernels.
  if (source_type < 0 || source_type > 3) return -1;
  if (target_type >= 0 && target_type <= 2) return target_type;
  return source_type == CLut::type_hald ? -1 : source_type;
}

}  // namespace

// Constructing the object performs the conversion. The target is bound both as identity and as
// destination, so it must already hold an identity table when this runs.
CLutTransformFunction::CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& target, bool wait_until_completed,
                                             const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path) {
  execute([&](CommandEncoder& encoder) {
    namespace arg = module::resample3DLut_to_3DLut;  // every conversion kernel takes these
    encoder.set(target, arg::identity);
    encoder.set(target, arg::destination);
    encoder.set(source, arg::source);
    return CommandEncoder::Size::From(target);
  });
}

// Gives an empty name when no conversion exists. The 1-D to 1-D entry is the 3-D resampling kernel
// because CLut1DIdentity stores its table in a 3-D texture.
std::string CLutTransform::kernel_for(int source_type, int target_type) {
  const int column = target_column(source_type, target_type);
  if (column < 0) return {};
  return conversion_kernels[static_cast<std::size_t>(source_type)][static_cast<std::size_t>(column)];
}

// A lut_size of 0 keeps the source's size. Only the address of space is stored, so the caller's
// object must outlive this one.
CLutTransform::CLutTransform(const void* command_queue, const CLut& source, Type target_type, std::size_t lut_size,
                             const StreamSpace& space, int space_option, bool, const std::string& library_path)
    : lut_size_(lut_size != 0 ? lut_size : source.get_lut_size()),
      target_type_(target_type),
      space_(&space),
      space_option_(space_option) {
  const int source_type = source.get_lut_type();
  const int column = target_column(source_type, target_type);
  // Without a kernel the object stays valid but has no target_: get_texture returns an empty
  // pointer and get_lut_type still gives the requested type.
  if (column < 0) return;
  if (!source.get_texture()) throw std::runtime_error("The source lookup table has no texture");
  // A target type outside 0 to 2 is reported as the layout it was converted to.
  target_type_ = static_cast<Type>(column);
  switch (column) {
    case type_1d:
      target_ = std::make_shared<CLut1DIdentity>(command_queue, lut_size_);
      break;
    case type_2d:
      target_ = std::make_shared<CLut2DIdentity>(command_queue, lut_size_);
      break;
    default:
      target_ = std::make_shared<CLut3DIdentity>(command_queue, lut_size_);
      break;
  }
  if (!target_->get_texture()) return;
  // Declared outside the if because from may refer to the texture pointer inside this object,
  // which has to live until the conversion has run.
  std::shared_ptr<CLut> hald;
  if (source_type == type_hald) hald = std::make_shared<CLutHaldTo3DTransform>(command_queue, source);
  const std::shared_ptr<TextureHolder>& from = hald ? hald->get_texture() : source.get_texture();
  CLutTransformFunction(command_queue, kernel_for(source_type, target_type), from, target_->get_texture(), true,
                        library_path);
}

const std::shared_ptr<TextureHolder>& CLutTransform::get_texture() {
  // The return type is a reference, so the empty case needs an object that outlives the call.
  static const std::shared_ptr<TextureHolder> none;
  return target_ ? target_->get_texture() : none;
}

const std::shared_ptr<TextureHolder>& CLutTransform::get_texture() const {
  static const std::shared_ptr<TextureHolder> none;
  return target_ ? target_->get_texture() : none;
}

// Asks the target first because a 2-D identity may round the size up: a request for 33 ends as 36.
std::size_t CLutTransform::get_lut_size() const { return target_ ? target_->get_lut_size() : lut_size_; }

CLut::Type CLutTransform::get_lut_type() const { return target_type_; }

}  // namespace korvanta
