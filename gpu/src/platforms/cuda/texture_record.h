#pragma once
// Texture records: a CUDA array with one texture object and one surface object. A kernel parameter
// of texture kind receives a copy of a record's leading bytes, so the layout after the table
// pointer is shared with the kernel module.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include <korvanta/gpu/cuda_api.h>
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
static_assert(offsetof(device::Texture1D, width) == 8 + offsetof(layout1d, width) &&
              offsetof(device::Texture1D, normalized) == 8 + offsetof(layout1d, normalized));
static_assert(offsetof(device::Texture2D, texture) == 8 + offsetof(layout2d, texture_normalized_) &&
              offsetof(device::Texture2D, height) == 8 + offsetof(layout2d, height) &&
              offsetof(device::Texture2D, half) == 8 + offsetof(layout2d, half) &&
              offsetof(device::Texture2D, element_size) == 8 + offsetof(layout2d, element_size));
static_assert(offsetof(device::Texture3D, depth) == 8 + offsetof(layout3d, depth) &&
              offsetof(device::Texture3D, half) == 8 + offsetof(layout3d, half) &&
              offsetof(device::Texture3D, element_size) == 8 + offsetof(layout3d, element_size));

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

template <class T>
class texture1d final : public texture {
 public:
  texture1d(std::size_t width, bool normalized) : record{0, 0, width, normalized, nullptr} {}
  ~texture1d() override { release(); }
  cudaArray_t get_contents() override { return record.array; }
  cudaArray_const_t get_contents() const override { return record.array; }
  std::string& label() override { return label_; }
  std::string get_label() const override { return label_; }
  TextureDesc::Type get_type() const override { return TextureDesc::type_1d; }
  TextureDesc::PixelFormat get_pixel_format() const override;
  std::size_t get_width() const override { return record.width; }
  std::size_t get_height() const override { return 1; }
  std::size_t get_depth() const override { return 1; }
  bool is_half() const override { return false; }
  std::size_t element_size() const override { return sizeof(T); }
  cudaTextureObject_t& texture_object() override { return record.texture; }
  cudaSurfaceObject_t& surface_object() override { return record.surface; }
  cudaArray_t& array() override { return record.array; }

  layout1d record;
  std::string label_;
};

template <class T, bool Half = false>
class texture2d final : public texture {
 public:
  texture2d(std::size_t width, std::size_t height, bool normalized)
      : record{0, 0, width, height, normalized, Half, sizeof(T), nullptr} {}
  ~texture2d() override { release(); }
  cudaArray_t get_contents() override { return record.array; }
  cudaArray_const_t get_contents() const override { return record.array; }
  std::string& label() override { return label_; }
  std::string get_label() const override { return label_; }
  TextureDesc::Type get_type() const override { return TextureDesc::type_2d; }
  TextureDesc::PixelFormat get_pixel_format() const override;
  std::size_t get_width() const override { return record.width; }
  std::size_t get_height() const override { return record.height; }
  std::size_t get_depth() const override { return 1; }
  bool is_half() const override { return Half; }
  std::size_t element_size() const override { return sizeof(T); }
  cudaTextureObject_t& texture_object() override { return record.texture_normalized_; }
  cudaSurfaceObject_t& surface_object() override { return record.surface; }
  cudaArray_t& array() override { return record.array; }

  layout2d record;
  std::string label_;
};

template <class T, bool Half = false>
class texture3d final : public texture {
 public:
  texture3d(std::size_t width, std::size_t height, std::size_t depth, bool normalized)
      : record{0, 0, width, height, depth, normalized, Half, sizeof(T), nullptr} {}
  ~texture3d() override { release(); }
  cudaArray_t get_contents() override { return record.array; }
  cudaArray_const_t get_contents() const override { return record.array; }
  std::string& label() override { return label_; }
  std::string get_label() const override { return label_; }
  TextureDesc::Type get_type() const override { return TextureDesc::type_3d; }
  TextureDesc::PixelFormat get_pixel_format() const override;
  std::size_t get_width() const override { return record.width; }
  std::size_t get_height() const override { return record.height; }
  std::size_t get_depth() const override { return record.depth; }
  bool is_half() const override { return Half; }
  std::size_t element_size() const override { return sizeof(T); }
  cudaTextureObject_t& texture_object() override { return record.texture; }
  cudaSurfaceObject_t& surface_object() override { return record.surface; }
  cudaArray_t& array() override { return record.array; }

  layout3d record;
  std::string label_;
};

template <class T, bool Half>
constexpr TextureDesc::PixelFormat format_of() {
  if constexpr (Half) return TextureDesc::rgba_half;
  else if constexpr (std::is_same_v<T, float4>) return TextureDesc::rgba_float;
  else if constexpr (std::is_same_v<T, uchar4>) return TextureDesc::rgba_8u;
  else if constexpr (std::is_same_v<T, ushort4>) return TextureDesc::rgba_16u;
  else return TextureDesc::rgba_32u;
}

template <class T>
TextureDesc::PixelFormat texture1d<T>::get_pixel_format() const { return format_of<T, false>(); }
template <class T, bool Half>
TextureDesc::PixelFormat texture2d<T, Half>::get_pixel_format() const { return format_of<T, Half>(); }
template <class T, bool Half>
TextureDesc::PixelFormat texture3d<T, Half>::get_pixel_format() const { return format_of<T, Half>(); }

}  // namespace korvanta::nvcc
