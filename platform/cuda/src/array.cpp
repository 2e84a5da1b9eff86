// Arrays of texels in 1, 2 or 3 dimensions, copies into and out of them, and the texture and
// surface objects that kernels read and write them through.

#include <cstring>
#include <limits>

#include "host.h"

namespace korvanta::cuda_host {
namespace {

// Returns false when the product does not fit in size_t; out then holds a wrapped value, so the
// result must be tested before out is used.
bool multiply(size_t a, size_t b, size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Channel formats the stand-in stores: 1, 2 or 4 equal components of 8, 16 or 32 bits; floats of
// 32 bits only.
bool element_of(const cudaChannelFormatDesc& d, ElementKind& kind, size_t& size) {
  const int bits[4] = {d.x, d.y, d.z, d.w};
  int count = 0;
  // Counts the leading non-zero components. The loop after it rejects gaps: {8, 0, 8, 0} stops at
  // a count of 1 and then fails on the third width.
  while (count < 4 && bits[count] != 0) {
    ++count;
  }
  for (int i = count; i < 4; ++i) {
    if (bits[i] != 0) {
      return false;
    }
  }
  if (count == 0 || count == 3) {
    return false;
  }
  for (int i = 1; i < count; ++i) {
    if (bits[i] != d.x) {
      return false;
    }
  }
  switch (d.f) {
    case cudaChannelFormatKindFloat:
      if (d.x != 32) {
        return false;
      }
      kind = ElementKind::Float;
      break;
    case cudaChannelFormatKindUnsigned:
      kind = ElementKind::Unsigned;
      break;
    case cudaChannelFormatKindSigned:
      kind = ElementKind::Signed;
      break;
    default:
      return false;
  }
  // Matters for the integer kinds, since floats are already held to 32 bits. A negative width is
  // also stopped here, before the cast to size_t below.
  if (d.x != 8 && d.x != 16 && d.x != 32) {
    return false;
  }
  // Bits to bytes for the whole texel: four components of 16 bits give 4 x 16 / 8 = 8.
  size = static_cast<size_t>(count) * static_cast<size_t>(d.x) / 8;
  return true;
}

// A limit of zero or less means unlimited.
bool within_limit(size_t value, int limit) { return limit <= 0 || value <= static_cast<size_t>(limit); }

// Common path of both allocation calls. Height and depth must arrive as at least 1, while
// dimensions says how many axes the caller gave. Once the pointers are checked, *array is null on
// every error return. Memory is reserved against the device, then allocated, then the array is
// registered in s.arrays, the set by which later calls recognise a handle.
cudaError_t make_array(cudaArray_t* array, const cudaChannelFormatDesc* desc, size_t width, size_t height,
                       size_t depth, int dimensions, unsigned int flags) {
  if (array == nullptr || desc == nullptr) {
    return cudaErrorInvalidValue;
  }
  *array = nullptr;
  if ((flags & ~static_cast<unsigned>(cudaArraySurfaceLoadStore)) != 0 || width == 0) {
    return cudaErrorInvalidValue;
  }
  ElementKind kind{};
  size_t element_size = 0;
  if (!element_of(*desc, kind, element_size)) {
    return cudaErrorInvalidChannelDescriptor;
  }
  const int device = current_device();
  State& s = state();
  std::unique_lock lock(s.mutex);
  // Must come before the indexing below, as the device number is used directly as an index into
  // the configured devices.
  if (static_cast<size_t>(device) >= s.config.devices.size()) {
    return cudaErrorInvalidDevice;
  }
  const cudaDeviceProp& p = s.config.devices[device];
  // The limits depend on the number of axes, not on the sizes: an array of height 1 created as 2-D
  // is held to maxTexture2D, not maxTexture1D.
  const bool fits = dimensions == 1   ? within_limit(width, p.maxTexture1D)
                    : dimensions == 2 ? within_limit(width, p.maxTexture2D[0]) && within_limit(height, p.maxTexture2D[1])
                                      : within_limit(width, p.maxTexture3D[0]) &&
                                            within_limit(height, p.maxTexture3D[1]) &&
                                            within_limit(depth, p.maxTexture3D[2]);
  if (!fits) {
    return cudaErrorInvalidValue;
  }
  size_t row = 0, slice = 0, bytes = 0;
  // Rows and slices are packed without padding: 100 x 50 x 2 texels of 4 bytes give a row of 400,
  // a slice of 20000 and 40000 bytes in all. A size that overflows is reported as a failed
  // allocation.
  if (!multiply(width, element_size, row) || !multiply(row, height, slice) || !multiply(slice, depth, bytes)) {
    return cudaErrorMemoryAllocation;
  }
  if (!reserve_memory(s, device, bytes)) {
    return cudaErrorMemoryAllocation;
  }
  // The state lock is not held while the block is allocated. The reservation was made before
  // unlocking, so a failed allocation must hand it back through release_memory, with the lock
  // taken again.
  lock.unlock();
  const AlignedBlock block = allocate_block(bytes);
  lock.lock();
  if (block.raw == nullptr) {
    release_memory(s, device, bytes);
    return cudaErrorMemoryAllocation;
  }
  // Both block pointers are kept: data is where the texels start, and raw is needed with it when
  // cudaFreeArray rebuilds the AlignedBlock to free.
  auto* a = new kvch_array{*desc, kind, element_size, {width, height, depth}, dimensions, row, slice, bytes,
                           block.data, device, block.raw, flags};
  s.arrays.insert(a);
  *array = a;
  return cudaSuccess;
}


// Bytes spanned by `rows` rows of `width` bytes at `pitch`.
size_t span(size_t pitch, size_t width, size_t rows) { return rows == 0 ? 0 : pitch * (rows - 1) + width; }

// Checks a 2-D copy between a linear range and the first slice of an array.
cudaError_t check_2d(const State& s, const kvch_array* a, size_t w_offset, size_t h_offset, const void* linear,
                     size_t pitch, size_t width, size_t height, bool linear_on_device, cudaStream_t stream) {
  // The lookup compares addresses only, so an unregistered or null handle is refused before
  // anything is read through it.
  if (!s.arrays.contains(const_cast<kvch_array*>(a))) {
    return cudaErrorInvalidResourceHandle;
  }
  if (!valid_stream(s, stream)) {
    return cudaErrorInvalidResourceHandle;
  }
  if (linear == nullptr) {
    return cudaErrorInvalidValue;
  }
  // With a single row the pitch is never stepped over, so any pitch is accepted then, even 0.
  if (height > 1 && pitch < width) {
    return cudaErrorInvalidPitchValue;
  }
  // Horizontal values are bytes, vertical ones rows. Each offset is tested before it is
  // subtracted, so the unsigned difference cannot wrap: with a row of 400 bytes and an offset of
  // 300, a width of 200 exceeds the remaining 100 and fails.
  if (w_offset > a->row_pitch || width > a->row_pitch - w_offset || h_offset > a->extent[1] ||
      height > a->extent[1] - h_offset) {
    return cudaErrorInvalidValue;
  }
  // The last row needs only its width, not a full pitch: 3 rows of 100 bytes at pitch 256 span 2 x
  // 256 + 100 = 612 bytes.
  if (linear_on_device && !inside_allocation(s, linear, span(pitch, width, height))) {
    return cudaErrorInvalidValue;
  }
  return cudaSuccess;
}

// Copies rows between a linear range and the first slice of an array, into the array or out of it.
cudaError_t copy_2d(kvch_array* a, size_t w_offset, size_t h_offset, void* linear, size_t pitch, size_t width,
                    size_t height, bool linear_on_device, cudaStream_t stream, bool into_array) {
  {
    // The lock covers the checks alone and is released before the rows are copied, so the caller
    // must keep the array and the linear range alive until the call returns. The stream is
    // validated, but nothing is queued on it here.
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (const cudaError_t e = check_2d(s, a, w_offset, h_offset, linear, pitch, width, height, linear_on_device, stream);
        e != cudaSuccess) {
      return e;
    }
  }
  auto* rows = static_cast<unsigned char*>(linear);
  // Start of the region in the first slice: with rows of 400 bytes, row 2 and byte offset 16 give
  // 816.
  unsigned char* texels = a->data + h_offset * a->row_pitch + w_offset;
  if (into_array) {
    copy_rows(texels, a->row_pitch, rows, pitch, width, height);
  } else {
    copy_rows(rows, pitch, texels, a->row_pitch, width, height);
  }
  return cudaSuccess;
}

// Removes a texture or surface object from its registry and deletes it.
template <class T>
CUresult destroy_object(std::set<T*> State::*objects, T* object) {
  // The member pointer selects which registry to use, so textures and surfaces share this body.
  // Erasing by address is also the validity check: an object that is not registered, or was
  // destroyed before, erases nothing and never reaches the delete.
  State& s = state();
  std::lock_guard lock(s.mutex);
  if ((s.*objects).erase(object) == 0) {
    return CUDA_ERROR_INVALID_VALUE;
  }
  delete object;
  return CUDA_SUCCESS;
}

// A handle is the record's address, so this is a bare cast that checks nothing. The result must be
// found in its registry before it is dereferenced.
TextureObject* texture_of(cudaTextureObject_t object) { return reinterpret_cast<TextureObject*>(object); }
SurfaceObject* surface_of(cudaSurfaceObject_t object) { return reinterpret_cast<SurfaceObject*>(object); }

}  // namespace
}  // namespace korvanta::cuda_host

using namespace korvanta::cuda_host;

extern "C" {

cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w, enum cudaChannelFormatKind f) {
  return cudaChannelFormatDesc{x, y, z, w, f};
}

cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, size_t width, size_t height,
                            unsigned int flags) {
  // Height 0 asks for a 1-D array. It is passed on as 1 so that the size products stay non-zero,
  // and the dimension count keeps the difference.
  return make_array(array, desc, width, height == 0 ? 1 : height, 1, height == 0 ? 1 : 2, flags);
}

