#pragma once
// An ordered chain of kernels and nested filters run through two intermediate textures.

#include <memory>
#include <string>

namespace korvanta {

class Kernel;
class TextureHolder;

namespace impl {
struct FilterImlp;
}

class Filter : public std::enable_shared_from_this<Filter> {
 public:
  Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source = nullptr,
         const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
         const std::string& library_path = "");
  /// Copies share the items and the intermediate textures.
  Filter(const Filter& other) = default;
  Filter& operator=(const Filter&) = delete;
  virtual ~Filter();

  /// `process(false)`.
  virtual void process();
  virtual void process(const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool in_place);
  /// Runs the enabled items in order; in place, every item after the first writes the destination
  /// itself, otherwise the last item that runs does. With nothing enabled the source is copied into
  /// the destination. An item whose arguments make it an identity is skipped where what it reads
  /// already has the size and format it would write, so the pixels are those of running it.
  virtual void process(bool in_place);
  virtual std::shared_ptr<TextureHolder> get_source() const;
  virtual std::shared_ptr<TextureHolder> get_destination() const;
  virtual void set_source(const std::shared_ptr<TextureHolder>& source);
  virtual void set_destination(const std::shared_ptr<TextureHolder>& destination);

  Filter& add(const std::shared_ptr<Filter>& filter, bool enabled = true, bool in_place = false);
  Filter& add(const std::shared_ptr<Kernel>& kernel, bool enabled = true, bool in_place = false);
  /// False when no item holds the kernel.
  bool set_enabled(const std::shared_ptr<Kernel>& kernel, bool enabled);
  /// False for an index out of range.
  bool set_enabled(int index, bool enabled);
  /// Whether the item runs; false for an index out of range.
  bool is_enabled(int index) const;
  /// The first item holding the kernel, or -1.
  int index_of(const std::shared_ptr<Kernel>& kernel) const;
  const void* get_command_queue() const;
  /// The name, or the class's type name when unnamed.
  std::string get_name() const;
  /// Whether every enabled item is an identity (a run only copies the source).
  bool is_identity() const;

 protected:
  /// Labels the intermediate textures.
  std::string name_;
  /// Keeps the intermediate textures from one run to the next.
  bool keep_ = false;

 private:
  std::shared_ptr<impl::FilterImlp> impl_;
};

}  // namespace korvanta
