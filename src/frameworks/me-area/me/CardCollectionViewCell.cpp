/*
 * Styles a card cell loaded from a nib, fills its labels and hero view, and dims it while it is
 * highlighted. Waking from the nib sets the fixed look once; the setters then place content
 * relative to the hero view's frame or bounds at that moment, so a later change of its size is not
 * followed by the badge frame set here. Missing outlets are skipped.
 */
#include "frameworks/me-area/me/CardCollectionViewCell.h"

#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(CardCollectionViewCell, "CardCollectionViewCell")

void CardCollectionViewCell::registerMembers(ui::ClassBuilder<CardCollectionViewCell>& c) {
    c.outlet("titleLabel", &CardCollectionViewCell::_titleLabel)
        .outlet("badgeTitleLabel", &CardCollectionViewCell::_badgeTitleLabel)
        .outlet("heroView", &CardCollectionViewCell::_heroView);
}

void CardCollectionViewCell::awakeFromNib() {
    ui::CollectionViewCell::awakeFromNib();
    setUserInteractionEnabled(true);
    // The shadow falls outside the cell's bounds, so clipping has to stay off on both the layer
    // and the view or it would be cut away.
    layer()->setMasksToBounds(false);
    setClipsToBounds(false);
    layer()->setCornerRadius(2);
    if (_heroView) _heroView->layer()->setCornerRadius(2);
    layer()->setShadowColor(ui::Color::blackColor());
    layer()->setShadowOffset(ui::Size{0, 4});
    layer()->setShadowRadius(2);
    layer()->setShadowOpacity(0.2);
    if (_badgeTitleLabel) {
        _badgeTitleLabel->setTextColor(ui::Color::whiteColor());
        _badgeTitleLabel->setBackgroundColor(ui::Color(0, 0, 0, 0.8));
        _badgeTitleLabel->layer()->setCornerRadius(8);
    }
}

void CardCollectionViewCell::setTitle(const std::string& title) {
    if (_titleLabel) _titleLabel->setText(title);
}

void CardCollectionViewCell::setBadgeTitle(const std::string& title) {
    if (!_badgeTitleLabel) return;
    _badgeTitleLabel->setText(title);
    // Fitting to the text first drops the room added by an earlier call, so the padding does not
    // pile up.
    _badgeTitleLabel->sizeToFit();
    ui::Rect f = _badgeTitleLabel->frame();
    // Adds 4 points at each side and 2 above and below: a 40 x 16 label becomes 48 x 20. With the
    // hero view's right edge at 300, its x becomes 300 - 48 = 252.
    f = ui::Rect{{f.x() - 4, f.y() - 2}, {f.width() + 8, f.height() + 4}};
    if (_heroView) {
        ui::Rect hero = _heroView->frame();
        f.origin = ui::Point{hero.maxX() - f.width(), hero.minY()};
    }
    _badgeTitleLabel->setFrame(f);
    setNeedsLayout();
}

void CardCollectionViewCell::addHeroView(const std::shared_ptr<ui::View>& view) {
    if (!_heroView || !view) return;
    view->setFrame(_heroView->bounds());
    _heroView->addSubview(view);
}

void CardCollectionViewCell::setHighlighted(bool highlighted) {
    ui::CollectionViewCell::setHighlighted(true);
    if (highlighted) {
        // A second highlight must not stack another dimming view, since the branch below takes
        // away just one.
        if (viewWithTag(kHighlightTag)) return;
        auto dim = ui::View::create(bounds());
        dim->setBackgroundColor(ui::Color(0, 0, 0, 0.6));
        dim->setTag(kHighlightTag);
        addSubview(dim);
    } else if (auto dim = viewWithTag(kHighlightTag)) {
        dim->removeFromSuperview();
    }
}
