/*
 * Takes over a render's GPU settings, then runs it as preProcess, one processing call and
 * postProcess.
 */
#include "ofxsProcessing.h"

namespace OFX {

void ImageProcessor::setGPURenderArgs(const RenderArguments& args) {
  isEnabledOpenCLRender_ = args.isEnabledOpenCLRender;
  isEnabledCudaRender_ = args.isEnabledCudaRender;
  isEnabledMetalRender_ = args.isEnabledMetalRender;
  // A handle is kept only when its own flag is set, otherwise it becomes null.
  pOpenCLCmdQ_ = args.isEnabledOpenCLRender ? args.pOpenCLCmdQ : nullptr;
  pCudaStream_ = args.isEnabledCudaRender ? args.pCudaStream : nullptr;
  pMetalCmdQ_ = args.isEnabledMetalRender ? args.pMetalCmdQ : nullptr;
}

void ImageProcessor::process() {
  preProcess();
  if (isEnabledCudaRender_)
    processImagesCUDA();
  else
    multiThreadProcessImages(renderWindow_);
  postProcess();
}

}  // namespace OFX
