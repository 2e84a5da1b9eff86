/*
 * Renders one frame on a CUDA queue. setup fetches the images, checks that they match and obtains
 * a queue, from the host or borrowed from the device cache. process then uploads the source to a
 * texture, runs one of colour checker, blur or film, and writes the result to the output, or the
 * source if nothing was processed. Running out of GPU memory ends the render with BadAllocation;
 * other processing errors are kept until the output has been written and then thrown as
 * ReportedFailure. The warning clock, the device counter and the queue observer are shared by all
 * processors.
 */
#include "korvanta/ofx/processor.h"

#include "korvanta/common/bad_alloc.h"
#include "korvanta/common/error.h"
#include "korvanta/gpu/device_cache.h"
#include "korvanta/gpu/texture_holder.h"
#include "korvanta/gpu/unary_kernel.h"
#include "korvanta/kernels/fast_blur.h"
#include "korvanta/ofx/interaction.h"
#include "korvanta/presets/color_checker.h"
#include "korvanta/processor/cc_generator.h"
#include "korvanta/processor/film.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace korvanta::ofx {
namespace {

constexpr std::int64_t warning_interval_seconds = 6;
constexpr const char* thumbnail_property = "kOfxImageClipPropThumbnail";

std::int64_t wall_clock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::atomic<WarningClock> warning_clock{&wall_clock};
// Shared by all processors, so that many frames failing together show one warning rather than one
// each.
std::atomic<std::int64_t> last_warning{0};
std::atomic<unsigned> device_counter{0};
std::atomic<QueueObserver> queue_observer{nullptr};

// The device list is read once, at first use, and kept for the life of the process.
const std::vector<const void*>& cuda_devices() {
    static const std::vector<const void*> devices =
        get_gpu_device_cache().get_device_list(gpu_device_cache::cuda_type);
    return devices;
}

// True when this failure may show its warning: none in the last 6 whole seconds.
bool take_warning_slot() {
    const std::int64_t now = warning_clock.load()();
    std::int64_t last = last_warning.load(std::memory_order_relaxed);
    // With the last warning at 100, a failure at 105 gets no slot and one at 106 does. If another
    // thread takes the slot first, the failed exchange loads its time into last, the difference
    // drops to about 0 and the loop ends. The weak exchange may also fail without cause, in which
    // case the loop tries again.
    while (now - last >= warning_interval_seconds) {
        if (last_warning.compare_exchange_weak(last, now, std::memory_order_relaxed)) return true;
    }
    return false;
}

}  // namespace

// A null clock restores the wall clock, so the stored pointer can be called without a test.
void set_warning_clock(WarningClock clock) { warning_clock.store(clock ? clock : &wall_clock); }

void set_queue_observer(QueueObserver observer) { queue_observer.store(observer); }

// Bounds need not start at zero: x1 = -10 and x2 = 1910 give a width of 1920. For a null image
// nothing is read; setup tests the record before relying on its size.
ImageRecord::ImageRecord(OFX::Image* fetched) : image(fetched) {
    if (!image) return;
    bounds = image->getBounds();
    width = bounds.x2 - bounds.x1;
    height = bounds.y2 - bounds.y1;
}

// The pixels are read as floats, so the image must have float channels. The row bytes are passed
// on because OFX lets a row be longer than its pixels, or the stride be negative.
Image2Texture::Image2Texture(const void* command_queue, const ImageRecord& image, bool device_buffer,
                             bool half_float, bool wait_until_completed, const std::string& library_path)
    : Rgba2Texture(command_queue, static_cast<const float*>(image.image->getPixelData()),
                   static_cast<std::size_t>(image.width), static_cast<std::size_t>(image.height), device_buffer,
                   half_float, wait_until_completed, library_path, image.image->getRowBytes()) {}

// The writing is done by construction: postProcess creates these as temporaries and never calls
// anything on them.
ImageFromTexture::ImageFromTexture(const void* command_queue, const ImageRecord& image,
                                   const std::shared_ptr<TextureHolder>& texture, bool device_buffer,
                                   bool half_float, bool wait_until_completed, const std::string& library_path)
    : RgbaFromTexture(command_queue, static_cast<float*>(image.image->getPixelData()), texture, device_buffer,
                      half_float, wait_until_completed, library_path, image.image->getRowBytes()) {}

