// Lists, arrays and maps of the class library.
#include "mfc/Arrays.h"
#include "mfc/Lists.h"
#include "mfc/Maps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A CObject with a number to tell instances apart. The containers hold plain pointers to it, so
// most tests can use items on the stack.
struct Item : CObject {
    explicit Item(int v) : value(v) {}
    int value;
};

// The elements of a pointer list of small integers, head to tail, through
// GetNext; checks that the walk ends at NULL after GetCount steps.
std::vector<intptr_t> Walk(const CPtrList& list)
{
    std::vector<intptr_t> out;
    POSITION pos = list.GetHeadPosition();
    // GetNext takes the position by reference: it answers the element there and moves pos on,
    // leaving NULL after the tail.
    while (pos != nullptr)
        out.push_back(reinterpret_cast<intptr_t>(list.GetNext(pos)));
    EXPECT_EQ(static_cast<int>(out.size()), list.GetCount());
    return out;
}

// Turns a small integer into a pointer that is only compared, never dereferenced. P(0) is NULL,
// which is a legal element.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

} // namespace

TEST(MfcList, GetNextAnswersTheElementAndEndsAtNull)
{
    CPtrList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(P(1));
    list.AddTail(P(2));
    list.AddHead(P(0));

    POSITION pos = list.GetHeadPosition();
    EXPECT_EQ(list.GetNext(pos), P(0));
    EXPECT_EQ(list.GetNext(pos), P(1));
    // After two steps pos stands on the tail, so it is not NULL yet; only stepping off the tail
    // ends the walk.
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.GetNext(pos), P(2));
    EXPECT_EQ(pos, nullptr);

    pos = list.GetTailPosition();
    EXPECT_EQ(list.GetPrev(pos), P(2));
    EXPECT_EQ(list.GetPrev(pos), P(1));
    EXPECT_EQ(list.GetPrev(pos), P(0));
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetSize(), 3);
}

TEST(MfcList, StoredPositionSurvivesNeighboursComingAndGoing)
{
    CPtrList list;
    // A POSITION names a node, not an index. It stays usable while other nodes are inserted or
    // removed, and goes stale only when its own node is removed.
    const POSITION first = list.AddTail(P(1));
    const POSITION middle = list.AddTail(P(2));
    const POSITION last = list.AddTail(P(3));

    // New neighbours on both sides of the middle node, then remove the old ones.
    const POSITION before = list.InsertBefore(middle, P(10));
    const POSITION after = list.InsertAfter(middle, P(20));
    EXPECT_EQ(list.GetAt(before), P(10));
    EXPECT_EQ(list.GetAt(after), P(20));
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{1, 10, 2, 20, 3}));

    // Takes 1, 3 and 10 out of 1 10 2 20 3, leaving 2 and 20, whose positions must still work.
    list.RemoveAt(first);
    list.RemoveAt(last);
    list.RemoveAt(before);
    EXPECT_EQ(list.GetAt(middle), P(2));
    EXPECT_EQ(list.GetAt(after), P(20));
    list.SetAt(middle, P(5));
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{5, 20}));

    // Removing the current node while walking, the usual way.
    list.AddTail(P(6));
    list.AddTail(P(7));
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        // The node's position is kept because GetNext has already moved pos past it. Removing it
        // afterwards leaves pos valid: 5 20 6 7 loses 20 and 6.
        const POSITION here = pos;
        if (reinterpret_cast<intptr_t>(list.GetNext(pos)) % 2 == 0)
            list.RemoveAt(here);
    }
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{5, 7}));
}

TEST(MfcList, NullPositionInsertsAtTheEnds)
{
    CPtrList list;
    list.AddTail(P(2));
    // With no node to refer to, InsertBefore means the head and InsertAfter means the tail.
    const POSITION head = list.InsertBefore(nullptr, P(1));
    const POSITION tail = list.InsertAfter(nullptr, P(3));
    EXPECT_EQ(head, list.GetHeadPosition());
    EXPECT_EQ(tail, list.GetTailPosition());
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{1, 2, 3}));

    // Inserting before the head and after the tail moves the ends.
    list.InsertBefore(list.GetHeadPosition(), P(0));
    list.InsertAfter(list.GetTailPosition(), P(4));
    EXPECT_EQ(list.GetHead(), P(0));
    EXPECT_EQ(list.GetTail(), P(4));
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{0, 1, 2, 3, 4}));
}

