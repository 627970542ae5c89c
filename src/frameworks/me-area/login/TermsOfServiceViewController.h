#pragma once
#include "ui/Color.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"

#include <memory>
#include <optional>
#include <string>

namespace net {
class CancelToken;
}
namespace ui {
class ActivityIndicatorView;
class BarButtonItem;
class Button;
} // namespace ui

class TermsOfServiceViewController;

class TermsOfServiceViewControllerDelegate {
public:
    virtual ~TermsOfServiceViewControllerDelegate() = default;
    // accept: the user accepted the terms. The delegate dismisses the screen.
    virtual void termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController& controller,
                                                                 bool accept) = 0;
};

// The terms of service: the page of the web portal, or the copy in the application package
// when there is no connection, no configured portal or the page does not load. Shown inside a
// navigation stack, with "Accept Terms of Service" (the flow's "Remind Me Later") or without
// (the terms line of the last registration step). Keeps the flag that records whether the user
// accepted the terms.
class TermsOfServiceViewController : public ui::ViewController, public ui::WebViewDelegate {
    UI_OBJECT(TermsOfServiceViewController, ui::ViewController)

public:
    static constexpr char kAcceptedTermsOfServiceKey[] = "acceptedTermsOfService";
    // The portal's base address (https; plain http only to this machine).
    static constexpr char kPortalBaseURLConfigKey[] = "webportal.baseURL";
    static constexpr char kTermsPathFormat[] = "/in-app/iphone/%@/terms";

    static std::shared_ptr<TermsOfServiceViewController> create();

    // The acceptance flag of the user defaults (absent: not accepted).
    static bool acceptedTermsOfService();
    static void saveUserAcceptedTermsOfSerivce(bool accepted);
    // The portal page's address for this application, or none when no usable portal is
    // configured.
    static std::optional<std::string> termsOfServiceURL();

    bool shouldDisplayAcceptButton() const { return _shouldDisplayAcceptButton; }
    void setShouldDisplayAcceptButton(bool show) { _shouldDisplayAcceptButton = show; }
    void setDelegate(std::weak_ptr<TermsOfServiceViewControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<TermsOfServiceViewControllerDelegate> delegate() const { return _delegate.lock(); }
    const std::optional<ui::Color>& mainUIColor() const { return _mainUIColor; }
    void setMainUIColor(const std::optional<ui::Color>& color) { _mainUIColor = color; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    void loadTermsOfService();
    void cancelButtonPressed();
    void acceptButtonPressed(const std::shared_ptr<ui::Object>& sender);

    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webViewDidFailLoadWithError(ui::WebView& webView, const core::Error& error) override;

    // From the layout.
    std::shared_ptr<ui::WebView> webview;
    std::shared_ptr<ui::Button> acceptButton;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<ui::BarButtonItem> leftBarButtonItem;

    // The page shown or loading: the portal address, or the packaged page's.
    const std::string& requestedURL() const { return _requestedURL; }
    bool isShowingPackagedPage() const { return _showingPackagedPage; }

private:
    void loadPortalPage(const std::string& url);
    void loadPackagedPage();
    void stopIndicator();

    bool _shouldDisplayAcceptButton = false;
    std::weak_ptr<TermsOfServiceViewControllerDelegate> _delegate;
    std::optional<ui::Color> _mainUIColor;
    std::string _requestedURL;
    bool _showingPackagedPage = false;
    std::shared_ptr<net::CancelToken> _pageLoad;
};
