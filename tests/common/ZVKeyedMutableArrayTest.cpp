/*
 * Pins down how a list behaves when its elements may also be stored under string keys. Each test
 * changes an array by index or by key, then checks the order through contents() and the keys
 * through objectForKey(), because the two views can differ. Elements are shared pointers, so
 * lookups are compared by identity, while contents() compares text.
 */
#include "common/ZVKeyedMutableArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using Item = std::shared_ptr<std::string>;
using Array = ZVKeyedMutableArray<Item>;

Item item(const char* text) {
    return std::make_shared<std::string>(text);
}

// Puts a space after each element, the last included, so two elements read "A B " and an empty
// array gives an empty string.
std::string contents(const Array& array) {
    std::string out;
    for (const Item& i : array)
        out += *i + " ";
    return out;
}

TEST(ZVKeyedMutableArray, SettingAKeyAppendsOrMovesItsElementToTheEnd) {
    auto array = Array::array();
    Item a = item("A"), b = item("B"), a2 = item("A2");
    array->setObjectForKey(a, "a");
    array->setObjectForKey(b, "b");
    EXPECT_EQ(contents(*array), "A B ");
    // The key is taken already: its old element leaves index 0 and the new one goes to the end, so
    // the count stays 2.
    array->setObjectForKey(a2, "a");
    EXPECT_EQ(contents(*array), "B A2 ");
    EXPECT_EQ(array->count(), 2u);
    EXPECT_EQ(array->objectForKey("a"), a2);
    EXPECT_EQ(array->objectForKeyedSubscript("b"), b);
    EXPECT_EQ(array->objectForKey("missing"), nullptr);
    auto keys = array->allKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}

TEST(ZVKeyedMutableArray, AnElementAddedPlainlyAndUnderAKeyStandsTwiceAndLeavesTwice) {
    Array array(4);
    Item x = item("X"), y = item("Y");
    array.addObject(x);
    array.addObject(y);
    array.setObjectForKey(x, "x");
    EXPECT_EQ(contents(array), "X Y X ");
    // Removal by key takes out the element wherever it stands, here at indexes 0 and 2, although
    // only the second was added with the key.
    array.removeObjectForKey("x");
    EXPECT_EQ(contents(array), "Y ");
    EXPECT_EQ(array.objectForKey("x"), nullptr);
    array.removeObjectForKey("x"); // no key: nothing happens
    EXPECT_EQ(array.count(), 1u);
}

TEST(ZVKeyedMutableArray, RemovingByIndexForgetsTheElementsKey) {
    Array array;
    Item keyed = item("K"), plain = item("P");
    array.setObjectForKey(keyed, "k");
    array.addObject(plain);
    // Index 1 holds the element without a key, so "k" has to survive this; removing the last
    // element then takes "k" with it.
    array.removeObjectAtIndex(1);
    EXPECT_EQ(contents(array), "K ");
    EXPECT_EQ(array.objectForKey("k"), keyed);
    array.removeLastObject();
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(array.objectForKey("k"), nullptr);
    EXPECT_TRUE(array.allKeys().empty());
}

TEST(ZVKeyedMutableArray, ReplacingAndInserting) {
    Array array;
    Item a = item("A"), b = item("B"), c = item("C"), d = item("D");
    array.setObjectForKey(a, "a");
    array.addObject(b);
    // A plain replacement leaves the keys alone: "a" still names the replaced element.
    array.replaceObjectAtIndexWithObject(0, c);
    EXPECT_EQ(contents(array), "C B ");
    EXPECT_EQ(array.objectForKey("a"), a);
    // A keyed replacement stores the new element under the key.
    array.replaceObjectAtIndexWithObjectForKey(1, d, "d");
    EXPECT_EQ(contents(array), "C D ");
    EXPECT_EQ(array.objectForKey("d"), d);
    // A keyed insertion keeps an element stored earlier under the key in the list.
    array.insertObjectAtIndexForKey(b, 0, "d");
    EXPECT_EQ(contents(array), "B C D ");
    EXPECT_EQ(array.objectForKey("d"), b);
    // Index 3 equals the count, which makes this insertion an append.
    array.insertObjectAtIndex(a, 3);
    EXPECT_EQ(contents(array), "B C D A ");
    EXPECT_EQ(array[3], a);
    EXPECT_EQ(array.objectAtIndexedSubscript(1), c);
}

TEST(ZVKeyedMutableArray, SortingReordersTheListAndKeysStillFindTheirElements) {
    Array array;
    array.setObjectForKey(item("c"), "3");
    array.setObjectForKey(item("a"), "1");
    array.setObjectForKey(item("b"), "2");
    // The sort moves elements through the iterators, so a key must find its element at any index:
    // "3" was added first and ends at index 2.
    std::sort(array.begin(), array.end(), [](const Item& l, const Item& r) { return *l < *r; });
    EXPECT_EQ(contents(array), "a b c ");
    EXPECT_EQ(*array.objectForKey("3"), "c");
    array.removeAllObjects();
    EXPECT_EQ(array.count(), 0u);
    EXPECT_TRUE(array.allKeys().empty());
}

} // namespace
