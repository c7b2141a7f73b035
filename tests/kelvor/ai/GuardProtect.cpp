// Guarding a point (27) and protecting an object (87): the weapon check,
// the walk back to the post, the rings of reach around the guard (struck,
// approached, left alone), the distance kept from the protected object and
// the choice between the object's attacker and the guard's own. A strike
// shows as a new attack round turned towards the enemy, an approach as a
// path request; the path-search thread never runs.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "crt/Crt.h"
#include "game/CItem.h"
#include "message/CMessage.h"

#include "fixtures/GameFormatWriter.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using creaturetest::TestAnimationType;

// What one tick of a guard did.
enum class Did { Nothing, Struck, Approached };

// A 40 x 30 map (640 x 360 pixels) of open ground.
class GuardProtectTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        m_dir.WriteFile("override/STICK.itm", WeaponItemFile(1));
        m_dir.WriteFile("override/DARTS.itm", WeaponItemFile(2));
        m_dir.WriteFile("override/SLING.itm", WeaponItemFile(4));
        m_dir.WriteFile("override/WAND.itm", WeaponItemFile(1, 5, 3));
        const std::vector<std::string> rows(kMapCellsY, std::string(kMapCellsX, '.'));
        InstallFiles("bmp", {{"GUARDSR", pathtest::SearchBitmap(rows)}});
        m_area->searchMap.Load(m_area, "GUARDSR");
    }
    void TearDown() override
    {
        DropQueued();
        for (CGameSprite* pCreature : m_creatures) {
            while (!pCreature->m_actionQueue.IsEmpty())
                delete pCreature->m_actionQueue.RemoveHead();
            for (CItem*& pItem : pCreature->m_equipment.m_items) {
                delete pItem;
                pItem = nullptr;
            }
        }
        CreatureAreaTest::TearDown();
    }

    // A creature in the area's sorted object list, the whole area seen.
    CGameSprite* NewListed(POINT at, uint8_t nAllegiance, uint8_t nPersonalSpace = 3)
    {
        CGameSprite* pCreature = NewCreature();
        static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType)->m_personalSpace = nPersonalSpace;
        pCreature->m_typeAI = CAIObjectType(nAllegiance, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        pCreature->m_scheduleActive = TRUE;
        SeeWholeArea(*m_area);
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    // A guard of action 27 at its post with the radius in pixels, idle.
    CGameSprite* NewGuard(POINT at, POINT post, int32_t nRadius, const char* szWeapon = "STICK")
    {
        CGameSprite* pGuard = NewListed(at, 128);
        if (szWeapon != nullptr)
            Arm(pGuard, szWeapon);
        pGuard->m_curAction = CScriptAction(kActionGuardPoint, post, nRadius, 0);
        pGuard->m_attackStep = -2;
        return pGuard;
    }
    // A protector of action 87 with the radius in pixels.
    CGameSprite* NewProtector(POINT at, const CGameObject& protectedObject, int32_t nRadius,
                              uint8_t nPersonalSpace = 3)
    {
        CGameSprite* pGuard = NewListed(at, 128, nPersonalSpace);
        Arm(pGuard, "STICK");
        pGuard->m_curAction = CScriptAction(kActionProtectObject, Bound(protectedObject), nRadius, 0, 0);
        pGuard->m_attackStep = -2;
        return pGuard;
    }

    static std::vector<CScriptAction> Queue(CGameSprite* pCreature)
    {
        std::vector<CScriptAction> actions;
        for (POSITION pos = pCreature->m_actionQueue.GetHeadPosition(); pos != nullptr;)
            actions.push_back(*pCreature->m_actionQueue.GetNext(pos));
        return actions;
    }
    // The queue holds the walk to the post and then the guard action again.
    static void ExpectWalkBack(CGameSprite* pGuard, const POINT& post)
    {
        const std::vector<CScriptAction> queue = Queue(pGuard);
        ASSERT_EQ(queue.size(), 2u);
        EXPECT_EQ(queue[0].m_id, kActionMoveToPoint);
        EXPECT_EQ(queue[0].m_point.x, post.x);
        EXPECT_EQ(queue[0].m_point.y, post.y);
        EXPECT_EQ(queue[0].m_int1, 0);
        EXPECT_EQ(queue[0].m_int2, -1);
        EXPECT_EQ(queue[0].m_int3, 1);
        EXPECT_EQ(queue[1].m_id, kActionGuardPoint);
        EXPECT_EQ(queue[1].m_point.x, post.x);
        EXPECT_EQ(queue[1].m_int1, pGuard->m_curAction.m_int1);
    }
    // What the guard's tick did: a strike turns it towards the enemy and
    // starts a round, an approach asks for a path.
    Did WhatItDid(CGameSprite* pGuard, CGameSprite* pEnemy)
    {
        std::vector<CMessageTurnTowards*> turns = QueuedOf<CMessageTurnTowards>();
        if (pGuard->m_attackStep != -2) {
            EXPECT_EQ(turns.size(), 1u);
            if (pEnemy != nullptr && !turns.empty()) {
                EXPECT_EQ(turns[0]->m_point.x, pEnemy->m_pos.x);
                EXPECT_EQ(turns[0]->m_point.y, pEnemy->m_pos.y);
            }
            return Did::Struck;
        }
        EXPECT_TRUE(turns.empty());
        return pGuard->m_pathRequest != nullptr ? Did::Approached : Did::Nothing;
    }
    // Takes every creature out of the area (which deletes it and its items,
    // and leaves its path request to the queue), so that the next case
    // starts alone in it.
    void ClearArea()
    {
        for (CGameSprite* pCreature : m_creatures)
            pCreature->RemoveFromArea();
        m_creatures.clear();
        DropQueued();
        m_area->RefreshObjectLists();
        m_app->m_cMessageQueue.RemoveAll();
    }
    void DropQueued()
    {
        pathtest::DropQueuedRequests(Game(), m_creatures);
    }

    std::vector<CGameSprite*> m_creatures;
};