cudaError_t cudaMalloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, cudaExtent extent,
                              unsigned int flags) {
  if (extent.height == 0 && extent.depth != 0) {
    return cudaErrorInvalidValue;
  }
  // Trailing zero extents lower the dimension: (64, 0, 0) is 1-D, (64, 32, 0) is 2-D and (64, 32,
  // 8) is 3-D. A depth without a height was refused above.
  const int dimensions = extent.height == 0 ? 1 : extent.depth == 0 ? 2 : 3;
  return make_array(array, desc, extent.width, extent.height == 0 ? 1 : extent.height,
                    extent.depth == 0 ? 1 : extent.depth, dimensions, flags);
}

cudaError_t cudaFreeArray(cudaArray_t array) {
  if (array == nullptr) {
    return cudaSuccess;
  }
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    // Unregistering comes first, under the lock, so a second free of the same handle finds nothing
    // and returns an error instead of reaching the delete.
    if (s.arrays.erase(array) == 0) {
      return cudaErrorInvalidResourceHandle;
    }
    release_memory(s, array->device, array->bytes);
  }
  // Texture and surface records hold this data pointer without owning it, and they are not removed
  // here, so none of them may be used for access once the array is freed.
  free_block(AlignedBlock{array->raw, array->data}, array->bytes);
  delete array;
  return cudaSuccess;
}

