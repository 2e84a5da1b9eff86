/*
 * Turns CUDA failures into HostError and moves images between host memory and the device. A
 * CudaRoad owns a context and a stream, and a CudaScope makes that context current on a thread.
 * DeviceImages queues its copies on the stream it was given and frees its buffers when it dies; an
 * upload may return before its copy has finished, while a download waits for the stream.
 */
#include "device_images.h"

#include <cstdlib>

#include "host_internal.h"
#include "korvanta/cuda_host/cuda_api.h"

namespace korvanta::ofxhost {

namespace {

void check(cudaError_t status, const char* call) {
    if (status != cudaSuccess) {
        throw HostError(ErrorKind::Render, std::string("CUDA error ") + cudaGetErrorName(status) + " in " + call);
    }
}

// The lowest address of an image's rows and the bytes from there to the end of the
// highest row's pixels. The last row ends with its pixels: the image may be a window into
// a larger one, whose memory ends there.
struct Span {
    const char* base;
    size_t bytes;
};

// With a negative step, data points at the row with the highest address, so the base lies below
// it: three rows of 48 bytes at a step of -64 give data - 128 and 2 * 64 + 48 = 176 bytes.
Span span(const ImageView& image) {
    const long rows = image.bounds.height();
    const long step = image.row_bytes;
    const long row = static_cast<long>(image.bounds.width()) * pixel_bytes(image);
    const auto* data = static_cast<const char*>(image.data);
    const char* base = step >= 0 ? data : data + step * (rows - 1);
    return {base, static_cast<size_t>(std::labs(step) * (rows - 1) + row)};
}

void wait(cudaStream_t stream) {
    cudaEvent_t event = nullptr;
    check(cudaEventCreate(&event), "cudaEventCreate");
    const auto recorded = cudaEventRecord(event, stream);
    const auto waited = recorded == cudaSuccess ? cudaEventSynchronize(event) : recorded;
    // Destroyed before the status is checked, since check may throw and would leak the event.
    cudaEventDestroy(event);
    check(waited, "cudaEventSynchronize");
}

}  // namespace

CudaRoad::CudaRoad() {
    CUcontext c = nullptr;
    if (const auto status = cuCtxCreate(&c, 0, 0); status != CUDA_SUCCESS) {
        throw HostError(ErrorKind::Render, "CUDA error " + std::to_string(status) + " in cuCtxCreate");
    }
    context = c;
    cudaStream_t s = nullptr;
    const auto status = cudaStreamCreate(&s);
    cuCtxPopCurrent(&c);
    if (status != cudaSuccess) {
        // The destructor does not run when the constructor throws, so the context is destroyed
        // here.
        cuCtxDestroy(c);
        check(status, "cudaStreamCreate");
    }
    stream = s;
}

CudaRoad::~CudaRoad() {
    cuStreamDestroy(static_cast<CUstream>(stream));
    cuCtxDestroy(static_cast<CUcontext>(context));
}

CudaScope::CudaScope(const CudaRoad& road) { cuCtxPushCurrent(static_cast<CUcontext>(road.context)); }

CudaScope::~CudaScope() {
    CUcontext popped = nullptr;
    cuCtxPopCurrent(&popped);
}

DeviceImages::~DeviceImages() {
    for (const auto& b : buffers_) {
        cudaFree(b.device);
    }
}

ImageView DeviceImages::upload(const ImageView& image) {
    const auto s = span(image);
    void* device = nullptr;
    check(cudaMalloc(&device, s.bytes), "cudaMalloc");
    // Recorded before the copy, so the destructor frees the memory even when the copy fails.
    buffers_.push_back({device, s.bytes});
    check(cudaMemcpyAsync(device, s.base, s.bytes, cudaMemcpyHostToDevice, static_cast<cudaStream_t>(stream_)),
          "cudaMemcpyAsync");
    ImageView out = image;
    // Keeps data at its offset from the base, which is not 0 for several rows with a negative
    // step.
    out.data = static_cast<char*>(device) + (static_cast<const char*>(image.data) - s.base);
    return out;
}

void DeviceImages::download(const ImageView& device, const ImageView& host) {
    const auto d = span(device);
    const auto h = span(host);
    const auto stream = static_cast<cudaStream_t>(stream_);
    check(cudaMemcpyAsync(const_cast<char*>(h.base), d.base, h.bytes, cudaMemcpyDeviceToHost, stream),
          "cudaMemcpyAsync");
    wait(stream);
}

}  // namespace korvanta::ofxhost
