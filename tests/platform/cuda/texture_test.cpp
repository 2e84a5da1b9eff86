#include <cmath>
#include <cstring>
#include <vector>

#include <korvanta/cuda_host/device.h>

#include "fixture.h"

namespace korvanta::cuda_host::testing {
namespace {

using ArrayTest = StandInTest;

struct FormatCase {
  const char* name;
  cudaChannelFormatDesc desc;
  // Bytes per texel. It must agree with desc, since the tests derive row lengths, pitches and
  // buffer sizes from it.
  size_t element;
};

// Formats that share a size differ in kind or channel count: float4, uint4 and int4 take 16 bytes,
// float and uchar4 take 4. A mix-up of size shows as misplaced bytes in the round trip.
const FormatCase formats[] = {
    {"float4", cudaCreateChannelDesc<float4>(), 16},   {"ushort4", cudaCreateChannelDesc<ushort4>(), 8},
    {"uchar4", cudaCreateChannelDesc<uchar4>(), 4},    {"uint4", cudaCreateChannelDesc<uint4>(), 16},
    {"float", cudaCreateChannelDesc<float>(), 4},      {"int4", cudaCreateChannelDesc<int4>(), 16},
};

// Gives bytes 11, 48, 85 and so on, modulo 256. Because 37 is odd, a value comes back only after
// 256 bytes, so in the 2-D cases, whose largest buffer is 5 * 3 * 16 = 240 bytes, no two bytes are
// equal and a shifted or swapped row cannot compare equal.
std::vector<unsigned char> pattern(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) {
    v[i] = static_cast<unsigned char>(i * 37 + 11);
  }
  return v;
}

TEST_F(ArrayTest, EveryFormatAndDimensionalityRoundTrips) {
  for (const FormatCase& f : formats) {
    SCOPED_TRACE(f.name);
    // 1-D (height 0 and height 1) and 2-D arrays through the 2-D copies.
    for (const auto& [w, h] : {std::pair<size_t, size_t>{7, 0}, {7, 1}, {5, 3}}) {
      cudaArray_t a = nullptr;
      ASSERT_EQ(cudaMallocArray(&a, &f.desc, w, h, cudaArraySurfaceLoadStore), cudaSuccess);
      // Height 0 asks for a 1-D array, but the 2-D copies still have to move one row.
      const size_t rows = h == 0 ? 1 : h;
      const auto in = pattern(w * f.element * rows);
      ASSERT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 0, in.data(), w * f.element, w * f.element, rows,
                                         cudaMemcpyHostToDevice, nullptr),
                cudaSuccess);
      // The read-back row pitch is wider than a row; the gaps stay untouched.
      std::vector<unsigned char> out((w + 1) * f.element * rows, 0xee);
      // The host pitch is one texel longer than the row: for float4 and w = 5 a row has 80 bytes
      // and the next starts at byte 96. The copy has to advance by the pitch while writing only
      // the width.
      ASSERT_EQ(cudaMemcpy2DFromArrayAsync(out.data(), (w + 1) * f.element, a, 0, 0, w * f.element, rows,
                                           cudaMemcpyDeviceToHost, nullptr),
                cudaSuccess);
      for (size_t y = 0; y < rows; ++y) {
        EXPECT_EQ(0, std::memcmp(out.data() + y * (w + 1) * f.element, in.data() + y * w * f.element, w * f.element));
        // Looks at the first byte after the row's pixels, where a copy that wrote too much would
        // land first.
        EXPECT_EQ(out[y * (w + 1) * f.element + w * f.element], 0xee);
      }
      EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
    }
    // 3-D arrays through the 3-D copy, from a pitched buffer and back.
    const size_t w = 3, h = 2, d = 4;
    cudaArray_t a = nullptr;
    ASSERT_EQ(cudaMalloc3DArray(&a, &f.desc, make_cudaExtent(w, h, d), cudaArraySurfaceLoadStore), cudaSuccess);
    const auto in = pattern(w * h * d * f.element);
    cudaMemcpy3DParms up{};
    // The pitched pointer takes the pitch and the height, from which the copy finds the next
    // slice: for float4, 48 bytes a row times 2 rows is 96 bytes a slice. The const_cast is there
    // because the struct holds a plain void*; in this direction the buffer is the source.
    up.srcPtr = make_cudaPitchedPtr(const_cast<unsigned char*>(in.data()), w * f.element, w * f.element, h);
    up.dstArray = a;
    // With an array taking part in the copy, the extent's width counts texels, not bytes.
    up.extent = make_cudaExtent(w, h, d);
    up.kind = cudaMemcpyHostToDevice;
    ASSERT_EQ(cudaMemcpy3DAsync(&up, nullptr), cudaSuccess);
    std::vector<unsigned char> out(in.size());
    cudaMemcpy3DParms down{};
    down.srcArray = a;
    down.dstPtr = make_cudaPitchedPtr(out.data(), w * f.element, w * f.element, h);
    down.extent = up.extent;
    down.kind = cudaMemcpyDeviceToHost;
    ASSERT_EQ(cudaMemcpy3DAsync(&down, nullptr), cudaSuccess);
    EXPECT_EQ(out, in);
    // A 2-D read-back of a 3-D array covers its first slice.
    std::vector<unsigned char> slice(w * h * f.element);
    ASSERT_EQ(cudaMemcpy2DFromArrayAsync(slice.data(), w * f.element, a, 0, 0, w * f.element, h,
                                         cudaMemcpyDeviceToHost, nullptr),
              cudaSuccess);
    // The slices lie one after another in the input, so its first w * h texels are slice 0.
    EXPECT_EQ(0, std::memcmp(slice.data(), in.data(), slice.size()));
    EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
  }
}

