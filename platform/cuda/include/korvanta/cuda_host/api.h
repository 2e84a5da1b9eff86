/*
 * Declares the types, entry points and small inline helpers with which host code drives a device.
 * The usual path is to create a context, load a module and look up a function, allocate linear
 * memory or arrays, wrap arrays in texture or surface objects, copy data in, launch, and copy the
 * results out. Driver and runtime calls mix freely on one stream, because both families use the
 * same handle type. Calls that can fail return an error code and hand their result back through a
 * pointer parameter, so check the code before using the result. Release objects before the arrays
 * they refer to.
 */
#pragma once
// Host API of the CUDA stand-in: the subset of the CUDA driver and runtime APIs that the GPU layer
// calls, executed on the CPU. Every call completes before it returns, launches and asynchronous
// copies included. Each function keeps its CUDA name in source code and is bound to a symbol with
// the stand-in's own prefix, so a process that also loads the real driver or runtime never mixes
// the two.

#include <cstddef>

#include <korvanta/cuda_host/vector_types.h>

// The assembler label replaces the linker name and leaves the C++ name alone: cuMemGetAddressRange
// is called by that name but links as kvch_cuMemGetAddressRange. It has to follow the parameter
// list of a declaration. The inline overloads further down carry no label and keep their ordinary
// mangled names.
#define KORVANTA_CUDA_HOST_SYMBOL(name) __asm__("kvch_" #name)
// Keeps the functions exported even when the library is compiled with hidden visibility as the
// default.
#define KORVANTA_CUDA_HOST_API __attribute__((visibility("default")))

// ---- Driver API types ----

enum CUresult {
  CUDA_SUCCESS = 0,
  CUDA_ERROR_INVALID_VALUE = 1,
  CUDA_ERROR_OUT_OF_MEMORY = 2,
  CUDA_ERROR_NOT_INITIALIZED = 3,
  CUDA_ERROR_NO_DEVICE = 100,
  CUDA_ERROR_INVALID_DEVICE = 101,
  CUDA_ERROR_INVALID_IMAGE = 200,
  CUDA_ERROR_INVALID_CONTEXT = 201,
  CUDA_ERROR_FILE_NOT_FOUND = 301,
  CUDA_ERROR_INVALID_HANDLE = 400,
  CUDA_ERROR_NOT_FOUND = 500,
  CUDA_ERROR_NOT_READY = 600,
  CUDA_ERROR_ILLEGAL_ADDRESS = 700,
  CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES = 701,
  // The trampoline in device.h stores this value in the launch's fault slot when a kernel throws
  // Trap, for example on an out-of-range surface access in trap mode.
  CUDA_ERROR_LAUNCH_FAILED = 719,
  CUDA_ERROR_UNKNOWN = 999,
};

typedef int CUdevice;
// An integer, not a pointer, whereas cudaMalloc hands out void*. Passing an address from one API
// to the other therefore needs an explicit cast.
typedef unsigned long long CUdeviceptr;
// Each handle points to its own incomplete struct, so the compiler rejects a module passed where a
// stream is expected, and callers cannot look inside or copy the record.
typedef struct kvch_context* CUcontext;
typedef struct kvch_stream* CUstream;
typedef struct kvch_module* CUmodule;
typedef struct kvch_function* CUfunction;
// Holds the address of a TextureObject record, which the fetches in device.h cast back and read
// without any lookup. The object must therefore stay alive until the last launch that uses it has
// returned.
typedef unsigned long long CUtexObject;
typedef unsigned long long CUsurfObject;

// ---- Runtime API types ----

