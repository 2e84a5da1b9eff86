#pragma once
// A picture drawn over the frame ("kernel_overlay_image"): the picture fitted to the frame keeping
// its aspect ratio, centred along the axis with room to spare, composited over the source. The
// pictures come from image caches: each kind of picture keeps a small table of compiled-in PNG
// images, one per resolution tier, and one texture per tier, command queue and colour space,
// decoded on first use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <korvanta/common/math.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/states/stream_space.h>

namespace korvanta {

class TextureInput;

class OverlayKernel : public Kernel {
 public:
  /// Passed to the kernel by value.
  struct Options {
    float amount = 1.0f;
    bool is_mode_999 = false;
    bool is_mode_1000 = false;
  };

  OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& image,
                const Options& options, int resample_mode = ResampleKernel::bilinear,
                bool wait_until_completed = false, const std::string& library_path = "");
  ~OverlayKernel() override;

  /// Keeps the picture and fits it to the destination.
  void set_image(const std::shared_ptr<TextureHolder>& image);
  /// Resamples the picture to scale = min(destination / picture) per axis (its aspect kept) and
  /// centres it: the offset is half the room left along the axis that has some. Nothing without a
  /// destination or a picture. A picture that fits at its own size is used as it is where the
  /// resampling would copy it (bilinear and box average). The last fit of each picture and
  /// mode is kept for the process, so that kernels made for each frame of one size share it; a
  /// fitted picture is never written.
  void fit_image();
  /// Sets the destination and fits the picture to it.
  void set_destination(const std::shared_ptr<TextureHolder>& destination) override;
  void setup(CommandEncoder& encoder) override;
  /// Draws the fitted picture over the source; without one, copies the source.
  void process() override;
  using Kernel::process;

  const std::shared_ptr<TextureHolder>& get_image() const { return image_; }
  const std::shared_ptr<TextureHolder>& get_scaled_image() const { return scaled_image_; }
  const math::float2& get_offset() const { return offset_; }

 private:
  std::shared_ptr<TextureHolder> image_;
  std::shared_ptr<TextureHolder> scaled_image_;
  std::size_t fitted_width_ = 0, fitted_height_ = 0;  ///< the destination size scaled_image_ fits
  int resample_mode_;
  Options options_;
  math::float2 offset_{0.0f, 0.0f};
};

namespace overlay {

/// 2 for a texture wider than 4096, 1 for one wider than 1024, else 0.
int resolution_tier(const std::shared_ptr<TextureHolder>& texture);

/// One row of a picture table: a compiled-in PNG for a resolution tier.
struct image_item {
  int tier;
  std::string name;
  const std::uint8_t* data;
  std::size_t size;
};

/// The textures of one kind of picture; a single process-wide object per kind.
class image_cache {
 public:
  image_cache(const image_cache&) = delete;
  image_cache& operator=(const image_cache&) = delete;

  /// The kind's table, rows in tier order.
  virtual const std::vector<image_item>& images() const = 0;
  std::shared_ptr<TextureHolder> get(const void* command_queue);
  std::shared_ptr<TextureHolder> get(const void* command_queue, int tier);
  /// The texture of the first row of that tier, decoded on the first request for the queue, tier
  /// and space; empty for a tier without a row or a picture that does not decode (tried again on
  /// the next request).
  virtual std::shared_ptr<TextureHolder> get(const void* command_queue, int tier, const StreamSpace& space);

 protected:
  explicit image_cache(std::size_t id) : id_(id) {}
  ~image_cache() = default;

  /// key = id + tier + the queue's address + 1000 x the space's type; the texture stored under it,
  /// or the decoded picture, stored. Never throws.
  std::shared_ptr<TextureHolder> get_texture(const void* command_queue, int tier, const std::uint8_t* data,
                                             std::size_t size, const StreamSpace& space);

 private:
  std::unordered_map<std::size_t, std::shared_ptr<TextureInput>> textures_;
  std::mutex mutex_;
  std::size_t id_;
};

/// The false-colour legend's grey ramp (kind 3): "falsecolor_gradient_1k", "_4k" and "_8k" for
/// tiers 0 to 2, all three the same 3840 x 2160 picture.
class false_color_gradient_image : public image_cache {
 public:
  false_color_gradient_image() : image_cache(3) {}
  const std::vector<image_item>& images() const override;
};

/// The false-colour legend's IRE scale (kind 2): "falsecolor_scale_1k", "_4k" and "_8k", all three
/// the same 3840 x 2160 picture.
class false_color_scale_image : public image_cache {
 public:
  false_color_scale_image() : image_cache(2) {}
  const std::vector<image_item>& images() const override;
};

/// The process-wide objects of the two kinds, made on first use and never destroyed (their
/// textures would outlive the devices).
false_color_gradient_image& get_false_color_gradient_image();
false_color_scale_image& get_false_color_scale_image();

}  // namespace overlay

}  // namespace korvanta
