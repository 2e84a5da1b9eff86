#pragma once

// The CUDA road of a render: the host's images copied into (stand-in) device memory on
// the instance's stream, and the output copied back once the render is done.

#include <vector>

#include "korvanta/ofxhost/host.h"

namespace korvanta::ofxhost {

/// The host's CUDA context and stream for one instance; throws HostError (Render) when
/// they cannot be made.
struct CudaRoad {
    CudaRoad();
    CudaRoad(const CudaRoad&) = delete;
    CudaRoad& operator=(const CudaRoad&) = delete;
    ~CudaRoad();
    void* context = nullptr;
    void* stream = nullptr;
};

/// Makes the road's context current on this thread for the scope's life.
class CudaScope {
public:
    explicit CudaScope(const CudaRoad& road);
    CudaScope(const CudaScope&) = delete;
    CudaScope& operator=(const CudaScope&) = delete;
    ~CudaScope();
};

class DeviceImages {
public:
    explicit DeviceImages(void* stream) : stream_(stream) {}
    DeviceImages(const DeviceImages&) = delete;
    DeviceImages& operator=(const DeviceImages&) = delete;
    ~DeviceImages();

    /// A device copy of `image`, laid out alike (same bounds and row bytes).
    ImageView upload(const ImageView& image);
    /// Copies the device image made from `host` back into it, after the stream's work.
    void download(const ImageView& device, const ImageView& host);

private:
    struct Buffer {
        void* device;
        size_t bytes;
    };
    void* stream_;
    std::vector<Buffer> buffers_;
};

}  // namespace korvanta::ofxhost
