// A display is asked for its server's first answer on a connection of our own, within a bound
// of real time: servers that take the connection and say nothing (or only part of their
// answer), and queues that never take it, end at the bound; servers that answer whole (in
// whatever way but a refusal, which is told with its reason) are let through, and names with
// nothing behind them are left to SDL to tell.
#include "host/DisplayProbe.h"
#include "support/DisplayListener.h"
#include "support/NothingToGive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using host::DisplayProbe;
using testsupport::DisplayListener;

// Short: every case that waits it out is one whose server never answers.
constexpr double kShortBound = 0.3;

// The bound of a probe whose server answers in whole: long, so that a busy machine's late
// listener is not taken for silence (which only the short bound ends).
double boundFor(DisplayProbe::Outcome expected) {
    return expected == DisplayProbe::Outcome::Silent ? kShortBound : 60.0;
}

std::string native16(uint16_t value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
std::string native32(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// An X client's opening without authorization, in this machine's byte order.
std::string xSetupRequest() {
    const char order = std::endian::native == std::endian::little ? 'l' : 'B';
    return std::string{order, '\0'} + native16(11) + native16(0) + native16(0) + native16(0) + native16(0);
}

// A refusal: status 0, the reason's length, version 11.0, and the reason in 4-byte units.
std::string xSetupFailed(const std::string& reason = "") {
    std::string padded = reason;
    padded.resize((reason.size() + 3) / 4 * 4, '\0');
    return std::string{'\0', static_cast<char>(reason.size())} + native16(11) + native16(0) +
           native16(static_cast<uint16_t>(padded.size() / 4)) + padded;
}

// A request to authenticate further (status 2), its reason in the rest, padded with zeros.
std::string xSetupAuthenticate(const std::string& reason) {
    std::string padded = reason;
    padded.resize((reason.size() + 3) / 4 * 4, '\0');
    return std::string{'\2', '\0'} + native16(0) + native16(0) +
           native16(static_cast<uint16_t>(padded.size() / 4)) + padded;
}

// A Wayland client's first round trip: wl_display.get_registry (the registry as object 2) and
// wl_display.sync (the callback as object 3).
std::string waylandFirstRoundTrip() {
    return native32(1) + native32(12u << 16 | 1) + native32(2) + native32(1) + native32(12u << 16) +
           native32(3);
}

TEST(DisplayProbe, AnXDisplayThatTakesTheConnectionAndSaysNothingIsSilentInEveryFormOfItsName) {
    DisplayListener tcp, local;
    const int overTCP = tcp.bindX11OverTCP();
    const int abstract = local.bindX11Abstract();
    ASSERT_GE(overTCP, 0);
    ASSERT_GE(abstract, 0);
    const std::string t = std::to_string(overTCP), l = std::to_string(abstract);
    std::vector<std::string> names = {"127.0.0.1:" + t,     "127.0.0.1:" + t + ".0",
                                      "tcp/127.0.0.1:" + t, "inet/127.0.0.1:" + t,
                                      "localhost:" + t,     ":" + l,
                                      ":" + l + ".1",       "unix:" + l,
                                      "unix/:" + l,         "unix/unix:" + l};
    DisplayListener tcp6;
    if (const int v6 = tcp6.bindX11OverTCP(true); v6 >= 0)
        for (const char* name : {"[::1]:", "::1:", "inet6/[::1]:"})
            names.push_back(name + std::to_string(v6));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const DisplayProbe probe = DisplayProbe::x11(name, kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::Silent);
        EXPECT_EQ(probe.why(), "it did not answer within 0.3 seconds");
    }
}

TEST(DisplayProbe, AQueueThatNeverTakesTheConnectionIsSilent) {
    DisplayListener tcp, local;
    const int overTCP = tcp.bindX11OverTCP(false, 0);
    const int abstract = local.bindX11Abstract(0);
    ASSERT_GE(overTCP, 0);
    ASSERT_GE(abstract, 0);
    ASSERT_TRUE(tcp.fillQueueTCP(overTCP));
    ASSERT_TRUE(local.fillQueueUnix());
    for (const std::string& name :
         std::vector<std::string>{"127.0.0.1:" + std::to_string(overTCP), ":" + std::to_string(abstract)}) {
        SCOPED_TRACE(name);
        const DisplayProbe probe = DisplayProbe::x11(name, kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::Silent);
        EXPECT_EQ(probe.why(), "it did not take the connection within 0.3 seconds");
    }
}

TEST(DisplayProbe, AServerThatAnswersTheOpeningIsLetThrough) {
    DisplayListener x11;
    const int number = x11.bindX11OverTCP();
    ASSERT_GE(number, 0);
    x11.serve(xSetupRequest(), testsupport::xSetupAccepted());
    EXPECT_EQ(DisplayProbe::x11("127.0.0.1:" + std::to_string(number)).outcome(),
              DisplayProbe::Outcome::Answered);

    char folder[] = "/tmp/rizare-probe-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string socket = std::string(folder) + "/wayland-1";
    {
        DisplayListener wayland;
        ASSERT_TRUE(wayland.bindUnix(socket, false));
        // The registry's globals, then the callback's "done".
        wayland.serve(waylandFirstRoundTrip(), testsupport::waylandRegistryAnswer());
        EXPECT_EQ(DisplayProbe::wayland(socket).outcome(), DisplayProbe::Outcome::Answered);
    }
    {
        // The same socket without a server that says anything.
        ::unlink(socket.c_str());
        DisplayListener silent;
        ASSERT_TRUE(silent.bindUnix(socket, false));
        const DisplayProbe probe = DisplayProbe::wayland(socket, kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::Silent);
        EXPECT_EQ(probe.why(), "it did not answer within 0.3 seconds");
    }
    ::unlink(socket.c_str());
    EXPECT_EQ(DisplayProbe::wayland(socket, kShortBound).outcome(), DisplayProbe::Outcome::NotReached);
    ::rmdir(folder);
}

// A server that sends part of its answer and then holds the connection would hold the display's
// library for ever: only a whole answer counts.
TEST(DisplayProbe, AServerThatAnswersOnlyPartOfTheOpeningIsSilent) {
    const std::string accepted = testsupport::xSetupAccepted();
    struct Case {
        std::string name, answer;
        DisplayProbe::Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"one byte", "\x01", DisplayProbe::Outcome::Silent},
        {"garbage whose head promises more", std::string(14, '\xff'), DisplayProbe::Outcome::Silent},
        {"a head that promises more", accepted.substr(0, 8), DisplayProbe::Outcome::Silent},
        {"all but the last byte", accepted.substr(0, accepted.size() - 1), DisplayProbe::Outcome::Silent},
        {"the whole setup", accepted, DisplayProbe::Outcome::Answered},
        {"a whole refusal", xSetupFailed(), DisplayProbe::Outcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayListener x11;
        const int number = x11.bindX11OverTCP();
        ASSERT_GE(number, 0);
        x11.serve(xSetupRequest(), c.answer);
        const DisplayProbe probe = DisplayProbe::x11("127.0.0.1:" + std::to_string(number), boundFor(c.outcome));
        EXPECT_EQ(probe.outcome(), c.outcome);
        // The server's address is known once it answered, for the opening that follows.
        EXPECT_EQ(probe.serverAddress().empty(), c.outcome != DisplayProbe::Outcome::Answered);
    }

    char folder[] = "/tmp/rizare-probe-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string socket = std::string(folder) + "/wayland-1";
    const std::string registry = testsupport::waylandRegistryAnswer();
    for (const Case& c :
         std::vector<Case>{{"one byte", registry.substr(0, 1), DisplayProbe::Outcome::Silent},
                           {"a head without its body", registry.substr(0, 8), DisplayProbe::Outcome::Silent},
                           {"the globals without the round trip's end",
                            registry.substr(0, registry.size() - 24), DisplayProbe::Outcome::Silent},
                           {"the whole answer", registry, DisplayProbe::Outcome::Answered}}) {
        SCOPED_TRACE("Wayland: " + c.name);
        DisplayListener wayland;
        ASSERT_TRUE(wayland.bindUnix(socket, false));
        wayland.serve(waylandFirstRoundTrip(), c.answer);
        EXPECT_EQ(DisplayProbe::wayland(socket, boundFor(c.outcome)).outcome(), c.outcome);
        ::unlink(socket.c_str());
    }
    ::rmdir(folder);
}

// A server that hangs up, or answers what the display's library cannot take, would have SDL go
// on without a display (its Wayland start then crashes): it has failed, and says why.
TEST(DisplayProbe, AServerThatHangsUpOrBreaksTheWireHasFailed) {
    {
        DisplayListener x11;
        const int number = x11.bindX11OverTCP();
        ASSERT_GE(number, 0);
        x11.serveEach({DisplayListener::kHangUp});
        const DisplayProbe probe = DisplayProbe::x11("127.0.0.1:" + std::to_string(number), kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::Failed);
        EXPECT_EQ(probe.why(), "its connection was lost");
    }
    const auto global = [](const std::string& interface, uint32_t length) {
        const uint32_t padded = (interface.size() + 1 + 3) / 4 * 4;
        return native32(2) + native32((8 + 4 + 4 + padded + 4) << 16) + native32(1) + native32(length) +
               interface + std::string(padded - interface.size(), '\0') + native32(1);
    };
    const std::string done = native32(3) + native32(12u << 16) + native32(1);
    const std::string error = "invalid object 2";
    struct Case {
        std::string name, answer, why;
    };
    const std::vector<Case> cases = {
        {"a hang-up", DisplayListener::kHangUp, "its connection was lost"},
        {"a message shorter than its head", native32(3) + native32(4u << 16),
         "it sent what is no Wayland message"},
        {"a message longer than the library takes", native32(3) + native32(0xfffcu << 16),
         "it sent what is no Wayland message"},
        {"a global whose name runs past it", global("wl_seat", 64) + done,
         "it sent what is no Wayland message"},
        {"an error",
         native32(1) + native32((8 + 4 + 4 + 4 + 20) << 16) + native32(2) + native32(0) + native32(17) +
             error + std::string(20 - error.size(), '\0'),
         "it ended the connection with an error (invalid object 2)"},
        {"no seat",
         testsupport::waylandRegistryAnswer({"wl_compositor", "wl_shm", "wl_output", "xdg_wm_base"}),
         "it offers no wl_seat, which the window needs"},
        {"nothing", testsupport::waylandRegistryAnswer({}),
         "it offers no wl_compositor and no wl_shm and no wl_seat and no wl_output and no xdg_wm_base, which "
         "the "
         "window needs"},
    };
    char folder[] = "/tmp/rizare-probe-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    const std::string socket = std::string(folder) + "/wayland-1";
    for (const Case& c : cases) {
        SCOPED_TRACE("Wayland: " + c.name);
        DisplayListener wayland;
        ASSERT_TRUE(wayland.bindUnix(socket, false));
        wayland.serveEach({c.answer});
        const DisplayProbe probe = DisplayProbe::wayland(socket, kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::Failed);
        EXPECT_EQ(probe.why(), c.why);
        EXPECT_TRUE(probe.serverAddress().empty());
        ::unlink(socket.c_str());
    }
    ::rmdir(folder);
}

// Left to SDL, which says only that its X driver is not available: what the probe learnt of a
// display on a host that the name gives is said in why() (the local ones' sockets are looked
// at where SDL fails).
TEST(DisplayProbe, NamesWithNothingBehindThemAreLeftToSDL) {
    // A display number nobody serves, over TCP and locally; away from the numbers that the
    // tests' silent displays take.
    int number;
    {
        DisplayListener taken;
        number = taken.bindX11OverTCP(false, 8, 500);
    }
    ASSERT_GE(number, 0);
    const std::string port = std::to_string(6000 + number);
    struct Case {
        std::string name;
        std::string why;
    };
    for (const Case& c : std::vector<Case>{
             {"127.0.0.1:" + std::to_string(number), "the connection to port " + port + " of \"127.0.0.1\" was refused"},
             {"inet/127.0.0.1:" + std::to_string(number) + ".0",
              "the connection to port " + port + " of \"127.0.0.1\" was refused"},
             {":" + std::to_string(number), ""},
             {"", ""},
             {"nonsense", ""},
             {":x", ""},
             {":1.y", ""},
             {"127.0.0.1:", ""},
             {"foo/127.0.0.1:1", ""}}) {
        SCOPED_TRACE(c.name);
        const DisplayProbe probe = DisplayProbe::x11(c.name, kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::NotReached);
        EXPECT_EQ(probe.why(), c.why);
    }
    // A name that no resolver knows (the ".invalid" domain is kept for such), told as not found;
    // a resolver that cannot be asked, with its reason, and one that does not answer in time,
    // as a display that is silent.
    const DisplayProbe unknown = DisplayProbe::x11("nosuchhost.invalid:0", 30.0);
    EXPECT_EQ(unknown.why().rfind("the host \"nosuchhost.invalid\" was not found", 0), 0u) << unknown.why();
    EXPECT_NE(unknown.outcome(), DisplayProbe::Outcome::Answered);
}

// A server that refuses the connection, or asks for another authentication, is told as refused,
// its reason as it gave it.
TEST(DisplayProbe, AnXServerThatRefusesIsToldWithItsReason) {
    for (const auto& [answer, why] : std::vector<std::pair<std::string, std::string>>{
             {xSetupFailed("go away\x1b[31m"), "it refused the connection: \"go away\x1b[31m\""},
             {xSetupFailed(), "it refused the connection: \"\""},
             {xSetupAuthenticate("no cookie"), "it refused the connection: \"no cookie\""}}) {
        SCOPED_TRACE(why);
        DisplayListener x11;
        const int number = x11.bindX11OverTCP();
        ASSERT_GE(number, 0);
        x11.serve(xSetupRequest(), answer);
        const DisplayProbe probe = DisplayProbe::x11("127.0.0.1:" + std::to_string(number), kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::Refused);
        EXPECT_EQ(probe.why(), why);
    }
}

// XAUTHORITY pointed at a file for as long as it lives; the folder it makes for files is gone
// after it.
class AuthorityFile {
public:
    AuthorityFile() {
        if (const char* before = std::getenv("XAUTHORITY")) _kept = before;
        char folder[] = "/tmp/rizare-probe-XXXXXX";
        if (::mkdtemp(folder)) _folder = folder;
    }
    ~AuthorityFile() {
        if (_kept)
            ::setenv("XAUTHORITY", _kept->c_str(), 1);
        else
            ::unsetenv("XAUTHORITY");
        std::error_code ec;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ec);
    }
    AuthorityFile(const AuthorityFile&) = delete;
    AuthorityFile& operator=(const AuthorityFile&) = delete;

    bool made() const { return !_folder.empty(); }
    std::string in(const std::string& name) const { return _folder + "/" + name; }
    void use(const std::string& path) { ::setenv("XAUTHORITY", path.c_str(), 1); }
    // A regular file of these bytes, used.
    std::string write(const std::string& bytes) {
        const std::string path = in("Xauthority");
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return {};
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        use(path);
        return path;
    }

private:
    std::optional<std::string> _kept;
    std::string _folder;
};

