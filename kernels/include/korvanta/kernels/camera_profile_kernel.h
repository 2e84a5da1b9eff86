#pragma once
// The selected camera profile applied through its 3-D table ("kernel_korvanta_camera_profile").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>
#include <korvanta/user/camera_profile.h>

namespace korvanta {

class CameraProfileKernel : public Kernel {
 public:
  CameraProfileKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                      const std::string& library_path = "");
  ~CameraProfileKernel() override;

  /// Takes the state and looks its camera profile up in the process-wide camera profile cache
  /// (for this queue and the input space, with the product's payload key).
  void set_state(const State& state);
  const std::shared_ptr<CameraProfile>& get_profile() const { return profile_; }

  /// Without a loaded table the source is copied through unchanged.
  void process() override;
  using Kernel::process;
  /// 2 the profile's 3-D table, only when there is one.
  void setup(CommandEncoder& encoder) override;

 private:
  bool has_table() const;

  State state_;
  std::shared_ptr<CameraProfile> profile_;
};

}  // namespace korvanta