enum cudaError {
  // Conditions found in both APIs share their number with CUresult, such as 700 for an illegal
  // address and 719 for a failed launch. The two remain separate enum types, so converting between
  // them takes a cast.
  cudaSuccess = 0,
  cudaErrorInvalidValue = 1,
  cudaErrorMemoryAllocation = 2,
  cudaErrorInitializationError = 3,
  cudaErrorInvalidConfiguration = 9,
  cudaErrorInvalidPitchValue = 12,
  cudaErrorInvalidChannelDescriptor = 20,
  cudaErrorInvalidMemcpyDirection = 21,
  cudaErrorNoDevice = 100,
  cudaErrorInvalidDevice = 101,
  cudaErrorInvalidKernelImage = 200,
  cudaErrorDeviceUninitialized = 201,
  cudaErrorFileNotFound = 301,
  cudaErrorInvalidResourceHandle = 400,
  cudaErrorSymbolNotFound = 500,
  cudaErrorNotReady = 600,
  cudaErrorHostMemoryAlreadyRegistered = 712,
  cudaErrorHostMemoryNotRegistered = 713,
  cudaErrorIllegalAddress = 700,
  cudaErrorLaunchOutOfResources = 701,
  cudaErrorLaunchFailure = 719,
  cudaErrorUnknown = 999,
};
typedef enum cudaError cudaError_t;

// The same type as CUstream: a stream from cudaStreamCreate goes to cuLaunchKernel, cuStreamGetCtx
// or cuStreamDestroy without a cast.
typedef CUstream cudaStream_t;
typedef struct kvch_event* cudaEvent_t;
typedef struct kvch_array* cudaArray_t;
typedef const struct kvch_array* cudaArray_const_t;
typedef unsigned long long cudaTextureObject_t;
typedef unsigned long long cudaSurfaceObject_t;

struct cudaDeviceProp {
  char name[256];
  size_t totalGlobalMem;
  // Limits the product of the three block dimensions, while maxThreadsDim limits each one
  // separately; a block shape has to satisfy both.
  int maxThreadsPerBlock;
  int maxThreadsDim[3];
  int major;
  int minor;
  int multiProcessorCount;
  int maxTexture1D;
  int maxTexture2D[2];
  int maxTexture3D[3];
  int maxBlocksPerMultiProcessor;
  int canMapHostMemory;  // host memory can be registered and read and written by kernels
};

/// Flags of cudaHostRegister.
enum : unsigned int { cudaHostRegisterDefault = 0, cudaHostRegisterMapped = 2 };

enum cudaMemcpyKind {
  cudaMemcpyHostToHost = 0,
  cudaMemcpyHostToDevice = 1,
  cudaMemcpyDeviceToHost = 2,
  cudaMemcpyDeviceToDevice = 3,
  cudaMemcpyDefault = 4,
};

enum cudaChannelFormatKind {
  cudaChannelFormatKindSigned = 0,
  cudaChannelFormatKindUnsigned = 1,
  cudaChannelFormatKindFloat = 2,
  cudaChannelFormatKindNone = 3,
};

// Components fill from x onwards and unused ones are 0: two 32-bit floats are {32, 32, 0, 0},
// which makes an 8-byte element.
struct cudaChannelFormatDesc {
  int x, y, z, w;  // bits per component
  enum cudaChannelFormatKind f;
};

struct cudaExtent {
  size_t width;  // bytes for linear memory, elements for arrays
  size_t height;
  size_t depth;
};

struct cudaPitchedPtr {
  void* ptr;
  // Bytes from one row to the next, padding included. With a pitch of 1792, row 3 starts 5376
  // bytes after ptr even if only 1600 bytes of each row hold pixels. Slices of a volume lie pitch
  // * ysize bytes apart, so ysize matters for 3D copies.
  size_t pitch;
  size_t xsize;
  size_t ysize;
};

// Each side is given either as an array or as a pitched pointer, with the other left zero, so
// value-initialise the struct before filling it in. There are no offset fields; a copy covers
// extent from the origin of both sides.
struct cudaMemcpy3DParms {
  cudaArray_t srcArray;
  struct cudaPitchedPtr srcPtr;
  cudaArray_t dstArray;
  struct cudaPitchedPtr dstPtr;
  struct cudaExtent extent;
  enum cudaMemcpyKind kind;
};