// An entry of an authority file: the family (1: this machine's, 256 in the library's terms; 0:
// an IPv4 address; 65535: any), then the counted address, display number, way and data.
std::string authorityEntry(uint16_t family, const std::string& address, const std::string& number,
                           const std::string& name, const std::string& data) {
    const auto counted = [](const std::string& text) {
        return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xff)} + text;
    };
    return std::string{static_cast<char>(family >> 8), static_cast<char>(family & 0xff)} + counted(address) +
           counted(number) + counted(name) + counted(data);
}

// The probe opens the connection with the authorization the X library would send: the first
// MIT-MAGIC-COOKIE-1 entry of the authority file for this machine (or any) and the display's
// number (or any); none without one, or without a file. The server lets in only an opening that
// carries what the case expects.
TEST(DisplayProbe, TheProbeShowsTheServerTheAuthorizationTheXLibraryWouldSend) {
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    constexpr uint16_t kLocal = 256, kInternet = 0, kWild = 65535;
    const std::string cookie = "MIT-MAGIC-COOKIE-1", other = "XDM-AUTHORIZATION-1";
    const std::string mine = "0123456789abcdef", wrong = "fedcba9876543210";
    struct Case {
        std::string name;
        // The file's bytes, given the display's number; none: no file at all.
        std::function<std::optional<std::string>(const std::string& number)> file;
        // The cookie the opening carries; empty: none.
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"this machine's entry",
         [&](const std::string& n) {
             return authorityEntry(kLocal, host, "7" + n, cookie, wrong) +
                    authorityEntry(kLocal, host, n, cookie, mine);
         },
         mine},
        {"an entry for any address",
         [&](const std::string& n) { return authorityEntry(kWild, "", n, cookie, mine); }, mine},
        {"an entry for any number",
         [&](const std::string& n) {
             return authorityEntry(kInternet, std::string("\x7f\0\0\1", 4), n, cookie, wrong) +
                    authorityEntry(kLocal, host, "", cookie, mine);
         },
         mine},
        {"another way's entry first",
         [&](const std::string& n) {
             return authorityEntry(kLocal, host, n, other, wrong) +
                    authorityEntry(kLocal, host, n, cookie, mine);
         },
         mine},
        {"an entry cut short",
         [&](const std::string& n) { return authorityEntry(kLocal, host, n, cookie, mine).substr(0, 30); },
         ""},
        {"no entry for the display",
         [&](const std::string&) { return authorityEntry(kLocal, "elsewhere", "", cookie, wrong); }, ""},
        {"no file", [](const std::string&) { return std::nullopt; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayListener local;
        const int number = local.bindX11Abstract();
        ASSERT_GE(number, 0);
        AuthorityFile authority;
        ASSERT_TRUE(authority.made());
        if (const std::optional<std::string> bytes = c.file(std::to_string(number)))
            authority.write(*bytes);
        else
            authority.use(authority.in("none"));
        std::string opening = xSetupRequest();
        if (!c.sent.empty()) {
            opening.replace(6, 4,
                            native16(static_cast<uint16_t>(cookie.size())) +
                                native16(static_cast<uint16_t>(c.sent.size())));
            opening += cookie + std::string(2, '\0') + c.sent;
        }
        local.serve(opening, testsupport::xSetupAccepted());
        EXPECT_EQ(DisplayProbe::x11(":" + std::to_string(number), kShortBound).outcome(),
                  DisplayProbe::Outcome::Answered);
    }
}

// An authority file that the X library would wait on for ever (a FIFO nobody writes, a file
// that has nothing to give now) or read without end (a device, a sparse file of gigabytes) is
// read here without waiting and only up to its limit: the display is one that cannot be opened,
// the file named with the reason, and it is never handed to the library. So is every other
// file that is no regular file.
TEST(DisplayProbe, AnAuthorityFileTheXLibraryWouldNeverFinishReadingFailsTheDisplay) {
    AuthorityFile authority;
    ASSERT_TRUE(authority.made());
    const std::string fifo = authority.in("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = authority.in("sparse");
    {
        FILE* out = std::fopen(sparse.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fclose(out);
        ASSERT_EQ(::truncate(sparse.c_str(), off_t{4} << 30), 0);
    }
    const std::string idle = authority.in("idle");
    {
        FILE* out = std::fopen(idle.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fclose(out);
    }
    testsupport::NothingToGive nothing(idle, authorityEntry(256, "elsewhere", "", "MIT-MAGIC-COOKIE-1", "x"));
    ASSERT_TRUE(nothing.ready());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/dev/zero", "it is not a regular file"},
        {fifo, "it is not a regular file"},
        {authority.in(""), "it is a directory"},
        {sparse, "it is too large (4294967296 bytes, at most 1048576)"},
        {idle, "it has nothing to give now (it is no ordinary file)"},
    };
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path);
        authority.use(path);
        DisplayListener local;
        const int number = local.bindX11Abstract();
        ASSERT_GE(number, 0);
        local.serve(xSetupRequest(), testsupport::xSetupAccepted());
        const DisplayProbe probe = DisplayProbe::x11(":" + std::to_string(number), kShortBound);
        EXPECT_EQ(probe.outcome(), DisplayProbe::Outcome::Failed);
        EXPECT_EQ(probe.why(), "its authority file \"" + path + "\" cannot be used: " + why);
    }
}

} // namespace