// ---- Guarding a point ----

// The weapon check comes first: with nothing in hand the guard takes up a
// melee weapon and waits; a launcher or a spent charged item leaves it
// standing. None of them walks back, though each stands far from its post.
TEST_F(GuardProtectTest, AGuardWithoutAUsableWeaponStandsEvenFarFromItsPost)
{
    struct Case {
        const char* what;
        const char* weapon; // null: none
        int16_t uses;
        int16_t result;
    };
    const Case cases[] = {
        {"no weapon", nullptr, 1, kRunning},
        {"launcher", "SLING", 1, kRunning},
        {"spent charges", "WAND", 0, kRunning},
        {"charges left", "WAND", 1, kDone},
        {"melee weapon", "STICK", 1, kDone},
    };
    int32_t nRow = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const POINT post = Centre(30, nRow);
        CGameSprite* pGuard = NewGuard(Centre(5, nRow), post, 32, nullptr);
        nRow += 3;
        if (c.weapon != nullptr)
            Arm(pGuard, c.weapon, c.uses);
        EXPECT_EQ(pGuard->GuardPoint(), c.result);
        if (c.result == kDone)
            ExpectWalkBack(pGuard, post);
        else
            EXPECT_TRUE(Queue(pGuard).empty());
        if (c.weapon == nullptr)
            EXPECT_EQ(pGuard->m_equipment.m_selectedWeapon, CGameSpriteEquipment::SLOT_DEFAULT_WEAPON);
    }
}

// Farther than r cells from the post (squared cell distance) the guard walks
// back whatever is near; within r but more than 2 cells (Chebyshev) away
// with no enemy in sight it walks back too; within 2 cells it stands.
TEST_F(GuardProtectTest, AGuardWalksBackToItsPostWhenFarOrIdleAwayFromIt)
{
    struct Case {
        const char* what;
        int32_t dx, dy;   // cells from the post
        bool enemyNext;   // an enemy in the next cell
        int16_t result;
    };
    // r = 4 cells.
    const Case cases[] = {
        {"5 cells away, enemy next to it", 5, 0, true, kDone},
        {"3 and 3 cells away (18 > 16), enemy next to it", 3, 3, true, kDone},
        {"3 cells away, no enemy", 3, 0, false, kDone},
        {"2 and 2 cells away, no enemy", 2, 2, false, kRunning},
        {"on its post, no enemy", 0, 0, false, kRunning},
    };
    int32_t nRow = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearArea();
        const POINT post = Centre(10, nRow);
        CGameSprite* pGuard = NewGuard(Centre(10 + c.dx, nRow + c.dy), post, 64);
        if (c.enemyNext)
            NewListed(Centre(11 + c.dx, nRow + c.dy), 255);
        nRow += 5;
        EXPECT_EQ(pGuard->GuardPoint(), c.result);
        if (c.result == kDone)
            ExpectWalkBack(pGuard, post);
        else
            EXPECT_TRUE(Queue(pGuard).empty());
        EXPECT_EQ(pGuard->m_attackStep, -2);
    }
}