TEST(MfcList, RemoveHeadTailFindAndIndex)
{
    CPtrList list;
    for (intptr_t v : {1, 2, 3, 2, 1})
        list.AddTail(P(v));

    const POSITION firstTwo = list.Find(P(2));
    ASSERT_NE(firstTwo, nullptr);
    // A search with a start position begins after that node. In 1 2 3 2 1 the first 2 is at index
    // 1, so this finds the one at index 3; starting at index 1 itself would find the same node
    // again.
    const POSITION secondTwo = list.Find(P(2), firstTwo);
    EXPECT_EQ(secondTwo, list.FindIndex(3));
    EXPECT_EQ(list.Find(P(2), secondTwo), nullptr);
    EXPECT_EQ(list.Find(P(9)), nullptr);
    // Valid indexes run from 0 to 4 here. The count itself and negative numbers answer NULL
    // instead of stopping the program.
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    EXPECT_EQ(list.GetAt(list.FindIndex(2)), P(3));

    EXPECT_EQ(list.RemoveHead(), P(1));
    EXPECT_EQ(list.RemoveTail(), P(1));
    EXPECT_EQ(Walk(list), (std::vector<intptr_t>{2, 3, 2}));
    list.GetHead() = P(8); // the ends are references
    EXPECT_EQ(list.GetHead(), P(8));

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    list.AddTail(P(1)); // usable again
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(MfcList, AppendingAListCopiesItsElements)
{
    CPtrList a;
    CPtrList b;
    a.AddTail(P(3));
    b.AddTail(P(1));
    b.AddTail(P(2));
    // The copied elements keep their order at the head: 1 2 3, not 2 1 3.
    a.AddHead(&b);
    a.AddTail(&b);
    EXPECT_EQ(Walk(a), (std::vector<intptr_t>{1, 2, 3, 1, 2}));
    // The source grows while it is being read, so the walk must end at the old tail: 5 elements
    // become 10. Following the live tail would never finish.
    a.AddTail(&a); // onto itself: doubles once
    EXPECT_EQ(a.GetCount(), 10);
    EXPECT_EQ(Walk(b), (std::vector<intptr_t>{1, 2}));
}

TEST(MfcList, IdsInPointerSlotsRoundTrip)
{
    CPtrList list;
    // The values cover zero, which is stored as NULL, and numbers with the top bit set. Going
    // through uintptr_t widens without a sign, so 0x80000000 gets no extra high bits where
    // pointers are 64 bits wide.
    const uint32_t ids[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t id : ids)
        list.AddTail(reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    // The first element is NULL, so a walk must be ended by the position and not by the element it
    // gets.
    POSITION pos = list.GetHeadPosition();
    for (uint32_t id : ids)
        EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list.GetNext(pos))), id);
    // Find compares whole pointers, so the id has to be widened in the same way as when it was
    // added.
    EXPECT_NE(list.Find(reinterpret_cast<void*>(static_cast<uintptr_t>(0xFFFFFFFFu))), nullptr);
}

TEST(MfcList, StringAndObjectLists)
{
    CStringList names(10);
    names.AddTail("beta");
    names.AddHead(CString("alpha"));
    names.AddTail("Beta");
    EXPECT_EQ(names.Find("Beta"), names.GetTailPosition()); // exact case
    EXPECT_EQ(names.Find("gamma"), nullptr);
    POSITION pos = names.GetHeadPosition();
    // pos moves on to the next node, but the returned reference still belongs to the head, so the
    // head's text changes.
    names.GetNext(pos) += "!"; // a reference into the node
    EXPECT_STREQ(names.GetHead(), "alpha!");
    EXPECT_STREQ(names.RemoveTail(), "Beta");

    CObList objects;
    Item a(1), b(2);
    objects.AddTail(&a);
    objects.AddTail(&b);
    EXPECT_EQ(objects.Find(&b), objects.GetTailPosition());
    EXPECT_EQ(static_cast<Item*>(objects.GetHead())->value, 1);
}

