/*
 * Keeps textures in CUDA arrays, each read through a texture object and written through a surface
 * object, and moves texels between them and linear memory. A holder pairs the description the
 * caller gave with a record of what is really stored; its constructor makes the record, allocates
 * the array and objects and uploads any pixels, all with the queue's context current. Half-float
 * records exchange plain floats with host memory, converted on the way. Crop, Flip and Rotate90
 * work out a new description and share one routine that allocates it and queues a copy kernel.
 */
#include <korvanta/gpu/texture_holder.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include <korvanta/gpu/command.h>

#include <korvanta/common/log.h>
#include "check.h"
#include "context.h"
#include "half.h"
#include "texture_record.h"

#include <korvanta/module/args/geometry.h>
#include <korvanta/module/args/pass.h>
#include <korvanta/module/args/geometry.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta::nvcc {

texture::~texture() = default;

// The objects go before the array they refer to. Zeroing the handles makes a second call do
// nothing, and a record that was only partly allocated is released as far as it got.
void texture::release() {
  // Destruction must not throw; failures of these calls leave nothing to do.
  if (texture_object()) cuTexObjectDestroy(texture_object());
  if (surface_object()) cuSurfObjectDestroy(surface_object());
  if (array()) cudaFreeArray(array());
  texture_object() = 0;
  surface_object() = 0;
  array() = nullptr;
}

}  // namespace korvanta::nvcc

