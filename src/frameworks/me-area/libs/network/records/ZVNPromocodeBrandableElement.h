/*
 * Holds four texts and a version number, either read from a dictionary by the constructor or set
 * one by one. Every field is optional and starts absent, and nothing here requires a particular
 * field, so a reader must test each one before using it.
 */
#pragma once
#include "core/Value.h"

#include <cstdint>
#include <optional>
#include <string>

// One element of a promotion's branding.
class ZVNPromocodeBrandableElement {
public:
    ZVNPromocodeBrandableElement() = default;
    // Explicit, so a dictionary pointer does not turn into an element by accident; the pointer
    // itself is not kept.
    explicit ZVNPromocodeBrandableElement(const core::Dictionary* brandableElementDictionary);

    const std::optional<std::string>& key() const { return _key; }
    void setKey(std::optional<std::string> v) { _key = std::move(v); }
    const std::optional<std::string>& imageURL() const { return _imageURL; }
    void setImageURL(std::optional<std::string> v) { _imageURL = std::move(v); }
    const std::optional<std::string>& text() const { return _text; }
    void setText(std::optional<std::string> v) { _text = std::move(v); }
    const std::optional<std::string>& actionURL() const { return _actionURL; }
    void setActionURL(std::optional<std::string> v) { _actionURL = std::move(v); }
    std::optional<int32_t> version() const { return _version; }
    void setVersion(std::optional<int32_t> v) { _version = v; }

private:
    std::optional<std::string> _key;
    std::optional<std::string> _imageURL;
    std::optional<std::string> _text;
    std::optional<std::string> _actionURL;
    std::optional<int32_t> _version;
};