// state_ has to be this processor's own copy, because run_film switches effects off in it for
// thumbnails.
Processor::Processor(Interaction& effect, const State& state)
    : OFX::ImageProcessor(effect), interaction_(effect), state_(state) {}

Processor::~Processor() {
    return_queue();
    output_texture_.reset();
    uploader_.reset();
}

// Only a borrowed queue goes back to the cache; one that belongs to the host is merely forgotten.
// Clearing both members makes a second call do nothing, as when setup has failed and the
// destructor runs later.
void Processor::return_queue() {
    if (borrowed_ && queue_) get_gpu_device_cache().return_command_queue(queue_);
    borrowed_ = false;
    queue_ = nullptr;
}

// Must succeed before process is called, as it provides the images and the queue. Any failure
// hands a borrowed queue back at once and passes the exception on.
Processor& Processor::setup(OFX::Clip* source, OFX::Clip* output, const OFX::RenderArguments& args) {
    try {
        source_clip_ = source;
        source_ = ImageRecord(source ? source->fetchImage(args.time) : nullptr);
        output_ = ImageRecord(output ? output->fetchImage(args.time) : nullptr);
        setGPURenderArgs(args);
        setRenderWindow(args.renderWindow);
        if (!source_ || !output_) throw std::runtime_error("Source or output image is not available");
        if (source_.image->getPixelDepth() != output_.image->getPixelDepth() ||
            source_.image->getPixelComponents() != output_.image->getPixelComponents())
            throw OFX::Exception::Suite(kOfxStatErrValue);
        // The output is written whole from a texture of the source's size.
        if (source_.width != output_.width || source_.height != output_.height)
            throw std::runtime_error("Source and output images differ in size");
        device_buffers_ = isEnabledCudaRender();
        // The host's own stream is preferred; a queue is borrowed only when the host gives none.
        queue_ = getCudaStream();
        const auto& devices = cuda_devices();
        if (!queue_ && !devices.empty()) {
            // Spreads the frames over the devices in turn: with two devices the counts 0, 1, 2
            // give devices 0, 1, 0.
            const std::size_t index = device_counter.fetch_add(1) % devices.size();
            queue_ = get_gpu_device_cache().get_command_queue(device::get_id(devices[index]));
            borrowed_ = queue_ != nullptr;
        }
        if (!queue_)
            throw std::runtime_error(format_string("GPU processing mode should be enabled with %s", "CUDA"));
        if (const QueueObserver observer = queue_observer.load()) observer(queue_, borrowed_);
    } catch (...) {
        return_queue();
        throw;
    }
    return *this;
}

// The output texture copies the description of the uploaded one, so that both agree in size and
// format.
void Processor::preProcess() {
    uploader_ = std::make_unique<Image2Texture>(queue_, source_, device_buffers_, state_.input.precision_half);
    output_texture_ = TextureHolder::Make(queue_, uploader_->get_texture()->get_desc());
}

// Runs at most one of the three filters, the colour checker before the blur and the blur before
// the film. Returning early leaves processed_ unset, which makes postProcess write the source.
void Processor::processImagesCUDA() {
    if (!queue_ || !state_.enabled || copy_only_) return;
    try {
        if (state_.color_checker.available && state_.color_checker.enabled) {
            run_color_checker();
        } else if (state_.blur.available && state_.blur.enabled) {
            run_blur();
        } else {
            // A plug-in that offers the blur beside the film tools runs them while the blur is off;
            // one that offers the blur alone has nothing else in its film filter, which copies.
            run_film();
        }
    } catch (const texture::memory_exception&) {
        // Passed on to process, which limits the warnings and throws BadAllocation. This handler
        // must stay ahead of the general ones, or the shortage could end up as an ordinary
        // failure.
        throw;
    } catch (const std::exception& e) {
        // Stored instead of thrown, so that postProcess still fills the output. The filters set
        // processed_ as their last step, so after a failure the output receives the source.
        failure_ = e.what();
        interaction_.sendMessage(OFX::Message::eMessageError, failure_, failure_);
    } catch (...) {
        failure_ = "Processing failed";
        interaction_.sendMessage(OFX::Message::eMessageError, failure_, failure_);
    }
}

