#pragma once

// A result the user shares, described for the web service, which answers with the content of
// the post. The common base of the event records.
class ZVNetworkFitnessEvent {
public:
    virtual ~ZVNetworkFitnessEvent() = default;
};