// Around a guard on its post (r = 3, melee range 1, size term 1): an enemy
// within 3 cells is struck, one within 6 approached, one farther left
// alone. The melee reach counts a diagonal like a straight line; a missile
// weapon's reach is round.
TEST_F(GuardProtectTest, AGuardStrikesApproachesOrIgnoresByItsRingsOfReach)
{
    struct Case {
        const char* what;
        const char* weapon;
        int32_t dx, dy;
        Did did;
    };
    const Case cases[] = {
        {"melee, 3 cells", "STICK", 3, 0, Did::Struck},
        {"melee, 3 and 3 cells", "STICK", 3, 3, Did::Struck},
        {"melee, 5 cells", "STICK", 5, 0, Did::Approached},
        {"melee, 6 and 6 cells", "STICK", 6, 6, Did::Approached},
        {"melee, 7 cells", "STICK", 7, 0, Did::Nothing},
        {"missile, 3 cells", "DARTS", 3, 0, Did::Struck},
        {"missile, 3 and 3 cells (18 > 9)", "DARTS", 3, 3, Did::Approached},
        {"missile, 5 and 4 cells (41 > 36)", "DARTS", 5, 4, Did::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearArea();
        const POINT post = Centre(10, 10);
        CGameSprite* pGuard = NewGuard(post, post, 48, c.weapon);
        CGameSprite* pEnemy = NewListed(Centre(10 + c.dx, 10 + c.dy), 255);
        const int16_t nResult = pGuard->GuardPoint();
        if (c.did != Did::Struck)
            EXPECT_EQ(nResult, kRunning);
        EXPECT_EQ(WhatItDid(pGuard, pEnemy), c.did);
        EXPECT_TRUE(Queue(pGuard).empty());
    }
}

// ---- Protecting an object ----

TEST_F(GuardProtectTest, ProtectingNothingFails)
{
    CGameSprite* pWard = NewListed(Centre(20, 20), 128);
    CGameSprite* pGuard = NewProtector(Centre(10, 10), *pWard, 0);
    EXPECT_EQ(pGuard->ProtectObject(nullptr), kFailed);
}

// With nobody to fight the guard keeps within min(r, 6) cells (Chebyshev)
// of the protected object; int1 0 means no radius, so 6.
TEST_F(GuardProtectTest, AProtectorWithNobodyToFightKeepsNearTheObject)
{
    struct Case {
        const char* what;
        int32_t radius;  // pixels
        int32_t dx, dy;  // cells from the object
        Did did;
    };
    const Case cases[] = {
        {"no radius, 6 and 6 cells", 0, 6, 6, Did::Nothing},
        {"no radius, 7 cells", 0, 7, 0, Did::Approached},
        {"r 3, 3 cells", 48, 3, 0, Did::Nothing},
        {"r 3, 4 cells", 48, 0, 4, Did::Approached},
        {"r 10, 7 cells", 160, 7, 0, Did::Approached},
    };
    int32_t nRow = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pWard = NewListed(Centre(5, nRow), 128);
        CGameSprite* pGuard = NewProtector(Centre(5 + c.dx, nRow + c.dy), *pWard, c.radius);
        nRow += 5;
        EXPECT_EQ(pGuard->ProtectObject(pWard), kRunning);
        EXPECT_EQ(WhatItDid(pGuard, nullptr), c.did);
    }
}