namespace korvanta::cuda {

namespace {

constexpr std::size_t float_rgba_bytes = 16;

std::unique_ptr<nvcc::texture> make_record(const TextureDesc& desc, bool half_capable) {
  // Halves are stored only for 2-D and 3-D textures on a device that can use them. A 1-D rgba_half
  // texture, or one on another device, is stored as float4 instead.
  const bool half = desc.pixel_format == TextureDesc::rgba_half && half_capable &&
                    (desc.type == TextureDesc::type_2d || desc.type == TextureDesc::type_3d);
  const bool normalized = true;
  // The element type and the half flag are template arguments of the record classes, so the switch
  // on the pixel format below picks them and this lambda picks the class by dimension.
  auto make = [&]<class T, bool Half>() -> std::unique_ptr<nvcc::texture> {
    switch (desc.type) {
      case TextureDesc::type_3d:
        return std::make_unique<nvcc::texture3d<T, Half>>(desc.width, desc.height, desc.depth, normalized, desc.label);
      case TextureDesc::type_1d:
        // The 1-D record has no half variant. The branch is compiled out for Half, and `half` is
        // false for 1-D, so that case does not fall through to a 2-D record.
        if constexpr (!Half) return std::make_unique<nvcc::texture1d<T>>(desc.width, 1, 1, normalized, desc.label);
        break;
      case TextureDesc::type_2d:
        break;
    }
    return std::make_unique<nvcc::texture2d<T, Half>>(desc.width, desc.height, 1, normalized, desc.label);
  };
  switch (desc.pixel_format) {
    case TextureDesc::rgba_half:
      if (half) return make.template operator()<ushort4, true>();
      return make.template operator()<float4, false>();
    case TextureDesc::rgba_float:
      return make.template operator()<float4, false>();
    case TextureDesc::rgba_8u:
      return make.template operator()<uchar4, false>();
    case TextureDesc::rgba_16u:
      return make.template operator()<ushort4, false>();
    case TextureDesc::rgba_32u:
      return make.template operator()<uint4, false>();
  }
  // Reached when the format holds a value outside the cases above, for instance a number cast to
  // the enum.
  throw std::runtime_error("texture: pixel format " + std::to_string(static_cast<int>(desc.pixel_format)) +
                           " is not supported");
}

cudaChannelFormatDesc channel_format(const nvcc::texture& record) {
  switch (record.get_pixel_format()) {
    case TextureDesc::rgba_half:
      // Halves are stored as unsigned 16-bit channels, so a texture read hands back their bits
      // unchanged and the reader does the conversion.
      return cudaCreateChannelDesc(16, 16, 16, 16, cudaChannelFormatKindUnsigned);
    case TextureDesc::rgba_8u:
      return cudaCreateChannelDesc<uchar4>();
    case TextureDesc::rgba_16u:
      return cudaCreateChannelDesc<ushort4>();
    case TextureDesc::rgba_32u:
      return cudaCreateChannelDesc<uint4>();
    case TextureDesc::rgba_float:
      break;
  }
  return cudaCreateChannelDesc<float4>();
}

void allocate(nvcc::texture& record, const TextureDesc& desc) {
  const cudaChannelFormatDesc channel_desc = channel_format(record);
  // A reference into the record: each handle is stored there as soon as it is made, so if a later
  // step throws, the record still knows what to release.
  cudaArray_t& array = record.array();
  switch (record.get_type()) {
    case TextureDesc::type_1d:
      // Height 1 makes a 2-D array of a single row, not a true 1-D array, which is why the 2-D
      // copy calls and two address modes serve it as well. The surface flag is needed to create
      // the surface object below.
      KORVANTA_CUDA_CHECK(cudaMallocArray(&array, &channel_desc, record.get_width(), 1, cudaArraySurfaceLoadStore));
      break;
    case TextureDesc::type_3d:
      KORVANTA_CUDA_CHECK(cudaMalloc3DArray(&array, &channel_desc, make_cudaExtent(record.get_width(), record.get_height(), record.get_depth()), cudaArraySurfaceLoadStore));
      break;
    case TextureDesc::type_2d:
      try {
        KORVANTA_CUDA_CHECK(cudaMallocArray(&array, &channel_desc, record.get_width(), record.get_height(), cudaArraySurfaceLoadStore));
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(format_string("texture: %ix%i type: %i %s\n", static_cast<int>(desc.width),
                                               static_cast<int>(desc.height), record.is_half() ? 1 : 0, e.what()));
      }
      break;
  }

  cudaResourceDesc resource{};
  resource.resType = cudaResourceTypeArray;
  resource.res.array.array = array;
  // The surface and the texture object are built on the same array, so what one kernel writes
  // through the surface a later one can sample.
  KORVANTA_CUDA_CHECK(cudaCreateSurfaceObject(&record.surface_object(), &resource));

  cudaTextureDesc texture_desc{};
  const int dimensions = record.get_type() == TextureDesc::type_3d ? 3 : 2;
  for (int i = 0; i < dimensions; ++i) texture_desc.addressMode[i] = cudaAddressModeMirror;
  // Linear filtering needs float reads: 1-D, half-float and integer records are point-sampled.
  const bool linear = record.get_type() != TextureDesc::type_1d && record.get_pixel_format() == TextureDesc::rgba_float;
  texture_desc.filterMode = linear ? cudaFilterModeLinear : cudaFilterModePoint;
  // Reads return the stored element type, so integer texels are not scaled to 0..1. Coordinates
  // are normalized: 0.5 is the middle of an axis at any size.
  texture_desc.readMode = cudaReadModeElementType;
  texture_desc.normalizedCoords = 1;
  KORVANTA_CUDA_CHECK(cudaCreateTextureObject(&record.texture_object(), &resource, &texture_desc, nullptr));
}

/// Host form of a texel: float RGBA for half records, the stored element otherwise.
std::size_t host_bytes(const nvcc::texture& record) { return record.is_half() ? float_rgba_bytes : record.element_size(); }

std::vector<std::uint16_t> to_halves(const float* values, std::size_t count) {
  std::vector<std::uint16_t> halves(count);
  floats_to_halves(values, halves.data(), count);
  return halves;
}

}  // namespace

class TextureHolder final : public korvanta::TextureHolder {
 public:
  TextureHolder(const void* command_queue, const TextureDesc& desc, const void* pixels, bool device)
      : context_(command_queue), desc_(desc) {
    // Declared outside the try block, so the context is still current in the handler, where the
    // memory query and the release of the record need it.
    ScopedPush push(context_);
    try {
      record_ = make_record(desc_, context_.is_half_float());
      allocate(*record_, desc_);
      if (pixels) upload(pixels, device);
    } catch (const std::runtime_error& e) {
      // The figures are taken before the record is released, so they show the device as it was at
      // the failure. The shift by 20 turns bytes into MB: 8589934592 becomes 8192. Every
      // runtime_error from the steps above gets this message, an unsupported pixel format
      // included.
      size_t free = 0, total = 0;
      cudaMemGetInfo(&free, &total);
      const cudaDeviceProp properties = device_properties(context_.get_device_id());
      record_.reset();
      throw texture::memory_exception(format_string(
          "GPU runtime error: %s. \r\n%s has total dedicated memory %i MB and %i MB is free. \r\nPlease lower "
          "Project resolution, turn on Proxy Mode or upgrade your hardware",
          e.what(), properties.name, static_cast<int>(total >> 20), static_cast<int>(free >> 20)));
    }
  }

