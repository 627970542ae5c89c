/*
 * Opens kit sessions and passes their reports on to whoever started the login. Each session opened
 * here gets the same forwarder, which leads to onSessionChangedErrorForKit on the one shared
 * object. That method moves to the main queue, drops reports of sessions that are no longer
 * active, and calls the installed handlers. A mutex guards the two handler slots, since they may
 * be set and read on different threads.
 */
#include "frameworks/me-area/libs/social/ZVSFacebookSession.h"

#include "core/RunLoop.h"
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"
#include "sdk/SocialNetworkSession.h"
#include "ui/AlertView.h"

std::shared_ptr<ZVSFacebookSession> ZVSFacebookSession::sharedSession() {
    static std::shared_ptr<ZVSFacebookSession> shared(new ZVSFacebookSession());
    return shared;
}

namespace {
// Captures nothing and looks up the shared object when called. The state argument is dropped, as
// the receiver can ask the session itself.
sdk::SocialNetworkSession::StateHandler forwarder() {
    return [](const std::shared_ptr<sdk::SocialNetworkSession>& session, sdk::SocialNetworkSessionState,
              const std::optional<core::Error>& error) {
        ZVSFacebookSession::sharedSession()->onSessionChangedErrorForKit(session, error);
    };
}
} // namespace

void ZVSFacebookSession::openNewSessionWithReadPermissions(const std::vector<std::string>& permissions) {
    sdk::SocialNetworkSession::openActiveSessionWithReadPermissions(permissions, true, forwarder());
}

void ZVSFacebookSession::openNewSessionWithPublishPermissionsAudience(
    const std::vector<std::string>& permissions, int audience) {
    sdk::SocialNetworkSession::openActiveSessionWithPublishPermissions(permissions, audience, true,
                                                                       forwarder());
}

// A null or open session is left alone, and then no report comes from this call; a handler
// installed for it stays in its slot.
void ZVSFacebookSession::reopenSession(const std::shared_ptr<sdk::SocialNetworkSession>& session) {
    if (!session || session->isOpen()) return;
    session->openWithHandler(forwarder());
}

void ZVSFacebookSession::presentError(const core::Error& error) {
    // The kit's own messages are English texts, keys of the library's table.
    const std::string message = ZVSStrings::localized(sdk::SocialNetworkErrors::userMessage(error));
    core::RunLoop::main().async([message] {
        ui::AlertView::create(std::string(), message, {}, ZVSStrings::localizedInMainTable("OK"))->show();
    });
}

ZVSFacebookSession::SessionChangedBlock ZVSFacebookSession::internalSessionChangedBlock() const {
    std::lock_guard lock(_mutex);
    return _internalSessionChangedBlock;
}

// There is a single slot: a handler still waiting in it is replaced and will not be called.
void ZVSFacebookSession::setInternalSessionChangedBlock(SessionChangedBlock block) {
    std::lock_guard lock(_mutex);
    _internalSessionChangedBlock = std::move(block);
}

ZVSFacebookSession::AccessTokenChangedBlock ZVSFacebookSession::accessTokenChangedBlock() const {
    std::lock_guard lock(_mutex);
    return _accessTokenChangedBlock;
}

void ZVSFacebookSession::setAccessTokenChangedBlock(AccessTokenChangedBlock block) {
    std::lock_guard lock(_mutex);
    _accessTokenChangedBlock = std::move(block);
}

void ZVSFacebookSession::onSessionChangedErrorForKit(
    const std::shared_ptr<sdk::SocialNetworkSession>& session, const std::optional<core::Error>& error) {
    auto self = sharedSession();
    // The comparison with the active session is made when this block runs, so a session replaced
    // while the block was queued is dropped too.
    core::RunLoop::main().async([self, session, error] {
        // A late word from a session that is no longer the active one (closed before a new login
        // began) is not the answer the installed handler waits for.
        if (session != sdk::SocialNetworkSession::activeSession()) return;
        SessionChangedBlock changed;
        AccessTokenChangedBlock tokenChanged;
        {
            // The handlers are taken out under the lock but called after it is released. A handler
            // may start a new login, which installs a handler and locks this mutex again;
            // std::mutex cannot be locked twice by one thread.
            std::lock_guard lock(self->_mutex);
            // Each installed handler runs once.
            changed = std::move(self->_internalSessionChangedBlock);
            // A moved-from std::function is not guaranteed to be empty, so the slot is cleared
            // explicitly.
            self->_internalSessionChangedBlock = nullptr;
            // Copied, not moved: this handler stays installed and hears of later reports as well.
            tokenChanged = self->_accessTokenChangedBlock;
        }
        if (changed) changed(session, error);
        // Runs after the login's handler; without a session it gets an empty token.
        if (tokenChanged) tokenChanged(session ? session->accessToken() : std::string());
    });
}
