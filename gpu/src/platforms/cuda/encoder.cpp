/*
 * Collects the arguments of a kernel launch in the form CUDA expects: for each index, an address
 * and a byte count. The set overloads turn math values into CUDA vector or matrix types and store
 * copies, which copies_ keeps alive because args_ holds only raw addresses. Buffers and textures
 * are not copied; their own memory is pointed to. Arguments may be set in any order, and
 * check_arguments compares the result with the sizes the kernel declares.
 */
#include "encoder.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>

#include "function.h"
#include "texture_record.h"

namespace korvanta::cuda {

namespace {

// Makes each element a 32-bit 1 or 0, so (true, false, true) is passed as 1, 0, 1. Out must have
// room for N such elements.
template <class Out, class In, std::size_t N>
Out truth_values(const In& value) {
  std::uint32_t elements[N];
  for (std::size_t i = 0; i < N; ++i) elements[i] = value[i] != 0 ? 1u : 0u;
  Out out;
  std::memcpy(&out, elements, sizeof elements);
  return out;
}

// Copies the elements as they lie in memory, so Out must use the same element type and order.
template <class Out, class In, std::size_t N>
Out elements_of(const In& value) {
  Out out;
  std::memcpy(&out, value.memptr(), sizeof(typename In::elem_type) * N);
  return out;
}

template <class Out, class In, std::size_t N>
Out matrix_of(const In& value) {
  Out out;
  // Zeroed first, so any bytes of Out beyond the N copied floats have a known value.
  std::memset(&out, 0, sizeof out);
  std::memcpy(out.values, value.memptr(), sizeof(float) * N);
  return out;
}

}  // namespace

std::size_t CommandEncoder::get_block_max_size() const { return function_.command()->get_max_threads_per_block(); }

CommandEncoder::ComputeSize CommandEncoder::get_compute_size(std::size_t width, std::size_t height,
                                                             std::size_t depth) const {
  // The device is queried anew on each call.
  const cudaDeviceProp properties = device_properties(function_.command()->get_device_id());
  // A device that reports no resident blocks (or a failed query) still launches one thread per block.
  const std::size_t edge =
      properties.maxBlocksPerMultiProcessor > 0 ? static_cast<std::size_t>(properties.maxBlocksPerMultiProcessor) : 1;
  return resident_blocks_rule(edge, width, height, depth);
}

// Grows both lists together, so they keep the same length. Setting index 3 first gives four slots,
// of which 0 to 2 hold null and size 0 until they are set. The list does not shrink, and the
// slot's address is left for the caller to write.
void CommandEncoder::make_room(int index, std::size_t size) {
  // Must come before the cast, which would turn a negative index into a huge size.
  if (index < 0) throw std::invalid_argument("kernel argument index below 0: " + std::to_string(index));
  const auto wanted = static_cast<std::size_t>(index) + 1;
  if (wanted > args_.size()) {
    args_.resize(wanted, nullptr);
    sizes_.resize(wanted, 0);
  }
  sizes_[static_cast<std::size_t>(index)] = size;
}

// Wants exactly the declared number of arguments, each with an address and the declared size. With
// declared sizes 8 and 4, setting only index 0 fails on the count, and setting only index 1 fails
// on the null slot 0. The result is a code, not an exception.
CUresult CommandEncoder::check_arguments(const std::vector<std::size_t>& declared) const {
  if (args_.size() != declared.size()) return CUDA_ERROR_INVALID_VALUE;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    if (args_[i] == nullptr || sizes_[i] != declared[i]) return CUDA_ERROR_INVALID_VALUE;
  }
  return CUDA_SUCCESS;
}

// Copies the value to the heap, so the caller's may go away once set returns. Setting an index
// again redirects the slot, while the earlier copy stays in copies_.
template <class T>
void CommandEncoder::store(const T& value, int index) {
  make_room(index, sizeof(T));
  auto copy = std::make_shared<T>(value);
  // The address stays good after the move below, which hands over ownership but does not move the
  // object.
  args_[static_cast<std::size_t>(index)] = copy.get();
  copies_.push_back(std::move(copy));
}

