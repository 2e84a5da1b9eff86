#pragma once
// The CUDA argument encoder: one pointer per kernel parameter, in index order, each at a copy the
// encoder owns (or at a live texture record or buffer address), handed to cuLaunchKernel.

#include <memory>
#include <vector>

#include <korvanta/gpu/command_encoder.h>
#include <korvanta/cuda_host/cuda_api.h>

namespace korvanta::cuda {

class Function;

class CommandEncoder : public korvanta::CommandEncoder {
 public:
  CommandEncoder(CUfunction& kernel, const Function& function) : kernel_(kernel), function_(function) {}

  std::size_t get_block_max_size() const override;
  using korvanta::CommandEncoder::get_compute_size;
  /// CUDA rule: square blocks with the device's resident blocks per multiprocessor as the edge, a
  /// grid counted in blocks.
  ComputeSize get_compute_size(std::size_t width, std::size_t height, std::size_t depth) const override;

  using korvanta::CommandEncoder::set;
  void set(const math::bool4& value, int index) override;
  void set(const math::bool3& value, int index) override;
  void set(const math::bool2& value, int index) override;
  void set(const math::int4& value, int index) override;
  void set(const math::int3& value, int index) override;
  void set(const math::int2& value, int index) override;
  void set(const math::uint4& value, int index) override;
  void set(const math::uint3& value, int index) override;
  void set(const math::uint2& value, int index) override;
  void set(const math::float4x4& value, int index) override;
  void set(const math::float3x3& value, int index) override;
  void set(const math::float2x2& value, int index) override;
  void set(const math::float4& value, int index) override;
  void set(const math::float3& value, int index) override;
  void set(const math::float2& value, int index) override;
  void set(float value, int index) override;
  void set(std::int32_t value, int index) override;
  void set(bool value, int index) override;
  void set(const void* bytes, std::size_t count, int index) override;
  void set(const std::shared_ptr<MemoryHolder>& buffer, int index) override;
  void set(const std::shared_ptr<TextureHolder>& texture, int index) override;

  /// Parameter i points at the bytes of kernel argument i.
  std::vector<void*> args_;
  /// The byte count of argument i as encoded (0 where none was set).
  std::vector<std::size_t> sizes_;

  /// Whether the arguments match the kernel's declared parameters (`declared` sizes, from
  /// cuFuncGetParamInfo): one per parameter, each set and of the parameter's size.
  /// CUDA_ERROR_INVALID_VALUE otherwise, as the driver would refuse a launch it cannot check.
  CUresult check_arguments(const std::vector<std::size_t>& declared) const;

 private:
  template <class T>
  void store(const T& value, int index);
  void make_room(int index, std::size_t size);

  CUfunction& kernel_;
  const Function& function_;
  std::vector<std::shared_ptr<void>> copies_;
};

/// Element (r, c) of an n x n matrix at c * n + r, as the kernels read it.
template <int N>
union encode_float {
  float values[N * N];
};
using encode_float4x4 = encode_float<4>;
using encode_float3x3 = encode_float<3>;
using encode_float2x2 = encode_float<2>;

}  // namespace korvanta::cuda
