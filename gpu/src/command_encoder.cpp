/*
 * Packs typed values into raw bytes for kernel arguments and works out how a dispatch is split
 * into blocks. The typed set overloads reduce their value to a pointer and a byte count and pass
 * both to the raw set; StreamSpace is first written into a fixed byte record. The size functions
 * turn a texture or extent into a block shape, a grid and a block count.
 */
#include <korvanta/gpu/command_encoder.h>

#include <cstring>

#include <korvanta/gpu/texture_holder.h>


namespace korvanta {

namespace {

// Sends the elements just as the type stores them, with the byte count taken from the element
// count. No padding is added, so an int3 goes out as three elements.
template <class V>
void set_storage(CommandEncoder& encoder, const V& value, int index) {
  encoder.set(static_cast<const void*>(value.memptr()), sizeof(typename V::elem_type) * value.n_elem, index);
}

// The float vectors keep their values in a storage member, so pointer and length come from there
// rather than from the vector object itself.
template <class V>
void set_components(CommandEncoder& encoder, const V& value, int index) {
  encoder.set(static_cast<const void*>(value.storage.memptr()), sizeof(float) * value.storage.n_elem, index);
}

// The pointer refers to this function's own parameter and is valid only during the call. The cast
// to const void* selects the raw overload; without it the call would resolve to a typed set again.
template <class T>
void set_scalar(CommandEncoder& encoder, T value, int index) {
  encoder.set(static_cast<const void*>(&value), sizeof value, index);
}

constexpr std::size_t stream_space_record_size = 236;
// The offsets in set(const StreamSpace&) rely on these sizes: 6 + 64 = 70, 70 + 64 = 134 and 134 +
// 72 = 206. A larger field would be copied over its neighbour.
static_assert(sizeof(StreamSpace::TransformFunc::matrix_a) == 64 &&
              sizeof(StreamSpace::TransformFunc::params_a) + sizeof(StreamSpace::TransformFunc::params_b) == 72,
              "the stream-space record holds two 64-byte matrices and 72 bytes of parameters");

}  // namespace

// An empty pointer gives a zero extent instead of being dereferenced.
CommandEncoder::Size CommandEncoder::Size::From(const std::shared_ptr<TextureHolder>& texture) {
  if (!texture) return {0, 0, 0};
  return {texture->get_width(), texture->get_height(), texture->get_depth()};
}

// Reads the description straight away, so the texture must not be null.
CommandEncoder::ComputeSize CommandEncoder::get_compute_size(const std::shared_ptr<TextureHolder>& texture) const {
  const TextureDesc desc = texture->get_desc();
  return get_compute_size(desc.width, desc.height, desc.depth);
}

CommandEncoder::ComputeSize CommandEncoder::get_compute_size(const Size& size) const {
  return get_compute_size(size.width, size.height, size.depth);
}

CommandEncoder::ComputeSize CommandEncoder::get_compute_size(std::size_t width, std::size_t height,
                                                             std::size_t depth) const {
  return threads_rule(get_block_max_size(), width, height, depth);
}

// Shapes a block from the thread limit: 256 gives 16x16, 512 gives 32x16, 1024 gives 64x16 and
// 2048 gives 64x32. The divisions round down, so 100 threads give 16x6, which uses 96 of them.
CommandEncoder::ComputeSize CommandEncoder::threads_rule(std::size_t threads, std::size_t width, std::size_t height,
                                                         std::size_t depth) {
  ComputeSize size;
  if (threads <= 256) {
    size.block = {16, threads / 16, 1};
  } else if (threads <= 1024) {
    size.block = {threads / 16, 16, 1};
  } else {
    size.block = {threads / 32, 32, 1};
  }
  // A device reporting fewer than 16 threads would give an empty block edge.
  if (size.block.height == 0) size.block.height = 1;
  // Rounds up so that partial blocks at the right and bottom edges are still covered. With 512
  // threads, a 100x50 image needs 4x4 blocks of 32x16, so the grid is 128x64 and reaches past the
  // image. Here the grid counts threads, and blocks_count leaves depth out.
  const std::size_t nx = math::ceil_div(width, size.block.width);
  const std::size_t ny = math::ceil_div(height, size.block.height);
  size.grid = {size.block.width * nx, size.block.height * ny, depth};
  size.blocks_count = nx * ny;
  return size;
}

// Here the grid counts blocks, not threads: 100x50 with an edge of 16 gives a 7x4 grid and 28
// blocks. An edge of 0 is raised to 1 to avoid dividing by zero.
CommandEncoder::ComputeSize CommandEncoder::resident_blocks_rule(std::size_t edge, std::size_t width,
                                                                 std::size_t height, std::size_t depth) {
  if (edge == 0) edge = 1;
  ComputeSize size;
  size.block = {edge, edge, 1};
  size.grid = {math::ceil_div(width, edge), math::ceil_div(height, edge), depth};
  size.blocks_count = size.grid.width * size.grid.height;
  return size;
}

void CommandEncoder::set(const StreamSpace& value, int index) {
  // Zeroed first so that the gaps at 206 to 207 and 209 to 211 have a fixed content.
  unsigned char record[stream_space_record_size] = {};
  // Copies bytewise because offsets such as 6 and 70 are not multiples of four, so a typed store
  // there could be misaligned.
  auto put = [&](std::size_t offset, const auto& field) { std::memcpy(record + offset, &field, sizeof field); };
  put(0, value.type);
  record[4] = value.expandable ? 1 : 0;
  record[5] = value.transform_func.is_identity ? 1 : 0;
  put(6, value.transform_func.matrix_a);
  put(70, value.transform_func.matrix_b);
  put(134, value.transform_func.params_a);
  put(134 + sizeof value.transform_func.params_a, value.transform_func.params_b);
  record[208] = value.transform_lut.is_identity ? 1 : 0;
  std::size_t offset = 212;
  // Each table takes 12 bytes, the inverse at 212 and the forward at 224, ending at 236, the
  // record size. Only presence, size and channel count are written; the table's data pointer is
  // not part of the record.
  for (const CompiledLut& table : {value.transform_lut.inverse, value.transform_lut.forward}) {
    put(offset, static_cast<std::int32_t>(table.present ? 1 : 0));
    put(offset + 4, table.size);
    put(offset + 8, table.channels);
    offset += 12;
  }
  set(static_cast<const void*>(record), sizeof record, index);
}

void CommandEncoder::set(const math::bool4& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::bool3& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::bool2& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::int4& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::int3& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::int2& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::uint4& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::uint3& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::uint2& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::float4x4& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::float3x3& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::float2x2& value, int index) { set_storage(*this, value, index); }
void CommandEncoder::set(const math::float4& value, int index) { set_components(*this, value, index); }
void CommandEncoder::set(const math::float3& value, int index) { set_components(*this, value, index); }
void CommandEncoder::set(const math::float2& value, int index) { set_components(*this, value, index); }
// Each scalar keeps its own width, so a bool or int8 argument is not widened to an int on the way.
void CommandEncoder::set(float value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(std::uint32_t value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(std::uint16_t value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(std::uint8_t value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(std::int32_t value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(std::int16_t value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(std::int8_t value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(char value, int index) { set_scalar(*this, value, index); }
void CommandEncoder::set(bool value, int index) { set_scalar(*this, value, index); }

}  // namespace korvanta
