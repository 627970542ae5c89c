/*
 * Keeps the process's one first responder in a file-level pointer and passes touches along the
 * responder chain. An object that wants the role first makes the present holder give it up, and
 * takes it only when that succeeds. The touch methods here just hand the same touches and event to
 * nextResponder(), so a touch that no override handles ends silently where the chain returns null.
 */
#include "ui/Responder.h"

#include "ui/Reflection.h"

namespace ui {

UI_DEFINE_CLASS(Responder, "Responder")

void Responder::registerMembers(ClassBuilder<Responder>& c) {
    c.method("becomeFirstResponder", &Responder::becomeFirstResponder)
        .method("resignFirstResponder", &Responder::resignFirstResponder);
}

namespace {
// Weak, so the role does not keep a responder alive. Once the holder is destroyed, lock() gives
// null and nobody is first responder.
std::weak_ptr<Responder> gFirstResponder;
bool gResignForced = false;
} // namespace

bool Responder::isResignForced() {
    return gResignForced;
}

void Responder::setResignForced(bool forced) {
    gResignForced = forced;
}

bool Responder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto current = gFirstResponder.lock()) {
        if (!current->canResignFirstResponder() || !current->resignFirstResponder()) return false;
    }
    gFirstResponder = std::static_pointer_cast<Responder>(shared_from_this());
    return true;
}

bool Responder::resignFirstResponder() {
    // Only the holder clears the pointer; for another responder this changes nothing and still
    // answers true.
    if (gFirstResponder.lock().get() == this) gFirstResponder.reset();
    return true;
}

bool Responder::isFirstResponder() const {
    return gFirstResponder.lock().get() == this;
}

std::shared_ptr<Responder> Responder::firstResponder() {
    return gFirstResponder.lock();
}

void Responder::touchesBegan(const TouchList& touches, const Event& event) {
    if (auto n = nextResponder()) n->touchesBegan(touches, event);
}
void Responder::touchesMoved(const TouchList& touches, const Event& event) {
    if (auto n = nextResponder()) n->touchesMoved(touches, event);
}
void Responder::touchesEnded(const TouchList& touches, const Event& event) {
    if (auto n = nextResponder()) n->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const TouchList& touches, const Event& event) {
    if (auto n = nextResponder()) n->touchesCancelled(touches, event);
}

} // namespace ui
