/*
 * Computes the frames of all cells, headers and footers in one pass and answers queries from the
 * stored result. prepareLayout walks the sections with a running y, breaks the items into lines
 * and appends to _elements; the query methods only read that list. Changing a property marks the
 * result invalid and asks the view for layout, but the old frames remain until prepareLayout runs
 * again.
 */
#include "ui/CollectionViewFlowLayout.h"

#include "ui/CollectionView.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <cmath>

namespace ui {

UI_DEFINE_CLASS(CollectionViewFlowLayout, "CollectionViewFlowLayout")

void CollectionViewFlowLayout::registerMembers(ClassBuilder<CollectionViewFlowLayout>& c) {
    c.property("itemSize", &CollectionViewFlowLayout::itemSize, &CollectionViewFlowLayout::setItemSize)
        .property("minimumInteritemSpacing", &CollectionViewFlowLayout::minimumInteritemSpacing,
                  &CollectionViewFlowLayout::setMinimumInteritemSpacing)
        .property("minimumLineSpacing", &CollectionViewFlowLayout::minimumLineSpacing,
                  &CollectionViewFlowLayout::setMinimumLineSpacing)
        .property("sectionInset", &CollectionViewFlowLayout::sectionInset,
                  &CollectionViewFlowLayout::setSectionInset)
        .property("headerReferenceSize", &CollectionViewFlowLayout::headerReferenceSize,
                  &CollectionViewFlowLayout::setHeaderReferenceSize)
        .property("footerReferenceSize", &CollectionViewFlowLayout::footerReferenceSize,
                  &CollectionViewFlowLayout::setFooterReferenceSize);
}

std::shared_ptr<CollectionViewFlowLayout> CollectionViewFlowLayout::create() {
    return std::make_shared<CollectionViewFlowLayout>();
}

void CollectionViewFlowLayout::changed() {
    invalidateLayout();
}

void CollectionViewFlowLayout::invalidateLayout() {
    _valid = false;
    // Before the first prepareLayout there is no view to notify; the cleared flag is enough then.
    if (_view) _view->setNeedsLayout();
}

void CollectionViewFlowLayout::setItemSize(Size s) {
    _itemSize = s;
    changed();
}
void CollectionViewFlowLayout::setMinimumInteritemSpacing(double s) {
    _interitem = s;
    changed();
}
void CollectionViewFlowLayout::setMinimumLineSpacing(double s) {
    _line = s;
    changed();
}
void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& i) {
    _inset = i;
    changed();
}
void CollectionViewFlowLayout::setHeaderReferenceSize(Size s) {
    _header = s;
    changed();
}
void CollectionViewFlowLayout::setFooterReferenceSize(Size s) {
    _footer = s;
    changed();
}

