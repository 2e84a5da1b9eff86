/*
 * Keeps the latest mask and the callbacks in one shared block; both getters return references into
 * it, so callers can change the contents in place.
 */
#include <korvanta/kernels/overscan_mask.h>

namespace korvanta {

namespace impl {
struct OverscanMaskImpl {
  std::shared_ptr<TextureHolder> mask;
  std::vector<OverscanMask::Listener> listeners;
};
}  // namespace impl

OverscanMask::OverscanMask() : impl_(std::make_shared<impl::OverscanMaskImpl>()) {}
OverscanMask::~OverscanMask() = default;

void OverscanMask::set_mask(const std::shared_ptr<TextureHolder>& mask) { impl_->mask = mask; }
std::shared_ptr<TextureHolder>& OverscanMask::get_mask() { return impl_->mask; }
// Listeners are kept in the order they were added, and adding one twice stores it twice.
void OverscanMask::add_listener(const Listener& listener) { impl_->listeners.push_back(listener); }
std::vector<OverscanMask::Listener>& OverscanMask::get_listeners() { return impl_->listeners; }

}  // namespace korvanta