cudaError_t cudaMemcpy2DToArrayAsync(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src, size_t spitch,
                                     size_t width, size_t height, enum cudaMemcpyKind kind, cudaStream_t stream) {
  // The array is the destination, so only kinds that can end on the device are accepted, plus the
  // default kind.
  if (kind != cudaMemcpyHostToDevice && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault) {
    return cudaErrorInvalidMemcpyDirection;
  }
  // Dropping const is allowed because copy_2d only reads the linear range when into_array is true.
  return copy_2d(dst, wOffset, hOffset, const_cast<void*>(src), spitch, width, height, device_source(kind), stream,
                 true);
}

cudaError_t cudaMemcpy2DFromArrayAsync(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset,
                                       size_t hOffset, size_t width, size_t height, enum cudaMemcpyKind kind,
                                       cudaStream_t stream) {
  if (kind != cudaMemcpyDeviceToHost && kind != cudaMemcpyDeviceToDevice && kind != cudaMemcpyDefault) {
    return cudaErrorInvalidMemcpyDirection;
  }
  // Here the array is the side that is only read, as into_array is false.
  return copy_2d(const_cast<kvch_array*>(src), wOffset, hOffset, dst, dpitch, width, height, device_target(kind),
                 stream, false);
}

cudaError_t cudaMemcpy3DAsync(const cudaMemcpy3DParms* p, cudaStream_t stream) {
  if (p == nullptr) {
    return cudaErrorInvalidValue;
  }
  // Between a pitched linear range and a whole array; the extent counts elements.
  const bool to_array = p->dstArray != nullptr;
  // Exactly one side must be an array: with both set or both null the two conditions are equal and
  // the call is refused.
  if (to_array == (p->srcArray != nullptr)) {
    return cudaErrorInvalidValue;
  }
  kvch_array* a = to_array ? p->dstArray : p->srcArray;
  const cudaPitchedPtr& linear = to_array ? p->srcPtr : p->dstPtr;
  const bool linear_on_device = to_array ? device_source(p->kind) : device_target(p->kind);
  const cudaExtent e = p->extent;
  // An empty extent succeeds before the handles, the linear pointer or the stream are looked at.
  if (e.width == 0 || e.height == 0 || e.depth == 0) {
    return cudaSuccess;
  }
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.arrays.contains(a) || !valid_stream(s, stream)) {
      return cudaErrorInvalidResourceHandle;
    }
    if (linear.ptr == nullptr || e.width > a->extent[0] || e.height > a->extent[1] || e.depth > a->extent[2]) {
      return cudaErrorInvalidValue;
    }
    const size_t row = e.width * a->element_size;
    // ysize is the number of rows from one linear slice to the next, so it matters only when there
    // is more than one slice.
    if (linear.pitch < row || (e.depth > 1 && linear.ysize < e.height)) {
      return cudaErrorInvalidPitchValue;
    }
    // Full slices count ysize rows and the last one only the copied height: depth 3, ysize 40 and
    // height 32 make 2 x 40 + 32 = 112 rows.
    const size_t bytes = span(linear.pitch, row, (e.depth - 1) * linear.ysize + e.height);
    if (linear_on_device && !inside_allocation(s, linear.ptr, bytes)) {
      return cudaErrorInvalidValue;
    }
  }
  const size_t row = e.width * a->element_size;
  auto* base = static_cast<unsigned char*>(linear.ptr);
  // Slices are copied one by one because the linear side steps by ysize x pitch, which may differ
  // from the array's slice_pitch.
  for (size_t z = 0; z < e.depth; ++z) {
    unsigned char* texels = a->data + z * a->slice_pitch;
    unsigned char* lines = base + z * linear.ysize * linear.pitch;
    if (to_array) {
      copy_rows(texels, a->row_pitch, lines, linear.pitch, row, e.height);
    } else {
      copy_rows(lines, linear.pitch, texels, a->row_pitch, row, e.height);
    }
  }
  return cudaSuccess;
}

