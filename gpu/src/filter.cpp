/*
 * Runs a chain of kernels and nested filters from a source texture to a destination texture. Each
 * item reads what the previous one wrote, alternating between two work textures, or working
 * directly on the destination when run in place. Disabled items and identities that would change
 * nothing are left out, and a PassKernel copies the result over when no item wrote the destination
 * itself. Source and destination must be set before process runs; without a source it does
 * nothing.
 */
#include <korvanta/gpu/filter.h>

#include <stdexcept>
#include <typeinfo>
#include <vector>

#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_holder.h>

namespace korvanta {

namespace impl {

// One step of the chain. The add overloads fill either kernel or filter and leave the other null;
// in_place is used only when the step is a filter.
struct Item {
  std::shared_ptr<korvanta::Kernel> kernel;
  std::shared_ptr<korvanta::Filter> filter;
  bool enabled;
  bool in_place;
};

// State behind a Filter. The items run in vector order, and textures holds the two work textures,
// which outlive a run only when keep_ is set.
struct FilterImlp {
  const void* command_queue;
  std::shared_ptr<TextureHolder> source;
  std::shared_ptr<TextureHolder> destination;
  bool wait_until_completed;
  std::string library_path;
  std::vector<std::shared_ptr<Item>> items;
  std::shared_ptr<TextureHolder> textures[2];
};

namespace {

// Whether a texture of one description reads as a copy into the other would store it.
bool same_storage(const TextureDesc& a, const TextureDesc& b) {
  // Label and mem_flags are left out on purpose of this test: they don't affect which values a
  // texel can hold.
  return a.width == b.width && a.height == b.height && a.depth == b.depth && a.channels == b.channels &&
         a.pixel_format == b.pixel_format && a.type == b.type;
}

bool identity(const Item& item) {
  if (item.kernel) return item.kernel->is_identity();
  return item.filter && item.filter->is_identity();
}

}  // namespace

}  // namespace impl

Filter::Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path)
    : impl_(std::make_shared<impl::FilterImlp>(
          impl::FilterImlp{command_queue, source, destination, wait_until_completed, library_path, {}, {}})) {}

Filter::~Filter() = default;

void Filter::process() { process(false); }

// The textures given here stay set, so a later process() without arguments uses them again.
void Filter::process(const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                     bool in_place) {
  set_source(source);
  set_destination(destination);
  process(in_place);
}

void Filter::process(bool in_place) {
  impl::FilterImlp& f = *impl_;
  if (!f.source) return;
  if (!f.destination) throw std::runtime_error("Filter[" + name_ + "] has no destination texture");
  if (f.items.empty()) {
    if (f.source != f.destination)
      PassKernel(f.command_queue, f.source, f.destination, f.wait_until_completed, f.library_path).process();
    return;
  }

  std::shared_ptr<TextureHolder> current = f.source;
  TextureDesc work = f.destination->get_desc();
  // Both slots point at the destination, so from the second running item on, an item reads and
  // writes the same texture.
  if (in_place) {
    f.textures[0] = f.destination;
    f.textures[1] = f.destination;
  } else {
    // Works at the smaller of the two: when the source is shorter than the destination, the chain
    // runs with the source's description and the final PassKernel fills the destination.
    if (f.source->get_length() < f.destination->get_length()) work = f.source->get_desc();
    work.mem_flags = 8;
    if (!f.textures[0] || !(f.textures[0]->get_desc() == work)) {
      TextureDesc ping = work;
      ping.label = "Filter[" + name_ + "] ping texture";
      f.textures[0] = TextureHolder::Make(f.command_queue, ping);
    }
  }

  // The items that run: a skipped identity hands on what it reads, which is exact once that has
  // the size and format of what the item would write.
  const TextureDesc& written_desc = in_place ? f.destination->get_desc() : work;
  // If the source is stored differently from what the items write, the first enabled item runs
  // even as an identity, because it does the conversion. With two identities on such a source, the
  // first runs and the second is skipped.
  bool converted = impl::same_storage(f.source->get_desc(), written_desc);
  std::vector<const impl::Item*> running;
  for (const auto& item : f.items) {
    if (!item->enabled) continue;
    if (converted && impl::identity(*item)) continue;
    running.push_back(item.get());
    converted = true;
  }

  const bool same_desc = f.source->get_desc() == f.destination->get_desc();
  bool written = false;
  std::size_t n = 0;
  for (const impl::Item* item : running) {
    std::shared_ptr<TextureHolder> target = f.textures[n % 2];
    // The last item may write straight to the destination when the descriptions match, which saves
    // the closing copy. Three items then write textures[0], textures[1] and the destination.
    if (n + 1 == running.size() && same_desc) {
      target = f.destination;
      written = true;
    } else if (!target || !(target->get_desc() == work)) {
      // The second work texture is created on first need, so a two-item chain that ends directly
      // in the destination never allocates it.
      TextureDesc pong = work;
      pong.label = "Filter[" + name_ + "] pong texture";
      f.textures[1] = TextureHolder::Make(f.command_queue, pong);
      target = f.textures[1];
    }
    if (item->kernel) {
      item->kernel->process(current, target);
    } else if (item->filter) {
      item->filter->process(current, target, item->in_place);
    }
    current = target;
    ++n;
  }
  // In place, the destination already holds the result unless no item ran; then the source still
  // has to be copied. Nothing is copied if the current texture is the destination itself.
  if ((!in_place || n == 0) && !written && current != f.destination)
    PassKernel(f.command_queue, current, f.destination, f.wait_until_completed, f.library_path).process();
  if (!keep_) {
    f.textures[0].reset();
    f.textures[1].reset();
  }
}

