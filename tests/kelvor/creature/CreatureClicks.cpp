// Clicks, Alt clicks and the pointer on a creature: selecting party members,
// the attack and talk orders, the orders of the action buttons' cursors, the
// aimed spells that fire on each click, and the pointer shown by mode.
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"

#include "kelvor/creature/CreatureAreaTest.h"

#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kEnemy = 255;
constexpr uint8_t kNeutral = 128;

class CreatureClicks : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        m_first = Party({40, 40});
        m_second = Party({80, 40});
        Game().m_fixedCharacterSlots[0] = m_first->GetId();
        Game().m_fixedCharacterSlots[1] = m_second->GetId();
        m_enemy = Other({200, 100}, kEnemy);
        m_neutral = Other({260, 100}, kNeutral);
    }
    void TearDown() override
    {
        delete m_app->m_pVtxCursor;
        m_app->m_pVtxCursor = nullptr;
        CreatureAreaTest::TearDown();
    }

    CGameSprite* Placed(POINT at, uint8_t allegiance)
    {
        CGameSprite* pCreature = NewCreature();
        pCreature->GetAIType().m_allegiance = allegiance;
        pCreature->AddToArea(m_area, at, 0, 0);
        pCreature->m_visibleCountdown = 10;
        return pCreature;
    }
    CGameSprite* Party(POINT at)
    {
        CGameSprite* pCreature = Placed(at, 2);
        MakePartyMember(pCreature);
        return pCreature;
    }
    CGameSprite* Other(POINT at, uint8_t allegiance) { return Placed(at, allegiance); }

    CSelectionGroup& Group() { return *Game().GetSelectionGroup(); }
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }
    void Select(CGameSprite* pCreature) { Game().SelectCharacter(pCreature->GetId(), 0); }
    static void Click(CGameSprite* pCreature) { pCreature->OnClicked(POINT{0, 0}); }

    // The insert-action orders queued so far with the action id, optionally
    // only those whose object selector names the target.
    int Orders(int16_t actionId, int32_t targetId = -1)
    {
        int n = 0;
        for (CMessageInsertAction* pMessage : QueuedOf<CMessageInsertAction>())
            if (pMessage->m_action.m_id == actionId &&
                (targetId == -1 || pMessage->m_action.m_selector2.m_instanceId == targetId))
                ++n;
        return n;
    }
    void CursorMode(int16_t mode, uint8_t kind)
    {
        Game().interactionMode = mode;
        Game().targetKind = kind;
        Game().m_actionButtons.m_highlightKind = 7;
    }

    // The aimed-spell projectiles standing in the area (they wait there,
    // hidden, for the caster's animation), in list order.
    std::vector<CProjectile*> AimedProjectiles()
    {
        m_area->RefreshObjectLists();
        std::vector<CProjectile*> found;
        CGameObjectRegistry& registry = Game().m_objectRegistry;
        for (CPtrList* pList : {&m_area->objectsFront, &m_area->objectsSorted, &m_area->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (registry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                if (dynamic_cast<CSpellVisualIcekn*>(pObject) != nullptr ||
                    dynamic_cast<CSpellVisualForce*>(pObject) != nullptr)
                    found.push_back(static_cast<CProjectile*>(pObject));
                registry.ReleaseShareFast(id);
            }
        return found;
    }

    CGameSprite* m_first = nullptr;
    CGameSprite* m_second = nullptr;
    CGameSprite* m_enemy = nullptr;
    CGameSprite* m_neutral = nullptr;
};

TEST_F(CreatureClicks, RepeatedClickOnAnEnemyOrdersOneAttackUntilAnotherOrder)
{
    Select(m_first);
    CGameSprite* pOther = Other({300, 150}, kEnemy);
    Click(m_enemy);
    Click(m_enemy);
    EXPECT_EQ(Orders(3, m_enemy->GetId()), 1);
    EXPECT_EQ(Game().targetObjectId, m_enemy->GetId());
    Click(pOther);
    Click(m_enemy);
    EXPECT_EQ(Orders(3, m_enemy->GetId()), 2);
    EXPECT_EQ(Orders(3, pOther->GetId()), 1);

    // A change of the group's members lets the same click order again.
    Group().m_changed = 1;
    Click(m_enemy);
    EXPECT_EQ(Orders(3, m_enemy->GetId()), 3);
}

TEST_F(CreatureClicks, ClickingPartyMembersSelects)
{
    Select(m_first);
    m_second->m_lastSoundSetEntry = -1;
    World().m_ctrlDown = 1;
    Click(m_second);
    EXPECT_TRUE(m_first->m_selected);
    EXPECT_TRUE(m_second->m_selected);
    EXPECT_EQ(m_second->m_lastSoundSetEntry, 20);

    World().m_ctrlDown = 0;
    m_first->m_lastSoundSetEntry = -1;
    Click(m_first);
    EXPECT_TRUE(m_first->m_selected);
    EXPECT_FALSE(m_second->m_selected);
    // It was selected before the click: no selection sound.
    EXPECT_EQ(m_first->m_lastSoundSetEntry, -1);
    EXPECT_EQ(Group().GetCount(), 1);
    EXPECT_EQ(Game().m_clickWord, 0);

    // Out of control: the click only forgets the last order target.
    m_second->m_outOfControl = TRUE;
    Game().targetObjectId = 99;
    Click(m_second);
    EXPECT_FALSE(m_second->m_selected);
    EXPECT_EQ(Game().targetObjectId, -1);
}

TEST_F(CreatureClicks, WithNobodySelectedAClickPlaysTheSelectionSound)
{
    for (CGameSprite* pCreature : {m_enemy, m_neutral}) {
        pCreature->m_lastSoundSetEntry = -1;
        Click(pCreature);
        EXPECT_EQ(pCreature->m_lastSoundSetEntry, 20);
    }
    EXPECT_EQ(Orders(3), 0);
    EXPECT_EQ(Orders(139), 0);
}

TEST_F(CreatureClicks, UnseenCreatureTakesThePlainObjectClick)
{
    m_neutral->m_visibleCountdown = 0;
    m_neutral->m_lastSoundSetEntry = -1;
    Click(m_neutral);
    m_neutral->OnClickedThrough(POINT{0, 0});
    EXPECT_EQ(m_neutral->m_lastSoundSetEntry, -1);

    m_neutral->m_visibleCountdown = 3;
    m_neutral->OnClickedThrough(POINT{0, 0});
    EXPECT_EQ(m_neutral->m_lastSoundSetEntry, 20);
}

TEST_F(CreatureClicks, ClickOnANeutralCreatureGivesTheTalkOrder)
{
    Select(m_second);
    // An attack order leaves the dialogue-pending word; the talk order
    // clears it.
    World().m_dialogPending = 1;
    Click(m_enemy);
    EXPECT_EQ(World().m_dialogPending, 1);
    Click(m_neutral);
    EXPECT_EQ(World().m_dialogPending, 0);
    std::vector<CMessageSetTalkWait*> waits = QueuedOf<CMessageSetTalkWait>();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0]->m_countdown, 150);
    EXPECT_EQ(waits[0]->m_objectId, m_second->GetId());
    EXPECT_EQ(waits[0]->m_targetId, m_neutral->GetId());
    // The talk goes to the protagonist, not to the selected member.
    std::vector<CMessageInsertAction*> orders;
    for (CMessageInsertAction* pOrder : QueuedOf<CMessageInsertAction>())
        if (pOrder->m_action.m_id == 139)
            orders.push_back(pOrder);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->m_targetId, m_first->GetId());

    // The talk cursor's order clears the word too.
    World().m_dialogPending = 1;
    CursorMode(2, 18);
    Click(m_neutral);
    EXPECT_EQ(World().m_dialogPending, 0);
    EXPECT_EQ(Orders(139), 2);
}