  // Holders die on any thread, mostly outside a push: the objects and the array are released in
  // the context that made them. Nothing may escape; without the context they are released as they
  // are.
  ~TextureHolder() override {
    const bool pushed = record_ && cuCtxPushCurrent(context_.get_command_context()) == CUDA_SUCCESS;
    record_.reset();
    if (pushed) pop_quietly();
  }

  const void* get_command_queue() const override { return context_.get_cu_command_queue(); }
  // Gives the address of the host-side record, not of texel memory; the record holds the array and
  // the two objects.
  void* get_memory() override { return record_.get(); }
  const void* get_memory() const override { return record_.get(); }

  Error get_bytes(void* buffer, std::size_t length) const override {
    // The buffer may be larger than needed; only the host length is written.
    if (get_host_length() > length) return Error(ErrorCode::buffer_error, "Texture length greater then buffer length");
    return copy_out(buffer, cudaMemcpyDeviceToHost);
  }

  Error get_bytes(std::vector<float>& buffer) const override {
    // The floats are just storage for the host form. Float and half textures give real values,
    // while integer formats leave their raw bytes in them, unconverted.
    buffer.resize(get_host_length() / sizeof(float));
    return get_bytes(buffer.data(), buffer.size() * sizeof(float));
  }

  Error copy_to_device(void* device_buffer) const override {
    // No size is passed, so the caller must provide get_length() bytes. For a half-float record
    // that is less than get_host_length().
    if (!device_buffer) return Error(ErrorCode::buffer_error, "Target buffer undefined");
    return copy_out(device_buffer, cudaMemcpyDeviceToDevice);
  }

  std::size_t get_width() const override { return desc_.width; }
  std::size_t get_height() const override { return desc_.height; }
  std::size_t get_depth() const override { return desc_.depth; }
  std::size_t get_channels() const override { return desc_.channels; }
  // Length as stored, against the host length below. A 4x4 half-float texture takes 128 bytes here
  // and 256 on the host.
  std::size_t get_length() const override { return texels() * record_->element_size(); }
  std::size_t get_host_length() const override { return texels() * host_bytes(*record_); }
  TextureDesc::PixelFormat get_pixel_format() const override { return desc_.pixel_format; }
  TextureDesc::Type get_type() const override { return desc_.type; }
  TextureDesc get_desc() const override { return desc_; }

 private:
  // Lengths count what the record stores: a 1-D texture has one row whatever the description says.
  std::size_t texels() const { return record_->texel_count(); }

  void upload(const void* pixels, bool device) {
    const nvcc::texture& record = *record_;
    const cudaMemcpyKind kind = device ? cudaMemcpyDeviceToDevice : cudaMemcpyHostToDevice;
    // Other formats have the same layout on both sides, so their pixels go straight into the
    // array.
    if (!record.is_half()) {
      copy_texels(pixels, record.element_size(), kind, true);
      return;
    }
    // Half-float records hold converted floats; device pixels are converted through host memory.
    const std::size_t count = record.texel_count() * 4;
    std::vector<float> floats;
    const float* source = static_cast<const float*>(pixels);
    if (device) {
      floats.resize(count);
      // A copy from the device into pageable host memory returns only when it is done, so the
      // floats are complete before they are converted.
      KORVANTA_CUDA_CHECK(cudaMemcpyAsync(floats.data(), pixels, count * sizeof(float), cudaMemcpyDeviceToHost, context_.get_cu_command_queue()));
      source = floats.data();
    }
    const std::vector<std::uint16_t> halves = to_halves(source, count);
    // The source is now the host vector, so the kind is host to device even when the pixels came
    // from the device.
    copy_texels(halves.data(), record.element_size(), cudaMemcpyHostToDevice, true);
  }

