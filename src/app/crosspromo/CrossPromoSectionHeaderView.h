#pragma once
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// The white caption above a section of the cross-promotion screen, standing on the bottom of
// the header with a device-dependent space below it.
class CrossPromoSectionHeaderView : public ui::View {
    UI_OBJECT(CrossPromoSectionHeaderView, ui::View)

public:
    static std::shared_ptr<CrossPromoSectionHeaderView>
    loadFromNibWithOwnerAndTitle(const std::shared_ptr<ui::Object>& owner, const std::string& title);

    const std::string& title() const { return _title; }
    void setTitle(const std::string& title);
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    double bottomSpace() const { return _bottomSpace; }

    void awakeFromNib() override;
    void layoutSubviews() override;

private:
    std::string _title;
    std::shared_ptr<ui::Label> _titleLabel;
    double _bottomSpace = 8;
};
