/*
 * Puts the cell into its starting state, both after loading and before each reuse. In both cases
 * the top, middle and next badge views are hidden, while the bottom one is left as it is; whoever
 * fills the cell has to unhide the views it needs.
 */
#include "frameworks/me-area/me/BadgeCollectionViewCell.h"

#include "frameworks/me-area/me/BadgeImageView.h"

#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(BadgeCollectionViewCell, "BadgeCollectionViewCell")

void BadgeCollectionViewCell::registerMembers(ui::ClassBuilder<BadgeCollectionViewCell>& c) {
    // These strings tie the layout's outlets to the members, so a renamed outlet has to change in
    // both places.
    c.outlet("titleLabel", &BadgeCollectionViewCell::_titleLabel)
        .outlet("bottomBadgeImageView", &BadgeCollectionViewCell::_bottomBadgeImageView)
        .outlet("middleBadgeImageView", &BadgeCollectionViewCell::_middleBadgeImageView)
        .outlet("topBadgeImageView", &BadgeCollectionViewCell::_topBadgeImageView)
        .outlet("nextBadgeImageView", &BadgeCollectionViewCell::_nextBadgeImageView);
}

void BadgeCollectionViewCell::awakeFromNib() {
    ui::CollectionViewCell::awakeFromNib();
    if (_titleLabel) _titleLabel->setFont(ui::Font::named("ChaletComprime-CologneSixty", 13));
    for (const auto& view : {_topBadgeImageView, _middleBadgeImageView, _nextBadgeImageView})
        if (view) view->setHidden(true);
}

void BadgeCollectionViewCell::prepareForReuse() {
    ui::CollectionViewCell::prepareForReuse();
    for (const auto& view : {_topBadgeImageView, _middleBadgeImageView, _nextBadgeImageView})
        if (view) view->setHidden(true);
    // The bottom view is reset too: it is not hidden above, and would otherwise still carry the
    // badge of the cell's previous use.
    for (const auto& view :
         {_nextBadgeImageView, _middleBadgeImageView, _topBadgeImageView, _bottomBadgeImageView})
        if (view) view->resetBadge();
}
