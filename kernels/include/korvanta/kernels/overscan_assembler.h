#pragma once
// The film gate layer of one frame: the gate pieces and perforation strips of the gates cache
// assembled at the size of the fitted gate picture ("kernel_korvanta_overscan"), with the mask of
// the light the gate lets through.

#include <memory>
#include <string>

#include <korvanta/assets/gate_catalogue.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_desc.h>
#include <korvanta/module/args/overscan.h>
#include <korvanta/states/overscan.h>

namespace korvanta {

class MemoryHolder;

class OverscanAssembleKernel : public Kernel {
 public:
  using Options = module::korvanta_overscan::Options;

  OverscanAssembleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination,
                         const std::shared_ptr<TextureHolder>& gate_left,
                         const std::shared_ptr<TextureHolder>& gate_right,
                         const std::shared_ptr<TextureHolder>& gate_top,
                         const std::shared_ptr<TextureHolder>& gate_bottom,
                         const std::shared_ptr<TextureHolder>& perforation_left,
                         const std::shared_ptr<TextureHolder>& perforation_right, const Options& options,
                         bool wait_until_completed = false, const std::string& library_path = "");
  ~OverscanAssembleKernel() override;

  /// Uploads the options into a fresh buffer, makes the mask on the first run (of the
  /// destination's description, kept for later runs) and assembles the layer.
  void process() override;
  using Kernel::process;

  const Options& get_options() const { return options_; }
  const std::shared_ptr<TextureHolder>& get_mask() const { return mask_; }
  const std::shared_ptr<MemoryHolder>& get_options_buffer() const { return options_buffer_; }

 private:
  Options options_;
  std::shared_ptr<TextureHolder> gate_left_, gate_right_, gate_top_, gate_bottom_;
  std::shared_ptr<TextureHolder> perforation_left_, perforation_right_;
  std::shared_ptr<TextureHolder> mask_;
  std::shared_ptr<MemoryHolder> options_buffer_;
};

class OverscanAssembler {
 public:
  struct GateLayer {
    std::shared_ptr<TextureHolder> image;
    std::shared_ptr<TextureHolder> mask;
  };

  /// `frame` gives the layer's command queue and the size the gate is fitted to; `time` (frames)
  /// picks the frame's gate and perforation pictures.
  OverscanAssembler(const std::shared_ptr<TextureHolder>& frame,
                    const std::shared_ptr<const OverscanBundleDefinition>& bundle, const states::Overscan& overscan,
                    double time = 0.0);

  /// What a gate layer is assembled from: the gate picture's description, its four pieces, the two
  /// perforation strips and the option block.
  struct Pieces {
    TextureDesc desc;
    std::shared_ptr<TextureHolder> left, right, top, bottom, perforation_left, perforation_right;
    OverscanAssembleKernel::Options options;
  };

  /// The pieces of the frame's gate layer from the gates cache, or empty when a piece of the gate
  /// or a perforation strip is missing.
  std::shared_ptr<Pieces> get_pieces();

  /// The gate layer, or empty when a piece of the gate or a perforation strip is missing.
  std::shared_ptr<GateLayer> make_layer();

  /// The option block for a gate picture `gate_width` wide and a right perforation strip
  /// `right_perforation_width` wide. With the flip the perforation sides change places.
  static OverscanAssembleKernel::Options make_options(const OverscanBundleDefinition& bundle,
                                                      const states::Overscan& overscan, float gate_width,
                                                      float right_perforation_width);

 private:
  std::shared_ptr<TextureHolder> frame_;
  std::shared_ptr<const OverscanBundleDefinition> bundle_;
  states::Overscan overscan_;
  double time_;
};

}  // namespace korvanta
