// The object selector: its "OB" text block, matching, regions, resolution
// of names and special cases against a calling object, and the searches.
#include "script/CAIObjectType.h"

#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"

#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/PathSearchTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The block WriteText makes of the empty selector: fourteen zeros, a region of four -1 that stands
// for no region, and an empty name between the two "OB" marks. In reading, the ninth number is the
// alignment and the special cases come after it.
const std::string B = "OB\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"\"OB\n";

// WriteText fills a CString; it is turned into a std::string before the local goes, so a test can
// compare and search the block by value.
std::string Text(const CAIObjectType& selector)
{
    CString text;
    selector.WriteText(text);
    return static_cast<LPCSTR>(text);
}

// Takes the block without its "OB" marks, which WriteText adds, so a round trip compares
// Text(Read(x)) with "OB\n" + x + "OB\n". The selector starts from its defaults, and these remain
// wherever the text changes nothing.
CAIObjectType Read(const char* content)
{
    CAIObjectType selector;
    selector.ReadText(content);
    return selector;
}

TEST(AIObjectTypeText, ReadsRegionsNamesAndShortBlocks)
{
    const CAIObjectType empty = Read("0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"\"");
    EXPECT_TRUE(empty == CAIObjectType::EMPTY);
    EXPECT_EQ(empty.m_regionKind, CAIObjectType::REGION_NONE);
    EXPECT_EQ(Text(CAIObjectType::EMPTY), B);

    // A -1 in fourth place makes the region a circle: x 10, y 30, radius 5. The y is kept
    // stretched by 4/3, so 30 is held as 40, while x and the radius stay as written. The text has
    // no place for an id, so the selector stays unbound at -1.
    const CAIObjectType guard = Read("2 0 0 0 0 0 0 0 0 0 0 0 0 0 [10.30.5.-1] \"Guard\"");
    EXPECT_EQ(guard.m_allegiance, 2);
    EXPECT_EQ(guard.m_regionKind, CAIObjectType::REGION_CIRCLE);
    EXPECT_EQ(guard.m_circle[0], 10);
    EXPECT_EQ(guard.m_circle[1], 40);
    EXPECT_EQ(guard.m_circle[2], 5);
    EXPECT_EQ(std::string(guard.m_name), "Guard");
    EXPECT_EQ(guard.m_instanceId, -1);
    EXPECT_EQ(Text(guard), "OB\n2 0 0 0 0 0 0 0 0 0 0 0 0 0 [10.30.5.-1] \"Guard\"OB\n");

    // Four real numbers make a rectangle. Only top and bottom are stretched: 30 becomes 40 and 60
    // becomes 80.
    const CAIObjectType rect = Read("0 0 0 0 0 0 0 0 0 0 0 0 0 0 [0.30.100.60] \"\"");
    EXPECT_EQ(rect.m_regionKind, CAIObjectType::REGION_RECT);
    EXPECT_EQ(rect.m_rectangle.left, 0);
    EXPECT_EQ(rect.m_rectangle.top, 40);
    EXPECT_EQ(rect.m_rectangle.right, 100);
    EXPECT_EQ(rect.m_rectangle.bottom, 80);

    // Normalised, and written back with the exact inverse of the reading.
    const CAIObjectType flipped = Read("0 0 0 0 0 0 0 0 0 0 0 0 0 0 [20.15.5.3] \"\"");
    // The corners come in the wrong order, 20.15 before 5.3, and are swapped on both axes. Top is
    // 3 * 4 / 3 = 4 and bottom 15 * 4 / 3 = 20; writing turns them back into 3 and 15, so the text
    // comes out in sorted order.
    EXPECT_EQ(flipped.m_rectangle.left, 5);
    EXPECT_EQ(flipped.m_rectangle.top, 4);
    EXPECT_EQ(flipped.m_rectangle.right, 20);
    EXPECT_EQ(flipped.m_rectangle.bottom, 20);
    EXPECT_NE(Text(flipped).find("[5.3.20.15] "), std::string::npos);

    // Nine numbers: the scan stops at the bracket; special cases 0, no region.
    CAIObjectType nine;
    // Values planted before the reading show which fields a short block resets and which it
    // leaves: the 7 has to go, the name has to stay.
    nine.m_specialCases[2] = 7;
    nine.m_name = "Kept";
    nine.ReadText("1 2 3 4 5 6 7 8 9 [10.30.5.-1] \"\"");
    EXPECT_EQ(nine.m_alignment, 9);
    EXPECT_EQ(nine.m_specialCases[2], 0);
    EXPECT_EQ(nine.m_regionKind, CAIObjectType::REGION_NONE);
    EXPECT_EQ(std::string(nine.m_name), "Kept");   // an empty name leaves the name
    // Values above a byte keep their low 8 bits; a missing closing quote
    // takes the name to the end.
    const CAIObjectType wide = Read("257 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"Open");
    // 257 is 0x101, so its low byte is 1.
    EXPECT_EQ(wide.m_allegiance, 1);
    EXPECT_EQ(std::string(wide.m_name), "Open");
}

// Every region y value a reading can give writes back as the text it came
// from (the old s x 3 / 4 lost two values in three).
TEST(AIObjectTypeText, RegionYValuesSurviveReadAndWrite)
{
    // Values that are no multiple of 3 are the hard ones. A y of 1 stretches to 1 1/3 and is no
    // whole number; held as 1, a plain 1 * 3 / 4 would write 0. The writing therefore has to round
    // so that it undoes the reading.
    for (int y = -50; y <= 50; ++y) {
        const std::string block = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 [1." + std::to_string(y) + ".3.-1] \"\"";
        const CAIObjectType circle = Read(block.c_str());
        if (y < 0)
            continue;   // a negative centre is no region
        EXPECT_EQ(Text(circle), "OB\n" + block + "OB\n") << y;
        // The bottom lies 60 below the top, so sorting the corners cannot swap them and the text
        // must come back unchanged.
        const std::string rectBlock = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 [0." + std::to_string(y) + ".9." +
                                      std::to_string(y + 60) + "] \"\"";
        EXPECT_EQ(Text(Read(rectBlock.c_str())), "OB\n" + rectBlock + "OB\n") << y;
    }
}

TEST(AIObjectTypeMatch, AllegianceGroupsAndAlignmentNibbles)
{
    // A wanted allegiance and the range of object allegiances it must accept, both ends included.
    struct Case {
        uint8_t wanted;
        int low;
        int high;
    };
    // These four values are limits of groups, not exact values: 30 and 199 accept everything up to
    // themselves, 31 and 200 everything from themselves up. The inner loop tries all 256
    // allegiances, so both sides of each limit are checked, such as 30 against 31 for the wanted
    // value 31.
    for (const Case& c : {Case{30, 0, 30}, Case{31, 31, 255}, Case{199, 0, 199}, Case{200, 200, 255}}) {
        for (int a = 0; a <= 255; ++a) {
            CAIObjectType object(static_cast<uint8_t>(a));
            object.m_instanceId = 5;
            const bool inside = a >= c.low && a <= c.high;
            EXPECT_EQ(object.MatchSelector(CAIObjectType(c.wanted), FALSE, FALSE) != 0, inside)
                << int(c.wanted) << " " << a;
        }
    }
    // The two halves of the alignment byte are matched apart, and a zero half in the selector
    // accepts any value there. So 0x20 fits the sixteen values 0x20 to 0x2F, and 2 fits 0x02, 0x12
    // and so on up to 0xF2.
    for (int al = 0; al <= 255; ++al) {
        CAIObjectType object(1, 0, 0, 0, 0, 0, static_cast<uint8_t>(al), 5);
        EXPECT_EQ(object.MatchSelector(CAIObjectType(0, 0, 0, 0, 0, 0, 0x20), FALSE, FALSE) != 0,
                  al >= 0x20 && al <= 0x2F) << al;
        EXPECT_EQ(object.MatchSelector(CAIObjectType(0, 0, 0, 0, 0, 0, 2), FALSE, FALSE) != 0, (al & 0x0F) == 2)
            << al;
    }
}

TEST(AIObjectTypeMatch, UnsetObjectsBoundSelectorsAndNames)
{
    // An object not yet set up fails even the empty selector. The second argument lets it through,
    // and the third, when also TRUE, shuts it out again.
    CAIObjectType fresh(CAIObjectType::UNSET);
    EXPECT_FALSE(fresh.MatchSelector(CAIObjectType::EMPTY, FALSE, FALSE));
    EXPECT_TRUE(fresh.MatchSelector(CAIObjectType::EMPTY, TRUE, FALSE));
    EXPECT_FALSE(fresh.MatchSelector(CAIObjectType::EMPTY, TRUE, TRUE));

    // The arguments are the allegiance, five more class fields, the alignment, the id 77, and two
    // last class fields that follow the id.
    CAIObjectType guard(40, 1, 2, 3, 4, 1, 0x11, 77, 5, 6);
    guard.m_name = "Guard";
    EXPECT_TRUE(guard.MatchSelector(CAIObjectType::EMPTY, FALSE, FALSE));
    CAIObjectType bound(CAIObjectType::EMPTY);
    bound.m_instanceId = 12;
    // The selector's id 12 is not the guard's 77, and without a name that decides it. Once the
    // name fits, regardless of case, the differing id no longer counts.
    EXPECT_FALSE(guard.MatchSelector(bound, FALSE, FALSE));
    bound.m_name = "gUARD";
    EXPECT_TRUE(guard.MatchSelector(bound, FALSE, FALSE));   // same name, another id
    CAIObjectType named(CAIObjectType::EMPTY);
    named.m_name = "Other";
    EXPECT_FALSE(guard.MatchSelector(named, FALSE, FALSE));
    // Each classification field: 0 or equal.
    EXPECT_TRUE(guard.MatchSelector(CAIObjectType(40, 1, 2, 3, 4, 1, 0x11, -1, 5, 6), FALSE, FALSE));
    // The last field is 7 where the guard has 6. One field that is neither 0 nor equal is enough
    // to fail, though the rest of the selector is open.
    EXPECT_FALSE(guard.MatchSelector(CAIObjectType(0, 0, 0, 0, 0, 0, 0, -1, 0, 7), FALSE, FALSE));
    EXPECT_FALSE(guard.MatchSelector(CAIObjectType(0, 0, 0, 9), FALSE, FALSE));
    // NOTHING fits only NOTHING.
    EXPECT_TRUE(CAIObjectType::NOTHING.MatchSelector(CAIObjectType::NOTHING, FALSE, FALSE));
    EXPECT_FALSE(CAIObjectType::NOTHING.MatchSelector(CAIObjectType::EMPTY, FALSE, FALSE));
}

TEST(AIObjectTypeMatch, RegionsEnemiesAndSpecialCases)
{
    CAIObjectType circle;
    circle.SetCircle(POINT{10, 40});
    // Before a radius is set the circle holds its centre, and the point beside it is already
    // outside.
    EXPECT_TRUE(circle.IsPointInRegion(POINT{10, 40}));
    EXPECT_FALSE(circle.IsPointInRegion(POINT{11, 40}));
    circle.SetRadius(5);
    // The point is 3 across and 4 down from the centre, exactly 5 away, so the edge itself counts
    // as inside. The next point, 4 and 4 away, is about 5.7 from the centre.
    EXPECT_TRUE(circle.IsPointInRegion(POINT{13, 44}));
    EXPECT_FALSE(circle.IsPointInRegion(POINT{14, 44}));
    CAIObjectType rect;
    rect.SetRect(RECT{0, 40, 100, 80});
    // Left and top edges belong to the rectangle, right and bottom do not: x 100 and y 80 are
    // already outside.
    EXPECT_TRUE(rect.IsPointInRegion(POINT{0, 40}));
    EXPECT_FALSE(rect.IsPointInRegion(POINT{100, 40}));
    EXPECT_FALSE(rect.IsPointInRegion(POINT{50, 80}));
    // A selector without a region accepts a point wherever it is, even at negative coordinates.
    EXPECT_TRUE(CAIObjectType::EMPTY.IsPointInRegion(POINT{-5, -5}));

    // The two hostile sides are the groups up to 30 and from 200 up. 31 lies between them and has
    // no enemy. GetEnemySelector answers with the limit of the other side, 200 or 30, which
    // MatchSelector then takes as the whole group.
    EXPECT_TRUE(CAIObjectType(30).IsEnemyOf(CAIObjectType(200)));
    EXPECT_FALSE(CAIObjectType(31).IsEnemyOf(CAIObjectType(200)));
    EXPECT_EQ(CAIObjectType(2).GetEnemySelector().m_allegiance, 200);
    EXPECT_EQ(CAIObjectType(255).GetEnemySelector().m_allegiance, 30);

    // Copies take the region values of their kind only.
    CAIObjectType copy(circle);
    EXPECT_EQ(copy.m_circle[2], 5);
    EXPECT_TRUE(copy.IsIdentical(circle));
    EXPECT_FALSE(copy.IsIdentical(rect));

    const uint8_t chain[5] = {1, 12, 0, 0, 0};
    CAIObjectType withCases(0, 0, 0, 0, 0, 0, 0, -1, chain, "N", 0, 0);
    EXPECT_EQ(withCases.GetSpecialCase(1), 12);
    // The chain has five places, 0 to 4. Asking for place 5 ends the process with code 3; the
    // death test catches this in a process of its own, so the lines below still run.
    EXPECT_EXIT(withCases.GetSpecialCase(5), ::testing::ExitedWithCode(3), "CAIObjectType special case error.");

    BYTE* packed = nullptr;
    DWORD size = 0;
    // Marshal allocates the block and sets both pointer and size; the caller owns the block and
    // frees it with delete[] at the end of the test.
    withCases.Marshal(packed, size);
    CAIObjectType unpacked;
    unpacked.Unmarshal(packed, size);
    EXPECT_TRUE(unpacked.IsIdentical(withCases));
    EXPECT_EQ(std::string(unpacked.m_name), "N");
    CAIObjectType untouched;
    // A block one byte short is refused as a whole: no field is taken over, and the selector is
    // still equal to the empty one.
    untouched.Unmarshal(packed, size - 1);
    EXPECT_TRUE(untouched.IsIdentical(CAIObjectType::EMPTY));
    delete[] packed;
}

// Resolution against objects registered in a game.
class AIObjectTypeResolve : public OverrideFolderTest {
protected:
    // The caller's allegiance 100 lies between the hostile sides on purpose of the enemy cases
    // below: it is neither up to 30 nor from 200 up.
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_area = std::make_unique<CGameArea>(0);
        m_caller = Add(100, "");
    }
    void TearDown() override
    {
        // The area goes while the game is still there, and the application's pointer is cleared
        // before the game it points to is destroyed.
        m_area.reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // A registered scriptable object of that allegiance and script name.
    CGameAIBase* Add(uint8_t allegiance, const char* name)
    {
        auto* object = new CGameAIBase;
        CAIObjectType own(allegiance);
        own.m_name = name;
        object->m_typeAI = own;
        // Slots 0 to 10 start as NOTHING, so a special case that reads one of them finds no object
        // until a test fills the slot; the slots after them start as EMPTY.
        for (int i = 0; i < CGameAIBase::RECORDED_OBJECT_COUNT; ++i)
            object->m_recordedObjects[i] = i <= 10 ? CAIObjectType::NOTHING : CAIObjectType::EMPTY;
        int32_t id = -1;
        // The registry writes the new id through the pointer. It is copied into the object
        // afterwards, so GetId gives the id under which the registry knows it. The tests keep only
        // a borrowed pointer and do not delete the object.
        EXPECT_EQ(m_game->m_objectRegistry.Add(&id, object, INFINITE), CGameObjectRegistry::kDone);
        object->m_id = id;
        return object;
    }
    // Builds an unbound selector whose other class fields are open. Kinds are followed from left
    // to right, at most five fit, and unused places stay 0. An empty list with a name gives a
    // selector that is resolved by its name alone.
    static CAIObjectType Chain(std::initializer_list<uint8_t> kinds, const char* name = "")
    {
        uint8_t cases[5] = {};
        int i = 0;
        for (uint8_t kind : kinds)
            cases[i++] = kind;
        return CAIObjectType(0, 0, 0, 0, 0, 0, 0, -1, cases, name, 0, 0);
    }
    // Enters an object under a script name as a variable whose integer value is the object's id,
    // the form in which both the area's and the game's name table hold it.
    void Name(CVariableHash& table, const char* name, int32_t id)
    {
        CGameVariable entry;
        entry.SetName(name);
        entry.m_intValue = id;
        table.AddVariable(entry);
    }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CGameArea> m_area;
    CGameAIBase* m_caller = nullptr;
};

TEST_F(AIObjectTypeResolve, SpecialCasesFollowTheCaller)
{
    // Kind 1 is the caller itself: the selector takes over its id and its allegiance.
    CAIObjectType myself = Chain({1});
    myself.Resolve(m_caller);
    EXPECT_EQ(myself.m_instanceId, m_caller->GetId());
    EXPECT_EQ(myself.m_allegiance, 100);

    // Recorded slot 0 still NOTHING: NOTHING.
    CAIObjectType attacker = Chain({10});
    attacker.Resolve(m_caller);
    EXPECT_TRUE(attacker == CAIObjectType::NOTHING);

    // Recorded slot 0 bound to another object: that object.
    CGameAIBase* other = Add(7, "");
    // Kind 10 reads recorded slot 0 of the object reached so far, here the caller, so filling the
    // slot changes what the same chain resolves to.
    m_caller->m_recordedObjects[0] = other->GetAIType();
    CAIObjectType found = Chain({10});
    found.Resolve(m_caller);
    EXPECT_EQ(found.m_instanceId, other->GetId());
    EXPECT_EQ(found.m_allegiance, 7);

    // A bound selector keeps its special cases unresolved.
    CAIObjectType bound = Chain({10, 1});
    // Slot 0 is filled by now, so a chain that ran would replace 4242 with the id of a registered
    // object. That the id and the first kind both survive shows that the chain was not followed.
    bound.m_instanceId = 4242;
    bound.Resolve(m_caller);
    EXPECT_EQ(bound.m_instanceId, 4242);
    EXPECT_EQ(bound.m_specialCases[0], 10);

    // Nearest enemy after "myself" of allegiance 100 fails.
    CAIObjectType enemyOfMe = Chain({1, 12});
    enemyOfMe.Resolve(m_caller);
    EXPECT_TRUE(enemyOfMe == CAIObjectType::NOTHING);

    // Kinds without a meaning give the caller's own selector.
    CAIObjectType odd = Chain({3});
    odd.Resolve(m_caller);
    EXPECT_EQ(odd.m_allegiance, 100);
    // Compared with the id inside the caller's stored selector, not with GetId as for kind 1
    // above: the stored selector is handed over as it stands.
    EXPECT_EQ(odd.m_instanceId, m_caller->m_typeAI.m_instanceId);

    // A plain selector is left as it is.
    CAIObjectType plain(30);
    plain.Resolve(m_caller);
    EXPECT_TRUE(plain == CAIObjectType(30));
}

TEST_F(AIObjectTypeResolve, NamesAreFoundInAreaGameAndParty)
{
    CGameAIBase* inArea = Add(5, "Guard");
    CGameAIBase* inGame = Add(6, "Keeper");
    CGameAIBase* member = Add(2, "Hero");
    CGameAIBase* target = Add(9, "");
    m_area->nameTable.Clear();
    Name(m_area->nameTable, "GUARD", inArea->GetId());
    // Each name is known in one place only: "Guard" in the area's table, "Keeper" in the game's.
    // "Hero" is in neither and can be found only through the party's ids and the member's own
    // script name.
    Name(m_game->m_objectNameTable, "KEEPER", inGame->GetId());
    m_game->m_partyIds[0] = member->GetId();
    m_game->m_partyCount = 1;
    // The area's table is reached through the caller, so the caller has to stand in the area for
    // "Guard" to be found.
    m_caller->m_pArea = m_area.get();

    const std::pair<const char*, CGameAIBase*> cases[] = {{"guard", inArea}, {"Keeper", inGame}, {"hero", member}};
    for (const auto& [name, object] : cases) {
        CAIObjectType selector = Chain({}, name);
        selector.Resolve(m_caller);
        EXPECT_EQ(selector.m_instanceId, object->GetId()) << name;
        // The selector's name is turned to capitals on the way, which is why "guard" meets the
        // entry "GUARD".
        CString upper = name;
        upper.MakeUpper();
        EXPECT_EQ(std::string(selector.m_name), std::string(upper)) << name;
    }
    CAIObjectType unknown = Chain({}, "Nobody");
    unknown.Resolve(m_caller);
    EXPECT_TRUE(unknown == CAIObjectType::NOTHING);

    // A chain after a name starts at the named object.
    inArea->m_recordedObjects[0] = target->GetAIType();
    CAIObjectType chained = Chain({10}, "Guard");
    chained.Resolve(m_caller);
    EXPECT_EQ(chained.m_instanceId, target->GetId());

    // Party slot 1 (kind 2 and 21) is the member.
    for (uint8_t kind : {uint8_t{2}, uint8_t{21}, uint8_t{27}}) {
        CAIObjectType party = Chain({kind});
        party.Resolve(m_caller);
        EXPECT_EQ(party.m_instanceId, member->GetId()) << int(kind);
    }
    // Kind 21 is the first party slot and 22 the second; with one member in the party the second
    // slot gives NOTHING.
    CAIObjectType secondSlot = Chain({22});
    secondSlot.Resolve(m_caller);
    EXPECT_TRUE(secondSlot == CAIObjectType::NOTHING);
    // TearDown destroys the area before the game, so the caller must not keep a pointer to it.
    m_caller->m_pArea = nullptr;
}

TEST_F(AIObjectTypeResolve, FindObjectHoldsOnlyMatchingObjects)
{
    CGameAIBase* other = Add(7, "");
    CAIObjectType bound(CAIObjectType::EMPTY);
    bound.m_instanceId = other->GetId();
    // A bound selector is looked up by its id, which works although the caller stands in no area.
    // The type asked for may be the object's own or a more general one, but not another kind such
    // as a door.
    EXPECT_EQ(bound.FindObject(m_caller, FALSE), other);
    EXPECT_EQ(bound.FindObjectOfType(m_caller, CGameObject::TYPE_AIBASE, FALSE), other);
    EXPECT_EQ(bound.FindObjectOfType(m_caller, CGameObject::TYPE_OBJECT, FALSE), other);
    EXPECT_EQ(bound.FindObjectOfType(m_caller, CGameObject::TYPE_DOOR, FALSE), nullptr);
    // The id leads to the object, but its allegiance is 7 and not 8: what is found by id must
    // still match the rest of the selector.
    CAIObjectType wrong(8);
    wrong.m_instanceId = other->GetId();
    EXPECT_EQ(wrong.FindObject(m_caller, FALSE), nullptr);
    EXPECT_EQ(CAIObjectType::NOTHING.FindObject(m_caller, TRUE), nullptr);
    // Unbound, for a caller in no area: none.
    EXPECT_EQ(CAIObjectType(7).FindObject(m_caller, TRUE), nullptr);
    // This find holds the object exclusively, so it has to be given back with ReleaseDeny, not
    // with the release of a shared hold.
    EXPECT_EQ(bound.FindObjectDeny(m_caller), other);
    m_game->m_objectRegistry.ReleaseDeny(other->GetId(), CGameObjectRegistry::kGameThread);
}

// The searches of unbound selectors in an area: a 40 x 40 cell map with a
// wall down column 10, everything explored and seen.
class AIObjectTypeSearch : public AIObjectTypeResolve {
protected:
    void SetUp() override
    {
        AIObjectTypeResolve::SetUp();
        // 640 / 40 = 16 and 480 / 40 = 12, so a cell covers 16 x 12 points and the wall in column
        // 10 spans x 160 to 175, between the caller at x 100 and anything at x 200.
        std::vector<std::string> rows(40, std::string(40, '.'));
        for (std::string& row : rows)
            row[10] = '0';
        InstallFiles("bmp", {{"TESTSR", pathtest::SearchBitmap(rows)}});
        m_area->game = m_game.get();
        m_area->viewport.worldWidth = 640;
        m_area->viewport.worldHeight = 480;
        m_area->searchMap.Load(m_area.get(), "TESTSR");
        m_area->visibility.Init(m_area.get());
        m_area->visibility.sightRange = 14;
        // A visibility cell is 32 points square, which gives 20 x 15 cells; the steps of 32 set
        // each of them once.
        for (int32_t y = 0; y < 480; y += 32)
            for (int32_t x = 0; x < 640; x += 32)
                *m_area->visibility.CellAt(x / 32, y / 32) = 0x81;
        Place(m_caller, {100, 100});
    }
    void TearDown() override
    {
        // The placed objects point to the area, so they are removed while it still exists; the
        // base TearDown destroys the area first.
        m_game->m_objectRegistry.Clear();
        AIObjectTypeResolve::TearDown();
    }
    void Place(CGameObject* object, POINT at, uint8_t listType = CGameArea::LIST_SORTED)
    {
        object->m_pArea = m_area.get();
        object->m_pos = at;
        // Has to name the list the object is added to, because MoveCallerTo reads it to know which
        // list to take the caller out of.
        object->m_listType = listType;
        m_area->AddObject(object->GetId(), listType);
        m_area->RefreshObjectLists();
    }
    CGameAIBase* AddAt(uint8_t allegiance, POINT at, uint8_t listType = CGameArea::LIST_SORTED)
    {
        CGameAIBase* object = Add(allegiance, "");
        Place(object, at, listType);
        return object;
    }
    // The object found, given back at once.
    CGameObject* Found(const CAIObjectType& selector, BOOL fallback = FALSE)
    {
        // FindObject leaves a shared hold on what it finds. Giving it back here leaves the object
        // free for a later exclusive find in the same test; the pointer then serves only for
        // comparing.
        CGameObject* object = selector.FindObject(m_caller, fallback);
        if (object != nullptr)
            m_game->m_objectRegistry.ReleaseShare(object->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
        return object;
    }
    void MoveCallerTo(uint8_t listType)
    {
        CPtrList& from = m_caller->m_listType == CGameArea::LIST_SORTED ? m_area->objectsSorted : m_area->objectsBack;
        // The removal needs the old list type and position, so it comes before Place overwrites
        // the type. The position is cleared because it no longer belongs to any list.
        from.RemoveAt(m_caller->m_listPosition);
        m_caller->m_listPosition = nullptr;
        Place(m_caller, m_caller->m_pos, listType);
    }
};

TEST_F(AIObjectTypeSearch, TheNearestObjectTheCallerCanSee)
{
    CGameAIBase* behindWall = AddAt(7, {200, 100});   // 100 away, across the wall
    // The distance stretches y like the regions do: 90 down counts as 90 * 4 / 3 = 120. The object
    // behind the wall is nearer at 100, so finding this one shows that sight is tested before
    // nearness decides.
    CGameAIBase* open = AddAt(7, {100, 190});         // 120 away
    EXPECT_EQ(Found(CAIObjectType(7)), open);
    EXPECT_EQ(Found(CAIObjectType(8)), nullptr);

    // Outside the sorted list the caller searches around its point without
    // the sight test.
    MoveCallerTo(CGameArea::LIST_BACK);
    EXPECT_EQ(Found(CAIObjectType(7)), behindWall);
    // The exclusive find asks for sight there.
    CGameObject* denied = CAIObjectType(7).FindObjectDeny(m_caller);
    EXPECT_EQ(denied, open);
    m_game->m_objectRegistry.ReleaseDeny(open->GetId(), CGameObjectRegistry::kGameThread);
}

TEST_F(AIObjectTypeSearch, RegionsSearchAroundTheirOwnCentre)
{
    CGameAIBase* farAway = AddAt(7, {500, 400});   // beyond the caller's sight
    AddAt(7, {120, 110});
    CAIObjectType circle(7);
    // Region y values are in the stretched scale, so the object's 400 is given as 400 * 4 / 3 =
    // 533. The object is found although the caller cannot see that far, and the one close to the
    // caller is left out.
    circle.SetCircle({500, 400 * 4 / 3});
    circle.SetRadius(10);
    EXPECT_EQ(Found(circle), farAway);
    circle.SetCircle({300, 400 * 4 / 3});
    circle.SetRadius(10);
    EXPECT_EQ(Found(circle), nullptr);

    // A rectangle partly outside the area is clamped to it first.
    CAIObjectType rect(7);
    // In area points this reaches from y 375 to 600 and from x 450 to 900, past the area's 640 x
    // 480. What is left after clamping still holds the object at (500, 400).
    rect.SetRect({450, 500, 900, 800});
    EXPECT_EQ(Found(rect), farAway);
    rect.SetRect({-50, -50, 50, 50});
    EXPECT_EQ(Found(rect), nullptr);
}

TEST_F(AIObjectTypeSearch, TheFallbackLooksInTheBackList)
{
    CGameAIBase* lying = AddAt(7, {100, 150}, CGameArea::LIST_BACK);
    // The object is only 50 points below the caller with no wall between, so it is missed purely
    // because the plain search stays in the sorted list.
    EXPECT_EQ(Found(CAIObjectType(7)), nullptr);
    EXPECT_EQ(Found(CAIObjectType(7), TRUE), lying);
}

TEST_F(AIObjectTypeSearch, TheNearestEnemyOfTheScriptsAllegiance)
{
    AddAt(30, {120, 110});
    CGameAIBase* enemy = AddAt(200, {150, 200});
    // Without a step before it, kind 12 does not start from the caller's allegiance 100: the
    // object of 30 is nearer and is passed over for the one of 200.
    CAIObjectType nearest = Chain({12});
    nearest.Resolve(m_caller);
    EXPECT_EQ(nearest.m_instanceId, enemy->GetId());
    // After "myself" (allegiance 100) there is no enemy side.
    CAIObjectType mine = Chain({1, 12});
    mine.Resolve(m_caller);
    EXPECT_TRUE(mine == CAIObjectType::NOTHING);
}

} // namespace