  // Copies every slice between the array and linear memory whose rows hold `pitch_bytes` per texel.
  void copy_texels(const void* linear, std::size_t pitch_bytes, cudaMemcpyKind kind, bool into_array) const {
    const nvcc::texture& record = *record_;
    const std::size_t width = record.get_width();
    // Rows in linear memory are tightly packed, with no padding between them.
    const std::size_t row = width * pitch_bytes;
    const CUstream queue = context_.get_cu_command_queue();
    // One pointer serves both directions, so const is cast away; the memory is written only when
    // copying out of the array.
    void* memory = const_cast<void*>(linear);
    const cudaArray_t array = const_cast<cudaArray_t>(record.get_contents());
    if (record.get_type() == TextureDesc::type_3d) {
      cudaMemcpy3DParms parms{};
      const cudaPitchedPtr pitched = make_cudaPitchedPtr(memory, row, width, record.get_height());
      if (into_array) {
        parms.srcPtr = pitched;
        parms.dstArray = array;
      } else {
        parms.srcArray = array;
        parms.dstPtr = pitched;
      }
      // With an array on one side the extent's width is counted in texels, while the 2-D calls
      // below take the row width in bytes.
      parms.extent = make_cudaExtent(width, record.get_height(), record.get_depth());
      parms.kind = kind;
      KORVANTA_CUDA_CHECK(cudaMemcpy3DAsync(&parms, queue));
    } else if (into_array) {
      KORVANTA_CUDA_CHECK(cudaMemcpy2DToArrayAsync(array, 0, 0, linear, row, width * record.element_size(), record.get_height(), kind, queue));
    } else {
      KORVANTA_CUDA_CHECK(cudaMemcpy2DFromArrayAsync(memory, row, array, 0, 0, width * record.element_size(), record.get_height(), kind, queue));
    }
  }

  // Every slice is copied. A half-float record goes to host memory as floats, to device memory as
  // the stored halves.
  Error copy_out(void* destination, cudaMemcpyKind kind) const {
    try {
      ScopedPush push(context_);
      const nvcc::texture& record = *record_;
      // Only the host direction converts. The halves land in a vector first, because the
      // destination has room for floats and receives them from the conversion.
      if (record.is_half() && kind == cudaMemcpyDeviceToHost) {
        std::vector<std::uint16_t> halves(record.texel_count() * 4);
        copy_texels(halves.data(), record.element_size(), kind, false);
        halves_to_floats(halves.data(), static_cast<float*>(destination), halves.size());
      } else {
        copy_texels(destination, record.element_size(), kind, false);
      }
    } catch (const std::runtime_error& e) {
      return Error(ErrorCode::runtime_failure, e.what());
    }
    return Error(ErrorCode::ok, "");
  }

  mutable Context context_;
  // Keeps the format the caller asked for, even where the record stores floats in place of halves;
  // code that needs the stored form has to ask the record.
  TextureDesc desc_;
  std::unique_ptr<nvcc::texture> record_;
};

}  // namespace korvanta::cuda

