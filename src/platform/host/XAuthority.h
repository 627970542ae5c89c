#pragma once
#include <optional>
#include <string>

namespace host {

// What an X client shows the server to be let in: the name of the way (MIT-MAGIC-COOKIE-1)
// and its data.
struct XAuthorization {
    std::string name, data;
};

// The authorization the X library sends on a connection to the X display number `display`,
// `connection` being connected to its server: the entry of the authority file (XAUTHORITY,
// else ~/.Xauthority) for the server's address and that number, found as the library finds it
// (a server on this machine, through its socket or the loopback address, under this machine's
// name). None when the file has none for it: the library then sends none either.
std::optional<XAuthorization> xAuthorizationFor(int connection, int display);

} // namespace host
