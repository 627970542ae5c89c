#pragma once
#include "core/Value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

// Stand-in for the analytics kit: named events (with or without parameters) and page views.
//
// Every record is written at once as one JSON line to kFileName in the application-support
// folder of the current data root, so that what the application reported can be read back
// after a run: {"type": "event" | "pageView", "name": ..., "parameters": {...}, "time":
// seconds since 1970 by the application's clock, "session": the session's id}. The file is
// readable by its owner only and kept below kMaxFileBytes: past that its oldest records are
// dropped. Once a session has been started with a key, and the configuration names a
// collector ("analytics.collectorURL"), each record is also POSTed as that JSON object to the
// collector on a worker thread, with the key in the header kKeyHeader. Only a 2xx answer
// delivers a record. A transport failure or a 5xx answer is tried again, at most kMaxAttempts
// times in all, then the record is given up; any other answer (a collector that refuses the
// key, a 401 with an authentication challenge included) keeps the record and those after it
// for a later try, when the next record comes, and logs the status once. At most
// kMaxHeldRecords wait so (the oldest go first). Records held back also wait across runs: a
// mark beside the file (kFileName + kMarkSuffix) names each of them, and the next session
// started with a key and a collector sends those, and only those, before its own; records of
// a run that posted nothing (no key, no collector) stay in the file. With secure transport on
// (the default), only https collectors and collectors on this machine are used. Both files
// are opened only as regular files, never through a link; the records file is written only
// while it has no other name (a hard link), and neither file is read when it is larger than
// its limit (kMaxReadBytes, kMaxMarkBytes).
//
// Trimming keeps the newest records that fit into three quarters of kMaxFileBytes; a record
// larger than that on its own is left out of the file, and the older ones stay.
//
// May be called from any thread; records keep their order in the file and at the collector.
class Analytics {
public:
    static constexpr char kCollectorConfigKey[] = "analytics.collectorURL";
    static constexpr char kFileName[] = "analytics.jsonl";
    // The mark of the records still waiting for the collector, beside the file.
    static constexpr char kMarkSuffix[] = ".waiting";
    static constexpr char kKeyHeader[] = "X-Analytics-Key";
    static constexpr int kMaxAttempts = 3;
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    static constexpr size_t kMaxHeldRecords = 1000;
    // The largest records file and mark that are read (the records file stays near
    // kMaxFileBytes; only someone else makes it much larger).
    static constexpr uint64_t kMaxReadBytes = 16 * 1024 * 1024;
    static constexpr uint64_t kMaxMarkBytes = 1024 * 1024;

    static Analytics& shared();
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Starts a session with the application's key and the collector of the configuration.
    // Without a key nothing is posted (the records still go to the file).
    void startSession(const std::string& apiKey);
    bool isSessionStarted() const;
    // Replaces the collector of the configuration (tests); none posts nothing.
    void setCollectorURL(std::optional<std::string> url);

    void setSecureTransportEnabled(bool enabled);
    bool isSecureTransportEnabled() const;
    // Whether a report is sent when the application closes; the stand-in sends every record at
    // once, so the flag is only kept.
    void setSessionReportsOnCloseEnabled(bool enabled);
    bool isSessionReportsOnCloseEnabled() const;

    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const core::Dictionary& parameters);
    void logPageView();

    // Where the records of the current data root are written.
    static std::string filePath();

    // Waits until every record posted so far was delivered or given up (tests, shutdown).
    void flush();
    size_t deliveredCount() const;
    size_t failedCount() const;
    // Records waiting for the collector (refused by it, or not yet sent).
    size_t heldCount() const;

    // Tests: no session, no collector, secure transport on, counters at 0 (the file stays).
    void resetForTesting();

    struct State;

private:
    Analytics();
    void record(const char* type, const std::string& name, const std::optional<core::Dictionary>& parameters);
    // Under the state's lock: the records an earlier run kept for the collector go first.
    void takeWaitingRecords();

    std::shared_ptr<State> _state;
};

} // namespace sdk