TEST(MfcList, TypedPointerList)
{
    CTypedPtrList<CPtrList, Item*> list;
    Item a(1), b(2), c(3);
    list.AddTail(&b);
    list.AddHead(&a);
    const POSITION pc = list.InsertAfter(list.GetTailPosition(), &c);
    // Packs the order into one number: 1, then 12, then 123. A wrong order would give different
    // digits.
    int sum = 0;
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr)
        sum = sum * 10 + list.GetNext(pos)->value;
    EXPECT_EQ(sum, 123);
    EXPECT_EQ(list.GetAt(pc), &c);
    EXPECT_EQ(list.GetTail()->value, 3);
    EXPECT_EQ(list.RemoveHead(), &a);

    // Still a pointer list underneath.
    CPtrList& base = list;
    // The typed list adds only casts on top of the base, so the base sees the two elements left
    // after RemoveHead.
    EXPECT_EQ(base.GetCount(), 2);

    CTypedPtrList<CObList, Item*> obs;
    obs.AddTail(&c);
    EXPECT_EQ(obs.GetHead()->value, 3);
}

TEST(MfcListDeathTest, MisuseStops)
{
    // This style runs the dying statement in a freshly started copy of the test program, which
    // avoids forking a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CPtrList list;
    EXPECT_DEATH(list.GetHead(), "empty");
    EXPECT_DEATH(list.RemoveTail(), "empty");
    // GetNext needs a variable it can modify, so a NULL position cannot be passed directly.
    POSITION none = nullptr;
    EXPECT_DEATH(list.GetNext(none), "NULL position");
}

// ---- Arrays ------------------------------------------------------------------

TEST(MfcArray, SetSizeZeroFillsAndKeeps)
{
    CDWordArray a;
    a.SetSize(3);
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetUpperBound(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a[i], 0u);
    a[1] = 7;
    // The second argument is the growth step, not a size: the array has 5 elements, the old value
    // stays and the new slots are zero.
    a.SetSize(5, 16);
    EXPECT_EQ(a.GetAt(1), 7u);
    EXPECT_EQ(a.GetAt(4), 0u);
    a.SetSize(1);
    a.SetSize(3);
    EXPECT_EQ(a[2], 0u); // shrinking and regrowing gives fresh zeros
    // Size zero gives up the storage as well, so GetData answers NULL.
    a.SetSize(0);
    EXPECT_EQ(a.GetData(), nullptr);

    CStringArray s;
    s.SetSize(2);
    EXPECT_TRUE(s[0].IsEmpty());
    CPtrArray p;
    p.SetSize(2);
    EXPECT_EQ(p[1], nullptr);
}

TEST(MfcArray, AddSetAtGrowInsertRemove)
{
    CPtrArray a;
    // Add answers the index of the new element, which is the old size.
    EXPECT_EQ(a.Add(P(1)), 0);
    EXPECT_EQ(a.Add(P(2)), 1);
    // Index 4 lies beyond the size of 2, so the array grows to 5 and the skipped slots 2 and 3
    // become NULL.
    a.SetAtGrow(4, P(5));
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[2], nullptr);
    EXPECT_EQ(a[3], nullptr);
    EXPECT_EQ(a[4], P(5));

    a.InsertAt(1, P(9), 2); // 1 9 9 2 0 0 5
    ASSERT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a[0], P(1));
    EXPECT_EQ(a[1], P(9));
    EXPECT_EQ(a[2], P(9));
    EXPECT_EQ(a[3], P(2));
    EXPECT_EQ(a[6], P(5));

    // Removes indexes 1 to 3, that is 9 9 2, and closes the gap.
    a.RemoveAt(1, 3); // 1 0 0 5
    ASSERT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[0], P(1));
    EXPECT_EQ(a[3], P(5));

    // With 4 elements, index 6 makes the size 7: slots 4 and 5 are NULL and the new value is last.
    a.InsertAt(6, P(7)); // past the end: grows with zeros first
    ASSERT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a[4], nullptr);
    EXPECT_EQ(a[6], P(7));

    a.RemoveAt(0);
    EXPECT_EQ(a[0], nullptr);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0);
}

