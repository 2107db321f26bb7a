// NamedArray: insertion order, lookups by name, removal by moving the last
// value, and the messages that carry the container's kind name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertrecorder.h"
#include "vosk/namedarray.h"

using vosk::NamedArray;

namespace {

// Collects the values by index, from 0 up to size(), so that the tests compare the current order
// of the array as plain strings.
std::vector<std::string> order(const NamedArray<const char*>& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.size(); ++i) out.push_back(a[i]);
    return out;
}

// Adds one to the shared counter in its destructor, so the count equals the number of deletes.
// With three objects and one delete each, the count ends at 3.
struct Counted {
    explicit Counted(int* c) : deletions(c) {}
    ~Counted() { ++*deletions; }
    int* deletions;
};

}  // namespace

TEST(NamedArray, EmptyContainerHasNothing) {
    AssertRecorder rec;
    NamedArray<int*> a("part");
    EXPECT_EQ(0, a.size());
    int* out = nullptr;
    // On a miss, get returns false and leaves out unchanged, so out still holds the nullptr it was
    // given.
    EXPECT_FALSE(a.get("x", out));
    EXPECT_EQ(nullptr, out);
    EXPECT_FALSE(a.containsKey("x"));
    EXPECT_TRUE(rec.failures.empty());
}

TEST(NamedArray, RemovalMovesTheLastValueIntoTheFreedSlot) {
    struct Case {
        std::vector<std::string> names;
        std::string removed;
        std::vector<std::string> expected;
    };
    // Removing "a" from a,b,c moves the last value "c" into slot 0, which gives c,b. Removing the
    // last value just drops it. Removing the only value leaves the array empty.
    const std::vector<Case> cases = {
        {{"a", "b", "c"}, "a", {"c", "b"}},
        {{"a", "b", "c"}, "c", {"a", "b"}},
        {{"a", "b", "c"}, "b", {"a", "c"}},
        {{"a"}, "a", {}},
    };
    for (const Case& c : cases) {
        AssertRecorder rec;
        NamedArray<const char*> a("Entity");
        // Stores a string literal with the same text as n, so each stored pointer refers to
        // storage with static lifetime.
        for (const std::string& n : c.names) a.add(n, n == "a" ? "a" : n == "b" ? "b" : "c");
        a.remove(c.removed);
        EXPECT_EQ(c.expected, order(a)) << "removing " << c.removed;
        EXPECT_FALSE(a.containsKey(c.removed));
        // The name table must shrink in step with the array. A leftover entry for the removed name
        // would make table.size() one too large.
        EXPECT_EQ(static_cast<int>(c.expected.size()), a.table.size());
        EXPECT_TRUE(rec.failures.empty());
    }
}

TEST(NamedArray, LookupsByNameAndIndexAgree) {
    AssertRecorder rec;
    int x = 1, y = 2;
    NamedArray<int*> a("joint");
    a.add("x", &x);
    a.add("y", &y);
    EXPECT_EQ(&x, a["x"]);
    EXPECT_EQ(&y, a[std::string("y")]);
    EXPECT_EQ(&x, a[0]);
    EXPECT_EQ(&y, a[1]);
    int* out = nullptr;
    EXPECT_TRUE(a.get("y", out));
    EXPECT_EQ(&y, out);
    EXPECT_TRUE(rec.failures.empty());
}

TEST(NamedArray, MessagesNameTheKindAndTheName) {
    AssertRecorder rec;
    int x = 1, y = 2;
    NamedArray<int*> servos("servo");
    servos.add("knee", &x);
    // The second add with the same name records exactly one failure, whose expression is the
    // negated containsKey check, and then still appends the value.
    servos.add("knee", &y);
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ("A servo named 'knee' already exists.", rec.failures[0].message);
    EXPECT_EQ("! table.containsKey(name)", rec.failures[0].expression);
    // Going on after the duplicate: appended again, the name maps to the newest.
    EXPECT_EQ(2, servos.size());
    EXPECT_EQ(&y, servos["knee"]);

    rec.clear();
    NamedArray<int*> parts("part");
    parts.add("body", &x);
    // A by-name lookup of an absent name yields a null value and records the "No part named"
    // failure.
    EXPECT_EQ(nullptr, parts["leg"]);
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ("No part named 'leg'.", rec.failures[0].message);
    EXPECT_EQ("table.containsKey(name)", rec.failures[0].expression);
    // The failed lookup added nothing.
    EXPECT_EQ(1, parts.size());
    EXPECT_FALSE(parts.containsKey("leg"));

    rec.clear();
    NamedArray<int*> entities("Entity");
    entities.add("Map", &x);
    // The kind name goes into the message as it stands, so "Entity" produces "A Entity".
    entities.add("Map", &x);
    ASSERT_FALSE(rec.failures.empty());
    EXPECT_EQ("A Entity named 'Map' already exists.", rec.failures[0].message);
}

TEST(NamedArray, RemovingAMissingNameIsKeyNotFoundAndChangesNothing) {
    AssertRecorder rec;
    int x = 1;
    NamedArray<int*> a("Entity");
    a.add("x", &x);
    // Removing an absent name reports "Key not found", which is not the by-name lookup message,
    // and leaves the array as it was.
    a.remove("nope");
    ASSERT_EQ(1u, rec.failures.size());
    EXPECT_EQ("Key not found", rec.failures[0].message);
    EXPECT_EQ(1, a.size());
    EXPECT_TRUE(a.containsKey("x"));
}

TEST(NamedArray, DeleteAllDeletesEachValueOnce) {
    AssertRecorder rec;
    int deletions = 0;
    NamedArray<Counted*> a("part");
    a.add("a", new Counted(&deletions));
    a.add("b", new Counted(&deletions));
    a.add("c", new Counted(&deletions));
    // deleteAll deletes each stored pointer once and empties both the array and the name table.
    a.deleteAll();
    EXPECT_EQ(3, deletions);
    EXPECT_EQ(0, a.size());
    for (const char* n : {"a", "b", "c"}) EXPECT_FALSE(a.containsKey(n));

    int x = 0;
    NamedArray<int*> b("Entity");
    b.add("x", &x);
    // clear drops the entries without touching the values. Here the value points at a stack int,
    // which must stay as it was.
    b.clear();
    EXPECT_EQ(0, b.size());
    EXPECT_FALSE(b.containsKey("x"));
    EXPECT_EQ(0, x);
    EXPECT_TRUE(rec.failures.empty());
}