enum cudaResourceType {
  cudaResourceTypeArray = 0,
};

struct cudaResourceDesc {
  enum cudaResourceType resType;
  union {
    struct {
      cudaArray_t array;
    } array;
  } res;
};

enum cudaTextureAddressMode {
  cudaAddressModeWrap = 0,
  cudaAddressModeClamp = 1,
  cudaAddressModeMirror = 2,
  // For coordinates outside the texture, a fetch returns borderColor for float element types and
  // zero for the others.
  cudaAddressModeBorder = 3,
};

enum cudaTextureFilterMode {
  cudaFilterModePoint = 0,
  // Filtering puts texel centres at half-integers, since the fetch subtracts 0.5 first:
  // unnormalised x = 2.5 gives exactly texel 2, and x = 3.0 the mean of texels 2 and 3. Only
  // float, float2 and float4 fetches blend.
  cudaFilterModeLinear = 1,
};

enum cudaTextureReadMode {
  cudaReadModeElementType = 0,
  cudaReadModeNormalizedFloat = 1,
};

struct cudaTextureDesc {
  enum cudaTextureAddressMode addressMode[3];
  enum cudaTextureFilterMode filterMode;
  enum cudaTextureReadMode readMode;
  int sRGB;
  float borderColor[4];
  // When nonzero, coordinates are multiplied by the texture's size before use: 0.25 across a width
  // of 640 becomes 160.
  int normalizedCoords;
};

struct cudaResourceViewDesc;  // views are not supported; pass nullptr

enum : unsigned int {
  cudaArrayDefault = 0x00,
  // Needed at allocation for an array that will be written through a surface object; it cannot be
  // added later.
  cudaArraySurfaceLoadStore = 0x02,
};

inline cudaExtent make_cudaExtent(size_t w, size_t h, size_t d) { return cudaExtent{w, h, d}; }
inline cudaPitchedPtr make_cudaPitchedPtr(void* d, size_t p, size_t xsz, size_t ysz) {
  return cudaPitchedPtr{d, p, xsz, ysz};
}

