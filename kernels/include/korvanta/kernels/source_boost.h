#pragma once
// The camera exposure compensation and the film developer settings of the input
// ("kernel_korvanta_source_boost").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

class SourceBoost : public Kernel {
 public:
  SourceBoost(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
              const std::string& library_path = "");
  ~SourceBoost() override;

  void set_state(const State& state);
  /// 2 exposure compensation in stops (as stored), 3 to 6 the developer's contrast, midtone point,
  /// colour contrast and colour boost (mapped), 7 whether the developer is on.
  void setup(CommandEncoder& encoder) override;
  bool is_identity() const override;

 private:
  State state_;
};

}  // namespace korvanta
