#pragma once
// Image kernels: a `Function` with a source and a destination texture.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <korvanta/gpu/command.h>

namespace korvanta {

namespace impl {
struct Kernel;
}

class Kernel : public Function {
 public:
  /// The parameter block a stage or a composite kernel hands to its kernels; the base never reads it.
  using SharedParams = std::vector<float>;

  /// Either texture may be empty.
  Kernel(const void* command_queue, const std::string& kernel_name, const std::shared_ptr<TextureHolder>& source,
         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
         const std::string& library_path = "");
  ~Kernel() override;

  /// Sets both textures, then runs.
  virtual void process(const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination);
  /// Binds the source as argument 0 and the destination at the next index, calls `setup` and
  /// launches over the destination's extent (the source's without one).
  virtual void process();
  /// Encodes the kernel's own arguments after the textures; the base runs `setup_block` when set.
  virtual void setup(CommandEncoder& encoder);
  virtual std::shared_ptr<TextureHolder> get_source() const;
  virtual std::shared_ptr<TextureHolder> get_destination() const;
  virtual void set_source(const std::shared_ptr<TextureHolder>& source);
  virtual void set_destination(const std::shared_ptr<TextureHolder>& destination);
  virtual std::shared_ptr<SharedParams>& get_shared_params();
  /// The extent of a kernel without textures; the base throws.
  virtual CommandEncoder::Size get_encoder_size();
  /// Whether a run would only copy its source into a destination of the source's size and format
  /// (its arguments make it an identity), so that a filter may skip it; the base says no.
  virtual bool is_identity() const;

  void set_shared_params(const std::shared_ptr<SharedParams>& params);

  /// Further arguments that a composite kernel makes this kernel encode.
  std::function<void(CommandEncoder&)> setup_block;

 private:
  std::shared_ptr<impl::Kernel> impl_;
};

/// Copies the source into the destination, converting size and format ("kernel_korvanta_pass").
class PassKernel : public Kernel {
 public:
  PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
             const std::string& library_path = "");
};

/// Resamples the source into the destination's size.
class ResampleKernel : public Kernel {
 public:
  enum Mode : int {
    bilinear = 0,
    bicubic = 1,
    smooth_bicubic = 2,
    box_average = 3,
  };
  /// Throws `std::invalid_argument` for a mode outside 0 to 3.
  ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, int mode = bilinear,
                 bool wait_until_completed = false, const std::string& library_path = "");

  static const std::string& kernel_name(int mode);
};

}  // namespace korvanta
