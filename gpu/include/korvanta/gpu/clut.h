#pragma once
// Colour lookup tables held as GPU textures, the ways to obtain one, and `CLutTransform`, which
// turns any table into another layout or size with one conversion kernel.
//
// Layouts of a table of n points per colour axis (the module's LUT kernels share them):
// - 3-D: an n x n x n texture; texel (i, j, k) holds the output for the input (i, j, k) / (n - 1).
// - 2-D: n = t * t slices of n x n texels (red across, green down), slice k (blue) at tile
//   (k mod t, k / t) of a t x t grid, so the texture is t^3 texels on a side (n = 64: 512 x 512).
// - 1-D: per-channel curves held in a cube like a 3-D table; the curve of a channel is read along
//   the cube's grey diagonal.
// - Hald (a source type only): the image's pixels, row after row, fill the cube red fastest.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <korvanta/gpu/command.h>
#include <korvanta/gpu/texture_desc.h>
#include <korvanta/gpu/texture_input.h>
#include <korvanta/states/stream_space.h>

namespace korvanta {

class TextureHolder;

class CLut {
 public:
  enum Type : int {
    type_1d = 0,
    type_2d = 1,
    type_3d = 2,
    /// Accepted as a source by `CLutTransform` only.
    type_hald = 3,
  };

  struct Options {
    std::size_t lut_size = 0;
    TextureDesc::PixelFormat pixel_format = TextureDesc::rgba_float;
  };

  virtual const std::shared_ptr<TextureHolder>& get_texture() = 0;
  virtual const std::shared_ptr<TextureHolder>& get_texture() const = 0;
  virtual std::size_t get_lut_size() const = 0;
  virtual Type get_lut_type() const = 0;
  /// The texture's channel count; 0 without a texture.
  virtual std::size_t get_channels() const;
  virtual ~CLut() = default;
};

/// A table loaded through its float RGBA `TextureInput` part, of the size its last successful
/// load gave it.
class LoadedCLut : public CLut, public TextureInput {
 public:
  const std::shared_ptr<TextureHolder>& get_texture() override;
  const std::shared_ptr<TextureHolder>& get_texture() const override;
  std::size_t get_lut_size() const override;
  Type get_lut_type() const override;

 protected:
  LoadedCLut(const void* command_queue, Type type);

  std::size_t lut_size_ = 0;

 private:
  Type type_;
};

/// A 2-D table read from a square LUT image (float RGBA). After each successful load the size is
/// round(cbrt(width))^2: 512 pixels give 64.
class CLutSquareInput : public LoadedCLut {
 public:
  explicit CLutSquareInput(const void* command_queue);

  using TextureInput::load_from_data;
  Error load_from_image(const void* bytes, std::size_t count) override;
  Error load_from_image(const std::vector<std::uint8_t>& bytes) override;
  Error load_from_data(const void* pixels, std::size_t width, std::size_t height, std::size_t depth) override;
  Error load_from_data(const std::vector<float>& pixels, std::size_t width, std::size_t height) override;
  Error load_from_data(const std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t height,
                       std::size_t depth) override;

 private:
  Error sized(Error result);
};

/// A 3-D table loaded from size^3 float RGBA points, red fastest. A one-point table is a 3-D
/// texture too. A failed load keeps the previous texture and its size.
class CLutCubeInput : public LoadedCLut {
 public:
  explicit CLutCubeInput(const void* command_queue);

  using TextureInput::load_from_data;
  /// `points` holds size^3 float RGBA points.
  Error load_from_data(const float* points, std::size_t size);
  Error load_from_data(const std::vector<float>& points, std::size_t size);
};

/// A table that makes its texture at construction and afterwards only holds it.
class OwnedCLut : public CLut {
 public:
  const std::shared_ptr<TextureHolder>& get_texture() override;
  const std::shared_ptr<TextureHolder>& get_texture() const override;
  std::size_t get_lut_size() const override;
  Type get_lut_type() const override;

 protected:
  OwnedCLut(std::size_t lut_size, Type type) : lut_size_(lut_size), type_(type) {}