TEST_F(ArrayTest, RefusesWhatCudaRefuses) {
  cudaArray_t a = nullptr;
  const cudaChannelFormatDesc three = cudaCreateChannelDesc(32, 32, 32, 0, cudaChannelFormatKindFloat);
  EXPECT_EQ(cudaMallocArray(&a, &three, 4, 4, 0), cudaErrorInvalidChannelDescriptor);
  const cudaChannelFormatDesc half = cudaCreateChannelDesc(16, 16, 16, 16, cudaChannelFormatKindFloat);
  EXPECT_EQ(cudaMallocArray(&a, &half, 4, 4, 0), cudaErrorInvalidChannelDescriptor);
  const cudaChannelFormatDesc f4 = cudaCreateChannelDesc<float4>();
  EXPECT_EQ(cudaMallocArray(&a, &f4, 0, 4, 0), cudaErrorInvalidValue);
  EXPECT_EQ(cudaMallocArray(&a, &f4, 200000, 4, 0), cudaErrorInvalidValue);  // beyond the 2-D texture limit
  // The width times 16 bytes does not fit in size_t, so the refusal must not depend on a product
  // that has wrapped round.
  EXPECT_EQ(cudaMallocArray(&a, &f4, SIZE_MAX / 8, 2, 0), cudaErrorInvalidValue);
  // None of the refused calls may have written a handle; the pointer still has its starting value.
  EXPECT_EQ(a, nullptr);

  ASSERT_EQ(cudaMallocArray(&a, &f4, 4, 4, 0), cudaSuccess);
  const cudaResourceDesc resource = array_resource(a);
  cudaSurfaceObject_t surface = 0;
  EXPECT_EQ(cudaCreateSurfaceObject(&surface, &resource), cudaErrorInvalidValue);  // no load/store flag
  std::vector<float4> host(20);
  // The pitch of 64 is shorter than the 80-byte row as well, so the expected code also fixes that
  // the array's bounds win over the pitch error.
  EXPECT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 0, host.data(), 64, 80, 1, cudaMemcpyHostToDevice, nullptr),
            cudaErrorInvalidValue);  // a row longer than the array's
  // Starting at row 1, four rows would end at row 5 of an array that has 4.
  EXPECT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 1, host.data(), 64, 64, 4, cudaMemcpyHostToDevice, nullptr),
            cudaErrorInvalidValue);  // rows past the last
  // The 64-byte row fits the array exactly, which leaves the short pitch as the one thing to
  // refuse.
  EXPECT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 0, host.data(), 32, 64, 2, cudaMemcpyHostToDevice, nullptr),
            cudaErrorInvalidPitchValue);
  EXPECT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 0, host.data(), 64, 64, 1, cudaMemcpyDeviceToDevice, nullptr),
            cudaErrorInvalidValue);  // a device copy from host memory
  EXPECT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 0, host.data(), 64, 64, 1, cudaMemcpyDeviceToHost, nullptr),
            cudaErrorInvalidMemcpyDirection);
  EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
  // A freed handle has to be recognised as dead and reported, not freed again.
  EXPECT_EQ(cudaFreeArray(a), cudaErrorInvalidResourceHandle);
}

