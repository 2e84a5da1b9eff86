#pragma once
// Texture records: a CUDA array with one texture object and one surface object. A kernel parameter
// of texture kind receives a copy of a record's leading bytes, so the layout after the table
// pointer is shared with the kernel module.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include <korvanta/cuda_host/cuda_api.h>
#include <korvanta/gpu/kernels/cuda/texture_record.h>
#include <korvanta/gpu/texture_desc.h>

namespace korvanta::nvcc {

struct layout1d {
  cudaTextureObject_t texture;
  cudaSurfaceObject_t surface;
  std::uint64_t width;
  bool normalized;
  cudaArray_t array;
};
static_assert(offsetof(layout1d, width) == 16 && offsetof(layout1d, normalized) == 24 &&
              offsetof(layout1d, array) == 32 && sizeof(layout1d) == 40);

struct layout2d {
  cudaTextureObject_t texture_normalized_;
  cudaSurfaceObject_t surface;
  std::uint64_t width;
  std::uint64_t height;
  bool normalized;
  bool half;
  std::uint64_t element_size;
  cudaArray_t array;
};
static_assert(offsetof(layout2d, normalized) == 32 && offsetof(layout2d, half) == 33 &&
              offsetof(layout2d, element_size) == 40 && offsetof(layout2d, array) == 48 && sizeof(layout2d) == 56);

struct layout3d {
  cudaTextureObject_t texture;
  cudaSurfaceObject_t surface;
  std::uint64_t width;
  std::uint64_t height;
  std::uint64_t depth;
  bool normalized;
  bool half;
  std::uint64_t element_size;
  cudaArray_t array;
};
static_assert(offsetof(layout3d, normalized) == 40 && offsetof(layout3d, half) == 41 &&
              offsetof(layout3d, element_size) == 48 && offsetof(layout3d, array) == 56 && sizeof(layout3d) == 64);

// The kernels' view of the records: the same fields, after the table pointer.
namespace device = cuda::device;
static_assert(offsetof(device::Texture1DRecord, width) == 8 + offsetof(layout1d, width) &&
              offsetof(device::Texture1DRecord, normalized) == 8 + offsetof(layout1d, normalized));
static_assert(offsetof(device::Texture2DRecord, texture) == 8 + offsetof(layout2d, texture_normalized_) &&
              offsetof(device::Texture2DRecord, height) == 8 + offsetof(layout2d, height) &&
              offsetof(device::Texture2DRecord, half) == 8 + offsetof(layout2d, half) &&
              offsetof(device::Texture2DRecord, element_size) == 8 + offsetof(layout2d, element_size));
static_assert(offsetof(device::Texture3DRecord, depth) == 8 + offsetof(layout3d, depth) &&
              offsetof(device::Texture3DRecord, half) == 8 + offsetof(layout3d, half) &&
              offsetof(device::Texture3DRecord, element_size) == 8 + offsetof(layout3d, element_size));

/// A texture record; the table pointer of this class is the record's first 8 bytes.
class texture {
 public:
  virtual cudaArray_t get_contents() = 0;
  virtual cudaArray_const_t get_contents() const = 0;
  virtual std::string& label() = 0;
  virtual std::string get_label() const = 0;
  virtual TextureDesc::Type get_type() const = 0;
  virtual TextureDesc::PixelFormat get_pixel_format() const = 0;
  virtual std::size_t get_width() const = 0;
  virtual std::size_t get_height() const = 0;
  virtual std::size_t get_depth() const = 0;
  virtual bool is_half() const = 0;
  /// Destroys the texture and surface objects and frees the array.
  virtual ~texture();

  /// Bytes of one stored element.
  virtual std::size_t element_size() const = 0;
  /// The objects and the array, for construction and destruction.
  virtual cudaTextureObject_t& texture_object() = 0;
  virtual cudaSurfaceObject_t& surface_object() = 0;
  virtual cudaArray_t& array() = 0;
  std::size_t texel_count() const { return get_width() * get_height() * get_depth(); }

 protected:
  void release();
};

template <class T, bool Half>
constexpr TextureDesc::PixelFormat format_of() {
  if constexpr (Half) return TextureDesc::rgba_half;
  else if constexpr (std::is_same_v<T, float4>) return TextureDesc::rgba_float;
  else if constexpr (std::is_same_v<T, uchar4>) return TextureDesc::rgba_8u;
  else if constexpr (std::is_same_v<T, ushort4>) return TextureDesc::rgba_16u;
  else return TextureDesc::rgba_32u;
}

/// The record of one dimensionality (its layout) over elements of type T; `Half` marks half-float
/// texels kept as ushort4 bits. Extents a layout lacks read as 1.
template <class Layout, class T, bool Half = false>
class texture_record final : public texture {
 public:
  texture_record(std::size_t width, std::size_t height, std::size_t depth, bool normalized, std::string label)
      : record{}, label_(std::move(label)) {
    record.width = width;
    record.normalized = normalized;
    if constexpr (has_height) record.height = height;
    if constexpr (has_depth) record.depth = depth;
    if constexpr (has_half) {
      record.half = Half;
      record.element_size = sizeof(T);
    }
  }
  ~texture_record() override { release(); }
  cudaArray_t get_contents() override { return record.array; }
  cudaArray_const_t get_contents() const override { return record.array; }
  std::string& label() override { return label_; }
  std::string get_label() const override { return label_; }
  TextureDesc::Type get_type() const override {
    return has_depth ? TextureDesc::type_3d : has_height ? TextureDesc::type_2d : TextureDesc::type_1d;
  }
  TextureDesc::PixelFormat get_pixel_format() const override { return format_of<T, Half>(); }
  std::size_t get_width() const override { return record.width; }
  std::size_t get_height() const override {
    if constexpr (has_height) return record.height;
    return 1;
  }
  std::size_t get_depth() const override {
    if constexpr (has_depth) return record.depth;
    return 1;
  }
  bool is_half() const override { return Half; }
  std::size_t element_size() const override { return sizeof(T); }
  cudaTextureObject_t& texture_object() override {
    if constexpr (requires { record.texture_normalized_; }) return record.texture_normalized_;
    else return record.texture;
  }
  cudaSurfaceObject_t& surface_object() override { return record.surface; }
  cudaArray_t& array() override { return record.array; }

  Layout record;
  std::string label_;

 private:
  static constexpr bool has_height = requires(Layout l) { l.height; };
  static constexpr bool has_depth = requires(Layout l) { l.depth; };
  static constexpr bool has_half = requires(Layout l) { l.half; };
  static_assert(!Half || has_half, "1-D records hold float texels");
};

template <class T>
using texture1d = texture_record<layout1d, T>;
template <class T, bool Half = false>
using texture2d = texture_record<layout2d, T, Half>;
template <class T, bool Half = false>
using texture3d = texture_record<layout3d, T, Half>;

}  // namespace korvanta::nvcc