TEST(MfcArray, AppendCopyAndSelfReferences)
{
    CStringArray a;
    a.Add("x");
    a.Add("y");
    CStringArray b;
    b.Add("z");
    // Append answers the index of the first element it added, 2 here and 3 for the next call.
    // Appending the array to itself must fix the count first, giving x y z x y z.
    EXPECT_EQ(a.Append(b), 2);
    EXPECT_EQ(a.Append(a), 3);
    ASSERT_EQ(a.GetSize(), 6);
    EXPECT_STREQ(a[5], "z");

    // Each argument refers into the buffer that the call may move or shift, so the value has to be
    // saved before the storage changes. Sizes go 7, 21, 24. The three "z" at the front push the
    // "x" from index 6 to 9 and the "y" from index 20 to 23.
    a.Add(a[0]); // an element of the array itself, across a reallocation
    a.SetAtGrow(20, a[1]);
    a.InsertAt(0, a[2], 3);
    EXPECT_STREQ(a[0], "z");
    EXPECT_STREQ(a[9], "x");
    EXPECT_STREQ(a[23], "y");

    // Copy replaces the contents of b with separate strings, so the later change to a does not
    // reach b.
    b.Copy(a);
    EXPECT_EQ(b.GetSize(), a.GetSize());
    a.ElementAt(0) = "changed";
    EXPECT_STREQ(b[0], "z");

    CByteArray bytes;
    bytes.SetSize(4);
    // A direct pointer into the storage. It is not used after FreeExtra, which may move the
    // elements.
    BYTE* data = bytes.GetData();
    data[3] = 0xAB;
    EXPECT_EQ(bytes[3], 0xAB);
    bytes.FreeExtra();
    EXPECT_EQ(bytes.GetCount(), 4);
}

TEST(MfcArray, TypedPointerArray)
{
    CTypedPtrArray<CPtrArray, Item*> a;
    Item x(1), y(2);
    a.Add(&x);
    a.SetAtGrow(2, &y);
    EXPECT_EQ(a[1], nullptr);
    a[1] = &y; // writes through the reference object
    EXPECT_EQ(a[1]->value, 2);
    Item* got = a[0];
    EXPECT_EQ(got, &x);
    // Both sides are reference objects, so the assignment has to copy the stored pointer from slot
    // 2 into slot 0 and not merely rebind the left side.
    a[0] = a[2];
    EXPECT_EQ(a.GetAt(0), &y);

    Item* heap = new Item(3);
    a.Add(heap);
    // The array does not own its elements: delete works on the pointer read from the slot, and
    // RemoveAt then drops the slot without touching the object.
    delete a[3];
    a.RemoveAt(3);
    EXPECT_EQ(a.GetSize(), 3);

    CTypedPtrArray<CObArray, Item*> obs;
    obs.Add(&x);
    EXPECT_EQ(obs[0]->value, 1);
}

TEST(MfcArrayDeathTest, OutOfRangeStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CDWordArray a;
    a.SetSize(2);
    EXPECT_DEATH(a[2] = 1, "outside an array of 2");
    EXPECT_DEATH(a.GetAt(-1), "outside");
    // Index 1 is valid, but two elements from there would include index 2, so the whole range has
    // to be checked, not just its start.
    EXPECT_DEATH(a.RemoveAt(1, 2), "RemoveAt");
}

// ---- Maps --------------------------------------------------------------------

