#pragma once
// The first stage of the film filter: one State turned into an ordered chain of effect kernels.
// A tool's `available` flag decides at construction whether its kernel is made and placed; its
// `enabled` flag decides at each update whether the placed item runs.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <korvanta/gpu/filter.h>
#include <korvanta/gpu/kernel.h>

namespace korvanta {

struct State;
class TextureHolder;

namespace processor {

class Base : public Filter {
 public:
  /// The stage's kernels. Chain order and update order are the stage's tables, not this order.
  enum Slot : int {
    input_transform,
    output_transform,
    cineon_transform,
    source_boost,
    film_compression,
    camera_profile,
    ca_reduction,
    white_balance,
    film_grain,
    scan_grain,
    halation,
    bloom,
    mixer,
    normalize,
    film_profile,
    print_profile,
    expand,
    film_print,
    saturation,
    color_head,
    vignette,
    film_damage,
    overscan,
    slot_count,
  };

  /// One item of the chain.
  struct Item {
    Slot slot;
    bool enabled;
  };

  /// `flag` is not read.
  Base(const void* command_queue, const State& state, bool flag = false,
       const std::shared_ptr<TextureHolder>& source = nullptr,
       const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
       const std::string& library_path = "");
  ~Base() override;

  /// Refreshes every built kernel from the state and sets every item's enabled flag.
  void update(const State& state);
  /// The parameter object handed to the gate-aware kernels while overscan is off.
  void set_shared_params(const std::shared_ptr<Kernel::SharedParams>& shared_params);

  /// The kernel of a slot, empty when it was not built.
  const std::shared_ptr<Kernel>& get_kernel(Slot slot) const;
  /// The chain in order, with each item's enabled flag.
  const std::vector<Item>& get_items() const { return items_; }
  static std::string_view slot_name(Slot slot);

 private:
  void enable(Slot slot, bool enabled);

  std::shared_ptr<Kernel> kernels_[slot_count];
  std::shared_ptr<Kernel::SharedParams> shared_params_;
  std::vector<Item> items_;
};

}  // namespace processor
}  // namespace korvanta
