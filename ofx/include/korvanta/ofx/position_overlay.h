#pragma once

/// The on-screen overlay that lets the user drag a position parameter with the pen: the pen's
/// position, normalised to the project size, goes into the parameter as -1 to 1 in both axes (0 at
/// the centre), and a Boolean flag parameter says that a drag is under way. It draws nothing.
///
/// `Names` names the parameter pair: `Names::position` (a two-dimensional double) and
/// `Names::interaction` (a Boolean); either may be absent from the instance.

#include "ofxsImageEffect.h"
#include "ofxsInteract.h"
#include "ofxsParam.h"

#include "korvanta/ofx/interaction.h"

#include <mutex>

namespace korvanta::ofx {

template <class Names>
class PositionInteract : public OFX::OverlayInteract {
public:
    PositionInteract(OfxInteractHandle handle, OFX::ImageEffect* effect)
        : OFX::OverlayInteract(handle), instance_(dynamic_cast<Interaction*>(effect)) {
        if (instance_ == nullptr) return;
        std::lock_guard lock(instance_->get_lock());
        if (instance_->paramExists(Names::position)) position_ = instance_->fetchDouble2DParam(Names::position);
        if (instance_->paramExists(Names::interaction))
            interaction_ = instance_->fetchBooleanParam(Names::interaction);
        if (position_) host_handle_ = position_->getHasHostOverlayHandle();
    }

    bool draw(const OFX::DrawArgs&) override { return false; }

    /// Starts a drag: the flag goes up, and the position follows the pen.
    bool penDown(const OFX::PenArgs& args) override {
        if (instance_ == nullptr) return false;
        std::lock_guard lock(instance_->get_lock());  // recursive: penMotion takes it again
        if (!usable()) return false;
        drag_ = dragging;
        if (interaction_) {
            instance_->beginEditBlock(Names::interaction);
            interaction_->setValue(true);
            instance_->endEditBlock();
        }
        return penMotion(args);
    }

    /// While dragging, the position follows the pen.
    bool penMotion(const OFX::PenArgs& args) override {
        if (instance_ == nullptr) return false;
        std::lock_guard lock(instance_->get_lock());
        if (!usable()) return false;
        if (drag_ == dragging) {
            const OfxPointD project = instance_->getProjectSize();
            last_ = {2.0 * (args.penPosition.x / project.x - 0.5), 2.0 * (args.penPosition.y / project.y - 0.5)};
            instance_->beginEditBlock(Names::position);
            position_->setValue(last_.x, last_.y);
            instance_->endEditBlock();
        }
        return true;
    }

    /// Ends a drag: the flag goes down, the position takes the last pen position.
    bool penUp(const OFX::PenArgs&) override {
        if (instance_ == nullptr) return false;
        std::lock_guard lock(instance_->get_lock());
        drag_ = released;
        if (!usable()) return false;
        instance_->beginEditBlock(Names::position);
        if (interaction_) interaction_->setValue(false);
        position_->setValue(last_.x, last_.y);
        instance_->endEditBlock();
        return true;
    }

    bool keyDown(const OFX::KeyArgs&) override { return false; }
    bool keyUp(const OFX::KeyArgs&) override { return false; }
    bool keyRepeat(const OFX::KeyArgs&) override { return false; }
    void gainFocus(const OFX::FocusArgs&) override {}

    /// A drag that loses the viewer ends without moving the position again.
    void loseFocus(const OFX::FocusArgs&) override {
        if (instance_ == nullptr) return;
        std::lock_guard lock(instance_->get_lock());
        if (drag_ == idle) return;
        drag_ = idle;
        if (interaction_) interaction_->setValue(false);
        instance_->redrawOverlays();
    }

private:
    enum Drag : int { idle = 0, released = 1, dragging = 2 };

    // The parameter exists, the host draws no handle of its own for it, and the user can change it.
    bool usable() const {
        return position_ && !host_handle_ && !position_->getIsSecret() && position_->getIsEnabled();
    }

    Interaction* instance_;
    int drag_ = idle;
    OFX::Double2DParam* position_ = nullptr;
    OFX::BooleanParam* interaction_ = nullptr;
    OfxPointD last_{0, 0};
    bool host_handle_ = false;
};

template <class Names>
class PositionOverlayDescriptor
    : public OFX::DefaultEffectOverlayDescriptor<PositionOverlayDescriptor<Names>, PositionInteract<Names>> {};

}  // namespace korvanta::ofx