TEST(MfcMap, StringKeysAreCaseSensitive)
{
    CMapStringToPtr map;
    map.SetAt("Key", P(1));
    map.SetAt("KEY", P(2));
    // Assigning through operator[] adds the missing key, giving three entries that differ only in
    // case.
    map["key"] = P(3);
    EXPECT_EQ(map.GetCount(), 3);

    void* value = nullptr;
    EXPECT_TRUE(map.Lookup("KEY", value));
    EXPECT_EQ(value, P(2));
    EXPECT_FALSE(map.Lookup("kEY", value));
    EXPECT_EQ(value, P(2)); // untouched on a miss

    map.SetAt("Key", P(4)); // replaces
    EXPECT_EQ(map.GetCount(), 3);
    EXPECT_TRUE(map.RemoveKey("Key"));
    // The entry is already gone, so a second removal answers FALSE.
    EXPECT_FALSE(map.RemoveKey("Key"));
    EXPECT_FALSE(map.Lookup("Key", value));
    EXPECT_EQ(map.GetCount(), 2);

    CMapStringToString strings;
    strings["a"] = "x";
    CString s;
    EXPECT_TRUE(strings.Lookup("a", s));
    EXPECT_STREQ(s, "x");
    EXPECT_TRUE(strings["new"].IsEmpty()); // operator[] adds an empty value
    // Reading "new" added an entry, so code that only wants to test for a key must use Lookup.
    EXPECT_EQ(strings.GetCount(), 2);
}

TEST(MfcMap, IterationVisitsEveryEntryOnce)
{
    // Enough entries to make the table grow several times.
    CMapWordToPtr map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    // Keys 0, 3 ... 2997 make 1000 entries. Each value is the key plus one, so that key 0 does not
    // store NULL.
    for (int k = 0; k < 3000; k += 3)
        map.SetAt(static_cast<WORD>(k), P(k + 1));
    EXPECT_EQ(map.GetCount(), 1000);

    std::set<int> seen;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        WORD key = 0;
        void* value = nullptr;
        map.GetNextAssoc(pos, key, value);
        // The second member of insert's result is false when the key was already in the set, which
        // exposes a repeated visit.
        EXPECT_TRUE(seen.insert(key).second) << "visited twice: " << key;
        EXPECT_EQ(value, P(key + 1));
    }
    EXPECT_EQ(seen.size(), 1000u);

    // Removing the entry just visited during the walk.
    pos = map.GetStartPosition();
    // GetNextAssoc has moved pos to the next entry before the removal, so the walk survives it.
    // The even keys are the multiples of 6, half of the 1000 entries.
    while (pos != nullptr) {
        WORD key = 0;
        void* value = nullptr;
        map.GetNextAssoc(pos, key, value);
        if (key % 2 == 0)
            map.RemoveKey(key);
    }
    EXPECT_EQ(map.GetCount(), 500);
    void* value = nullptr;
    EXPECT_FALSE(map.Lookup(6, value));
    EXPECT_TRUE(map.Lookup(9, value));

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(MfcMap, InitHashTableKeepsEntries)
{
    CMapStringToOb map;
    Item a(1);
    map.InitHashTable(101);
    EXPECT_EQ(map.GetHashTableSize(), 101u);
    map.SetAt("a", &a);
    // Resizing a map that has entries must place them anew, since a key's bucket depends on the
    // table size. "a" has to be found after going from 101 buckets to 7.
    map.InitHashTable(7);
    CObject* got = nullptr;
    EXPECT_TRUE(map.Lookup("a", got));
    EXPECT_EQ(got, &a);

    CMapPtrToWord words;
    words[&a] = 0xBEEF;
    WORD w = 0;
    EXPECT_TRUE(words.Lookup(&a, w));
    EXPECT_EQ(w, 0xBEEF);

    // The arguments are the key, how a key is passed, the value, and how a value is passed;
    // strings travel by reference here. The negative key checks that hashing copes with a sign.
    CMap<int, int, std::string, const std::string&> generic;
    generic[-5] = "minus five";
    std::string text;
    EXPECT_TRUE(generic.Lookup(-5, text));
    EXPECT_EQ(text, "minus five");
}
