/*
 * Implements the reusable views of a collection view and the layering inside a cell. Both ways of
 * initialising a cell go through setup, so the content view exists before children are decoded or
 * frames assigned. The selected and highlighted flags both end in updateLook, which adds the
 * selected background when it is first needed and afterwards only shows or hides it.
 * layoutSubviews then stretches all layers to the cell's bounds.
 */
#include "ui/CollectionViewCell.h"

#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"

namespace ui {

UI_DEFINE_CLASS(CollectionReusableView, "CollectionReusableView")
UI_DEFINE_CLASS(CollectionViewCell, "CollectionViewCell")

void CollectionReusableView::registerMembers(ClassBuilder<CollectionReusableView>& c) {
    c.property("reuseIdentifier", &CollectionReusableView::reuseIdentifier,
               &CollectionReusableView::setReuseIdentifier)
        .method("prepareForReuse", &CollectionReusableView::prepareForReuse);
}

void CollectionReusableView::describe(ViewDescription& d) const {
    View::describe(d);
    if (!_reuseIdentifier.empty()) d.addText("reuse", _reuseIdentifier);
}

void CollectionViewCell::registerMembers(ClassBuilder<CollectionViewCell>& c) {
    c.readonly("contentView", &CollectionViewCell::contentView)
        .property("backgroundView", &CollectionViewCell::backgroundView,
                  &CollectionViewCell::setBackgroundView)
        .property("selectedBackgroundView", &CollectionViewCell::selectedBackgroundView,
                  &CollectionViewCell::setSelectedBackgroundView)
        .property("selected", &CollectionViewCell::isSelected, &CollectionViewCell::setSelected)
        .property("highlighted", &CollectionViewCell::isHighlighted, &CollectionViewCell::setHighlighted);
}

CollectionViewCell::CollectionViewCell() = default;

void CollectionViewCell::initWithFrame(const Rect& frame) {
    // The base class comes first because setup sizes the content view from the bounds.
    View::initWithFrame(frame);
    setup();
}

// The order matters: the content view must exist to receive the decoded children, and it takes the
// cell's decoded size before they are added to it.
void CollectionViewCell::initWithCoder(LayoutCoder& coder) {
    setup();
    coder.applyGeometry(*this);
    coder.applyProperties(*this);
    _contentView->setFrame(bounds());
    coder.decodeChildren(*_contentView);
}

void CollectionViewCell::setup() {
    // A second initialisation keeps the existing content view and whatever is in it.
    if (_contentView) return;
    _contentView = View::create(bounds());
    addSubview(_contentView);
}

void CollectionViewCell::setBackgroundView(const std::shared_ptr<View>& v) {
    // The old view may have been moved to another parent meanwhile; it is detached only if it
    // still belongs to this cell.
    if (_backgroundView && _backgroundView->superview().get() == this) _backgroundView->removeFromSuperview();
    _backgroundView = v;
    // Index 0 is the back, behind the content view and the selected background.
    if (v) insertSubviewAtIndex(v, 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(const std::shared_ptr<View>& v) {
    if (_selectedBackgroundView && _selectedBackgroundView->superview().get() == this)
        _selectedBackgroundView->removeFromSuperview();
    _selectedBackgroundView = v;
    updateLook();
}

void CollectionViewCell::setSelected(bool s) {
    if (s == _selected) return;
    _selected = s;
    updateLook();
}

void CollectionViewCell::setHighlighted(bool h) {
    if (h == _highlighted) return;
    _highlighted = h;
    updateLook();
}

// Either flag is enough to show the background, so ending a highlight on a selected cell leaves it
// visible. It goes directly above the normal background if there is one, otherwise to the very
// back, and so stays below the content.
void CollectionViewCell::updateLook() {
    if (!_selectedBackgroundView) return;
    bool on = _selected || _highlighted;
    if (on && _selectedBackgroundView->superview().get() != this) {
        if (_backgroundView && _backgroundView->superview().get() == this)
            insertSubviewAbove(_selectedBackgroundView, _backgroundView);
        else
            insertSubviewAtIndex(_selectedBackgroundView, 0);
    }
    _selectedBackgroundView->setHidden(!on);
    setNeedsLayout();
}

// Uses the virtual setters instead of clearing the fields, so subclasses that override them also
// reset their look.
void CollectionViewCell::prepareForReuse() {
    setHighlighted(false);
    setSelected(false);
}

void CollectionViewCell::layoutSubviews() {
    Rect b = bounds();
    _contentView->setFrame(b);
    if (_backgroundView) _backgroundView->setFrame(b);
    if (_selectedBackgroundView) _selectedBackgroundView->setFrame(b);
}

void CollectionViewCell::describe(ViewDescription& d) const {
    CollectionReusableView::describe(d);
    if (_selected) d.addFlag("selected");
    if (_highlighted) d.addFlag("highlighted");
}

} // namespace ui
