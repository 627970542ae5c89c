#include "host/XAuthority.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace host {

std::optional<XAuthorization> xAuthorizationFor(int connection, int display) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return std::nullopt;
    // As the X library's connection (libxcb) takes it: an address of another machine is looked
    // up as it is, this machine's (its socket, the IPv4 or IPv6 loopback) under this machine's
    // name.
    unsigned short family = FamilyLocal;
    const char* address = nullptr;
    size_t length = 0;
    if (peer.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        address = reinterpret_cast<const char*>(&in6);
        length = sizeof in6;
        if (IN6_IS_ADDR_V4MAPPED(&in6)) {
            address += 12;
            length = 4;
            in_addr_t v4;
            std::memcpy(&v4, address, sizeof v4);
            if (v4 != htonl(INADDR_LOOPBACK)) family = FamilyInternet;
        } else if (!IN6_IS_ADDR_LOOPBACK(&in6)) {
            family = FamilyInternet6;
        }
    } else if (peer.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
        address = reinterpret_cast<const char*>(&in);
        length = sizeof in;
        if (in.s_addr != htonl(INADDR_LOOPBACK)) family = FamilyInternet;
    } else if (peer.ss_family != AF_UNIX) {
        return std::nullopt;
    }
    char host[256] = {};
    if (family == FamilyLocal) {
        if (::gethostname(host, sizeof host - 1) != 0) return std::nullopt;
        address = host;
        length = std::strlen(host);
    }
    const std::string number = std::to_string(display);
    // Of the ways the library knows, the one whose data is a plain secret: the other
    // (XDM-AUTHORIZATION-1) is a relic of display managers of long ago.
    char cookie[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {cookie};
    int nameLengths[] = {static_cast<int>(sizeof cookie - 1)};
    Xauth* found = XauGetBestAuthByAddr(family, static_cast<unsigned short>(length), address,
                                        static_cast<unsigned short>(number.size()), number.c_str(), 1, names,
                                        nameLengths);
    if (!found) return std::nullopt;
    XAuthorization authorization{std::string(found->name, found->name_length),
                                 std::string(found->data, found->data_length)};
    XauDisposeAuth(found);
    return authorization;
}

} // namespace host
