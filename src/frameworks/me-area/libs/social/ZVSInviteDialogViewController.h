#pragma once
#include "core/Value.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"

#include <memory>

class ZVSInviteDialogViewController;

// Hears how the request dialog ended.
class ZVSInviteDialogViewControllerDelegate {
public:
    virtual ~ZVSInviteDialogViewControllerDelegate() = default;
    virtual void inviteDialogDidFinish(ZVSInviteDialogViewController& dialog) = 0;
    virtual void inviteDialogDidCancel(ZVSInviteDialogViewController& dialog) = 0;
    virtual void inviteDialogDidFail(ZVSInviteDialogViewController& dialog) = 0;
};

// The social network's request dialog in a web view: the page sends the application request
// to the chosen friends and redirects to "fbconnect://success", which ends the dialog. A page
// that does not load, or that the network answers with an error status, ends it as failed.
class ZVSInviteDialogViewController : public ui::ViewController, public ui::WebViewDelegate {
    UI_OBJECT(ZVSInviteDialogViewController, ui::ViewController)

public:
    static constexpr char kIdentifier[] = "ZVSInviteDialogViewController";
    static std::shared_ptr<ZVSInviteDialogViewController> create();
    ZVSInviteDialogViewController();

    std::shared_ptr<ZVSInviteDialogViewControllerDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<ZVSInviteDialogViewControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    const core::Dictionary& parameters() const { return _parameters; }
    // "to" holds the friends' identifiers.
    void setParameters(core::Dictionary parameters) { _parameters = std::move(parameters); }
    const std::shared_ptr<ui::WebView>& webView() const { return _webView; }

    // The dialog page's address for the parameters (with the redirect and the dialog's fixed
    // settings; every value encoded).
    static net::Request inviteUrlWithParams(const core::Dictionary& parameters);

    void loadView() override;
    void viewDidLoad() override;
    bool webViewShouldStartLoadWithRequest(ui::WebView&, const net::Request& request,
                                           ui::WebViewNavigationType type) override;
    void webViewDidFailLoadWithError(ui::WebView&, const core::Error& error) override;
    // Escape: the page's Cancel (the page fills the screen, with no bar of the application's).
    bool accessibilityPerformEscape() override;

private:
    std::weak_ptr<ZVSInviteDialogViewControllerDelegate> _delegate;
    std::shared_ptr<ui::WebView> _webView;
    core::Dictionary _parameters;
    bool _ended = false;
};