extern "C" {

// ---- Driver API ----

KORVANTA_CUDA_HOST_API CUresult cuCtxCreate(CUcontext* pctx, unsigned int flags, CUdevice dev)
    KORVANTA_CUDA_HOST_SYMBOL(cuCtxCreate);
KORVANTA_CUDA_HOST_API CUresult cuCtxDestroy(CUcontext ctx) KORVANTA_CUDA_HOST_SYMBOL(cuCtxDestroy);
// Push and pop must be paired on the same thread, on error paths too, or the caller is left with a
// different current context.
KORVANTA_CUDA_HOST_API CUresult cuCtxPushCurrent(CUcontext ctx) KORVANTA_CUDA_HOST_SYMBOL(cuCtxPushCurrent);
KORVANTA_CUDA_HOST_API CUresult cuCtxPopCurrent(CUcontext* pctx) KORVANTA_CUDA_HOST_SYMBOL(cuCtxPopCurrent);
KORVANTA_CUDA_HOST_API CUresult cuCtxGetDevice(CUdevice* device) KORVANTA_CUDA_HOST_SYMBOL(cuCtxGetDevice);
KORVANTA_CUDA_HOST_API CUresult cuStreamGetCtx(CUstream stream, CUcontext* pctx)
    KORVANTA_CUDA_HOST_SYMBOL(cuStreamGetCtx);
KORVANTA_CUDA_HOST_API CUresult cuStreamDestroy(CUstream stream) KORVANTA_CUDA_HOST_SYMBOL(cuStreamDestroy);
KORVANTA_CUDA_HOST_API CUresult cuModuleLoad(CUmodule* module, const char* fname)
    KORVANTA_CUDA_HOST_SYMBOL(cuModuleLoad);
KORVANTA_CUDA_HOST_API CUresult cuModuleLoadData(CUmodule* module, const void* image)
    KORVANTA_CUDA_HOST_SYMBOL(cuModuleLoadData);
// The kernel is named by the plain text given to KORVANTA_CUDA_HOST_KERNEL, which enters that text
// in the module's table, so renaming a kernel means changing the string here as well.
KORVANTA_CUDA_HOST_API CUresult cuModuleGetFunction(CUfunction* hfunc, CUmodule hmod, const char* name)
    KORVANTA_CUDA_HOST_SYMBOL(cuModuleGetFunction);
// The size is that of the bytes a launch passes, which differs from the kernel's C++ type when
// that type declares record_size.
KORVANTA_CUDA_HOST_API CUresult cuFuncGetParamInfo(CUfunction func, size_t paramIndex, size_t* paramOffset,
                                                   size_t* paramSize) KORVANTA_CUDA_HOST_SYMBOL(cuFuncGetParamInfo);
// The grid counts blocks, not threads. A 1920x1080 image in 16x16 blocks needs a 120x68 grid,
// which covers 1088 rows, so the kernel itself must skip rows from 1080 on. kernelParams holds one
// pointer per parameter, in order, each to the value's bytes.
KORVANTA_CUDA_HOST_API CUresult cuLaunchKernel(CUfunction f, unsigned int gridDimX, unsigned int gridDimY,
                                               unsigned int gridDimZ, unsigned int blockDimX,
                                               unsigned int blockDimY, unsigned int blockDimZ,
                                               unsigned int sharedMemBytes, CUstream hStream,
                                               void** kernelParams, void** extra)
    KORVANTA_CUDA_HOST_SYMBOL(cuLaunchKernel);
// dptr may point anywhere inside an allocation; the results describe the whole allocation.
KORVANTA_CUDA_HOST_API CUresult cuMemGetAddressRange(CUdeviceptr* pbase, size_t* psize, CUdeviceptr dptr)
    KORVANTA_CUDA_HOST_SYMBOL(cuMemGetAddressRange);
KORVANTA_CUDA_HOST_API CUresult cuTexObjectDestroy(CUtexObject texObject)
    KORVANTA_CUDA_HOST_SYMBOL(cuTexObjectDestroy);
KORVANTA_CUDA_HOST_API CUresult cuSurfObjectDestroy(CUsurfObject surfObject)
    KORVANTA_CUDA_HOST_SYMBOL(cuSurfObjectDestroy);

// ---- Runtime API ----

KORVANTA_CUDA_HOST_API cudaError_t cudaGetDeviceCount(int* count) KORVANTA_CUDA_HOST_SYMBOL(cudaGetDeviceCount);
KORVANTA_CUDA_HOST_API cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device)
    KORVANTA_CUDA_HOST_SYMBOL(cudaGetDeviceProperties);
KORVANTA_CUDA_HOST_API cudaError_t cudaMemGetInfo(size_t* free, size_t* total)
    KORVANTA_CUDA_HOST_SYMBOL(cudaMemGetInfo);
KORVANTA_CUDA_HOST_API cudaError_t cudaStreamCreate(cudaStream_t* pStream)
    KORVANTA_CUDA_HOST_SYMBOL(cudaStreamCreate);
KORVANTA_CUDA_HOST_API cudaError_t cudaEventCreate(cudaEvent_t* event) KORVANTA_CUDA_HOST_SYMBOL(cudaEventCreate);
KORVANTA_CUDA_HOST_API cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream)
    KORVANTA_CUDA_HOST_SYMBOL(cudaEventRecord);
KORVANTA_CUDA_HOST_API cudaError_t cudaEventSynchronize(cudaEvent_t event)
    KORVANTA_CUDA_HOST_SYMBOL(cudaEventSynchronize);