// ---- texture fetches against a reference written from CUDA's definitions ----

int reference_address(int i, int n, cudaTextureAddressMode mode) {
  // Maps a texel index on one axis to one in 0..n-1, or to -1 where the border colour applies. It
  // needs n of at least 1.
  switch (mode) {
    case cudaAddressModeWrap:
      // The % of C++ keeps the sign of the dividend, hence the second step: for n = 3, -5 % 3 is
      // -2, plus 3 is 1.
      return ((i % n) + n) % n;
    case cudaAddressModeMirror:
      // Reflects about the edges, with the edge texel repeated, until the index is inside. For n =
      // 3, index 3 gives 2, and -5 gives first 4 and then 1.
      while (i < 0 || i >= n) {
        i = i < 0 ? -1 - i : 2 * n - 1 - i;
      }
      return i;
    case cudaAddressModeBorder:
      return i < 0 || i >= n ? -1 : i;
    default:
      return std::clamp(i, 0, n - 1);
  }
}

// A float4 texture together with the row-major host copy of its texels. The constructor uploads
// the copy and makes the object; the destructor releases both.
struct Texture2D {
  int w, h;
  std::vector<float4> texels;
  cudaArray_t array = nullptr;
  cudaTextureObject_t object = 0;

  Texture2D(int width, int height, cudaTextureAddressMode mode, cudaTextureFilterMode filter, bool normalized)
      : w(width), h(height), texels(static_cast<size_t>(width) * height) {
    for (int i = 0; i < w * h; ++i) {
      // The first channel is the texel's own index, so a fetch of the wrong texel shows at once:
      // texel 5 is (5, 4, -5, 0.5).
      texels[i] = make_float4(static_cast<float>(i), static_cast<float>(i * i % 7), -static_cast<float>(i), 0.5f);
    }
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float4>();
    // EXPECT and not ASSERT, here and in the destructor, because a fatal assertion returns from
    // the function, which neither of them allows.
    EXPECT_EQ(cudaMallocArray(&array, &desc, w, h, cudaArraySurfaceLoadStore), cudaSuccess);
    EXPECT_EQ(cudaMemcpy2DToArrayAsync(array, 0, 0, texels.data(), w * 16, w * 16, h, cudaMemcpyHostToDevice, nullptr),
              cudaSuccess);
    // The 9 is the border value that at() expects in the first channel.
    object = texture_object(array, mode, filter, normalized, 9.0f);
  }
  ~Texture2D() {
    EXPECT_EQ(cuTexObjectDestroy(object), CUDA_SUCCESS);
    EXPECT_EQ(cudaFreeArray(array), cudaSuccess);
  }

  // The reference for one texel: each axis is addressed on its own, and one index outside in
  // border mode is enough to give the border colour.
  float4 at(int x, int y, cudaTextureAddressMode mode) const {
    const int ix = reference_address(x, w, mode);
    const int iy = reference_address(y, h, mode);
    if (ix < 0 || iy < 0) {
      return make_float4(9.0f, 0.0f, 0.0f, 0.0f);
    }
    return texels[iy * w + ix];
  }
};

// With a tolerance of 0 the channels must be equal.
void expect_near(float4 a, float4 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
}

using TextureFetchTest = StandInTest;

TEST_F(TextureFetchTest, PointSamplingInEveryAddressMode) {
  for (const cudaTextureAddressMode mode :
       {cudaAddressModeWrap, cudaAddressModeClamp, cudaAddressModeMirror, cudaAddressModeBorder}) {
    SCOPED_TRACE(mode);
    // Normalized coordinates are needed here, since CUDA wraps and mirrors only with them.
    const Texture2D t(3, 2, mode, cudaFilterModePoint, true);
    // Both ranges reach more than two texture sizes beyond either edge, so wrap and mirror have to
    // repeat and not just fold once.
    for (int y = -5; y < 7; ++y) {
      for (int x = -7; x < 10; ++x) {
        // Adding 0.5 aims at the texel's centre, where rounding in the division cannot tip the
        // sample into a neighbour.
        const float u = (x + 0.5f) / 3.0f;
        const float v = (y + 0.5f) / 2.0f;
        expect_near(tex2D<float4>(t.object, u, v), t.at(x, y, mode), 0.0f);
      }
    }
  }
}

