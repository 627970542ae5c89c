#pragma once
#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of a ranked list. The service fills everything but `isMe` and `auxData`: the
// leaderboard module marks the user's own entries, and `auxData` is free for its users.
// A slot is handed from the thread that parsed it to the main queue and then used there
// only; it is not locked.
class ZVNLeaderboardSlot {
public:
    ZVNLeaderboardSlot() = default;

    uint64_t globalUserId() const { return _globalUserId; }
    void setGlobalUserId(uint64_t globalUserId) { _globalUserId = globalUserId; }
    // 1-based position of the entry in the whole list.
    int32_t entryNumber() const { return _entryNumber; }
    void setEntryNumber(int32_t entryNumber) { _entryNumber = entryNumber; }
    int32_t rank() const { return _rank; }
    void setRank(int32_t rank) { _rank = rank; }
    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }
    float score() const { return _score; }
    void setScore(float score) { _score = score; }
    const std::string& avatarUrl() const { return _avatarUrl; }
    void setAvatarUrl(std::string avatarUrl) { _avatarUrl = std::move(avatarUrl); }
    bool isFriend() const { return _isFriend; }
    void setIsFriend(bool isFriend) { _isFriend = isFriend; }
    bool isMe() const { return _isMe; }
    void setIsMe(bool isMe) { _isMe = isMe; }
    const core::Value& auxData() const { return _auxData; }
    void setAuxData(core::Value auxData) { _auxData = std::move(auxData); }

    // Two slots are the same entrant when their user ids are equal.
    bool isEqual(const ZVNLeaderboardSlot& other) const { return _globalUserId == other._globalUserId; }
    bool operator==(const ZVNLeaderboardSlot& other) const { return isEqual(other); }

    // "ZVNLeaderboardSlot - entryNumber: 3, globalUserId: 42, rank: 3, name: Tom B., score: 30123.00,
    // avatarUrl: ..."
    std::string description() const;

private:
    uint64_t _globalUserId = 0;
    int32_t _entryNumber = 0;
    int32_t _rank = 0;
    std::string _name;
    float _score = 0;
    std::string _avatarUrl;
    bool _isFriend = false;
    bool _isMe = false;
    core::Value _auxData;
};

using ZVNLeaderboardSlots = std::vector<std::shared_ptr<ZVNLeaderboardSlot>>;
