#pragma once
// The base of the separable neighbourhood filters: per iteration a row pass from the current input
// into a scratch texture and a column pass from it into the destination, every iteration after the
// first reading the destination.

#include <cstddef>
#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

class MorphKernel : public Kernel {
 public:
  /// `radius` is the neighbourhood's half-width in pixels, `iterations` the number of row and
  /// column pairs. Either texture may be empty until a run; source and destination may be one.
  MorphKernel(const void* command_queue, const std::string& kernel_name, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination, std::size_t radius, std::size_t iterations,
              bool wait_until_completed = false, const std::string& library_path = "");

  /// Zero iterations copy the source into a distinct destination.
  void process() override;
  using Kernel::process;

 private:
  std::size_t radius_;
  std::size_t iterations_;
};

}  // namespace korvanta
