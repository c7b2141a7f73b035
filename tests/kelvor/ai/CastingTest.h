// A game for the creature's casting and item-use actions: an area with an
// open search map of 40 by 40 cells, creatures placed in it that face where
// a test says and count their animation's extra frames, and a tick that runs
// the creature's executor the way its action runner does (the casting
// counter steps before the handler, the action's ticks after it).
#pragma once

#include "ai/ObjCreatureAI.h"
#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "message/CMessage.h"

#include "kelvor/area/PathSearchTest.h"
#include "kelvor/object/ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <cstring>
#include <string>
#include <vector>

// An animation type that counts the frames it is stepped.
class FrameCountingAnimation : public CGameAnimationType {
public:
    void NextFrame() override { ++frames; }
    int frames = 0;
};

class CastingTest : public ScriptObjectTest {
protected:
    // The spells and items a suite uses: (name with extension, bytes).
    virtual std::vector<std::pair<std::string, std::string>> GameFiles() = 0;

    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        // Time runs: with the clock standing, every effect a cast hands out
        // would run the state-change pass at once and rebuild the statistics
        // the tests set by hand.
        m_game->m_clock.m_running = 1;
        for (const auto& file : GameFiles())
            m_dir.WriteFile("override/" + file.first, file.second);
        InstallFiles("bmp", {{"CASTSR", pathtest::SearchBitmap(std::vector<std::string>(40, std::string(40, '.')))}});
        m_area->searchMap.Load(m_area.get(), "CASTSR");
        // The whole area explored and in sight, for the sight tests that
        // look at the fog of war.
        CVisibility& fog = m_area->visibility;
        if (fog.cells == nullptr) {
            m_area->viewport.worldWidth = 40 * 16;
            m_area->viewport.worldHeight = 40 * 12;
            fog.Init(m_area.get());
        }
        std::memset(fog.cells, 0xFF, static_cast<size_t>(fog.width) * fog.height);
    }

    // A creature at a point (area pixels; cells are 16 by 12) in the area.
    CGameSprite& NewCreature(POINT point, uint8_t personalSpace = 3)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->GetDerivedStats().m_level1 = 5;
        pCreature->m_typeAI.m_allegiance = 2;
        delete pCreature->GetAnimation().m_animationType;
        auto* pAnimation = new FrameCountingAnimation;
        pAnimation->m_personalSpace = personalSpace;
        pCreature->GetAnimation().m_animationType = pAnimation;
        pCreature->m_sequence = 0;
        pCreature->AddToArea(m_area.get(), point, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    static int Frames(CGameSprite& creature)
    {
        return static_cast<FrameCountingAnimation*>(creature.GetAnimation().m_animationType)->frames;
    }
    static void Face(CGameSprite& creature, POINT point) { creature.m_direction = creature.GetDirectionTo(point); }

    // Makes the action current: aimed at the object, or at the point.
    static void Start(CGameSprite& creature, CScriptAction action, const CGameObject* target)
    {
        if (target != nullptr)
            action.m_selector2 = Bound(*target);
        creature.SetCurrentAction(action);
    }
    // One pass of the runner over the current action; the handler's result.
    static int16_t Tick(CGameSprite& creature)
    {
        if (creature.m_castTicks >= 0) {
            ++creature.m_castTicks;
            if (creature.m_castTicks >= 51 && creature.m_castCounting == 0)
                creature.m_castTicks = -1;
        }
        const int16_t nResult = creature.ExecuteAction();
        ++creature.m_actionTicks;
        creature.m_castInterrupted = 0;
        return nResult;
    }
    // Ticks until the handler answers -1 or -2 (at most limit ticks); the
    // ticks it took, with the final result in result.
    static int TicksToEnd(CGameSprite& creature, int16_t& result, int limit = 200)
    {
        for (int n = 1; n <= limit; ++n) {
            result = Tick(creature);
            if (result == -1 || result == -2)
                return n;
        }
        result = 0;
        return -1;
    }

    // The effects queued in add-effect messages, as (opcode, target id).
    std::vector<std::pair<uint16_t, int32_t>> QueuedEffects()
    {
        std::vector<std::pair<uint16_t, int32_t>> out;
        for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
            out.emplace_back(pMessage->m_pEffect->opcode, pMessage->m_targetId);
        return out;
    }
};
