#pragma once
#include "ui/View.h"

#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui
class BadgeShareView;

inline constexpr int ZVMBadgeShareViewIndexFacebookButton = 0;
inline constexpr int ZVMBadgeShareViewIndexTwitterButton = 1;
inline constexpr int ZVMBadgeShareViewIndexMailButton = 2;

class BadgeShareViewDelegate {
public:
    virtual ~BadgeShareViewDelegate() = default;
    virtual void badgeShareViewDidFacebookButtonClicked(BadgeShareView& shareView) = 0;
    virtual void badgeShareViewDidTwitterButtonClicked(BadgeShareView& shareView) = 0;
    virtual void badgeShareViewDidMailButtonClicked(BadgeShareView& shareView) = 0;
};

// The share panel of the badge screen: "share it" and the Facebook, Twitter and mail buttons.
// Its content comes from the layout resource "BadgeShareView" (with the panel as owner), both
// when made in code and out of a layout. A button stays selected once its share went out.
class BadgeShareView : public ui::View {
    UI_OBJECT(BadgeShareView, ui::View)

public:
    static std::shared_ptr<BadgeShareView> create(const ui::Rect& frame);
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    void setDelegate(std::weak_ptr<BadgeShareViewDelegate> delegate) { _delegate = std::move(delegate); }
    std::shared_ptr<BadgeShareViewDelegate> delegate() const { return _delegate.lock(); }
    // 0, 1 or 2: the Facebook, Twitter or mail button shows as shared; any other does nothing.
    void setSharedStateOnButtonWithIndex(int index);

    const std::shared_ptr<ui::View>& view() const { return _view; }
    const std::shared_ptr<ui::Label>& shareITLabel() const { return _shareITLabel; }
    const std::shared_ptr<ui::Button>& facebookButton() const { return _facebookButton; }
    const std::shared_ptr<ui::Button>& twitterButton() const { return _twitterButton; }
    const std::shared_ptr<ui::Button>& mailButton() const { return _mailButton; }

    void shareFacebookButtonClicked(const std::shared_ptr<ui::Object>& sender);
    void shareTwitterButtonClicked(const std::shared_ptr<ui::Object>& sender);
    void shareMailButtonClicked(const std::shared_ptr<ui::Object>& sender);

private:
    void loadContent();

    std::weak_ptr<BadgeShareViewDelegate> _delegate;
    std::shared_ptr<ui::View> _view;
    std::shared_ptr<ui::Label> _shareITLabel;
    std::shared_ptr<ui::Button> _facebookButton;
    std::shared_ptr<ui::Button> _twitterButton;
    std::shared_ptr<ui::Button> _mailButton;
};
