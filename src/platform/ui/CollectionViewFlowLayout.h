#pragma once
#include "ui/Geometry.h"
#include "ui/IndexPath.h"
#include "ui/Object.h"

#include <string>
#include <vector>

namespace ui {

class CollectionView;

inline constexpr char CollectionElementKindSectionHeader[] = "CollectionElementKindSectionHeader";
inline constexpr char CollectionElementKindSectionFooter[] = "CollectionElementKindSectionFooter";

// Where one element of a collection view goes. kind is empty for cells.
struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    Rect frame;
    std::string kind;
};

enum class CollectionViewScrollDirection : int { Vertical = 0, Horizontal = 1 };

// Items in lines from left to right, lines from top to bottom, per section: an optional header
// across the width, the section insets, then the lines. Within a full line the items spread
// over the width (the interitem spacing is a minimum); a lone item of a full line is centred;
// the last line keeps the spacing of the lines above. The collection view's delegate may give
// sizes, insets and spacings per item or section (CollectionViewDelegateFlowLayout). Only the
// vertical direction is laid out.
class CollectionViewFlowLayout : public Object {
    UI_OBJECT(CollectionViewFlowLayout, Object)

public:
    static std::shared_ptr<CollectionViewFlowLayout> create();

    Size itemSize() const { return _itemSize; }
    void setItemSize(Size s);
    double minimumInteritemSpacing() const { return _interitem; }
    void setMinimumInteritemSpacing(double s);
    double minimumLineSpacing() const { return _line; }
    void setMinimumLineSpacing(double s);
    EdgeInsets sectionInset() const { return _inset; }
    void setSectionInset(const EdgeInsets& i);
    Size headerReferenceSize() const { return _header; }
    void setHeaderReferenceSize(Size s);
    Size footerReferenceSize() const { return _footer; }
    void setFooterReferenceSize(Size s);
    CollectionViewScrollDirection scrollDirection() const { return _direction; }
    void setScrollDirection(CollectionViewScrollDirection d) { _direction = d; }

    // The collection view calls these.
    void prepareLayout(CollectionView& view);
    Size collectionViewContentSize() const { return _contentSize; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& r) const;
    const CollectionViewLayoutAttributes* layoutAttributesForItemAtIndexPath(const IndexPath& ip) const;
    void invalidateLayout();
    bool isValid() const { return _valid; }

private:
    void changed();
    Size _itemSize{50, 50};
    double _interitem = 10, _line = 10;
    EdgeInsets _inset;
    Size _header, _footer;
    CollectionViewScrollDirection _direction = CollectionViewScrollDirection::Vertical;
    std::vector<CollectionViewLayoutAttributes> _elements;
    Size _contentSize;
    bool _valid = false;
    CollectionView* _view = nullptr;
};

} // namespace ui
