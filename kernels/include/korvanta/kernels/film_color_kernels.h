#pragma once
// The film stage's per-pixel colour kernels: the normalisation before the film profile
// ("kernel_korvanta_clut_normalize"), film expand ("kernel_film_expand"), the print's saturation
// ("kernel_film_saturation") and the colour head with split toning ("kernel_color_head").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

/// Brings the image into the film profile tables' domain; `flag` also limits it to 1.
class FilmNormalizeKernel : public Kernel {
 public:
  FilmNormalizeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool flag, bool wait_until_completed = false,
                      const std::string& library_path = "");
  /// Argument 2: the flag.
  void setup(CommandEncoder& encoder) override;

 private:
  bool flag_;
};

/// Black and white point expansion (`State::expand`).
class FilmExpandKernel : public Kernel {
 public:
  FilmExpandKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                   const std::string& library_path = "");
  ~FilmExpandKernel() override;
  void set_state(const State& state);
  /// Arguments 2 to 5: black and white point / 100, impact, mode.
  void setup(CommandEncoder& encoder) override;

 private:
  std::unique_ptr<State> state_;
};

/// The print's saturation (`State::print_options.saturation`).
class FilmSaturationKernel : public Kernel {
 public:
  FilmSaturationKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                       const std::string& library_path = "");
  ~FilmSaturationKernel() override;
  void set_state(const State& state);
  /// Arguments 2 and 3: 0 and the mapped saturation.
  void setup(CommandEncoder& encoder) override;

 private:
  std::unique_ptr<State> state_;
};

/// The print's colour head and split toning, inside the film gate.
class ColorHeadKernel : public Kernel {
 public:
  ColorHeadKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~ColorHeadKernel() override;
  void set_state(const State& state);
  /// The overscan tool's film-gate mask; without one a 1 x 1 placeholder stands for "no gate".
  void set_gate_mask(const std::shared_ptr<TextureHolder>& mask);
  const std::shared_ptr<TextureHolder>& get_gate_mask() const { return mask_; }
  /// Arguments 2 to 12: the mask, the three filters, 1, exposure preservation, the three tones
  /// (0 while split toning is off), the opacity and the density mode.
  void setup(CommandEncoder& encoder) override;

 private:
  std::unique_ptr<State> state_;
  std::shared_ptr<TextureHolder> mask_;
};

}  // namespace korvanta
