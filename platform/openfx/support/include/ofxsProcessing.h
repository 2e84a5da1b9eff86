#pragma once

// Base of the per-render image processors.

#include "ofxsImageEffect.h"

namespace OFX {

class ImageProcessor {
 public:
  explicit ImageProcessor(ImageEffect& effect) : effect_(effect) {}
  ImageProcessor(const ImageProcessor&) = delete;
  ImageProcessor& operator=(const ImageProcessor&) = delete;
  virtual ~ImageProcessor() = default;

  void setRenderWindow(const OfxRectI& window) { renderWindow_ = window; }
  /// Copies the GPU flags; each queue only when its flag is set.
  void setGPURenderArgs(const RenderArguments& args);

  ImageEffect& getEffect() const { return effect_; }
  const OfxRectI& getRenderWindow() const { return renderWindow_; }
  bool isEnabledOpenCLRender() const { return isEnabledOpenCLRender_; }
  bool isEnabledCudaRender() const { return isEnabledCudaRender_; }
  bool isEnabledMetalRender() const { return isEnabledMetalRender_; }
  void* getOpenCLCmdQ() const { return pOpenCLCmdQ_; }
  void* getCudaStream() const { return pCudaStream_; }
  void* getMetalCmdQ() const { return pMetalCmdQ_; }

  virtual void preProcess() {}
  virtual void processImagesCUDA() {}
  /// The host-memory road, over the whole render window on the calling thread.
  virtual void multiThreadProcessImages(const OfxRectI& /*window*/) {}
  virtual void postProcess() {}

  /// preProcess, then processImagesCUDA when the host renders with CUDA or else
  /// multiThreadProcessImages over the render window, then postProcess.
  virtual void process();

 private:
  ImageEffect& effect_;
  OfxRectI renderWindow_{};
  bool isEnabledOpenCLRender_ = false;
  bool isEnabledCudaRender_ = false;
  bool isEnabledMetalRender_ = false;
  void* pOpenCLCmdQ_ = nullptr;
  void* pCudaStream_ = nullptr;
  void* pMetalCmdQ_ = nullptr;
};

}  // namespace OFX
