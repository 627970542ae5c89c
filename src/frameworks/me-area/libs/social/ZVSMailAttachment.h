/*
 * Holds the bytes, file name and MIME type of one mail attachment, fixed once it is constructed.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A file attached to a mail of ZVSMailHelper.
class ZVSMailAttachment {
public:
    // Takes its arguments by value and moves them in, so a caller that passes a temporary or a
    // moved buffer avoids copying the bytes.
    ZVSMailAttachment(std::vector<uint8_t> data, std::string fileName, std::string mimeType)
        : _data(std::move(data))
        , _fileName(std::move(fileName))
        , _mimeType(std::move(mimeType)) {}

    const std::vector<uint8_t>& data() const { return _data; }
    const std::string& fileName() const { return _fileName; }
    const std::string& mimeType() const { return _mimeType; }

private:
    std::vector<uint8_t> _data;
    std::string _fileName;
    std::string _mimeType;
};
