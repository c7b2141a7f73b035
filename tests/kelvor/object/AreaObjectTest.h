// A loaded area with a world screen, a pointer and creatures for the tests
// of the area objects (containers, trigger regions): party members and
// strangers standing at points, the selection group, the queued messages
// and a display mode in memory to draw into.
#pragma once

#include "kelvor/area/AreaFileTest.h"

#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/CreatureWriter.h"
#include "game/CSelectionGroup.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"

#include <string>

class AreaObjectTest : public AreaFileTest {
protected:
    static constexpr DWORD kWhite = 0xFFFFFF;

    void SetUp() override
    {
        AreaFileTest::SetUp();
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
        for (const char* name : {"DIALOG_WITH_DOORS", "DIALOG_ONE_SIDED", story::kMazeVisited, story::kStoryCounter})
            SetGlobal(name, 0);
    }
    void TearDown() override
    {
        // The test owns its areas; the game state must not delete them.
        for (CGameArea*& pSlot : m_game->m_areaSlots)
            pSlot = nullptr;
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_cMessageQueue.RemoveAll();
        AreaFileTest::TearDown();
    }

    void SetGlobal(const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        m_game->m_globalVariables.AddVariable(variable);
    }
    int32_t Global(const char* name)
    {
        CGameVariable* pVariable = m_game->m_globalVariables.FindVariable(name);
        return pVariable != nullptr ? pVariable->m_intValue : -1;
    }
    // A creature standing at a point of the area; a party member (in the
    // next character slot) and selected when asked.
    CGameSprite& Creature(POINT at, bool partyMember, bool selected = false)
    {
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(pCreature, nullptr);
        // An identity of its own: the start identity is invisible to queries.
        pCreature->m_typeAI = CAIObjectType(partyMember ? 2 : 128);
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        if (partyMember) {
            m_game->m_fixedCharacterSlots[m_game->m_partyCount] = pCreature->GetId();
            m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
        }
        if (selected)
            m_game->selectionGroup.AddMember(pCreature);
        return *pCreature;
    }
    // The letters of the queued messages, in order.
    std::string Queued()
    {
        std::string letters;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            letters += static_cast<char>(m_app->m_cMessageQueue.m_list.GetNext(pos)->GetMsgSubType());
        return letters;
    }
    // The queued message of a letter (the first), or null.
    template <class T>
    T* QueuedMessage(char letter)
    {
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            if (pMessage->GetMsgSubType() == static_cast<uint8_t>(letter))
                return static_cast<T*>(pMessage);
        }
        return nullptr;
    }
    // The ids of the pending triggers of an object, in order.
    static std::vector<int16_t> Triggers(CGameAIBase& object)
    {
        std::vector<int16_t> ids;
        for (POSITION pos = object.m_pendingTriggers.GetHeadPosition(); pos != nullptr;)
            ids.push_back(object.m_pendingTriggers.GetNext(pos)->m_id);
        return ids;
    }
    bool IsRegistered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        m_game->m_objectRegistry.ReleaseShareFast(id);
        return true;
    }
    CPendingDialogRecord& PendingDialog() { return m_app->m_pScreenWorld->m_pendingDialog; }

    // Draws into a white back buffer of 320 x 240 that shows the area from
    // its top-left corner, every cell explored and in sight.
    void PrepareDrawing()
    {
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill(m_mode.ToPixel(kWhite));
        m_pArea->viewport.displayMode = &m_mode;
        m_pArea->viewport.viewRect = {0, 0, 320, 240};
        m_pArea->viewport.SetViewPosition(0, 0, TRUE);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                if (uint8_t* pCell = m_pArea->visibility.CellAt(x, y))
                    *pCell = CVisibility::ExploredBit | 1;
    }
    // The pixel of the back buffer as 0x00RRGGBB.
    DWORD PixelAt(int x, int y) { return m_mode.Pixel(x, y) & 0xFFFFFF; }
    // Whether the pixel is the white background tinted with the outline
    // colour (each channel within the tint's rounding of 2).
    bool TintedWith(int x, int y, COLORREF colour)
    {
        const DWORD pixel = PixelAt(x, y);
        for (int shift = 0; shift < 24; shift += 8) {
            const int got = static_cast<int>((pixel >> shift) & 0xFF);
            const int want = static_cast<int>((colour >> shift) & 0xFF);
            if (got > want || got + 2 < want)
                return false;
        }
        return true;
    }

    CGameArea* m_pArea = nullptr;
    dravektest::ImageMode m_mode{32, 320, 240};
};