TEST_F(CreatureClicks, CursorClicksOrderOrKeepTheMode)
{
    Select(m_first);
    // Talk mode: clicking the protagonist keeps the mode.
    CursorMode(2, 18);
    Click(m_first);
    EXPECT_EQ(Game().interactionMode, 2);
    EXPECT_EQ(Orders(139), 0);

    // Attack cursor on the only selected member: nothing.
    CursorMode(2, 12);
    Click(m_first);
    EXPECT_EQ(Game().interactionMode, 2);
    // On an enemy: the attack and the mode reset.
    Click(m_enemy);
    EXPECT_EQ(Orders(3, m_enemy->GetId()), 1);
    EXPECT_EQ(Game().interactionMode, 0);
    EXPECT_EQ(Game().m_actionButtons.m_highlightKind, 100);

    // Use on a creature.
    CursorMode(2, 40);
    Click(m_neutral);
    EXPECT_EQ(Orders(25, m_neutral->GetId()), 1);

    // A cursor kind mode 2 does not list: no order, only the reset.
    const size_t before = m_app->m_cMessageQueue.m_list.GetCount();
    CursorMode(2, 77);
    Click(m_neutral);
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), before);
    EXPECT_EQ(Game().interactionMode, 0);
    EXPECT_EQ(Game().m_actionButtons.m_highlightKind, 100);

    // Mode 1 picks a point: no order and the mode stays.
    CursorMode(1, 20);
    Click(m_enemy);
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), before);
    EXPECT_EQ(Game().interactionMode, 1);

    // Mode 3: action 87 for every member.
    CursorMode(3, 255);
    Click(m_enemy);
    EXPECT_EQ(Orders(87, m_enemy->GetId()), 1);
    EXPECT_EQ(Game().interactionMode, 0);
}