KORVANTA_CUDA_HOST_API cudaError_t cudaEventDestroy(cudaEvent_t event) KORVANTA_CUDA_HOST_SYMBOL(cudaEventDestroy);
// Shares one failure countdown with the two array allocators: with fail_allocation_after = 2, two
// calls in total succeed and the third returns cudaErrorMemoryAllocation. Do not rely on the
// initial contents.
KORVANTA_CUDA_HOST_API cudaError_t cudaMalloc(void** devPtr, size_t size) KORVANTA_CUDA_HOST_SYMBOL(cudaMalloc);
KORVANTA_CUDA_HOST_API cudaError_t cudaFree(void* devPtr) KORVANTA_CUDA_HOST_SYMBOL(cudaFree);
KORVANTA_CUDA_HOST_API cudaError_t cudaHostRegister(void* ptr, size_t size, unsigned int flags)
    KORVANTA_CUDA_HOST_SYMBOL(cudaHostRegister);
KORVANTA_CUDA_HOST_API cudaError_t cudaHostUnregister(void* ptr) KORVANTA_CUDA_HOST_SYMBOL(cudaHostUnregister);
KORVANTA_CUDA_HOST_API cudaError_t cudaHostGetDevicePointer(void** pDevice, void* pHost, unsigned int flags)
    KORVANTA_CUDA_HOST_SYMBOL(cudaHostGetDevicePointer);
KORVANTA_CUDA_HOST_API cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count,
                                                   enum cudaMemcpyKind kind, cudaStream_t stream)
    KORVANTA_CUDA_HOST_SYMBOL(cudaMemcpyAsync);
KORVANTA_CUDA_HOST_API cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc,
                                                   size_t width, size_t height, unsigned int flags)
    KORVANTA_CUDA_HOST_SYMBOL(cudaMallocArray);
KORVANTA_CUDA_HOST_API cudaError_t cudaMalloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc,
                                                     cudaExtent extent, unsigned int flags)
    KORVANTA_CUDA_HOST_SYMBOL(cudaMalloc3DArray);
KORVANTA_CUDA_HOST_API cudaError_t cudaFreeArray(cudaArray_t array) KORVANTA_CUDA_HOST_SYMBOL(cudaFreeArray);
KORVANTA_CUDA_HOST_API cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w,
                                                                   enum cudaChannelFormatKind f)
    KORVANTA_CUDA_HOST_SYMBOL(cudaCreateChannelDesc);
KORVANTA_CUDA_HOST_API cudaError_t cudaCreateTextureObject(cudaTextureObject_t* pTexObject,
                                                           const cudaResourceDesc* pResDesc,
                                                           const cudaTextureDesc* pTexDesc,
                                                           const cudaResourceViewDesc* pResViewDesc)
    KORVANTA_CUDA_HOST_SYMBOL(cudaCreateTextureObject);
KORVANTA_CUDA_HOST_API cudaError_t cudaCreateSurfaceObject(cudaSurfaceObject_t* pSurfObject,
                                                           const cudaResourceDesc* pResDesc)
    KORVANTA_CUDA_HOST_SYMBOL(cudaCreateSurfaceObject);
// wOffset, width and spitch are in bytes, hOffset and height in rows: for float4 texels, column 10
// is a wOffset of 160.
KORVANTA_CUDA_HOST_API cudaError_t cudaMemcpy2DToArrayAsync(cudaArray_t dst, size_t wOffset, size_t hOffset,
                                                            const void* src, size_t spitch, size_t width,
                                                            size_t height, enum cudaMemcpyKind kind,
                                                            cudaStream_t stream)
    KORVANTA_CUDA_HOST_SYMBOL(cudaMemcpy2DToArrayAsync);
KORVANTA_CUDA_HOST_API cudaError_t cudaMemcpy2DFromArrayAsync(void* dst, size_t dpitch, cudaArray_const_t src,
                                                              size_t wOffset, size_t hOffset, size_t width,
                                                              size_t height, enum cudaMemcpyKind kind,
                                                              cudaStream_t stream)
    KORVANTA_CUDA_HOST_SYMBOL(cudaMemcpy2DFromArrayAsync);
KORVANTA_CUDA_HOST_API cudaError_t cudaMemcpy3DAsync(const cudaMemcpy3DParms* p, cudaStream_t stream)
    KORVANTA_CUDA_HOST_SYMBOL(cudaMemcpy3DAsync);
