/*
 * Styles a section header once its outlets are loaded, then switches it between a progress label
 * and an action button. The stored action type drives everything: the setter picks which of the
 * two is visible and the button's title, and a tap reads the same type to choose the delegate
 * call. Outlets may be missing, so each is checked before use.
 */
#include "frameworks/me-area/me/BadgeCollectionViewHeaderView.h"

#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "common/ZVLocalization.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

UI_DEFINE_CLASS(BadgeCollectionViewHeaderView, "BadgeCollectionViewHeaderView")

void BadgeCollectionViewHeaderView::registerMembers(ui::ClassBuilder<BadgeCollectionViewHeaderView>& c) {
    c.outlet("titleLabel", &BadgeCollectionViewHeaderView::_titleLabel)
        .outlet("titleImageView", &BadgeCollectionViewHeaderView::_titleImageView)
        .outlet("progressLabel", &BadgeCollectionViewHeaderView::_progressLabel)
        .outlet("downloadButton", &BadgeCollectionViewHeaderView::_downloadButton)
        .outlet("separatorView", &BadgeCollectionViewHeaderView::_separatorView)
        .outlet("topSeparatorView", &BadgeCollectionViewHeaderView::_topSeparatorView)
        .property("headerViewActionType", &BadgeCollectionViewHeaderView::headerViewActionType,
                  &BadgeCollectionViewHeaderView::setHeaderViewActionType)
        .method("downloadButtonTapped:", &BadgeCollectionViewHeaderView::downloadButtonTapped);
}

void BadgeCollectionViewHeaderView::awakeFromNib() {
    ui::CollectionReusableView::awakeFromNib();
    // One device pixel in points, for example 0.5 at a scale of 2.
    const double pixel = 1.0 / ui::Screen::scale();
    if (_downloadButton) {
        // The style sheet is applied before the layer is set up, because the border below copies
        // the button's normal title colour and would miss a colour set later.
        if (auto sheet = ZVStyleSheet::globalStyleSheet())
            sheet->styleElementWithStyles(*_downloadButton, "BadgeCollectionViewHeaderView.downloadButton");
        auto layer = _downloadButton->layer();
        layer->setCornerRadius(2);
        layer->setBorderWidth(pixel);
        layer->setBorderColor(_downloadButton->titleColorForState(ui::ControlState::Normal));
    }
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    // Both separators are one device pixel high: the top one at the top, the other at the bottom.
    if (_topSeparatorView) {
        ui::Rect f = _topSeparatorView->frame();
        _topSeparatorView->setFrame(ui::Rect{f.origin, {f.width(), pixel}});
    }
    if (_separatorView) {
        ui::Rect f = _separatorView->frame();
        // The bottom edge stays in place while the height shrinks: a view at y 40 with height 4
        // moves to y 43.5 at a scale of 2.
        _separatorView->setFrame(ui::Rect{{f.x(), f.maxY() - pixel}, {f.width(), pixel}});
    }
    // Runs the setter again for the stored type, since a type set before the outlets were
    // connected could not reach them. With the default type the button is hidden and the progress
    // label shows.
    setHeaderViewActionType(_headerViewActionType);
}

// The type is stored first, so it is kept even when the outlets are not there yet.
void BadgeCollectionViewHeaderView::setHeaderViewActionType(int type) {
    _headerViewActionType = type;
    if (_downloadButton) _downloadButton->setHidden(type == kActionTypeProgress);
    if (_progressLabel) _progressLabel->setHidden(type != kActionTypeProgress);
    if (!_downloadButton) return;
    auto localization = ZVLocalization::sharedLocalization();
    // Only these two types set a title; with any other the button keeps the title it had.
    if (type == kActionTypeDownload)
        _downloadButton->setTitle(localization->localizedStringWithKeyComment("Download", "Download"),
                                  ui::ControlState::Normal);
    else if (type == kActionTypeOpen)
        _downloadButton->setTitle(localization->localizedStringWithKeyComment("Open", "Open"),
                                  ui::ControlState::Normal);
}

void BadgeCollectionViewHeaderView::downloadButtonTapped(const std::shared_ptr<ui::Object>&) {
    // The delegate is held weakly; locking it here keeps it alive for the call, and a tap after it
    // is gone does nothing.
    auto d = delegate();
    if (!d) return;
    // The stored type decides, not the title, so the action does not depend on the language shown.
    if (_headerViewActionType == kActionTypeOpen)
        d->openButtonTappedInHeaderView(*this);
    else if (_headerViewActionType == kActionTypeDownload)
        d->downloadButtonTappedInHeaderView(*this);
}
