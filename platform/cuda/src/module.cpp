// Modules: shared objects that export a kernel table (see module_abi.h), opened with dlopen.

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "host.h"

using namespace korvanta::cuda_host;

namespace {

// A module built for x86-64-v3 (AVX2, FMA, F16C) lies beside the baseline one under this suffix;
// it is loaded instead where the processor has those instructions and the configuration allows.
constexpr const char* v3_suffix = ".x86-64-v3";

bool use_v3_variant() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3") != 0;
  }();
  State& s = state();
  std::lock_guard lock(s.mutex);
  return supported && !s.config.baseline_module;
}

}  // namespace

extern "C" {

CUresult cuModuleLoad(CUmodule* module, const char* fname) {
  if (module == nullptr || fname == nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  const CUcontext context = current_context();
  if (context == nullptr) {
    return CUDA_ERROR_INVALID_CONTEXT;
  }
  struct stat info {};
  if (stat(fname, &info) != 0) {
    return CUDA_ERROR_FILE_NOT_FOUND;
  }
  if (!S_ISREG(info.st_mode)) {
    return CUDA_ERROR_INVALID_IMAGE;
  }
  // A name without a slash would send dlopen searching the library path instead of the file.
  const std::string path = std::strchr(fname, '/') != nullptr ? std::string(fname) : "./" + std::string(fname);
  void* handle = nullptr;
  if (use_v3_variant()) {
    const std::string variant = path + v3_suffix;
    struct stat variant_info {};
    if (stat(variant.c_str(), &variant_info) == 0 && S_ISREG(variant_info.st_mode)) {
      handle = dlopen(variant.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  if (handle == nullptr) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (handle == nullptr) {
    return CUDA_ERROR_INVALID_IMAGE;
  }
  using TableFunction = const abi::ModuleTable* (*)();
  auto table_function = reinterpret_cast<TableFunction>(dlsym(handle, abi::module_table_symbol));
  const abi::ModuleTable* table = table_function != nullptr ? table_function() : nullptr;
  if (table == nullptr || table->magic != abi::module_magic || table->version != abi::module_version) {
    dlclose(handle);
    return CUDA_ERROR_INVALID_IMAGE;
  }
  auto* m = new kvch_module{handle, context, {}};
  for (size_t i = 0; i < table->kernel_count; ++i) {
    m->functions.emplace(table->kernels[i].name, kvch_function{&table->kernels[i], m});
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.modules.insert(m);
  for (auto& [name, function] : m->functions) {
    s.functions.insert(&function);
  }
  *module = m;
  return CUDA_SUCCESS;
}

CUresult cuModuleLoadData(CUmodule* module, const void* image) {
  // The stand-in loads modules from files only; no in-memory image is valid for it.
  if (module == nullptr || image == nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  return current_context() == nullptr ? CUDA_ERROR_INVALID_CONTEXT : CUDA_ERROR_INVALID_IMAGE;
}

CUresult cuModuleGetFunction(CUfunction* hfunc, CUmodule hmod, const char* name) {
  if (hfunc == nullptr || name == nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.modules.contains(hmod)) {
    return CUDA_ERROR_INVALID_HANDLE;
  }
  const auto i = hmod->functions.find(name);
  if (i == hmod->functions.end()) {
    return CUDA_ERROR_NOT_FOUND;
  }
  *hfunc = &i->second;
  return CUDA_SUCCESS;
}

CUresult cuFuncGetParamInfo(CUfunction func, size_t paramIndex, size_t* paramOffset, size_t* paramSize) {
  if (paramOffset == nullptr || paramSize == nullptr) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.functions.contains(func)) {
      return CUDA_ERROR_INVALID_HANDLE;
    }
  }
  const abi::KernelEntry& e = *func->entry;
  if (paramIndex >= e.param_count) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  size_t offset = 0;
  for (size_t i = 0;; ++i) {
    const size_t alignment = e.param_alignments[i];
    offset = (offset + alignment - 1) / alignment * alignment;
    if (i == paramIndex) {
      break;
    }
    offset += e.param_sizes[i];
  }
  *paramOffset = offset;
  *paramSize = e.param_sizes[paramIndex];
  return CUDA_SUCCESS;
}

}  // extern "C"
