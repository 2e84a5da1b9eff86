/*
 * Lays a gate layer over a picture and records the gate's mask. When shared parameters name a
 * viewport, the source is first placed on a canvas of the full picture, and for horizontal film it
 * is turned by a quarter; place() then gives the picture's shift and scale. One combined launch or
 * a chain of separate kernels draws the gate. The turn and the canvas are then undone in reverse
 * order, and the mask is stored before the listeners run. When no gate can be drawn, fallback()
 * fills the destination and the run ends without a new mask or a listener call.
 */
#include <korvanta/kernels/overscan_kernel.h>

#include <cmath>

#include <korvanta/assets/gate_repository.h>
#include <korvanta/common/hash.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/overscan_assembler.h>
#include <korvanta/kernels/overscan_overlay_kernel.h>
#include <korvanta/kernels/transform_kernel.h>
#include <korvanta/kernels/vignette_kernel.h>
#include <korvanta/module/args/geometry.h>
#include <korvanta/module/args/overscan.h>
#include <korvanta/module/kernel_names.h>
#include <korvanta/states/state.h>

namespace korvanta {

namespace impl {
struct OverscanKernelImpl {
  OverscanKernel* kernel;
  void* reserved = nullptr;
  // The kernel's own copy, read afresh by each process() call, so set_state() takes effect from
  // the next run.
  State state;
};
}  // namespace impl

namespace {

// Value of film_orientation for which process() turns the picture and place() swaps the two
// offsets; the two must agree on it.
constexpr int horizontal = 1;

// The viewport record of a shared parameter object: {x, y, width, height} of the visible part of
// the full picture, in fractions of it; absent without four floats or with an empty extent.
struct Viewport {
  float x, y, width, height;
};

// The viewport is filled before its extent is tested, so it may hold an empty extent when the
// result is false. Callers have to go by the result, not by the values.
bool read_viewport(const std::shared_ptr<Kernel::SharedParams>& params, Viewport& viewport) {
  if (!params || params->size() < 4) return false;
  const Kernel::SharedParams& p = *params;
  viewport = {p[0], p[1], p[2], p[3]};
  return viewport.width > 0.0f && viewport.height > 0.0f;
}

// Turns `texture` by a quarter into a new texture of `desc` with "kernel_rotate90".
std::shared_ptr<TextureHolder> turn_into(const std::shared_ptr<TextureHolder>& texture,
                                         const std::shared_ptr<TextureHolder>& target, int mode) {
  // The launch is sized by the target, whose width and height are those of the texture swapped, so
  // every destination pixel is covered.
  Function(texture->get_command_queue(), module::names::rotate90).execute([&](CommandEncoder& encoder) {
    encoder.set(texture, module::rotate90::source);
    encoder.set(target, module::rotate90::destination);
    encoder.set(static_cast<std::int32_t>(mode), module::rotate90::mode);
    return CommandEncoder::Size::From(target);
  });
  return target;
}

// The gate layer of `pieces` laid over the frame that a TransformKernel with `placement` would draw
// from `source`, into `result`, and the frame's gate mask into `mask`: the assembly, the gate run
// and the mask run in one launch of "kernel_korvanta_overscan_framed_overlay".
void framed_overlay(const void* queue, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& result, const std::shared_ptr<TextureHolder>& mask,
                    const OverscanAssembler::Pieces& pieces, const TransformKernel::Options& placement) {
  namespace arg = module::korvanta_overscan_framed_overlay;
  // The layer texture does not exist on this route, so the offset comes from the descriptor the
  // pieces would be assembled to.
  const math::float2 offset = OverscanOverlayKernel::centred_offset(result->get_desc(), pieces.desc);
  const auto options = MemoryHolder::Make(queue, &pieces.options, sizeof pieces.options);
  Function(queue, module::names::overscan_framed_overlay).execute([&](CommandEncoder& encoder) {
    encoder.set(source, arg::source);
    encoder.set(result, arg::destination);
    encoder.set(mask, arg::mask);
    encoder.set(pieces.left, arg::gate_left);
    encoder.set(pieces.right, arg::gate_right);
    encoder.set(pieces.top, arg::gate_top);
    encoder.set(pieces.bottom, arg::gate_bottom);
    encoder.set(pieces.perforation_left, arg::perforation_left);
    encoder.set(pieces.perforation_right, arg::perforation_right);
    encoder.set(options, arg::options);
    encoder.set(static_cast<std::int32_t>(pieces.desc.width), arg::layer_width);
    encoder.set(static_cast<std::int32_t>(pieces.desc.height), arg::layer_height);
    encoder.set(offset, arg::offset);
    // The default amount, which is also what the separate overlay kernel in process() runs with;
    // both routes must use the same one to give the same picture.
    encoder.set(OverscanOverlayKernel::Options{}.amount, arg::amount);
    // Only scale and translation are handed over. The third value that process() puts into the
    // placement, 0, has no argument here, so a non-zero one would reach the TransformKernel route
    // alone.
    encoder.set(placement.scale_x, arg::scale_x);
    encoder.set(placement.scale_y, arg::scale_y);
    encoder.set(placement.translate_x, arg::translate_x);
    encoder.set(placement.translate_y, arg::translate_y);
    return CommandEncoder::Size::From(result);
  });
}

}  // namespace

OverscanKernel::OverscanKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<impl::OverscanKernelImpl>(impl::OverscanKernelImpl{this, nullptr, state})) {}

