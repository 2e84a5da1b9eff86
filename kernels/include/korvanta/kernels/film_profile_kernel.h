#pragma once
// The film profile stages ("kernel_korvanta_film_profile"): a stock's GPU-resident tables from
// the film profile cache, rendered onto the frame. `FilmProfileKernel` renders the negative
// (`State::film`), `FilmPrintProfileKernel` the print media (`State::print_options.print_media`),
// always without film compression. Without a usable profile the source is copied through.

#include <cstdint>
#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>
#include <korvanta/states/film.h>
#include <korvanta/states/state.h>
#include <korvanta/states/stream_space.h>
#include <korvanta/user/film_profile.h>

namespace korvanta {

class FilmBaseProfileKernel : public Kernel {
 public:
  FilmBaseProfileKernel(const void* command_queue, const states::FilmProfile& options, const StreamSpace& space,
                        std::int32_t loader_option, const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                        const std::string& library_path = "");
  ~FilmBaseProfileKernel() override;

  /// Takes the selection and fetches its tables from the film profile cache (loaded once per
  /// file, space, option and queue); an unreadable or undecipherable file leaves no profile.
  void load_profile(const states::FilmProfile& options, const StreamSpace& space, std::int32_t loader_option);

  /// Whether the profile's first three tables are loaded: otherwise `process` copies.
  bool has_tables() const;
  const std::shared_ptr<FilmProfile>& get_profile() const { return profile_; }
  const states::FilmProfile& get_options() const { return options_; }

  void process() override;
  using Kernel::process;
  /// Arguments 2 to 10: the three tables, amount, push/pull, its table weight, compression and
  /// its impact, paper compensation.
  void setup(CommandEncoder& encoder) override;

 private:
  states::FilmProfile options_;
  StreamSpace space_;
  std::int32_t loader_option_ = 0;
  std::shared_ptr<FilmProfile> profile_;
};

/// The negative: `State::film` in the frame's input space.
class FilmProfileKernel : public FilmBaseProfileKernel {
 public:
  FilmProfileKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = "");
  void set_state(const State& state);
};

/// The print media: `State::print_options.print_media`, compression always off.
class FilmPrintProfileKernel : public FilmBaseProfileKernel {
 public:
  FilmPrintProfileKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                         const std::string& library_path = "");
  void set_state(const State& state);
};

}  // namespace korvanta
