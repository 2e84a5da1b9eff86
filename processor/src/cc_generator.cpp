/*
 * Runs the color_checker kernel with a reference chart as an extra input. set_holder turns the
 * reference into the chart_ buffer, and setup binds that buffer and the grid size before handing
 * over to Kernel::setup. Without a reference, both fall back to a grid of one patch.
 */
#include <korvanta/processor/cc_generator.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/module/args/color_checker.h>
#include <korvanta/module/kernel_names.h>
#include <korvanta/presets/color_checker.h>

namespace korvanta {

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a bare cast would hand the
// kernel a negative count.
std::int32_t grid_dimension(std::uint64_t value) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CCGenerator::CCGenerator(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination,
                         const std::shared_ptr<ColorCheckerHolder>& reference, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, module::names::color_checker, source, destination, wait_until_completed, library_path) {
  set_holder(reference);
}

CCGenerator::~CCGenerator() = default;

// chart_ is made here and nowhere else, while setup asks reference_ for rows and columns on each
// run. A holder whose patch count changes must be set again, or buffer and grid size disagree. The
// single fallback triple matches the 1 x 1 grid that setup then sends.
void CCGenerator::set_holder(const std::shared_ptr<ColorCheckerHolder>& reference) {
  static const std::vector<float> no_reference{1.0f, 1.0f, 1.0f};
  reference_ = reference;
  const std::vector<float>& values = reference_ ? reference_->get_buffer() : no_reference;
  chart_ = MemoryHolder::Make(get_command_queue(), values.data(), values.size() * sizeof(float));
}

void CCGenerator::setup(CommandEncoder& encoder) {
  namespace arg = module::color_checker;
  encoder.set(chart_, arg::chart);
  encoder.set(reference_ ? grid_dimension(reference_->get_rows()) : 1, arg::rows);
  encoder.set(reference_ ? grid_dimension(reference_->get_cols()) : 1, arg::columns);
  Kernel::setup(encoder);
}

std::shared_ptr<CCGenerator> CCGenerator::Make(const void* command_queue,
                                               const std::shared_ptr<ColorCheckerHolder>& reference) {
  return std::make_shared<CCGenerator>(command_queue, nullptr, nullptr, reference, false, "");
}

}  // namespace korvanta
