#pragma once
#include "ui/CollectionViewCell.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Label;
}

// A card of a collection: a title, a content area (the hero view) and a small badge text at
// its top right corner; dimmed while highlighted. Part of the Me area's library; the
// application does not show it.
class CardCollectionViewCell : public ui::CollectionViewCell {
    UI_OBJECT(CardCollectionViewCell, ui::CollectionViewCell)

public:
    static constexpr int kHighlightTag = 1;

    void setTitle(const std::string& title);
    // Sized to its text with some room, at the hero view's top right corner.
    void setBadgeTitle(const std::string& title);
    // Fills the hero view with the view.
    void addHeroView(const std::shared_ptr<ui::View>& view);
    // The cell always counts as highlighted; the flag decides the dimming view.
    void setHighlighted(bool highlighted) override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::Label>& badgeTitleLabel() const { return _badgeTitleLabel; }
    const std::shared_ptr<ui::View>& heroView() const { return _heroView; }

    void awakeFromNib() override;

private:
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::Label> _badgeTitleLabel;
    std::shared_ptr<ui::View> _heroView;
};

// What a card shows and what a tap on it does.
class MeViewCardObject {
public:
    using Action = std::function<void()>;

    std::string title;
    std::string badgeTitle;
    std::shared_ptr<ui::View> view;
    // The target is held weakly: the action is bound to it (see setTargetAndSelector).
    template <class T> void setTargetAndSelector(const std::shared_ptr<T>& target, void (T::*selector)()) {
        std::weak_ptr<T> weak = target;
        _action = [weak, selector] {
            if (auto t = weak.lock()) ((*t).*selector)();
        };
    }
    void perform() const {
        if (_action) _action();
    }

private:
    Action _action;
};
