#pragma once
// The film-gate mask that the overscan kernel publishes, and the listeners it tells when the mask
// changes. Kernels that respect the gate carry this as their second base.

#include <functional>
#include <memory>
#include <vector>

namespace korvanta {

class TextureHolder;

namespace impl {
struct OverscanMaskImpl;
}

class OverscanMask {
 public:
  using Listener = std::function<void()>;

  OverscanMask();
  virtual ~OverscanMask();

  /// Replaces the stored mask; an empty pointer clears it.
  virtual void set_mask(const std::shared_ptr<TextureHolder>& mask);
  /// The stored mask, empty until first set.
  virtual std::shared_ptr<TextureHolder>& get_mask();
  /// Appends a copy of the listener; a listener added twice runs twice.
  virtual void add_listener(const Listener& listener);
  /// The listeners in the order they were added.
  virtual std::vector<Listener>& get_listeners();

 private:
  std::shared_ptr<impl::OverscanMaskImpl> impl_;
};

}  // namespace korvanta
