#pragma once
// The film-compression tool's kernel ("kernel_korvanta_film_compression"): highlights pulled
// towards the white point.

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/film_compression.h>
#include <korvanta/states/state.h>

namespace korvanta {

class FilmCompression : public Kernel {
 public:
  FilmCompression(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~FilmCompression() override;

  /// Takes the state's film-compression settings; nothing else of the state reaches the kernel.
  void set_state(const State& state);
  /// Arguments 2 to 5: impact, range, the white point / 100, colour density.
  void setup(CommandEncoder& encoder) override;
  bool is_identity() const override;

 private:
  states::FilmCompression film_compression_;
};

}  // namespace korvanta
