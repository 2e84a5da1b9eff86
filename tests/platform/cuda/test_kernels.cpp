// Kernels of the stand-in's own tests, built into a module of their own.

#include <korvanta/cuda_host/device.h>

// Each thread writes its global indices and the grid's width in threads, and counts its runs.
KORVANTA_CUDA_HOST_KERNEL(record_indices, uint4* out, unsigned* runs, unsigned width, unsigned height) {
  const unsigned x = blockIdx.x * blockDim.x + threadIdx.x;
  const unsigned y = blockIdx.y * blockDim.y + threadIdx.y;
  const unsigned z = blockIdx.z * blockDim.z + threadIdx.z;
  if (x >= width || y >= height) {
    return;
  }
  out[(z * height + y) * width + x] = make_uint4(x, y, z, gridDim.x * blockDim.x);
  ++runs[(z * height + y) * width + x];
}

// Samples a 2-D float texture at given coordinates: one thread per coordinate pair.
KORVANTA_CUDA_HOST_KERNEL(sample_2d, cudaTextureObject_t texture, const float2* coordinates, float4* out,
                          unsigned count) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < count) {
    out[i] = tex2D<float4>(texture, coordinates[i].x, coordinates[i].y);
  }
}

// Writes one texel through a surface at a byte offset, out of range on purpose in some tests.
KORVANTA_CUDA_HOST_KERNEL(write_texel, cudaSurfaceObject_t surface, int x_bytes, int y, float4 value) {
  surf2Dwrite(value, surface, x_bytes, y);
}

// Takes a byte, a double-sized struct and a pointer, to check parameter unpacking and offsets.
struct Pair {
  double a, b;
};
KORVANTA_CUDA_HOST_KERNEL(mixed_parameters, char tag, Pair pair, float* out) {
  if (blockIdx.x == 0 && threadIdx.x == 0) {
    out[0] = static_cast<float>(tag);
    out[1] = static_cast<float>(pair.a + pair.b);
  }
}

// Writes a texel through a surface, then marks that it carried on: a trap must end the thread first.
KORVANTA_CUDA_HOST_KERNEL(write_then_mark, cudaSurfaceObject_t surface, int x_bytes, int y, unsigned* mark) {
  surf2Dwrite(make_float4(1, 2, 3, 4), surface, x_bytes, y);
  *mark = 1;
}

// The float-to-integer intrinsics of every rounding, one input per thread.
KORVANTA_CUDA_HOST_KERNEL(convert_to_integers, const float* in, int4* signed_out, uint4* unsigned_out,
                          unsigned count) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < count) {
    const float v = in[i];
    signed_out[i] = make_int4(__float2int_rn(v), __float2int_rd(v), __float2int_ru(v), __float2int_rz(v));
    unsigned_out[i] = make_uint4(__float2uint_rn(v), __float2uint_rd(v), __float2uint_ru(v), __float2uint_rz(v));
  }
}

// A racy in-place kernel on purpose: each element takes its right neighbour, which another thread
// of the same launch writes. Only an order in which every thread reads before its neighbour writes
// gives the shifted row.
KORVANTA_CUDA_HOST_KERNEL(shift_left_in_place, float* row, unsigned count) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i + 1 < count) {
    row[i] = row[i + 1];
  }
}

// Four-at-a-time half conversions, both ways, through the processor's instructions where it has
// them and through the portable code: one texel per thread.
KORVANTA_CUDA_HOST_KERNEL(convert_halves, const ushort4* halves, float4* widened, float4* widened_portable,
                          const float4* floats, ushort4* narrowed, ushort4* narrowed_portable, unsigned count) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < count) {
    widened[i] = korvanta::cuda_host::device::half4_to_float4(halves[i]);
    widened_portable[i] = korvanta::cuda_host::device::half4_to_float4_portable(halves[i]);
    narrowed[i] = korvanta::cuda_host::device::float4_to_half4(floats[i]);
    narrowed_portable[i] = korvanta::cuda_host::device::float4_to_half4_portable(floats[i]);
  }
}
