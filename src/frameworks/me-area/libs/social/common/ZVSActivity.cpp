/*
 * Forwards the library's activity calls to the one shared ProgressHUD. No state is kept here, so
 * whatever else uses that HUD changes what these methods show and report.
 */
#include "frameworks/me-area/libs/social/common/ZVSActivity.h"

#include "sdk/ProgressHUD.h"
#include "ui/ViewController.h"

void ZVSActivity::show(const std::string& text, const std::shared_ptr<ui::ViewController>& screen) {
    sdk::ProgressHUD::shared().show(text, screen);
}

void ZVSActivity::showError(const std::string& text, const std::shared_ptr<ui::ViewController>& screen) {
    sdk::ProgressHUD::shared().showError(text, screen);
}

void ZVSActivity::hide() {
    sdk::ProgressHUD::shared().hide();
}

bool ZVSActivity::isVisible() {
    return sdk::ProgressHUD::shared().isVisible();
}

// A hidden HUD gives the empty text, whatever text it may still hold.
std::string ZVSActivity::text() {
    return isVisible() ? sdk::ProgressHUD::shared().text() : std::string();
}

bool ZVSActivity::isShowingError() {
    return sdk::ProgressHUD::shared().isShowingError();
}
