#pragma once
// The kernel that carries the image between a stream's colour space and the working space
// ("kernel_stream_transform_ext").

#include <memory>
#include <string>

#include <korvanta/gpu/clut.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/states/stream_space.h>

namespace korvanta {

/// The process-wide cache of the stream spaces' tables, made at first use.
CLutCubeCache& stream_transform_lut_cache();

class StreamTransform : public Kernel {
 public:
  /// `direction` 1 converts from the space into the working space, 0 back into the space; any other
  /// value converts nothing. `impact` below 1 weakens the conversion.
  StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, const StreamSpace& space, int direction,
                  float impact, bool wait_until_completed = false, const std::string& library_path = "");
  ~StreamTransform() override;

  using Kernel::process;
  /// Copies the source through when the space's table cannot be had, rather than launching
  /// without it.
  void process() override;
  /// Arguments 2 to 10: the table, both parameter blocks, both matrices, the direction, whether
  /// the table and the function apply, the impact.
  void setup(CommandEncoder& encoder) override;
  bool is_identity() const override;

 private:
  StreamSpace space_;
  std::int32_t direction_;
  float impact_;
};

}  // namespace korvanta