cudaError_t cudaCreateTextureObject(cudaTextureObject_t* pTexObject, const cudaResourceDesc* pResDesc,
                                    const cudaTextureDesc* pTexDesc, const cudaResourceViewDesc* pResViewDesc) {
  // Only arrays read as their element type are supported; a resource view or any other resource
  // type is refused.
  if (pTexObject == nullptr || pResDesc == nullptr || pTexDesc == nullptr || pResViewDesc != nullptr ||
      pResDesc->resType != cudaResourceTypeArray || pTexDesc->readMode != cudaReadModeElementType) {
    return cudaErrorInvalidValue;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  const cudaArray_t a = pResDesc->res.array.array;
  if (!s.arrays.contains(a)) {
    return cudaErrorInvalidResourceHandle;
  }
  // The record copies the array's pointer, pitches and extents, so a fetch needs this record
  // alone. The texels themselves stay owned by the array.
  auto* t = new TextureObject{};
  t->data = a->data;
  t->element_size = a->element_size;
  t->row_pitch = a->row_pitch;
  t->slice_pitch = a->slice_pitch;
  for (int i = 0; i < 3; ++i) {
    t->extent[i] = static_cast<int>(a->extent[i]);
    t->fextent[i] = static_cast<float>(a->extent[i]);
    cudaTextureAddressMode mode = pTexDesc->addressMode[i];
    // Wrap and mirror need normalized coordinates; CUDA clamps otherwise.
    if (!pTexDesc->normalizedCoords && (mode == cudaAddressModeWrap || mode == cudaAddressModeMirror)) {
      mode = cudaAddressModeClamp;
    }
    // The number is stored unchanged, as the enum in texel.h uses the same values for its address
    // modes.
    t->address[i] = static_cast<unsigned char>(mode);
  }
  // Integer texels are returned as they are, so there is nothing to interpolate between: linear
  // filtering of element-type reads applies to float formats only.
  t->linear = pTexDesc->filterMode == cudaFilterModeLinear && a->kind == ElementKind::Float;
  t->normalized = pTexDesc->normalizedCoords != 0;
  std::memcpy(t->border, pTexDesc->borderColor, sizeof t->border);
  s.textures.insert(t);
  *pTexObject = reinterpret_cast<cudaTextureObject_t>(t);
  return cudaSuccess;
}

cudaError_t cudaCreateSurfaceObject(cudaSurfaceObject_t* pSurfObject, const cudaResourceDesc* pResDesc) {
  if (pSurfObject == nullptr || pResDesc == nullptr || pResDesc->resType != cudaResourceTypeArray) {
    return cudaErrorInvalidValue;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  const cudaArray_t a = pResDesc->res.array.array;
  if (!s.arrays.contains(a)) {
    return cudaErrorInvalidResourceHandle;
  }
  // Surface access has to be requested when the array is created; the flag cannot be added
  // afterwards through this call.
  if ((a->flags & cudaArraySurfaceLoadStore) == 0) {
    return cudaErrorInvalidValue;
  }
  // The initialisers follow the field order of SurfaceObject. The third is the row's width in
  // bytes, apart from the pitch that follows it.
  auto* o = new SurfaceObject{a->data, a->element_size, a->extent[0] * a->element_size, a->row_pitch, a->slice_pitch,
                              {static_cast<int>(a->extent[0]), static_cast<int>(a->extent[1]),
                               static_cast<int>(a->extent[2])}};
  s.surfaces.insert(o);
  *pSurfObject = reinterpret_cast<cudaSurfaceObject_t>(o);
  return cudaSuccess;
}

// Destruction reports driver-style CUresult codes, unlike creation, which returns cudaError_t.
CUresult cuTexObjectDestroy(CUtexObject texObject) {
  return destroy_object(&State::textures, texture_of(texObject));
}

CUresult cuSurfObjectDestroy(CUsurfObject surfObject) {
  return destroy_object(&State::surfaces, surface_of(surfObject));
}

}  // extern "C"
