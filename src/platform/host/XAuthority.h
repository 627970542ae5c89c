#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// What an X client shows the server to be let in: the name of the way (MIT-MAGIC-COOKIE-1)
// and its data.
struct XAuthorization {
    std::string name, data;
};

// The largest authority file that is read. One holds an entry of some 60 bytes for each display
// a user was let into (a session's, each `ssh -X` since): a megabyte is thousands of them.
inline constexpr uint64_t kMaxXAuthorityBytes = 1 << 20;

// What the authority file (XAUTHORITY, else ~/.Xauthority) says for a connection.
struct XAuthorityLookup {
    // The entry the X library sends; none when the file has none for the connection, or there
    // is no file the library could read (none, or not readable): the library then sends none
    // either.
    std::optional<XAuthorization> authorization;
    // Set when the file cannot be used: the X library would wait on it for ever or read it
    // without end (a FIFO, a device such as /dev/zero, a file of gigabytes, one that has
    // nothing to give now); "its authority file \"/dev/zero\" cannot be used: it is not a
    // regular file". The file's name is outside text, to be shown escaped.
    std::string unusable;
};

// The authorization the X library sends on a connection to the X display number `display`,
// `connection` being connected to its server: the entry of the authority file for the server's
// address and that number, found as the library finds it (a server on this machine, through its
// socket or the loopback address, under this machine's name). The file is read as an outside
// file (core::OutsideFile): only a regular file of at most kMaxXAuthorityBytes, never waiting.
XAuthorityLookup xAuthorizationFor(int connection, int display);

} // namespace host