// Whom the protector fights: the object's last attacker or its own, by its
// alignment when both exist. An object never attacked (the nobody
// selector) or with the invalid selector leaves only the guard's own
// attacker; the guard itself is never fought.
TEST_F(GuardProtectTest, AProtectorFightsTheObjectsAttackerOrItsOwn)
{
    enum Who { None, Theirs, Own, Self };
    struct Case {
        const char* what;
        Who theirs;       // P's recorded attacker
        bool theirsInvalid;
        Who own;          // the guard's recorded attacker
        uint8_t alignment;
        Who fought;
    };
    const Case cases[] = {
        {"object never attacked, own attacker", None, false, Own, 0x11, Own},
        {"object's selector invalid, own attacker", None, true, Own, 0x11, Own},
        {"object never attacked, no own attacker", None, false, None, 0x11, None},
        {"object attacked, no own attacker", Theirs, false, None, 0x13, Theirs},
        {"both, defends the object", Theirs, false, Own, 0x11, Theirs},
        {"both, defends the object (0x21)", Theirs, false, Own, 0x21, Theirs},
        {"both, defends itself (0x13)", Theirs, false, Own, 0x13, Own},
        {"both, defends itself (0x33)", Theirs, false, Own, 0x33, Own},
        {"own attacker is the guard itself", None, false, Self, 0x11, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearArea();
        CGameSprite* pWard = NewListed(Centre(10, 10), 128);
        CGameSprite* pGuard = NewProtector(Centre(12, 10), *pWard, 0);
        pGuard->m_typeAI.m_alignment = c.alignment;
        // Both in reach and neither where the guard faces, so that a strike
        // shows by the turn towards its enemy.
        CGameSprite* pTheirs = NewListed(Centre(10, 8), 255);
        CGameSprite* pOwn = NewListed(Centre(14, 10), 255);
        pWard->m_recordedObjects[0] =
            c.theirs == Theirs ? Bound(*pTheirs) : c.theirsInvalid ? CAIObjectType::UNSET : CAIObjectType::NOTHING;
        pGuard->m_recordedObjects[0] =
            c.own == Own ? Bound(*pOwn) : c.own == Self ? Bound(*pGuard) : CAIObjectType::NOTHING;
        pGuard->ProtectObject(pWard);
        CGameSprite* pExpected = c.fought == Theirs ? pTheirs : c.fought == Own ? pOwn : nullptr;
        EXPECT_EQ(WhatItDid(pGuard, pExpected), pExpected != nullptr ? Did::Struck : Did::Nothing);
    }
}

// Alignments 0x12, 0x22 and 0x32 draw between the two attackers each tick.
TEST_F(GuardProtectTest, AnUndecidedProtectorSwitchesBetweenTheAttackers)
{
    CGameSprite* pWard = NewListed(Centre(10, 10), 128);
    CGameSprite* pTheirs = NewListed(Centre(10, 8), 255);
    CGameSprite* pOwn = NewListed(Centre(14, 10), 255);
    pWard->m_recordedObjects[0] = Bound(*pTheirs);
    for (uint8_t nAlignment : {0x12, 0x22, 0x32}) {
        SCOPED_TRACE(nAlignment);
        CGameSprite* pGuard = NewProtector(Centre(12, 10), *pWard, 0);
        pGuard->m_typeAI.m_alignment = nAlignment;
        pGuard->m_recordedObjects[0] = Bound(*pOwn);
        bool bFoughtTheirs = false;
        bool bFoughtOwn = false;
        crt::srand(5);
        for (int tick = 0; tick < 40 && !(bFoughtTheirs && bFoughtOwn); ++tick) {
            m_app->m_cMessageQueue.RemoveAll();
            pGuard->m_attackStep = -2;
            pGuard->ProtectObject(pWard);
            const std::vector<CMessageTurnTowards*> turns = QueuedOf<CMessageTurnTowards>();
            ASSERT_FALSE(turns.empty());
            bFoughtTheirs = bFoughtTheirs || turns.back()->m_point.y == pTheirs->m_pos.y;
            bFoughtOwn = bFoughtOwn || turns.back()->m_point.x == pOwn->m_pos.x;
        }
        EXPECT_TRUE(bFoughtTheirs);
        EXPECT_TRUE(bFoughtOwn);
    }
}

// Two small creatures (personal space 1) have a size term of 0, not the
// 255 a byte would hold: an enemy 10 cells off is approached, not struck.
TEST_F(GuardProtectTest, SmallCreaturesReachOnlyAsFarAsTheirWeapon)
{
    CGameSprite* pWard = NewListed(Centre(10, 10), 128);
    CGameSprite* pGuard = NewProtector(Centre(10, 12), *pWard, 0, 1);
    CGameSprite* pEnemy = NewListed(Centre(20, 12), 255, 1);
    pGuard->m_recordedObjects[0] = Bound(*pEnemy);
    EXPECT_EQ(pGuard->ProtectObject(pWard), kRunning);
    EXPECT_EQ(WhatItDid(pGuard, pEnemy), Did::Approached);

    CGameSprite* pNear = NewListed(Centre(12, 12), 255, 1);
    pGuard->m_recordedObjects[0] = Bound(*pNear);
    pGuard->ProtectObject(pWard);
    EXPECT_EQ(WhatItDid(pGuard, pNear), Did::Struck);
}

// Through the executor: action 87 receives the object its second selector
// names (an object gone gives -2), action 27 guards from its point.
TEST_F(GuardProtectTest, TheExecutorHandsTheProtectedObjectOver)
{
    CGameSprite* pWard = NewListed(Centre(5, 5), 128);
    CGameSprite* pGuard = NewProtector(Centre(15, 5), *pWard, 0);
    EXPECT_EQ(pGuard->ExecuteAction(), kRunning);
    EXPECT_EQ(WhatItDid(pGuard, nullptr), Did::Approached);

    CGameSprite* pOrphan = NewListed(Centre(15, 15), 128);
    pOrphan->m_curAction = CScriptAction(kActionProtectObject, CAIObjectType(0, 0, 0, 0, 0, 0, 0, 99999), 0, 0, 0);
    EXPECT_EQ(pOrphan->ExecuteAction(), kFailed);

    const POINT post = Centre(30, 25);
    CGameSprite* pSentry = NewGuard(Centre(30, 15), post, 32);
    EXPECT_EQ(pSentry->ExecuteAction(), kDone);
    ExpectWalkBack(pSentry, post);
}

} // namespace
