#pragma once
// The second stage of the film filter: the processed image blended with the unprocessed frame by
// the output settings, then gate weave, then the monitor views (false colours, clipping colours)
// in the working space, between a transform from the input space and one back.

#include <memory>
#include <string>

#include <korvanta/gpu/filter.h>

namespace korvanta {

struct State;
class ClippingColorsKernel;
class FalseColorsKernel;
class GateWeaveKernel;
class Kernel;
class OutputBlendKernel;
class TextureHolder;

namespace processor {

class Post : public Filter {
 public:
  /// `unprocessed` is the frame the output blend mixes with; `text` is not read.
  Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
       const std::shared_ptr<TextureHolder>& unprocessed, const std::shared_ptr<TextureHolder>& destination,
       const std::string& text = "", bool wait_until_completed = false, const std::string& library_path = "");
  ~Post() override;

  /// Refreshes every built kernel's options and enabled flag. The transforms around the monitor
  /// views run while either view does.
  void update(const State& state);
  /// Hands the unprocessed frame to the output blend; without one, the frame is dropped.
  void set_original(const std::shared_ptr<TextureHolder>& original);

  /// Empty when the output tool is absent.
  const std::shared_ptr<OutputBlendKernel>& get_output_blend() const { return output_blend_; }
  /// Empty when the gate weave tool is absent.
  const std::shared_ptr<GateWeaveKernel>& get_gate_weave() const { return gate_weave_; }
  /// Empty when neither monitor view is available, or without input and camera presence.
  const std::shared_ptr<Kernel>& get_input_transform() const { return input_transform_; }
  const std::shared_ptr<Kernel>& get_output_transform() const { return output_transform_; }
  /// Empty when the view is not available.
  const std::shared_ptr<FalseColorsKernel>& get_false_colors() const { return false_colors_; }
  const std::shared_ptr<ClippingColorsKernel>& get_clipping_colors() const { return clipping_colors_; }

 private:
  std::shared_ptr<Kernel> input_transform_;
  std::shared_ptr<Kernel> output_transform_;
  std::shared_ptr<FalseColorsKernel> false_colors_;
  std::shared_ptr<ClippingColorsKernel> clipping_colors_;
  std::shared_ptr<OutputBlendKernel> output_blend_;
  std::shared_ptr<GateWeaveKernel> gate_weave_;
};

}  // namespace processor
}  // namespace korvanta
