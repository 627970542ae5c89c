#include "host/XAuthority.h"

#include "core/DataFile.h"
#include "core/OutsideFile.h"

#include <X11/X.h>
#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace host {

namespace {

// An entry of an authority file, as the X library's reader takes it: a family (two bytes,
// most significant first), then the address, the display number, the way's name and its data,
// each a length of two bytes and that many bytes.
struct Entry {
    unsigned family = 0;
    std::string_view address, number, name, data;
};

// Reads the entries of `file` in their order, each handed to `take` until it answers true; an
// entry cut short ends the file, as it ends the library's reading.
template <typename Take> void readEntries(std::string_view file, Take take) {
    size_t at = 0;
    const auto twoBytes = [&](unsigned* value) {
        if (file.size() - at < 2) return false;
        *value = static_cast<unsigned>(static_cast<unsigned char>(file[at])) << 8 |
                 static_cast<unsigned char>(file[at + 1]);
        at += 2;
        return true;
    };
    const auto counted = [&](std::string_view* text) {
        unsigned length = 0;
        if (!twoBytes(&length) || file.size() - at < length) return false;
        *text = file.substr(at, length);
        at += length;
        return true;
    };
    for (;;) {
        Entry entry;
        if (!twoBytes(&entry.family) || !counted(&entry.address) || !counted(&entry.number) ||
            !counted(&entry.name) || !counted(&entry.data))
            return;
        if (take(entry)) return;
    }
}

} // namespace

XAuthorityLookup xAuthorizationFor(int connection, int display) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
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
        return {};
    }
    char host[256] = {};
    if (family == FamilyLocal) {
        if (::gethostname(host, sizeof host - 1) != 0) return {};
        address = host;
        length = std::strlen(host);
    }
    // The library's own choice of the file (XAUTHORITY, else ~/.Xauthority; none without HOME).
    const char* named = XauFileName();
    if (!named) return {};
    const std::string path = named;
    // The library's reader waits for a writer of a FIFO, reads /dev/zero as entries without
    // end and a sparse file of gigabytes for minutes: such a file is told, and the display is
    // never handed to the library. A file that is not there or cannot be opened is one the
    // library does without, and so is it here.
    core::OutsideFile::Refusal refusal;
    const core::Descriptor file = core::OutsideFile::open(path, kMaxXAuthorityBytes, &refusal);
    std::string why = refusal.reason;
    std::optional<std::string> bytes;
    if (file) {
        bytes = core::DataFile::readAll(file.get(), kMaxXAuthorityBytes, &why);
    } else if (refusal.error != EINVAL && refusal.error != EFBIG) {
        return {};
    }
    if (!bytes) return {std::nullopt, "its authority file \"" + path + "\" cannot be used: " + why};
    // Of the ways the library knows, the one whose data is a plain secret: the other
    // (XDM-AUTHORIZATION-1) is a relic of display managers of long ago. The first entry for the
    // address (or for any, FamilyWild) and the number (or any, an empty one) with that name is
    // the one the library takes.
    const std::string_view wanted(address, length);
    const std::string number = std::to_string(display);
    XAuthorityLookup found;
    readEntries(*bytes, [&](const Entry& entry) {
        const bool forTheAddress =
            entry.family == FamilyWild || (entry.family == family && entry.address == wanted);
        const bool forTheNumber = entry.number.empty() || entry.number == number;
        if (!forTheAddress || !forTheNumber || entry.name != "MIT-MAGIC-COOKIE-1") return false;
        found.authorization = XAuthorization{std::string(entry.name), std::string(entry.data)};
        return true;
    });
    return found;
}

} // namespace host