TEST_F(TextureFetchTest, LinearFilteringUsesNineBitWeights) {
  // Each neighbour of a sample is addressed on its own, so near the edges the modes blend different
  // texels (border: the border colour).
  for (const cudaTextureAddressMode mode :
       {cudaAddressModeMirror, cudaAddressModeWrap, cudaAddressModeClamp, cudaAddressModeBorder}) {
    SCOPED_TRACE(mode);
    const Texture2D t(4, 3, mode, cudaFilterModeLinear, true);
    for (const auto& [u, v] : {std::pair{0.3f, 0.6f}, {-0.2f, 1.3f}, {0.99f, 0.01f}, {0.5f, 0.5f}, {1.7f, -0.9f},
                               {0.05f, 0.95f}}) {
      // Texel centres lie at half-integers, so 0.5 comes off before the split into index and
      // weight. For u = 0.3, x is 0.7, i is 0, and a is 179/256 after rounding 179.2.
      const float x = u * 4 - 0.5f, y = v * 3 - 0.5f;
      // floor and not a bare cast: u = -0.2 gives x = -1.3, whose left neighbour is -2, while a
      // cast would give -1.
      const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
      const float a = std::round((x - i) * 256) / 256, b = std::round((y - j) * 256) / 256;
      auto lerp = [](float4 p, float4 q, float w) {
        return make_float4((1 - w) * p.x + w * q.x, (1 - w) * p.y + w * q.y, (1 - w) * p.z + w * q.z,
                           (1 - w) * p.w + w * q.w);
      };
      const float4 expected = lerp(lerp(t.at(i, j, mode), t.at(i + 1, j, mode), a),
                                   lerp(t.at(i, j + 1, mode), t.at(i + 1, j + 1, mode), a), b);
      // The tolerance is far below one weight step of 1/256, so unrounded weights would not pass
      // for rounded ones in general.
      expect_near(tex2D<float4>(t.object, u, v), expected, 1e-4f);
    }
    // At a texel centre the weight is whole, so the texel comes back exactly.
    for (int x = 0; x < 4; ++x) {
      // The second coordinate is the centre of row 0, so x alone indexes the texels. The bytes are
      // compared, which also tells the -0.0 in texel 0's third channel from +0.0.
      const float4 v = tex2D<float4>(t.object, (x + 0.5f) / 4, 0.5f / 3);
      EXPECT_EQ(std::memcmp(&v, &t.texels[x], sizeof v), 0) << x;
    }
  }
}

TEST_F(TextureFetchTest, UnnormalizedCoordinatesClampInsteadOfMirroring) {
  const Texture2D t(3, 2, cudaAddressModeMirror, cudaFilterModePoint, false);
  // Column 4 of 3 clamps to 2; mirroring would have given column 1.
  expect_near(tex2D<float4>(t.object, 4.5f, 0.5f), t.texels[2], 0.0f);
  expect_near(tex2D<float4>(t.object, -3.0f, 1.5f), t.texels[3], 0.0f);
  // NaN is taken as column 0, and 1e30, which no int can hold, ends in the last row: texel 1 * 3 +
  // 0.
  expect_near(tex2D<float4>(t.object, NAN, 1e30f), t.texels[3], 0.0f);
}