TEST_F(CreatureClicks, AimedSpellFiresOneProjectilePerCharge)
{
    Select(m_first);
    m_first->m_castSpellId = 2207;
    m_first->m_castCounter = 3;
    m_first->m_pendingButton.m_key.m_type = 1;
    m_first->m_pendingButton.m_key.m_resRef = CResourceName("SPWI207");
    for (int click = 1; click <= 3; ++click) {
        CursorMode(2, 20);
        Click(m_enemy);
        EXPECT_EQ(m_first->m_castCounter, 3 - click);
        ASSERT_EQ(AimedProjectiles().size(), static_cast<size_t>(click));
        // Charges left keep the mode for the next click; the last one ends it.
        EXPECT_EQ(Game().interactionMode, click < 3 ? 2 : 0);
    }
    // Each knife waits, hidden and still, for the caster's throw.
    for (CProjectile* pProjectile : AimedProjectiles()) {
        auto* pKnife = dynamic_cast<CSpellVisualIcekn*>(pProjectile);
        ASSERT_NE(pKnife, nullptr);
        EXPECT_EQ(pKnife->m_cell, CResourceName("S025PROJ"));
        EXPECT_EQ(pKnife->launchAtOnce, 0);
        EXPECT_EQ(pKnife->m_visible, 0);
        EXPECT_EQ(pKnife->m_speed, 0);
        EXPECT_EQ(pKnife->m_sourceId, m_first->GetId());
        EXPECT_EQ(pKnife->m_targetId, m_enemy->GetId());
        EXPECT_EQ(pKnife->m_destination.x, 200);
        EXPECT_EQ(pKnife->m_destination.y, 100);
        EXPECT_EQ(pKnife->GetArea(), m_area);
    }
    EXPECT_EQ(m_first->m_orderGiven, 0);

    // No charge left: the chosen ability is used on the creature.
    CursorMode(2, 20);
    Click(m_enemy);
    EXPECT_EQ(AimedProjectiles().size(), 3u);
    ASSERT_EQ(m_first->m_actionQueue.GetCount(), 1);
    EXPECT_EQ(m_first->m_actionQueue.GetHead()->m_id, 31);
    EXPECT_EQ(m_first->m_actionQueue.GetHead()->m_selector2.m_instanceId, m_enemy->GetId());
    EXPECT_EQ(Game().interactionMode, 0);
}

// A thrower of the leader's waiting for a pick takes the clicked creature,
// before any aimed spell, and the picking goes on; with no pick awaited the
// click is the aimed spell's.
TEST_F(CreatureClicks, AWaitingThrowerTakesTheClickedCreatureAsItsPick)
{
    Select(m_first);
    m_first->m_castSpellId = 2207;
    m_first->m_castCounter = 2;
    m_first->m_pendingButton.m_key.m_type = 1;
    m_first->m_pendingButton.m_key.m_resRef = CResourceName("SPWI207");
    m_first->m_pickedTarget = -1;
    CursorMode(2, 20);
    Click(m_enemy);
    EXPECT_EQ(m_first->m_pickedTarget, m_enemy->GetId() + 1);
    EXPECT_EQ(m_first->m_castCounter, 2);
    EXPECT_TRUE(AimedProjectiles().empty());
    EXPECT_EQ(Game().interactionMode, 2);
    // A pick not yet taken up is not overwritten: the aimed spell fires.
    Click(m_enemy);
    EXPECT_EQ(m_first->m_castCounter, 1);
    EXPECT_EQ(AimedProjectiles().size(), 1u);
}