OverscanKernel::~OverscanKernel() = default;

void OverscanKernel::set_state(const State& state) { impl_->state = state; }

const State& OverscanKernel::get_state() const { return impl_->state; }

// Works out where the picture sits behind the gate. The descriptor must be that of the picture as
// it is drawn, so process() passes the turned one. Without a gate bundle the result is neutral:
// scales of 1 and no shift.
OverscanKernel::Placement OverscanKernel::place(const State& state, const TextureDesc& source_desc) {
  const states::Overscan& ov = state.overscan;
  const auto& bundle = get_gate_repository().get(fnv1a64(ov.id));
  Placement p{1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  if (!bundle) return p;
  TextureDesc gate_desc = source_desc;
  const math::float2 size = bundle->frame.get_size();
  // Converting a negative float to an unsigned size is undefined, so sizes that are not above
  // zero, NaN included, become 0 first.
  gate_desc.width = static_cast<std::size_t>(size[0] > 0.0f ? size[0] : 0.0f);
  gate_desc.height = static_cast<std::size_t>(size[1] > 0.0f ? size[1] : 0.0f);
  p.fit = bundle->get_fit_scale(source_desc, gate_desc);
  p.zoom = bundle->get_zoom(ov, source_desc, gate_desc);
  p.inverse_zoom = bundle->get_inverse_zoom(ov, gate_desc, source_desc);
  p.ox = remap_range(ov.offset_x, false);
  p.oy = remap_range(ov.offset_y, false);
  // The offsets are given for the upright picture, while the shift is applied to the turned one,
  // so the axes trade places.
  if (ov.film_orientation == horizontal) std::swap(p.ox, p.oy);
  const math::float2 c = bundle->frame.get_center();
  // Distance of the gate's centre from the middle of its frame, mirrored when the gate is flipped:
  // a centre at 0.6 gives 0.1, or -0.1 with flip.
  const float cx = ov.flip ? -(c[0] - 0.5f) : c[0] - 0.5f;
  const float cy = c[1] - 0.5f;
  // The user's offset is added after the factor, so it is not scaled by it. ox and oy are also
  // kept apart in the result because the vignette in process() has to take them out again.
  p.tx = cx * shift_factor(p.fit, p.zoom) + p.ox;
  p.ty = cy + p.oy;
  return p;
}

// Where fit is 1 the zoom is 1 too and the factor has no value: its limit for a centred gate, 0.
float OverscanKernel::shift_factor(float fit, float zoom) {
  // For a fit of 2 and a zoom of 1.5 this is 0.5 / 1 = 0.5; a zoom equal to the fit gives 0, and a
  // zoom of 1 gives 1. The test for 1 also prevents a division by zero.
  return fit != 1.0f && std::isfinite(fit) ? (fit - zoom) / (fit - 1.0f) : 0.0f;
}

// Without a gate the vignette, when on, is drawn over the whole frame; otherwise a copy.
void OverscanKernel::fallback() {
  // Reads the kernel's own source and destination, not the canvas or turned texture that process()
  // may have made by then, so it can be called from any of its early exits.
  const State& s = impl_->state;
  if (!s.vignette_options.enabled) return PassKernel::process();
  VignetteKernel(get_command_queue(), s, get_source(), get_destination(), get_wait_completed(), get_library_path())
      .process();
}

void OverscanKernel::process() {
  const State& s = impl_->state;
  const std::shared_ptr<TextureHolder> original_source = get_source();
  const std::shared_ptr<TextureHolder> destination = get_destination();
  if (!s.overscan.enabled) return fallback();
  const states::Overscan ov = s.overscan;
  const auto& bundle = get_gate_repository().get(fnv1a64(ov.id));
  if (!bundle) return fallback();

  const void* queue = get_command_queue();
  std::shared_ptr<TextureHolder> source = original_source;
  Viewport viewport{};
  const bool has_viewport = read_viewport(get_shared_params(), viewport);
  if (has_viewport) {
    TextureDesc canvas_desc = source->get_desc();
    // The source is only the visible part, so the canvas is larger by the inverse of the extent. A
    // 960 x 540 source with the viewport {0.25, 0.25, 0.5, 0.5} gets a 1920 x 1080 canvas and lies
    // at offset (480, 270). Fractions of a pixel are cut off.
    canvas_desc.width = static_cast<std::size_t>(static_cast<float>(canvas_desc.width) / viewport.width);
    canvas_desc.height = static_cast<std::size_t>(static_cast<float>(canvas_desc.height) / viewport.height);
    auto canvas = TextureHolder::Make(queue, canvas_desc);
    const math::float2 offset{static_cast<float>(canvas_desc.width) * viewport.x,
                              static_cast<float>(canvas_desc.height) * viewport.y};
    ViewportOverlayKernel(queue, canvas, canvas, source, offset).process();
    source = canvas;
  }
  // Taken after the canvas is made but before the turn: this is the size the result must have
  // again once it is turned back.
  const TextureDesc source_desc = source->get_desc();
  const bool turned = ov.film_orientation == horizontal;
  if (turned) source = TextureHolder::Rotate90(source, rotate_clockwise);

  const Placement p = place(s, source->get_desc());
  // The shift is negated because the picture moves against the gate's displacement, while the gate
  // layer itself stays centred.
  const TransformKernel::Options placement{-p.tx, -p.ty, 0.0f, p.inverse_zoom, p.inverse_zoom};
  // A turned or widened picture cannot be drawn straight into the destination; it needs a texture
  // of its own size that is turned back or cropped afterwards.
  const bool own_result = turned || has_viewport;
  const bool vignette_inside = s.vignette_options.available && s.vignette_options.enabled;
  // Without a vignette between them, and with a float layer no larger than the frame, one launch
  // assembles the gate, draws the frame itself where the gate lets it show, into a result of the
  // frame's size that is not the source it samples, and draws the mask: the frame texture and the
  // layer textures are then never made.
  std::shared_ptr<OverscanAssembler::Pieces> pieces;
  if (!vignette_inside && (own_result || (destination != source && destination->get_width() == source->get_width() &&
                                          destination->get_height() == source->get_height()))) {
    pieces = OverscanAssembler(source, bundle, ov, ov.time).get_pieces();
    if (!pieces) return fallback();
    // The combined launch takes only a float layer that fits inside the frame. Other layers drop
    // the pieces and go through the branch below, which can crop them.
    if (pieces->desc.width > source->get_width() || pieces->desc.height > source->get_height() ||
        pieces->desc.pixel_format != TextureDesc::rgba_float)
      pieces = nullptr;
  }
  std::shared_ptr<TextureHolder> result, mask;
  if (pieces) {
    result = own_result ? TextureHolder::Make(queue, source->get_desc()) : destination;
    mask = TextureHolder::Make(queue, result->get_desc());
    framed_overlay(queue, source, result, mask, *pieces, placement);
  } else {
    // The frame is a texture of its own, so the destination stays untouched until a layer is known
    // to exist. If make_layer() gives none, fallback() still finds the original picture even when
    // source and destination are the same texture.
    const auto frame = TextureHolder::Make(queue, source->get_desc());
    TransformKernel(queue, placement, source, frame).process();

    // The vignette of the picture inside the gate: scaled with the picture, its centre moved with it.
    if (vignette_inside) {
      // A copy, so that the adjusted vignette does not pile up in the kernel's state from run to
      // run.
      State inside = s;
      states::Vignette& v = inside.vignette_options;
      v.gradient.value *= p.inverse_zoom;
      // Subtracting the user's offset leaves only the shift caused by an off-centre gate: with a
      // centre 0.1 off and a factor of 0.5, the vignette moves by 2 * 0.05 = 0.1.
      v.position.coord.x += 2.0f * (p.tx - p.ox);
      v.position.coord.y += 2.0f * (p.ty - p.oy);
      if (turned) v.ratio.value = -v.ratio.value;
      VignetteKernel(queue, inside, frame, frame, get_wait_completed(), get_library_path()).process();
    }

    const auto layer = OverscanAssembler(frame, bundle, ov, ov.time).make_layer();
    if (!layer) return fallback();
    std::shared_ptr<TextureHolder> image = layer->image;
    std::shared_ptr<TextureHolder> layer_mask = layer->mask;
    const float lw = static_cast<float>(image->get_width()), lh = static_cast<float>(image->get_height());
    const float fw = static_cast<float>(frame->get_width()), fh = static_cast<float>(frame->get_height());
    // Half of the surplus as a fraction of the layer, cut from each side. For a layer 2000 wide
    // and a frame 1600 wide, the horizontal share below is 400 / 2000 * 0.5 = 0.1, or 200 pixels a
    // side. The vertical share is computed first because both branches use it, and it is 0 when
    // the height fits.
    const float v = lh > fh ? (lh - fh) / lh * 0.5f : 0.0f;
    if (lw > fw) {
      const float h = (lw - fw) / lw * 0.5f;
      image = TextureHolder::Crop(image, h, h, v, v);
      layer_mask = TextureHolder::Crop(layer_mask, h, h, v, v);
    } else if (lh > fh) {
      image = TextureHolder::Crop(image, 0.0f, 0.0f, v, v);
      layer_mask = TextureHolder::Crop(layer_mask, 0.0f, 0.0f, v, v);
    }

    result = own_result ? TextureHolder::Make(queue, source->get_desc()) : destination;
    OverscanOverlayKernel overlay(queue, nullptr, nullptr, image, OverscanOverlayKernel::Options{});
    overlay.process(frame, result);
    mask = TextureHolder::Make(queue, result->get_desc());
    // The same kernel runs a second time with the layer's mask as overlay. Image and mask were
    // cropped alike and get the same centred offset, so they stay aligned.
    overlay.set_overlay(layer_mask);
    overlay.process(mask, mask);
  }

  std::shared_ptr<TextureHolder> framed = result;
  if (turned) {
    TextureDesc back = source_desc;
    // With a viewport the upright result is still the whole canvas and needs one more texture;
    // without one it can go straight into the destination.
    framed = turn_into(result, has_viewport ? TextureHolder::Make(queue, back) : destination, rotate_counter_clockwise);
    mask = turn_into(mask, TextureHolder::Make(queue, back), rotate_counter_clockwise);
  }
  if (has_viewport) {
    const float x = viewport.x, y = viewport.y, w = viewport.width, h = viewport.height;
    // The margins are left, right, top and bottom. For x = 0.25 and width = 0.5, a quarter goes
    // from the left and 1 - 0.5 - 0.25 = 0.25 from the right, which leaves the area the source was
    // laid on.
    const auto cropped = TextureHolder::Crop(framed, x, 1.0f - w - x, y, 1.0f - h - y);
    mask = TextureHolder::Crop(mask, x, 1.0f - w - x, y, 1.0f - h - y);
    ViewportOverlayKernel(queue, cropped, destination, cropped, math::float2{0.0f, 0.0f}).process();
  }

  set_mask(mask);
  for (const Listener& listener : get_listeners()) listener();
}

}  // namespace korvanta