KORVANTA_CUDA_HOST_API const char* cudaGetErrorName(cudaError_t error) KORVANTA_CUDA_HOST_SYMBOL(cudaGetErrorName);
KORVANTA_CUDA_HOST_API const char* cudaGetErrorString(cudaError_t error)
    KORVANTA_CUDA_HOST_SYMBOL(cudaGetErrorString);

}  // extern "C"

// C++ conveniences of the runtime API: default arguments and the typed channel descriptor.
inline cudaError_t cudaEventRecord(cudaEvent_t event) { return cudaEventRecord(event, nullptr); }
// The argument count picks the overload, so this forwards to the five-argument function rather
// than to itself; the null stream is the default one.
inline cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count, enum cudaMemcpyKind kind) {
  return cudaMemcpyAsync(dst, src, count, kind, nullptr);
}
// A height of 0 makes a one-dimensional array. Arrays made through this overload get no surface
// flag; call the five-argument form for those.
inline cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, size_t width,
                                   size_t height = 0) {
  return cudaMallocArray(array, desc, width, height, cudaArrayDefault);
}
inline cudaError_t cudaMalloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, cudaExtent extent) {
  return cudaMalloc3DArray(array, desc, extent, cudaArrayDefault);
}
inline cudaError_t cudaMemcpy3DAsync(const cudaMemcpy3DParms* p) { return cudaMemcpy3DAsync(p, nullptr); }

// Declared without a general body, so a type that has no specialisation below, such as float3,
// compiles but fails to link.
template <class T>
cudaChannelFormatDesc cudaCreateChannelDesc();

// Turns a component count into a descriptor: bits 32 and n 2 give (32, 32, 0, 0), bits 16 and n 4
// give (16, 16, 16, 16). The inline is required, as a full specialisation is otherwise an ordinary
// function, defined again in each source file that includes this header.
#define KORVANTA_CUDA_CHANNEL_DESC(T, bits, n, kind)                                           \
  template <>                                                                                  \
  inline cudaChannelFormatDesc cudaCreateChannelDesc<T>() {                                    \
    return cudaCreateChannelDesc(bits, (n) > 1 ? (bits) : 0, (n) > 2 ? (bits) : 0,             \
                                 (n) > 3 ? (bits) : 0, kind);                                  \
  }
// Describe an array with the same type that kernels fetch: a fetch whose type differs in size from
// the stored element returns zeros instead of an error.
KORVANTA_CUDA_CHANNEL_DESC(float, 32, 1, cudaChannelFormatKindFloat)
KORVANTA_CUDA_CHANNEL_DESC(float2, 32, 2, cudaChannelFormatKindFloat)
KORVANTA_CUDA_CHANNEL_DESC(float4, 32, 4, cudaChannelFormatKindFloat)
KORVANTA_CUDA_CHANNEL_DESC(unsigned char, 8, 1, cudaChannelFormatKindUnsigned)
KORVANTA_CUDA_CHANNEL_DESC(uchar4, 8, 4, cudaChannelFormatKindUnsigned)
KORVANTA_CUDA_CHANNEL_DESC(unsigned short, 16, 1, cudaChannelFormatKindUnsigned)
KORVANTA_CUDA_CHANNEL_DESC(ushort4, 16, 4, cudaChannelFormatKindUnsigned)
KORVANTA_CUDA_CHANNEL_DESC(unsigned int, 32, 1, cudaChannelFormatKindUnsigned)
KORVANTA_CUDA_CHANNEL_DESC(uint4, 32, 4, cudaChannelFormatKindUnsigned)
KORVANTA_CUDA_CHANNEL_DESC(int, 32, 1, cudaChannelFormatKindSigned)
KORVANTA_CUDA_CHANNEL_DESC(int4, 32, 4, cudaChannelFormatKindSigned)
#undef KORVANTA_CUDA_CHANNEL_DESC