void CollectionViewFlowLayout::prepareLayout(CollectionView& view) {
    // Remembered so that later property changes can request a new layout pass.
    _view = &view;
    _elements.clear();
    auto d = view.flowDelegate();
    double width = view.bounds().width();
    double y = 0;
    int sections = view.numberOfSections();
    for (int s = 0; s < sections; ++s) {
        EdgeInsets inset = _inset;
        double interitem = _interitem, lineSpacing = _line;
        Size header = _header, footer = _footer;
        if (d) {
            inset = d->collectionViewLayoutInsetForSectionAtIndex(view, s).value_or(inset);
            interitem =
                d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(view, s).value_or(interitem);
            lineSpacing =
                d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(view, s).value_or(lineSpacing);
            header = d->collectionViewLayoutReferenceSizeForHeaderInSection(view, s).value_or(header);
            footer = d->collectionViewLayoutReferenceSizeForFooterInSection(view, s).value_or(footer);
        }
        // Headers and footers ignore the left and right insets and lie outside the top and bottom
        // ones.
        if (header.height > 0) {
            _elements.push_back({{s, 0}, {0, y, width, header.height}, CollectionElementKindSectionHeader});
            y += header.height;
        }
        y += inset.top;
        // Insets wider than the view give 0 here instead of a negative width.
        double left = inset.left, avail = std::max(0.0, width - inset.left - inset.right);
        int count = view.numberOfItemsInSection(s);
        // All sizes are collected first, because breaking a line needs the width of the next item.
        std::vector<Size> sizes;
        for (int i = 0; i < count; ++i) {
            Size sz = _itemSize;
            if (d) sz = d->collectionViewLayoutSizeForItemAtIndexPath(view, {s, i}).value_or(sz);
            sizes.push_back(sz);
        }
        // Spacing for a last line; it stays at the minimum until a full line of several items sets
        // it.
        double lastSpacing = interitem;
        int i = 0;
        bool firstLine = true;
        while (i < count) {
            // Fill a line.
            int start = i;
            // The first item is taken without a width check, so an item wider than the line gets
            // one to itself and the loop always advances.
            double used = sizes[static_cast<size_t>(i)].width;
            ++i;
            // With 300 available, items 90 wide and a minimum of 10, the width grows 90, 190, 290;
            // a fourth item would need 390, so the line holds three. The small tolerance keeps an
            // exact fit from failing on floating-point error.
            while (i < count && used + interitem + sizes[static_cast<size_t>(i)].width <= avail + 1e-9) {
                used += interitem + sizes[static_cast<size_t>(i)].width;
                ++i;
            }
            int n = i - start;
            // Full means that items are left over for another line. The last line is never full in
            // this sense, even when it fills the width.
            bool full = i < count;
            double itemsWidth = 0, lineHeight = 0;
            for (int k = start; k < i; ++k) {
                itemsWidth += sizes[static_cast<size_t>(k)].width;
                lineHeight = std::max(lineHeight, sizes[static_cast<size_t>(k)].height);
            }
            if (!firstLine) y += lineSpacing;
            firstLine = false;
            double x = left, spacing = lastSpacing;
            if (full && n > 1) {
                // Shares out the leftover width: three items of 90 in 300 give (300 - 270) / 2 =
                // 15. The last line reuses the 15, so its items stand in the same columns.
                spacing = (avail - itemsWidth) / (n - 1);
                lastSpacing = spacing;
            } else if (full && n == 1) {
                // An item 200 wide in 300 starts 50 in from the left inset. One wider than the
                // line overhangs equally on both sides.
                x = left + (avail - itemsWidth) / 2;
            }
            for (int k = start; k < i; ++k) {
                Size sz = sizes[static_cast<size_t>(k)];
                // Only the stored x is rounded, while the running x keeps its fraction, so
                // rounding errors do not add up along the line. Shorter items are centred in the
                // line's height: 20 high in a line of 50 sits 15 down.
                _elements.push_back(
                    {{s, k},
                     {std::round(x), y + std::round((lineHeight - sz.height) / 2), sz.width, sz.height},
                     {}});
                x += sz.width + spacing;
            }
            y += lineHeight;
        }
        // Both insets count even for a section without items.
        y += inset.bottom;
        if (footer.height > 0) {
            _elements.push_back({{s, 0}, {0, y, width, footer.height}, CollectionElementKindSectionFooter});
            y += footer.height;
        }
    }
    // The width equals the view's own, so the content extends beyond the view only vertically.
    _contentSize = {width, y};
    _valid = true;
}

std::vector<CollectionViewLayoutAttributes>
CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& r) const {
    // Only vertical overlap is tested. An element that merely touches the rectangle's edge is left
    // out, as is one without height.
    std::vector<CollectionViewLayoutAttributes> out;
    for (auto& e : _elements)
        if (e.frame.maxY() > r.minY() && e.frame.y() < r.maxY() && e.frame.height() > 0) out.push_back(e);
    return out;
}

// Searches the list from the start. The pointer leads into _elements and is valid only until the
// next prepareLayout. The check for an empty kind skips headers and footers, whose path {s, 0}
// equals that of the first item.
const CollectionViewLayoutAttributes*
CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const IndexPath& ip) const {
    for (auto& e : _elements)
        if (e.kind.empty() && e.indexPath == ip) return &e;
    return nullptr;
}

} // namespace ui
