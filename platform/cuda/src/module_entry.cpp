// Linked into every kernel module built for the stand-in: holds the kernels that the module's
// sources define and exports them as the module's table.

#include <korvanta/cuda_host/device.h>

namespace korvanta::cuda_host::device {

std::vector<abi::KernelEntry>& registry() {
  static auto* const kernels = new std::vector<abi::KernelEntry>;
  return *kernels;
}

}  // namespace korvanta::cuda_host::device

extern "C" __attribute__((visibility("default"))) const korvanta::cuda_host::abi::ModuleTable* kvch_module_table() {
  using namespace korvanta::cuda_host;
  static const abi::ModuleTable table{abi::module_magic, abi::module_version, device::registry().size(),
                                      device::registry().data()};
  return &table;
}
