/*
 * Runs MorphKernel with the erode kernel's name; radius, iterations and all processing are left to
 * that base class, and nothing is added here but the name.
 */
#include <korvanta/kernels/erode_kernel.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

ErodeKernel::ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, std::size_t radius,
                         std::size_t iterations, bool wait_until_completed, const std::string& library_path)
    : MorphKernel(command_queue, module::names::erode, source, destination, radius, iterations, wait_until_completed,
                  library_path) {}

}  // namespace korvanta
