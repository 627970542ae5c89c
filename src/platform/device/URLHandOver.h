#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

namespace device {

// A URL that another program opens the application with (`rizare URL`, the desktop's URL
// handler) goes to the application that runs on the same data folder, through the Unix
// socket "rizare.socket" beside the folder's lock. The running application listens; the
// program that was handed the URL connects, sends it and leaves.
//
// One request per connection: the line "open <URL>\n", at most kMaximumRequestLength bytes.
// The answer is one line: "ok\n" once the application was handed the URL (it checks the URL
// itself, as any URL from outside), or "refused <reason>\n".
//
// Only this user's processes take part: the socket is made readable and writable by its
// owner alone, the listener answers only peers of its own user id, and a sender connects
// only to a socket (never a link) of its own user that a process of its own user listens on.
class URLHandOver {
public:
    static constexpr char kFileName[] = "rizare.socket";
    // Longer URLs are refused before they are sent: none that the application takes is longer.
    static constexpr size_t kMaximumURLLength = 4096;
    static constexpr size_t kMaximumRequestLength = kMaximumURLLength + 6; // "open " and "\n"

    // Listens on the data folder `root`, whose lock the caller holds: a socket of this user
    // found there was left by a run that ended, and is replaced. Each URL is handed to
    // Application::shared().bringForwardWithURL() on the main run loop. None, with the reason in
    // *refusal, when the socket cannot be made; a file of another kind (or another user's) in
    // its place is left as it is.
    static std::unique_ptr<URLHandOver> listen(const std::string& root, std::string* refusal = nullptr);
    // Stops listening and removes the socket; URLs received but not yet handed over are
    // dropped (their senders hear no answer).
    ~URLHandOver();
    URLHandOver(const URLHandOver&) = delete;
    URLHandOver& operator=(const URLHandOver&) = delete;

    const std::string& path() const { return _path; }

    enum class Delivery {
        Delivered,  // the running application was handed the URL
        NoInstance, // nothing listens on the data folder: start the application with the URL
        Refused,    // something listens but did not take the URL; `reason` says why
    };
    struct Sent {
        Delivery delivery = Delivery::NoInstance;
        pid_t listener = 0; // the process that answered
        // Why it was refused; with NoInstance, what was found in the socket's place and left
        // alone (empty when nothing was there, or a socket of an ended run).
        std::string reason;
    };
    // The whole exchange of a sender with a running application (connecting, sending, the
    // answer) takes at most this long, however slowly the other end takes or answers.
    static constexpr double kAnswerSeconds = 30;
    // Hands `url` to the application that runs on the data folder `root`, and waits for its
    // answer, for `limit` seconds at most.
    static Sent send(const std::string& root, const std::string& url, double limit = kAnswerSeconds);

private:
    struct Listener;
    URLHandOver(std::string path, std::shared_ptr<Listener> listener);
    std::string _path;
    std::shared_ptr<Listener> _listener;
};

} // namespace device
