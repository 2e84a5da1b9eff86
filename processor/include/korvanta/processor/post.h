#pragma once
// The second stage of the film filter: the processed image blended with the unprocessed frame by
// the output settings, then gate weave.

#include <memory>
#include <string>

#include <korvanta/gpu/filter.h>

namespace korvanta {

struct State;
class GateWeaveKernel;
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

  /// Refreshes every built kernel's options and enabled flag.
  void update(const State& state);
  /// Hands the unprocessed frame to the output blend; without one, the frame is dropped.
  void set_original(const std::shared_ptr<TextureHolder>& original);

  /// Empty when the output tool is absent.
  const std::shared_ptr<OutputBlendKernel>& get_output_blend() const { return output_blend_; }
  /// Empty when the gate weave tool is absent.
  const std::shared_ptr<GateWeaveKernel>& get_gate_weave() const { return gate_weave_; }

 private:
  std::shared_ptr<OutputBlendKernel> output_blend_;
  std::shared_ptr<GateWeaveKernel> gate_weave_;
};

}  // namespace processor
}  // namespace korvanta
