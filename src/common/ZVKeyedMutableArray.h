#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// An ordered, mutable list that also finds elements by key. Elements may be in the list with
// or without a key; the key map is kept in step with the list. Assigning a key moves its
// element to the end, so the list reads as an ordered map by recency of assignment.
//
// T is a nullable handle (a std::shared_ptr): a default T is "none". Elements are compared
// with ==. Index arguments run from 0 to count() - 1 (to count() for insertion); a bad index
// is a programmer error (asserted; ignored in release builds). Not thread-safe.
template <class T, class Key = std::string> class ZVKeyedMutableArray {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    static std::shared_ptr<ZVKeyedMutableArray> array() { return std::make_shared<ZVKeyedMutableArray>(); }
    static std::shared_ptr<ZVKeyedMutableArray> arrayWithCapacity(size_t capacity) {
        return std::make_shared<ZVKeyedMutableArray>(capacity);
    }

    ZVKeyedMutableArray() = default;
    // The capacity is a hint for both collections.
    explicit ZVKeyedMutableArray(size_t capacity) {
        _backingStore.reserve(capacity);
        _keyedObjects.reserve(capacity);
    }

    // Keyed access.
    T objectForKey(const Key& key) const {
        auto it = _keyedObjects.find(key);
        return it == _keyedObjects.end() ? T() : it->second;
    }
    T objectForKeyedSubscript(const Key& key) const { return objectForKey(key); }

    // The key's earlier element leaves the list (every entry equal to it); the new one is
    // appended and stored under the key.
    void setObjectForKey(const T& object, const Key& key) {
        auto it = _keyedObjects.find(key);
        if (it != _keyedObjects.end()) {
            T previous = it->second;
            std::erase(_backingStore, previous);
        }
        _backingStore.push_back(object);
        _keyedObjects[key] = object;
    }

    // Inserts at the index and stores under the key; an element stored earlier under the key
    // stays in the list.
    void insertObjectAtIndexForKey(const T& object, size_t index, const Key& key) {
        if (!isInsertionIndex(index)) return;
        _backingStore.insert(_backingStore.begin() + static_cast<std::ptrdiff_t>(index), object);
        _keyedObjects[key] = object;
    }

    // Replaces the entry at the index and stores the new element under the key; a key of the
    // replaced element still names the replaced element.
    void replaceObjectAtIndexWithObjectForKey(size_t index, const T& object, const Key& key) {
        if (!isElementIndex(index)) return;
        _backingStore[index] = object;
        _keyedObjects[key] = object;
    }

    // Removes the key and every list entry equal to its element.
    void removeObjectForKey(const Key& key) {
        auto it = _keyedObjects.find(key);
        if (it == _keyedObjects.end()) return;
        T object = it->second;
        _keyedObjects.erase(it);
        std::erase(_backingStore, object);
    }

    // The keys in no particular order.
    std::vector<Key> allKeys() const {
        std::vector<Key> keys;
        keys.reserve(_keyedObjects.size());
        for (const auto& entry : _keyedObjects)
            keys.push_back(entry.first);
        return keys;
    }

    // Array access.
    size_t count() const { return _backingStore.size(); }
    const T& objectAtIndex(size_t index) const {
        assert(index < _backingStore.size());
        return _backingStore.at(index);
    }
    const T& objectAtIndexedSubscript(size_t index) const { return objectAtIndex(index); }
    const T& operator[](size_t index) const { return objectAtIndex(index); }

    // Also forgets the first key (in map order) whose element equals the removed entry.
    void removeObjectAtIndex(size_t index) {
        if (!isElementIndex(index)) return;
        const T& object = _backingStore[index];
        auto it = std::find_if(_keyedObjects.begin(), _keyedObjects.end(),
                               [&object](const auto& entry) { return entry.second == object; });
        if (it != _keyedObjects.end()) _keyedObjects.erase(it);
        _backingStore.erase(_backingStore.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void removeLastObject() {
        if (_backingStore.empty()) {
            assert(false && "removeLastObject on an empty keyed array");
            return;
        }
        removeObjectAtIndex(_backingStore.size() - 1);
    }
    void removeAllObjects() {
        _backingStore.clear();
        _keyedObjects.clear();
    }

    // Plain list operations: no key.
    void addObject(const T& object) { _backingStore.push_back(object); }
    void insertObjectAtIndex(const T& object, size_t index) {
        if (!isInsertionIndex(index)) return;
        _backingStore.insert(_backingStore.begin() + static_cast<std::ptrdiff_t>(index), object);
    }
    // The key map is not touched.
    void replaceObjectAtIndexWithObject(size_t index, const T& object) {
        if (!isElementIndex(index)) return;
        _backingStore[index] = object;
    }

    // The list, for enumeration and the algorithms of the standard library (sorting reorders
    // the list; the key map names elements, not places, so it stays right).
    const std::vector<T>& allObjects() const { return _backingStore; }
    iterator begin() { return _backingStore.begin(); }
    iterator end() { return _backingStore.end(); }
    const_iterator begin() const { return _backingStore.begin(); }
    const_iterator end() const { return _backingStore.end(); }

private:
    bool isElementIndex(size_t index) const {
        assert(index < _backingStore.size() && "index beyond the keyed array");
        return index < _backingStore.size();
    }
    bool isInsertionIndex(size_t index) const {
        assert(index <= _backingStore.size() && "index beyond the keyed array");
        return index <= _backingStore.size();
    }

    std::vector<T> _backingStore;
    std::unordered_map<Key, T> _keyedObjects;
};