TEST_F(TextureFetchTest, IntegerTexelsArePointSampledAndTypesMustMatch) {
  const cudaChannelFormatDesc desc = cudaCreateChannelDesc<uchar4>();
  cudaArray_t a = nullptr;
  ASSERT_EQ(cudaMallocArray(&a, &desc, 2, 1, 0), cudaSuccess);
  const uchar4 texels[2] = {make_uchar4(0, 10, 20, 30), make_uchar4(200, 210, 220, 230)};
  ASSERT_EQ(cudaMemcpy2DToArrayAsync(a, 0, 0, texels, 8, 8, 1, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  const cudaTextureObject_t object = texture_object(a, cudaAddressModeMirror, cudaFilterModeLinear, true);
  // 0.7 * 2 is 1.4, so point sampling takes texel 1. The linear filter that was asked for would
  // have blended 0 and 200.
  const uchar4 v = tex2D<uchar4>(object, 0.7f, 0.5f);
  EXPECT_EQ(v.x, 200);
  EXPECT_EQ(v.w, 230);
  // Fetching a type that differs from the array's format yields zero, not converted channels.
  const float4 wrong = tex2D<float4>(object, 0.7f, 0.5f);
  EXPECT_EQ(wrong.x, 0.0f);
  EXPECT_EQ(cuTexObjectDestroy(object), CUDA_SUCCESS);
  EXPECT_EQ(cuTexObjectDestroy(object), CUDA_ERROR_INVALID_VALUE);
  EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
}

TEST_F(TextureFetchTest, OneAndThreeDimensionalLinearFetches) {
  const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
  cudaArray_t line = nullptr, volume = nullptr;
  ASSERT_EQ(cudaMallocArray(&line, &desc, 4, 0, 0), cudaSuccess);
  ASSERT_EQ(cudaMalloc3DArray(&volume, &desc, make_cudaExtent(2, 2, 2), 0), cudaSuccess);
  const float values[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(cudaMemcpy2DToArrayAsync(line, 0, 0, values, 16, 16, 1, cudaMemcpyHostToDevice, nullptr), cudaSuccess);
  cudaMemcpy3DParms p{};
  // Two floats make an 8-byte row and two rows a slice, so value x + 2y + 4z lands at texel (x, y,
  // z).
  p.srcPtr = make_cudaPitchedPtr(const_cast<float*>(values), 8, 2, 2);
  p.dstArray = volume;
  p.extent = make_cudaExtent(2, 2, 2);
  p.kind = cudaMemcpyHostToDevice;
  ASSERT_EQ(cudaMemcpy3DAsync(&p, nullptr), cudaSuccess);
  const cudaTextureObject_t line_object = texture_object(line, cudaAddressModeClamp, cudaFilterModeLinear, true);
  const cudaTextureObject_t volume_object = texture_object(volume, cudaAddressModeClamp, cudaFilterModeLinear, true);
  EXPECT_FLOAT_EQ(tex1D<float>(line_object, 0.5f), 1.5f);  // halfway between texels 1 and 2
  // The position is -0.5, between texels -1 and 0, and both clamp to texel 0.
  EXPECT_FLOAT_EQ(tex1D<float>(line_object, 0.0f), 0.0f);   // clamped
  EXPECT_FLOAT_EQ(tex3D<float>(volume_object, 0.5f, 0.5f, 0.5f), 3.5f);  // the mean of all eight
  // 0.25 * 2 - 0.5 is 0 and 0.75 * 2 - 0.5 is 1, so the sample sits exactly on texel (0, 0, 1),
  // value 4.
  EXPECT_FLOAT_EQ(tex3D<float>(volume_object, 0.25f, 0.25f, 0.75f), 4.0f);
  EXPECT_EQ(cuTexObjectDestroy(line_object), CUDA_SUCCESS);
  EXPECT_EQ(cuTexObjectDestroy(volume_object), CUDA_SUCCESS);
  EXPECT_EQ(cudaFreeArray(line), cudaSuccess);
  EXPECT_EQ(cudaFreeArray(volume), cudaSuccess);
}

TEST_F(TextureFetchTest, SurfacesAddressRowsByByteOffset) {
  const cudaChannelFormatDesc desc = cudaCreateChannelDesc<ushort4>();
  cudaArray_t a = nullptr;
  ASSERT_EQ(cudaMallocArray(&a, &desc, 3, 2, cudaArraySurfaceLoadStore), cudaSuccess);
  const cudaSurfaceObject_t surface = surface_object(a);
  // Surface x is in bytes and y in rows: 2 * 8 is the third 8-byte texel.
  surf2Dwrite(make_ushort4(1, 2, 3, 4), surface, 2 * 8, 1);
  const ushort4 v = surf2Dread<ushort4>(surface, 16, 1);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.w, 4);
  std::vector<ushort4> host(6);
  ASSERT_EQ(cudaMemcpy2DFromArrayAsync(host.data(), 24, a, 0, 0, 24, 2, cudaMemcpyDeviceToHost, nullptr), cudaSuccess);
  // Row 1, column 2 of a 3-wide array is host element 5.
  EXPECT_EQ(host[5].z, 3);
  // Outside the surface: zero mode reads zeros and drops writes, clamp mode clamps.
  surf2Dwrite(make_ushort4(9, 9, 9, 9), surface, 24, 1, cudaBoundaryModeZero);
  // Byte 24 is the first one past a row of three texels.
  EXPECT_EQ(surf2Dread<ushort4>(surface, 24, 1, cudaBoundaryModeZero).x, 0);
  // Clamps to the last texel of the last row. Reading 2 there also shows that the dropped write of
  // nines was not clamped into it.
  EXPECT_EQ(surf2Dread<ushort4>(surface, 100, 5, cudaBoundaryModeClamp).y, 2);
  EXPECT_EQ(cuSurfObjectDestroy(surface), CUDA_SUCCESS);
  EXPECT_EQ(cudaFreeArray(a), cudaSuccess);
}

// ---- half floats ----

TEST(HalfTest, RoundsToNearestEven) {
  // The largest half is 65504 and the next step would be 32 more, so 65520 is the midpoint and
  // 65519 still rounds down. The two values just above 1 are ties as well: one falls to 0x3c00,
  // the other rises to 0x3c02, each time to the even pattern.
  const struct {
    float value;
    unsigned short bits;
  } cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3c00},
      {-2.0f, 0xc000},
      {0.1f, 0x2e66},
      {65504.0f, 0x7bff},
      {65519.0f, 0x7bff},
      {65520.0f, 0x7c00},  // halfway to the next power rounds to infinity
      {1e10f, 0x7c00},
      {-INFINITY, 0xfc00},
      {std::ldexp(1.0f, -14), 0x0400},  // smallest normal
      {std::ldexp(1.0f, -24), 0x0001},  // smallest subnormal
      {std::ldexp(1.0f, -25), 0x0000},  // a tie rounds to the even zero
      {std::ldexp(3.0f, -25), 0x0002},  // a tie rounds up to even
      {1.0f + std::ldexp(1.0f, -11), 0x3c00},
      {1.0f + std::ldexp(3.0f, -11), 0x3c02},
      {std::ldexp(1023.0f, -24) + std::ldexp(1.0f, -25), 0x0400},  // rounds up into the normals
  };
  for (const auto& c : cases) {
    // Comparing bits keeps -0.0 apart from 0.0, which compare equal as floats.
    EXPECT_EQ(__half_as_ushort(__float2half_rn(c.value)), c.bits) << c.value;
  }
  // The payload of a NaN is left open. The exponent bits must all be set and the mantissa must not
  // be zero, or the pattern would mean infinity.
  const unsigned short nan = __half_as_ushort(__float2half_rn(NAN));
  EXPECT_EQ(nan & 0x7c00, 0x7c00);
  EXPECT_NE(nan & 0x03ff, 0);
}

TEST(HalfTest, EveryHalfConvertsToFloatAndBack) {
  // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop.
  for (unsigned bits = 0; bits < 0x10000; ++bits) {
    const float f = __half2float(__ushort_as_half(static_cast<unsigned short>(bits)));
    const bool is_nan = (bits & 0x7c00) == 0x7c00 && (bits & 0x03ff) != 0;
    if (is_nan) {
      ASSERT_TRUE(std::isnan(f)) << bits;
      continue;
    }
    // A float holds each finite half exactly, so the way back has nothing to round and must return
    // the same bits.
    ASSERT_EQ(__half_as_ushort(__float2half_rn(f)), bits) << bits;
  }
  // Fixed values anchor the scale, since two conversions with matching errors could still undo
  // each other in the loop above.
  EXPECT_EQ(__half2float(__ushort_as_half(0x0001)), std::ldexp(1.0f, -24));
  EXPECT_EQ(__half2float(__ushort_as_half(0x7bff)), 65504.0f);
  EXPECT_EQ(__half2float(__ushort_as_half(0xfc00)), -INFINITY);
}

}  // namespace
}  // namespace korvanta::cuda_host::testing