std::shared_ptr<TextureHolder> Filter::get_source() const { return impl_->source; }
std::shared_ptr<TextureHolder> Filter::get_destination() const { return impl_->destination; }
void Filter::set_source(const std::shared_ptr<TextureHolder>& source) { impl_->source = source; }
void Filter::set_destination(const std::shared_ptr<TextureHolder>& destination) { impl_->destination = destination; }

// Items run in the order they were added; returning the filter allows calls to be chained.
Filter& Filter::add(const std::shared_ptr<Filter>& filter, bool enabled, bool in_place) {
  impl_->items.push_back(std::make_shared<impl::Item>(impl::Item{nullptr, filter, enabled, in_place}));
  return *this;
}

Filter& Filter::add(const std::shared_ptr<Kernel>& kernel, bool enabled, bool in_place) {
  impl_->items.push_back(std::make_shared<impl::Item>(impl::Item{kernel, nullptr, enabled, in_place}));
  return *this;
}

// Finds the first item with this kernel. The null test matters because filter items have a null
// kernel and would otherwise match an empty argument.
int Filter::index_of(const std::shared_ptr<Kernel>& kernel) const {
  for (std::size_t i = 0; i < impl_->items.size(); ++i)
    if (impl_->items[i]->kernel == kernel && kernel) return static_cast<int>(i);
  return -1;
}

// An unknown kernel becomes index -1, which the index overload rejects with false.
bool Filter::set_enabled(const std::shared_ptr<Kernel>& kernel, bool enabled) {
  return set_enabled(index_of(kernel), enabled);
}

bool Filter::set_enabled(int index, bool enabled) {
  if (index < 0 || index >= static_cast<int>(impl_->items.size())) return false;
  impl_->items[static_cast<std::size_t>(index)]->enabled = enabled;
  return true;
}

// False means either disabled or out of range.
bool Filter::is_enabled(int index) const {
  if (index < 0 || index >= static_cast<int>(impl_->items.size())) return false;
  return impl_->items[static_cast<std::size_t>(index)]->enabled;
}

// An empty chain, or one with all items disabled, counts as an identity. Differences in size or
// format between source and destination are not considered here.
bool Filter::is_identity() const {
  for (const auto& item : impl_->items)
    if (item->enabled && !impl::identity(*item)) return false;
  return true;
}

const void* Filter::get_command_queue() const { return impl_->command_queue; }

// The fallback uses the static type Filter, so unnamed derived filters report the same
// implementation-defined string.
std::string Filter::get_name() const { return name_.empty() ? typeid(Filter).name() : name_; }

}  // namespace korvanta
