#pragma once

// The common base of the web service's records.
class ZVNetworkObject {
public:
    virtual ~ZVNetworkObject() = default;
};
