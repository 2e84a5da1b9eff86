#pragma once
// GPU work items: `Command` binds a command queue (a CUDA stream) and a wait flag; `Function` binds a
// named kernel of the GPU module and launches it with arguments that a caller's block encodes.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/texture_desc.h>

namespace korvanta {

namespace cuda {
struct CommandRecord;
class Function;
}  // namespace cuda

class TextureHolder;

class Command : public std::enable_shared_from_this<Command> {
 public:
  /// Throws `std::runtime_error` when the queue's CUDA context cannot be queried.
  Command(const void* command_queue, bool wait_until_completed);
  virtual ~Command();

  /// When set, every launch waits until the kernel has finished.
  virtual void set_wait_completed(bool wait_until_completed);
  virtual bool get_wait_completed() const;
  /// The device's largest texture {width, height, depth} of a dimensionality; {1, 1, 1} for any
  /// other value.
  virtual std::array<int, 3> get_max_texture_size(TextureDesc::Type type) const;

  const void* get_command_queue() const;
  /// A four-channel float RGBA texture: 3-D when depth >= 2, else 1-D when height is 1, else 2-D.
  std::shared_ptr<TextureHolder> make_texture(std::size_t width, std::size_t height, std::size_t depth) const;

 protected:
  std::shared_ptr<cuda::CommandRecord> command_;
};

class Function : public Command {
 public:
  /// The block encodes the arguments and returns the extent to cover.
  using Block = std::function<CommandEncoder::Size(CommandEncoder&)>;

  /// Resolves the kernel once per queue. An empty module path means the default module of the
  /// bundle. Throws `std::runtime_error` when the module or the kernel cannot be had.
  Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed = false,
           const std::string& library_path = "");
  ~Function() override;

  virtual std::size_t get_block_max_size() const;
  virtual CommandEncoder::ComputeSize get_compute_size(const std::shared_ptr<TextureHolder>& texture) const;
  virtual CommandEncoder::ComputeSize get_compute_size(const CommandEncoder::Size& size) const;
  virtual CommandEncoder::ComputeSize get_compute_size(std::size_t width, std::size_t height,
                                                       std::size_t depth) const;

  /// Launches on the queue; returns once queued, or once finished with the wait flag. Throws
  /// `std::runtime_error` on a CUDA failure; exceptions of the block pass through.
  void execute(const Block& block) const;
  const std::string& get_name() const;
  /// The module path exactly as given (empty for the default module).
  const std::string& get_library_path() const;

 private:
  std::shared_ptr<cuda::Function> function_;
};

}  // namespace korvanta
