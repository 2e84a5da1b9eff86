#pragma once
// Mixes the processed image with the unprocessed frame by the output tool's total impact
// ("kernel_korvanta_output_blend").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

class OutputBlendKernel : public Kernel {
 public:
  OutputBlendKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source_frame,
                    const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                    bool wait_until_completed = false, const std::string& library_path = "");
  ~OutputBlendKernel() override;

  void set_state(const State& state);
  /// The unprocessed frame the processed image is mixed with.
  void set_source_frame(const std::shared_ptr<TextureHolder>& source_frame);
  const std::shared_ptr<TextureHolder>& get_source_frame() const { return source_frame_; }

  /// Without an unprocessed frame there is nothing to mix with: the processed image is copied.
  void process() override;
  using Kernel::process;
  void setup(CommandEncoder& encoder) override;

 private:
  std::unique_ptr<State> state_;
  std::shared_ptr<TextureHolder> source_frame_;
};

}  // namespace korvanta
