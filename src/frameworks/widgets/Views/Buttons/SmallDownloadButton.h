/*
 * Declares a key that shows an arrow and a caption and carries data for its owner: a link, an
 * attribution name and an analytics event with its parameters. The button only stores these
 * values; its drawing and set-up make no use of them.
 */
#pragma once
#include "core/Value.h"
#include "ui/Button.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A small key with a download arrow and "Download".
class SmallDownloadButton : public ui::Button {
    UI_OBJECT(SmallDownloadButton, ui::Button)

public:
    static std::shared_ptr<SmallDownloadButton> create(const ui::Rect& frame);
    SmallDownloadButton();
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    const std::shared_ptr<ui::Label>& captionLabel() const { return _captionLabel; }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return _arrowView; }

    // Kept for the screen that shows the button.
    const std::string& downloadLink() const { return _downloadLink; }
    void setDownloadLink(const std::string& link) { _downloadLink = link; }
    const std::string& installAttributionName() const { return _installAttributionName; }
    void setInstallAttributionName(const std::string& name) { _installAttributionName = name; }
    const std::string& analyticsEventName() const { return _analyticsEventName; }
    void setAnalyticsEventName(const std::string& name) { _analyticsEventName = name; }
    const core::Dictionary& analyticsParameters() const { return _analyticsParameters; }
    // Replaces the whole dictionary; nothing is merged with the former parameters.
    void setAnalyticsParameters(const core::Dictionary& parameters) { _analyticsParameters = parameters; }

private:
    void setupButton();
    // Set by the first set-up, so that a second initialiser call adds no part twice.
    bool _setUp = false;
    // Made in the constructor, before either initialiser runs.
    std::shared_ptr<ui::Label> _captionLabel;
    std::shared_ptr<ui::ImageView> _arrowView;
    std::string _downloadLink;
    std::string _installAttributionName;
    std::string _analyticsEventName;
    core::Dictionary _analyticsParameters;
};
