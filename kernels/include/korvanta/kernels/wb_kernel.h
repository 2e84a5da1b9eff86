#pragma once
// The white balance of the input by temperature and tint ("kernel_white_balance").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

class WBKernel : public Kernel {
 public:
  WBKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
           const std::string& library_path = "");
  ~WBKernel() override;

  void set_state(const State& state);
  /// 2 temperature, 3 tint, both mapped.
  void setup(CommandEncoder& encoder) override;
  bool is_identity() const override;

 private:
  State state_;
};

}  // namespace korvanta
