#pragma once
// The print stage's tonal corrections: the print table kernel renders print exposure, tonal
// contrast, colour density, print density, print model and the print film's range limiter into a
// 65^3 table ("kernel_film_print_lut"), which `FilmPrintKernel` then maps every pixel through,
// mixed in by the print strength ("kernel_film_print").

#include <memory>
#include <string>

#include <korvanta/gpu/clut.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/states/state.h>

namespace korvanta {

namespace impl {

/// Owns the identity and the print table and renders the second from the first.
class FilmPrintKernelProfile : public korvanta::Kernel {
 public:
  static constexpr std::size_t lut_size = 65;

  FilmPrintKernelProfile(const void* command_queue, const State& state, bool wait_until_completed = false,
                         const std::string& library_path = "");
  ~FilmPrintKernelProfile() override;

  void set_state(const State& state);
  /// Renders the print table; the textures given are ignored.
  void process(const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination) override;
  void process() override;
  /// Arguments 2 to 7: exposure, emulation, tonal contrast, print density, colour density, model.
  void setup(CommandEncoder& encoder) override;

  const std::shared_ptr<CLut>& get_print_lut() const { return print_lut_; }
  /// How often the table has been rendered.
  int renders() const { return renders_; }

 private:
  std::unique_ptr<State> state_;
  std::shared_ptr<CLut> identity_lut_;
  std::shared_ptr<CLut> print_lut_;
  int renders_ = 0;
};

}  // namespace impl

class FilmPrintKernel : public Kernel {
 public:
  FilmPrintKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~FilmPrintKernel() override;

  /// Takes the frame's settings and renders the print table again when they change what it holds.
  void set_state(const State& state);

  /// Renders the print table first when it has not been rendered yet.
  void process(const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination) override;
  void process() override;
  /// Arguments 2 and 3: the print table and the print strength.
  void setup(CommandEncoder& encoder) override;

  /// min(ln(1 + 500 s), 1) with s = |exposure / 3| + |tonal contrast| + |colour density|; 1 with
  /// the range limiter on.
  static float strength(const states::Print& print);

  const std::shared_ptr<impl::FilmPrintKernelProfile>& get_print_lut_kernel() const { return print_lut_kernel_; }

 private:
  bool lut_dirty_ = true;
  std::unique_ptr<State> state_;
  std::shared_ptr<impl::FilmPrintKernelProfile> print_lut_kernel_;
};

}  // namespace korvanta