void Processor::run_color_checker() {
    // Built on first use and shared by later frames; C++ lets only one thread initialise a local
    // static. With four charts, a stored index of 9 selects chart 3 and -1 selects chart 0.
    static const std::vector<std::shared_ptr<ColorCheckerHolder>> charts = make_color_checker_holders();
    if (charts.empty()) throw std::runtime_error("No colour-checker chart is available");
    // A chart index from a project or a host is kept within the charts there are.
    const auto index = static_cast<std::size_t>(
        std::clamp<std::int64_t>(state_.color_checker.chart, 0, static_cast<std::int64_t>(charts.size()) - 1));
    CCGenerator generator(queue_, nullptr, nullptr, charts[index]);
    generator.process(uploader_->get_texture(), output_texture_);
    processed_ = true;
}

// The legacy blur takes a radius per colour channel and leaves the fourth at 0. The fast blur uses
// r_radius alone and ignores the green and blue radii.
void Processor::run_blur() {
    const states::Blur& blur = state_.blur;
    if (blur.legacy) {
        GaussianBlur gaussian(queue_, make_float4(blur.r_radius.value, blur.g_radius.value, blur.b_radius.value, 0.0f),
                              ChannelsTransform{}, 0, 0.001f, false, "");
        gaussian.process(uploader_->get_texture(), output_texture_);
    } else {
        FastBlur::Make(queue_, blur.r_radius.value, 0)->process(uploader_->get_texture(), output_texture_);
    }
    processed_ = true;
}

void Processor::run_film() {
    // The false argument asks for no exception when a host lacks the property; the clip then
    // counts as no thumbnail.
    if (source_clip_ && source_clip_->getPropertySet().propGetInt(thumbnail_property, 0, false) != 0) {
        // Thumbnails never show the effects that change from frame to frame or spread light.
        state_.grain_options.enabled = false;
        state_.halation_options.enabled = false;
        state_.bloom_options.enabled = false;
        state_.gate_weave.enabled = false;
        state_.film_breath.enabled = false;
    }
    // Created after the thumbnail switches, so that both the film and its identity test see the
    // reduced state.
    processor::Film film(queue_, state_, false);
    // A frame that no tool changes is the source itself (postProcess copies it exactly).
    if (film.is_identity()) return;
    film.set_source(uploader_->get_texture());
    film.set_destination(output_texture_);
    film.process();
    processed_ = true;
}

void Processor::postProcess() {
    if (!(processed_ && output_texture_) && state_.input.precision_half) {
        // An unchanged frame goes back exactly as it came, not through the half-float texture.
        output_texture_.reset();
        // Both textures are released before the exact upload, so that the GPU need not hold the
        // old and new ones together.
        uploader_.reset();
        const Image2Texture exact(queue_, source_, device_buffers_, false);
        ImageFromTexture(queue_, output_, exact.get_texture(), device_buffers_, false);
        return;
    }
    // An unprocessed frame at full precision takes the uploaded source texture. result may refer
    // directly to the member, so the resets have to wait until the image is written.
    const std::shared_ptr<TextureHolder>& result = processed_ && output_texture_ ? output_texture_
                                                                                 : uploader_->get_texture();
    ImageFromTexture(queue_, output_, result, device_buffers_, state_.input.precision_half);
    output_texture_.reset();
    uploader_.reset();
}

// Runs the three steps in a fixed order: the filters need the textures from preProcess, and
// postProcess needs to know whether a filter finished.
void Processor::process() {
    try {
        preProcess();
        processImagesCUDA();
        postProcess();
    } catch (const texture::memory_exception& e) {
        // Only the message is limited; BadAllocation is thrown for every such failure.
        if (take_warning_slot()) interaction_.sendMessage(OFX::Message::eMessageWarning, e.what(), e.what());
        throw BadAllocation();
    }
    // Thrown only now, after postProcess has written the output.
    if (!failure_.empty()) throw ReportedFailure(failure_);
}

Processor& setup_processor(Processor& processor, OFX::Clip* source, OFX::Clip* output,
                           const OFX::RenderArguments& args) {
    return processor.setup(source, output, args);
}

}  // namespace korvanta::ofx
