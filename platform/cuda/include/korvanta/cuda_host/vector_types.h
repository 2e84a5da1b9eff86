/*
 * Three macros each generate a plain aggregate struct and a matching constexpr make_ function, and
 * are undefined once the types exist. The texel helpers build their float2 and float4
 * interpolation on these. dim3 stands apart, with constructors that set omitted components to 1.
 */
#pragma once
// CUDA's built-in vector types and their make_* constructors, for host code and for kernels
// compiled by the stand-in. Alignments match CUDA's so that structs holding them keep their layout.

#if defined(__CUDACC__)
#error "the stand-in's vector types are for host compilers; nvcc brings its own"
#endif

// The explicit alignment is stricter than the components need: float2 is aligned to 8 where two
// floats alone would ask for 4, so after a 4-byte member it starts at offset 8.
#define KORVANTA_CUDA_VECTOR2(T, name, align)                                                \
  struct alignas(align) name {                                                               \
    T x, y;                                                                                  \
  };                                                                                         \
  inline constexpr name make_##name(T x, T y) { return name{x, y}; }
// No alignas here: float3 stays 12 bytes with 4-byte alignment, and arrays of it have no padding.
#define KORVANTA_CUDA_VECTOR3(T, name)                                                       \
  struct name {                                                                              \
    T x, y, z;                                                                               \
  };                                                                                         \
  inline constexpr name make_##name(T x, T y, T z) { return name{x, y, z}; }
#define KORVANTA_CUDA_VECTOR4(T, name, align)                                                \
  struct alignas(align) name {                                                               \
    T x, y, z, w;                                                                            \
  };                                                                                         \
  inline constexpr name make_##name(T x, T y, T z, T w) { return name{x, y, z, w}; }

// Each align argument equals the summed size of the components, so alignment adds no tail padding:
// ushort4 is 4 x 2 = 8 bytes.
KORVANTA_CUDA_VECTOR2(float, float2, 8)
KORVANTA_CUDA_VECTOR3(float, float3)
KORVANTA_CUDA_VECTOR4(float, float4, 16)
KORVANTA_CUDA_VECTOR2(int, int2, 8)
KORVANTA_CUDA_VECTOR3(int, int3)
KORVANTA_CUDA_VECTOR4(int, int4, 16)
KORVANTA_CUDA_VECTOR2(unsigned int, uint2, 8)
KORVANTA_CUDA_VECTOR3(unsigned int, uint3)
KORVANTA_CUDA_VECTOR4(unsigned int, uint4, 16)
KORVANTA_CUDA_VECTOR2(unsigned short, ushort2, 4)
KORVANTA_CUDA_VECTOR4(unsigned short, ushort4, 8)
KORVANTA_CUDA_VECTOR2(unsigned char, uchar2, 2)
KORVANTA_CUDA_VECTOR4(unsigned char, uchar4, 4)

#undef KORVANTA_CUDA_VECTOR2
#undef KORVANTA_CUDA_VECTOR3
#undef KORVANTA_CUDA_VECTOR4

// The launch-extent type of the built-in indices.
struct dim3 {
  // An omitted axis counts as one, so dim3(64) means 64 x 1 x 1. The constructor is not explicit,
  // so a plain integer converts to dim3.
  unsigned int x = 1, y = 1, z = 1;
  constexpr dim3() = default;
  constexpr dim3(unsigned int vx, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
};