void CommandEncoder::set(const math::bool4& value, int index) { store(truth_values<uint4, math::bool4, 4>(value), index); }
void CommandEncoder::set(const math::bool3& value, int index) { store(truth_values<uint3, math::bool3, 3>(value), index); }
void CommandEncoder::set(const math::bool2& value, int index) { store(truth_values<uint2, math::bool2, 2>(value), index); }
void CommandEncoder::set(const math::int4& value, int index) { store(elements_of<int4, math::int4, 4>(value), index); }
void CommandEncoder::set(const math::int3& value, int index) { store(elements_of<int3, math::int3, 3>(value), index); }
void CommandEncoder::set(const math::int2& value, int index) { store(elements_of<int2, math::int2, 2>(value), index); }
void CommandEncoder::set(const math::uint4& value, int index) { store(elements_of<uint4, math::uint4, 4>(value), index); }
void CommandEncoder::set(const math::uint3& value, int index) { store(elements_of<uint3, math::uint3, 3>(value), index); }
void CommandEncoder::set(const math::uint2& value, int index) { store(elements_of<uint2, math::uint2, 2>(value), index); }
void CommandEncoder::set(const math::float4x4& value, int index) {
  store(matrix_of<encode_float4x4, math::float4x4, 16>(value), index);
}
void CommandEncoder::set(const math::float3x3& value, int index) {
  store(matrix_of<encode_float3x3, math::float3x3, 9>(value), index);
}
void CommandEncoder::set(const math::float2x2& value, int index) {
  store(matrix_of<encode_float2x2, math::float2x2, 4>(value), index);
}
void CommandEncoder::set(const math::float4& value, int index) {
  store(make_float4(value.x.get(), value.y.get(), value.z.get(), value.w.get()), index);
}
void CommandEncoder::set(const math::float3& value, int index) {
  store(make_float3(value.x.get(), value.y.get(), value.z.get()), index);
}
void CommandEncoder::set(const math::float2& value, int index) {
  store(make_float2(value.x.get(), value.y.get()), index);
}
void CommandEncoder::set(float value, int index) { store(value, index); }
void CommandEncoder::set(std::int32_t value, int index) { store(value, index); }
// Takes sizeof(bool) bytes, unlike the bool vectors above, whose elements are widened to 32 bits
// each.
void CommandEncoder::set(bool value, int index) { store(value, index); }

void CommandEncoder::set(const void* bytes, std::size_t count, int index) {
  make_room(index, count);
  // A count of 0 still gets one byte, so the slot has an address to point to; bytes is not read
  // then.
  std::shared_ptr<std::uint8_t[]> block(new std::uint8_t[count > 0 ? count : 1]);
  if (count > 0) std::memcpy(block.get(), bytes, count);
  args_[static_cast<std::size_t>(index)] = block.get();
  copies_.push_back(std::move(block));
}

void CommandEncoder::set(const std::shared_ptr<MemoryHolder>& buffer, int index) {
  make_room(index, sizeof(CUdeviceptr));
  // Points to the holder's own storage and does not keep the holder alive, so the caller must do
  // so until the launch. A null buffer in a fresh slot leaves the address null, which
  // check_arguments refuses.
  if (buffer) args_[static_cast<std::size_t>(index)] = const_cast<void*>(buffer->get_pointer());
}

void CommandEncoder::set(const std::shared_ptr<TextureHolder>& texture, int index) {
  // The kernel receives the record's leading bytes, whose length depends on its dimensionality.
  std::size_t size = 0;
  if (texture) {
    switch (texture->get_type()) {
      case TextureDesc::type_1d:
        size = sizeof(device::Texture1DRecord);
        break;
      case TextureDesc::type_3d:
        size = sizeof(device::Texture3DRecord);
        break;
      default:  // every other type makes a 2-D record
        size = sizeof(device::Texture2DRecord);
        break;
    }
  }
  // The size has to match the parameter the kernel declares, so a 3-D texture given to a kernel
  // that expects a 2-D record is refused if the record sizes differ.
  make_room(index, size);
  // An empty texture leaves a null parameter, which the launch refuses.
  args_[static_cast<std::size_t>(index)] = texture ? texture->get_memory() : nullptr;
}

}  // namespace korvanta::cuda
