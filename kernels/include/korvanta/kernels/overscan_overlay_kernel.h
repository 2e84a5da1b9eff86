#pragma once
// The overscan kernel's two overlays: the gate layer laid centred over the frame, or the gate mask
// written into a mask ("kernel_korvanta_overscan_overlay"); and a picture placed into a larger
// canvas at a pixel offset ("kernel_korvanta_viewport_overlay").

#include <memory>
#include <string>

#include <korvanta/common/math.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_desc.h>

namespace korvanta {

class OverscanOverlayKernel : public Kernel {
 public:
  /// 8 bytes, passed by value.
  struct Options {
    float amount = 1.0f;
    bool is_mode_999 = false;
    bool is_mode_1000 = false;
  };

  OverscanOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination,
                        const std::shared_ptr<TextureHolder>& overlay, Options options,
                        bool wait_until_completed = false, const std::string& library_path = "");
  ~OverscanOverlayKernel() override;

  void set_overlay(const std::shared_ptr<TextureHolder>& overlay);
  /// Centres the overlay on the destination (when both exist), then encodes it, the options and
  /// the offset in pixels.
  void setup(CommandEncoder& encoder) override;

  const math::float2& get_offset() const { return offset_; }

  /// The offset in pixels that centres an overlay on a destination.
  static math::float2 centred_offset(const TextureHolder& destination, const TextureHolder& overlay);
  static math::float2 centred_offset(const TextureDesc& destination, const TextureDesc& overlay);

 private:
  std::shared_ptr<TextureHolder> overlay_;
  Options options_;
  math::float2 offset_{0.0f, 0.0f};
};

class ViewportOverlayKernel : public Kernel {
 public:
  ViewportOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination,
                        const std::shared_ptr<TextureHolder>& overlay, const math::float2& offset,
                        bool wait_until_completed = false, const std::string& library_path = "");
  ~ViewportOverlayKernel() override;

  void setup(CommandEncoder& encoder) override;

 private:
  std::shared_ptr<TextureHolder> overlay_;
  math::float2 offset_;
};

}  // namespace korvanta
