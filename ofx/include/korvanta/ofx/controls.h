#pragma once

/// Making the effect control of a tool.

#include "korvanta/ofx/effect_context.h"
#include "korvanta/ofx/tools.h"

#include <array>
#include <memory>

namespace korvanta::ofx {

using ControlSlots = std::array<std::shared_ptr<EffectContext>, tool_count>;

/// The control of `tool` when `tool_mask` offers it, else null. `effect` is null for the
/// factory's describing controls. Tools whose control this build lacks give null too, and count
/// as not offered.
std::shared_ptr<EffectContext> make_control(Tool tool, std::uint32_t tool_mask, std::uint32_t default_on_mask,
                                            const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect);

/// Every offered control, in creation order, each in its slot.
ControlSlots make_controls(std::uint32_t tool_mask, std::uint32_t default_on_mask,
                           const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect);

inline const std::shared_ptr<EffectContext>& slot(const ControlSlots& slots, Tool tool) {
    return slots[static_cast<std::size_t>(tool)];
}

}  // namespace korvanta::ofx