  std::size_t lut_size_;
  Type type_;
  std::shared_ptr<TextureHolder> texture_;
};

/// The 3-D float table of a Hald source, made at construction from the source's pixels. Throws
/// `std::runtime_error` when the source's texture cannot be read or holds fewer than size^3 pixels,
/// and `texture::memory_exception` when the table cannot be made.
class CLutHaldTo3DTransform : public OwnedCLut {
 public:
  CLutHaldTo3DTransform(const void* command_queue, const CLut& source);
};

/// Identity curves in a cube of n^3 points ("kernel_make1DLut"); reports type 3-D, the layout it
/// shares with 3-D tables.
class CLut1DIdentity : public Function, public OwnedCLut {
 public:
  CLut1DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed = false,
                 const std::string& library_path = "");
};

/// The identity 2-D table ("kernel_make2DLut"). The tile grid is rounded up, so the size is the
/// next perfect square at or above the one asked for (33 gives 36: a 6 x 6 grid, 216 x 216).
class CLut2DIdentity : public Function, public OwnedCLut {
 public:
  CLut2DIdentity(const void* command_queue, Options options, bool wait_until_completed = false,
                 const std::string& library_path = "");
  CLut2DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed = false,
                 const std::string& library_path = "");

  /// The tile grid's side for a table of `lut_size` points: the smallest t with t * t >= lut_size.
  static std::size_t tiles_for(std::size_t lut_size);
};

/// The identity 3-D table ("kernel_make3DLut").
class CLut3DIdentity : public Function, public OwnedCLut {
 public:
  CLut3DIdentity(const void* command_queue, Options options, bool wait_until_completed = false,
                 const std::string& library_path = "");
  CLut3DIdentity(const void* command_queue, std::size_t lut_size, bool wait_until_completed = false,
                 const std::string& library_path = "");
};

/// Runs one conversion kernel at construction: argument 0 and 1 the target, 2 the source.
class CLutTransformFunction : public Function {
 public:
  CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                        const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& target,
                        bool wait_until_completed = false, const std::string& library_path = "");
};

/// Another table converted from a source at construction; the conversion always waits for its
/// kernel. Without a conversion for the two types there is no texture. Throws
/// `std::runtime_error` when a conversion exists but the source has no texture.
class CLutTransform : public CLut {
 public:
  /// `lut_size` 0 takes the source's size. `space` and `space_option` are kept for the owner (the
  /// space must outlive the transform); the conversion does not use them.
  CLutTransform(const void* command_queue, const CLut& source, Type target_type, std::size_t lut_size,
                const StreamSpace& space, int space_option, bool wait_until_completed = false,
                const std::string& library_path = "");

  const std::shared_ptr<TextureHolder>& get_texture() override;
  const std::shared_ptr<TextureHolder>& get_texture() const override;
  /// The target table's size (a 2-D target may round it up); the size asked for without a target.
  std::size_t get_lut_size() const override;
  /// The layout converted to; the type asked for when there is no target.
  Type get_lut_type() const override;

  /// The conversion kernel for the two types, empty when there is none.
  static std::string kernel_for(int source_type, int target_type);

 private:
  std::size_t lut_size_;
  Type target_type_;
  const StreamSpace* space_;
  int space_option_;
  std::shared_ptr<CLut> target_;
};

/// The process's stream colour-space tables: one `CLutCubeInput` per command queue, colour space
/// and direction, loaded on first request and kept for the life of the cache.
class CLutCubeCache {
 public:
  /// Direction 0 takes the space's `inverse` table, 1 its `forward` table, each when present; any
  /// other case the one-point placeholder. Empty when the table cannot be loaded (nothing is kept
  /// then). Holds the cache's lock while loading, so concurrent callers share one table.
  std::shared_ptr<CLutCubeInput> get(const void* command_queue, const StreamSpace& space, int direction);

  /// The key of a queue, space and direction.
  static std::uint64_t key(const void* command_queue, const StreamSpace& space, int direction);

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::shared_ptr<CLutCubeInput>> tables_;
};

}  // namespace korvanta
