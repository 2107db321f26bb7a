// Array and Table behaviour that the engine relies on.
#include <gtest/gtest.h>

#include <string>

#include "G3D/Array.h"
#include "G3D/Table.h"
#include "test_support.h"

using namespace G3D;

// fastRemove does not keep order: removing index 0 of A,B,C moves C into slot 0, giving C,B.
TEST(Array, FastRemoveMovesTheLastElementIntoTheFreedSlot) {
    Array<std::string> a("A", "B", "C");
    a.fastRemove(0);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0], "C");
    EXPECT_EQ(a[1], "B");
    a.fastRemove(1);  // removing the last element just drops it
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0], "C");
}

// remove shifts later elements down, and insert shifts them up. pop returns the last element, 4,
// leaving 1,7,3, where 3 sits at index 2. findIndex gives -1 when the value is absent.
TEST(Array, RemoveAndInsertKeepOrder) {
    Array<int> a(1, 2, 3, 4);
    a.remove(1);
    EXPECT_EQ(a, Array<int>(1, 3, 4));
    a.insert(1, 7);
    EXPECT_EQ(a, Array<int>(1, 7, 3, 4));
    EXPECT_EQ(a.pop(), 4);
    EXPECT_EQ(a.findIndex(3), 2);
    EXPECT_EQ(a.findIndex(42), -1);
}

TEST(Array, CopiesAreDeepAndResizeValueInitialises) {
    Array<int> a(1, 2);
    Array<int> b = a;
    b[0] = 9;
    EXPECT_EQ(a[0], 1);
    // Elements added by resize are value-initialised, so ints become 0.
    b.resize(5);
    EXPECT_EQ(b[4], 0);
}

TEST(Array, OutOfRangeIndexIsAnAssertion) {
    // The recorder collects assertion failures so the test can keep running and inspect them.
    coretest::AssertionRecorder rec;
    Array<int> a;
    a.append(1);
    // Index 3 of a one-element array records one failure and removes nothing.
    a.fastRemove(3);
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_EQ(rec.failures[0].message, "Array index out of bounds");
    EXPECT_EQ(a.size(), 1);
}

TEST(Table, MissingKeyAssertsKeyNotFoundAndGoesOnSafely) {
    coretest::AssertionRecorder rec;
    Table<std::string, int> t;
    t.set("a", 1);
    // operator[] on a missing key records "Key not found" and still returns a default 0. That
    // inserts "b", so size is 2 after removing the missing "zz".
    int& v = t["b"];
    EXPECT_EQ(v, 0);
    t.remove("zz");
    ASSERT_EQ(rec.failures.size(), 2u);
    EXPECT_EQ(rec.failures[0].message, "Key not found");
    EXPECT_EQ(rec.failures[1].message, "Key not found");
    EXPECT_EQ(t.size(), 2);
}

TEST(Table, LookupsWithoutAssertionAndDeepCopies) {
    coretest::AssertionRecorder rec;
    Table<int, std::string> t;
    t.set(3, "three");
    t.set(1, "one");
    std::string out;
    // get and getPointer report a missing key through their results, false and nullptr, without
    // recording a failure.
    EXPECT_TRUE(t.get(3, out));
    EXPECT_EQ(out, "three");
    EXPECT_FALSE(t.get(2, out));
    EXPECT_EQ(t.getPointer(2), nullptr);

    Table<int, std::string> copy = t;
    copy.set(3, "changed");
    EXPECT_EQ(t[3], "three");

    // Ordered keys: iteration is ascending.
    Array<int> keys;
    // Keys inserted as 3 then 1 come back ascending, 1 then 3.
    for (auto it = t.begin(); it != t.end(); ++it) keys.append(it->key);
    EXPECT_EQ(keys, Array<int>(1, 3));
    EXPECT_TRUE(rec.failures.empty());
}
