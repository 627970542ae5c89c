#pragma once
#include <string_view>

namespace net {

// HTTPS to any host; plain HTTP only to this machine (127.0.0.1, localhost or [::1]), where a
// local stand-in of a service runs. Everything that carries a password, a token, a login page
// or a user's records asks this before it sends, so nothing of that crosses a network in clear.
bool isSecureOrLocal(std::string_view url);

} // namespace net