TEST_F(CreatureClicks, AimedSpellsAndTheirProjectiles)
{
    struct Case {
        int32_t spell;
        bool knife;             // else a force missile, unless no projectile
        bool projectile;
        int16_t directionCount;
        int32_t mirror;
    };
    const Case cases[] = {
        {2207, true, true, 16, 1},
        {2405, false, true, 16, 1},
        {2410, false, true, 1, 0},
        {2113, false, false, 0, 0},
    };
    Select(m_first);
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spell);
        m_first->m_castSpellId = c.spell;
        m_first->m_castCounter = 2;
        CursorMode(2, 255);
        Click(m_neutral);
        const std::vector<CProjectile*> projectiles = AimedProjectiles();
        if (!c.projectile) {
            EXPECT_EQ(projectiles.size(), before);
            EXPECT_EQ(m_first->m_castCounter, m_neutral->GetId() + 1);
            continue;
        }
        ASSERT_EQ(projectiles.size(), before + 1);
        ++before;
        // The new one is the one not seen before: the only one of its kind
        // and settings aimed so far.
        CProjectileCell* pMade = nullptr;
        for (CProjectile* pProjectile : projectiles) {
            auto* pCell = static_cast<CProjectileCell*>(pProjectile);
            const bool knife = dynamic_cast<CSpellVisualIcekn*>(pProjectile) != nullptr;
            if (knife == c.knife && pCell->m_directionCount == c.directionCount && pCell->m_mirrorFlag == c.mirror)
                pMade = pCell;
        }
        ASSERT_NE(pMade, nullptr);
        if (auto* pForce = dynamic_cast<CSpellVisualForce*>(pMade))
            EXPECT_EQ(pForce->applyAtFire, 0);
        EXPECT_EQ(pMade->m_visible, 0);
        EXPECT_EQ(pMade->m_targetId, m_neutral->GetId());
        EXPECT_EQ(m_first->m_castCounter, 1);
    }
}

// The pointer resting on a creature for the overhead-text delay shows its
// overhead text, on every call from then on, as one text.
TEST_F(CreatureClicks, ThePointerRestingOnACreatureShowsItsOverheadText)
{
    m_app->m_pVtxCursor = new CVtxCursor;
    Game().m_visibleAreaIndex = m_area->areaSlot;
    Game().m_options.m_tooltips = 30;
    m_neutral->m_name = "Sage";
    const auto texts = [&] {
        std::vector<CFloatMessage*> found;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            found.push_back(m_area->floatingTexts.GetNext(pos));
        return found;
    };
    m_neutral->SetCursor(29);
    EXPECT_TRUE(texts().empty());
    m_neutral->SetCursor(30);
    m_neutral->SetCursor(45);
    const std::vector<CFloatMessage*> shown = texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->GetText(), CString("Sage"));
    EXPECT_EQ(shown[0]->GetObjectId(), m_neutral->GetId());

    // A creature the party cannot see keeps the plain object's pointer and
    // shows nothing.
    m_enemy->m_visibleCountdown = 0;
    m_enemy->SetCursor(100);
    EXPECT_EQ(texts().size(), 1u);
}

TEST_F(CreatureClicks, PointerByModeAndCursor)
{
    m_app->m_pVtxCursor = new CVtxCursor;
    CVtxCursor& cursor = *m_app->m_pVtxCursor;
    const auto pointer = [&](CGameSprite* pCreature) {
        pCreature->SetCursor(0);
        return cursor.m_nCurrentPointer;
    };
    const auto dimmed = [&] {
        return cursor.GetPointerImage()->m_imageState.GetTintColor() == CVtxCursor::DimmedTint;
    };

    // Nobody selected: the plain pointer everywhere.
    EXPECT_EQ(pointer(m_enemy), 0);
    EXPECT_EQ(pointer(m_neutral), 0);
    Select(m_first);
    EXPECT_EQ(pointer(m_enemy), 12);
    EXPECT_EQ(pointer(m_neutral), 18);
    EXPECT_EQ(pointer(m_second), 0);

    CursorMode(1, 255);
    EXPECT_EQ(pointer(m_enemy), 20);
    CursorMode(3, 255);
    EXPECT_EQ(pointer(m_enemy), 16);

    CursorMode(2, 12);
    EXPECT_EQ(pointer(m_first), 12);
    EXPECT_TRUE(dimmed());
    EXPECT_EQ(pointer(m_enemy), 12);
    EXPECT_FALSE(dimmed());
    CursorMode(2, 18);
    EXPECT_EQ(pointer(m_second), 18);
    EXPECT_TRUE(dimmed());
    CursorMode(2, 36);
    EXPECT_EQ(pointer(m_neutral), 40);
    EXPECT_FALSE(dimmed());
    EXPECT_EQ(pointer(m_first), 40);
    EXPECT_TRUE(dimmed());
}

} // namespace
