#pragma once
// The colour-checker generator: draws a reference chart into its destination ("kernel_color_checker").

#include <memory>
#include <string>

#include <korvanta/gpu/kernel.h>

namespace korvanta {

class ColorCheckerHolder;
class MemoryHolder;

class CCGenerator : public Kernel {
 public:
  /// Without a reference the chart is one patch of the values (1, 1, 1).
  CCGenerator(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<ColorCheckerHolder>& reference,
              bool wait_until_completed = false, const std::string& library_path = "");
  ~CCGenerator() override;

  /// Keeps the reference and uploads its values as the chart buffer, replacing the previous one.
  void set_holder(const std::shared_ptr<ColorCheckerHolder>& reference);
  /// Arguments 2 the chart buffer, 3 its rows, 4 its patches per row.
  void setup(CommandEncoder& encoder) override;

  /// A generator without textures, as the render path makes it.
  static std::shared_ptr<CCGenerator> Make(const void* command_queue,
                                           const std::shared_ptr<ColorCheckerHolder>& reference);

 private:
  std::shared_ptr<ColorCheckerHolder> reference_;
  std::shared_ptr<MemoryHolder> chart_;
};

}  // namespace korvanta
