#pragma once

/// The render processor: carries one frame from the host's images through the GPU pipeline.
/// Everything is queued on one command queue: the host's CUDA stream, or a queue borrowed from
/// the process-wide device cache (the devices in turn) and returned when the processor ends.

#include "ofxsProcessing.h"

#include "korvanta/processor/converters.h"
#include "korvanta/states/state.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvanta {
class TextureHolder;
}

namespace korvanta::ofx {

class Interaction;

/// An image fetched from a clip, with its bounds and size.
struct ImageRecord {
    std::shared_ptr<OFX::Image> image;
    OfxRectI bounds{};
    int width = 0;
    int height = 0;

    explicit ImageRecord(OFX::Image* fetched = nullptr);
    explicit operator bool() const { return image != nullptr; }
};

/// Uploads an image's pixels (any row layout) into a texture.
class Image2Texture : public processor::Rgba2Texture {
public:
    Image2Texture(const void* command_queue, const ImageRecord& image, bool device_buffer, bool half_float,
                  bool wait_until_completed = false, const std::string& library_path = "");
};

/// Writes a texture into an image's pixels (any row layout).
class ImageFromTexture : public processor::RgbaFromTexture {
public:
    ImageFromTexture(const void* command_queue, const ImageRecord& image,
                     const std::shared_ptr<TextureHolder>& texture, bool device_buffer, bool half_float,
                     bool wait_until_completed = false, const std::string& library_path = "");
};

/// A render failure whose message has already reached the host.
class ReportedFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Seconds since 1970; replaceable so that tests can step time.
using WarningClock = std::int64_t (*)();
/// Sets the clock of the texture-memory warning; null restores the wall clock.
void set_warning_clock(WarningClock clock);

/// Told the command queue of every render that got one, and whether it was borrowed; for
/// diagnostics of the device rotation. Null (the default) tells nobody.
using QueueObserver = void (*)(const void* command_queue, bool borrowed);
void set_queue_observer(QueueObserver observer);

class Processor : public OFX::ImageProcessor {
public:
    Processor(Interaction& effect, const State& state);
    ~Processor() override;

    /// Fetches the images, takes the command queue. Throws on a depth, component or size mismatch
    /// and when no queue can be had; a borrowed queue is then already returned.
    Processor& setup(OFX::Clip* source, OFX::Clip* output, const OFX::RenderArguments& args);
    /// Copy the source through, without running a processing chain.
    void set_copy_only(bool copy_only) { copy_only_ = copy_only; }

    /// preProcess, processImagesCUDA, postProcess. Out of texture memory it warns (at most once in
    /// 6 seconds across the process) and throws `BadAllocation`; a processing failure posts its
    /// message, copies the source through and throws `ReportedFailure`.
    void process() override;
    void preProcess() override;
    void processImagesCUDA() override;
    void postProcess() override;

    const void* get_command_queue() const { return queue_; }
    bool is_borrowed() const { return borrowed_; }

private:
    void return_queue();
    void run_blur();
    void run_color_checker();
    void run_film();

    Interaction& interaction_;
    State state_;
    OFX::Clip* source_clip_ = nullptr;
    ImageRecord source_;
    ImageRecord output_;
    std::unique_ptr<Image2Texture> uploader_;
    std::shared_ptr<TextureHolder> output_texture_;
    const void* queue_ = nullptr;
    bool borrowed_ = false;
    bool device_buffers_ = false;
    bool processed_ = false;
    bool copy_only_ = false;
    std::string failure_;
};

/// `processor.setup(source, output, args)`.
Processor& setup_processor(Processor& processor, OFX::Clip* source, OFX::Clip* output,
                           const OFX::RenderArguments& args);

}  // namespace korvanta::ofx
