#pragma once
#include "core/Error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sdk {
class SocialNetworkSession;
}

// The one shared opener of the kit's login sessions: opens new sessions as the kit's active
// session (its login screen allowed) and forwards their state changes on the main queue to
// the installed handler, which runs once.
class ZVSFacebookSession {
public:
    using SessionChangedBlock = std::function<void(const std::shared_ptr<sdk::SocialNetworkSession>& session,
                                                   const std::optional<core::Error>& error)>;
    using AccessTokenChangedBlock = std::function<void(const std::string& accessToken)>;

    static std::shared_ptr<ZVSFacebookSession> sharedSession();

    void openNewSessionWithReadPermissions(const std::vector<std::string>& permissions);
    // `audience` is the kit's default audience of published content.
    void openNewSessionWithPublishPermissionsAudience(const std::vector<std::string>& permissions,
                                                      int audience);
    // Opens the session again (preferring a system account of the network) when not open.
    void reopenSession(const std::shared_ptr<sdk::SocialNetworkSession>& session);
    // Shows the kit's message for the error (no title, one "OK" button) on the main queue.
    static void presentError(const core::Error& error);

    SessionChangedBlock internalSessionChangedBlock() const;
    void setInternalSessionChangedBlock(SessionChangedBlock block);
    AccessTokenChangedBlock accessTokenChangedBlock() const;
    void setAccessTokenChangedBlock(AccessTokenChangedBlock block);

    // What the kit reports for the sessions opened here.
    void onSessionChangedErrorForKit(const std::shared_ptr<sdk::SocialNetworkSession>& session,
                                     const std::optional<core::Error>& error);

private:
    ZVSFacebookSession() = default;

    mutable std::mutex _mutex;
    SessionChangedBlock _internalSessionChangedBlock;
    AccessTokenChangedBlock _accessTokenChangedBlock;
};