namespace korvanta {


std::shared_ptr<TextureHolder> TextureDesc::make(const void* command_queue, const void* pixels) const {
  return TextureHolder::Make(command_queue, *this, pixels);
}

std::shared_ptr<TextureHolder> TextureHolder::Make(const void* command_queue, const TextureDesc& desc,
                                                   const void* pixels, bool device) {
  // Whatever goes wrong is logged and leaves as a memory_exception, so callers have one type to
  // catch. The specific handler comes first so that its message is logged as a memory error.
  try {
    return std::make_shared<cuda::TextureHolder>(command_queue, desc, pixels, device);
  } catch (const texture::memory_exception& e) {
    KORVANTA_LOG("TextureHolder::Make: memory error: %s", e.what());
    throw texture::memory_exception(e.what());
  } catch (const std::runtime_error& e) {
    KORVANTA_LOG("TextureHolder::Make: %s", e.what());
    throw texture::memory_exception(e.what());
  } catch (...) {
    KORVANTA_LOG("TextureHolder::Make: unknown error");
    throw texture::memory_exception("Texture GPU memory allocation error");
  }
}

namespace {

std::shared_ptr<TextureHolder> run_copy_kernel(const std::shared_ptr<TextureHolder>& source, const TextureDesc& desc,
                                               const char* kernel_name,
                                               const std::function<void(CommandEncoder&)>& arguments) {
  const void* queue = source->get_command_queue();
  // Resolved before the destination is allocated, so a missing kernel costs no texture memory. The
  // false means no waiting: the destination is returned while the copy may still be queued, and
  // work put on the same queue later runs after it.
  Function function(queue, kernel_name, false, "");
  std::shared_ptr<TextureHolder> destination = TextureHolder::Make(queue, desc);
  function.execute([&](CommandEncoder& encoder) {
    namespace arg = module::korvanta_pass;  // every copy kernel reads slot 0 and writes slot 1
    encoder.set(source, arg::source);
    encoder.set(destination, arg::destination);
    arguments(encoder);
    // The kernel runs over the destination's size, so each output texel is computed once, whatever
    // the size of the source.
    return CommandEncoder::Size::From(destination);
  });
  return destination;
}

}  // namespace

std::shared_ptr<TextureHolder> TextureHolder::Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                                   float right, float top, float bottom,
                                                   TextureDesc::PixelFormat format) {
  TextureDesc d = source->get_desc();
  d.pixel_format = format;
  // The four values are fractions to cut from each side, not coordinates, and each is rounded down
  // to whole texels. A width of 101 with left 0.25 and right 0.5 loses 25 and 50 columns and keeps
  // 26.
  const auto l = static_cast<std::int32_t>(std::floor(static_cast<float>(d.width) * left));
  const auto r = static_cast<std::int32_t>(std::floor(static_cast<float>(d.width) * right));
  const auto t = static_cast<std::int32_t>(std::floor(static_cast<float>(d.height) * top));
  const auto b = static_cast<std::int32_t>(std::floor(static_cast<float>(d.height) * bottom));
  const auto width = static_cast<long long>(d.width), height = static_cast<long long>(d.height);
  // Cutting exactly everything on either axis gives null, as with 0.5 and 0.5 of 100. Cutting
  // more, such as 0.75 and 0.5, throws. The sizes are signed here so the comparison works.
  if (width == l + r || height == t + b) return nullptr;
  // Fractions that add up to more than the whole would wrap the unsigned size.
  if (width < l + r || height < t + b)
    throw texture::memory_exception(format_string("Texture crop of %ix%i removes more than the texture", static_cast<int>(width),
                                                  static_cast<int>(height)));
  d.width = static_cast<std::size_t>(width - (l + r));
  d.height = static_cast<std::size_t>(height - (t + b));
  return run_copy_kernel(source, d, module::names::crop, [&](CommandEncoder& encoder) {
    namespace arg = module::crop;
    // Only the left and top offsets are passed; the right and bottom cuts are already in the
    // destination's size.
    encoder.set(l, arg::left);
    encoder.set(t, arg::top);
  });
}

std::shared_ptr<TextureHolder> TextureHolder::Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                                   float right, float top, float bottom) {
  return Crop(source, left, right, top, bottom, source->get_pixel_format());
}

std::shared_ptr<TextureHolder> TextureHolder::Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode,
                                                   TextureDesc::PixelFormat format) {
  TextureDesc d = source->get_desc();
  d.pixel_format = format;
  return run_copy_kernel(source, d, module::names::flip, [&](CommandEncoder& encoder) {
    namespace arg = module::flip;
    // Bit 0 flips horizontally and bit 1 vertically, so 3 does both. The comparison yields a bool
    // and so picks the bool overload of set; the bare result of & would go in as an integer of
    // another size.
    encoder.set((mode & 1) != 0, arg::horizontal);
    encoder.set((mode & 2) != 0, arg::vertical);
  });
}

std::shared_ptr<TextureHolder> TextureHolder::Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode) {
  return Flip(source, mode, source->get_pixel_format());
}

std::shared_ptr<TextureHolder> TextureHolder::Rotate90(const std::shared_ptr<TextureHolder>& source,
                                                       Rotate90Mode mode, TextureDesc::PixelFormat format) {
  TextureDesc d = source->get_desc();
  d.pixel_format = format;
  // A quarter turn exchanges the sides, so 1920x1080 becomes 1080x1920. With rotate_none the size
  // stays, and the kernel still makes a new texture.
  if (mode != rotate_none) std::swap(d.width, d.height);
  return run_copy_kernel(source, d, module::names::rotate90,
                         [&](CommandEncoder& encoder) { encoder.set(static_cast<std::int32_t>(mode), module::rotate90::mode); });
}

std::shared_ptr<TextureHolder> TextureHolder::Rotate90(const std::shared_ptr<TextureHolder>& source,
                                                       Rotate90Mode mode) {
  return Rotate90(source, mode, source->get_pixel_format());
}

}  // namespace korvanta
