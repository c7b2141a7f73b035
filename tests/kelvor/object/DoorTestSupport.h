// A game for the door and tiled-object tests: the area "AR0100" loaded from
// an area file (its tile map has the doors "DOOR01" and "TILED01"), a world
// screen that records the texts shown over objects, party creatures made on
// demand, and the messages the objects queue.
#pragma once

#include "kelvor/area/AreaFileTest.h"

#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "message/CMessage.h"
#include "object/CGameDoor.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptAction.h"

#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/CreatureWriter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The texts shown over objects, by owner and colour.
class RecordingWorld : public CZvVtxScreenWorld {
public:
    struct Shown {
        int32_t id;
        std::string text;
        DWORD colour;
    };
    void ShowObjectText(int32_t nOwnerId, const CString& sText, DWORD nColor) override
    {
        shown.push_back({nOwnerId, std::string(static_cast<LPCSTR>(sText)), nColor});
    }
    std::vector<Shown> shown;
};

class DoorTest : public AreaFileTest {
protected:
    // Strings of the talk table that a locked door shows.
    static constexpr uint32_t kKeyMissing = 19309;
    static constexpr uint32_t kNoKey = 43166;

    void SetUp() override
    {
        // The door sounds, written before the override folder is indexed.
        const std::string wave = fixtures::RiffWaveWriter()
                                     .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                     .AddChunk("data", std::string(64, '\0'))
                                     .Bytes();
        m_dir.WriteFile("override/DOOROPEN.WAV", wave);
        m_dir.WriteFile("override/DOORSHUT.WAV", wave);
        AreaFileTest::SetUp();
        m_world = std::make_unique<RecordingWorld>();
        m_app->m_pScreenWorld = m_world.get();
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        m_app->m_pScreenWorld = nullptr;
        AreaFileTest::TearDown();
        m_world.reset();
    }

    // A talk table whose strings are empty except the two of locked doors.
    void InstallLockTexts()
    {
        fixtures::TalkTableWriter tlk;
        for (uint32_t n = 0; n <= kNoKey; ++n)
            tlk.AddEntry(n == kKeyMissing ? "key missing" : n == kNoKey ? "no key" : "");
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }

    // A door with two states: closed box (100, 100)-(140, 130) with a
    // four-corner outline, open box (60, 100)-(80, 160), closed cells
    // (7, 9) and (8, 9), open cell (4, 10), use points (120, 150) and
    // (120, 80).
    static fixtures::AreaFileWriter::Door TestDoor(bool open = false)
    {
        fixtures::AreaFileWriter::Door d;
        d.name = "Door1";
        d.tileName = "DOOR01";
        d.flags = open ? 0 : 1;
        d.closedBox = {100, 100, 140, 130};
        d.openBox = {60, 100, 80, 160};
        d.closedOutline = {{100, 100}, {140, 100}, {140, 130}, {100, 130}};
        d.openOutline = {{60, 100}, {80, 100}, {80, 160}, {60, 160}};
        d.closedCells = {{7, 9}, {8, 9}};
        d.openCells = {{4, 10}};
        d.usePoints[0] = {120, 150};
        d.usePoints[1] = {120, 80};
        d.openSound = "DOOROPEN";
        d.closeSound = "DOORSHUT";
        return d;
    }
    CGameDoor& LoadDoor(const fixtures::AreaFileWriter::Door& door)
    {
        fixtures::AreaFileWriter w;
        w.doors.push_back(door);
        m_pArea = &Load(w.Bytes());
        auto doors = Objects<CGameDoor>(*m_pArea, CGameObject::TYPE_DOOR);
        EXPECT_EQ(doors.size(), 1u);
        return *doors.at(0);
    }

    bool Blocked(int32_t x, int32_t y)
    {
        return (m_pArea->searchMap.cellFlags[y * m_pArea->searchMap.width + x] & CSearchBitmap::DoorBit) != 0;
    }

    // A creature in the area at the point, with a selector naming it.
    CGameSprite& NewCreature(POINT at)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->m_typeAI = CAIObjectType(2, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return *pCreature;
    }
    // A party member; the first one made is the protagonist (slot 0).
    CGameSprite& NewMember(POINT at, bool selected = true)
    {
        CGameSprite& member = NewCreature(at);
        const int16_t slot = m_game->m_partyCount;
        m_game->m_partyIds[m_game->m_partyCount++] = member.GetId();
        m_game->m_fixedCharacterSlots[slot] = member.GetId();
        if (selected)
            m_game->GetSelectionGroup()->AddMember(&member);
        return member;
    }
    static void GiveItem(CGameSprite& creature, const char* name)
    {
        creature.m_equipment.m_items[15] = new CItem(CResourceName(name), 1, 0, 0, 0, 0);
    }

    // The queued messages of one class.
    template <class M>
    std::vector<M*> Queued()
    {
        std::vector<M*> found;
        auto& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            if (M* pMessage = dynamic_cast<M*>(static_cast<CMessage*>(list.GetNext(pos))))
                found.push_back(pMessage);
        }
        return found;
    }
    // The ids of the object's pending triggers, in order, without the
    // trigger 54 that every scriptable object starts with.
    static std::vector<int16_t> Triggers(CGameAIBase& object)
    {
        std::vector<int16_t> ids;
        for (POSITION pos = object.m_pendingTriggers.GetHeadPosition(); pos != nullptr;) {
            const int16_t id = object.m_pendingTriggers.GetNext(pos)->m_id;
            if (id != 54)
                ids.push_back(id);
        }
        return ids;
    }
    // The actions handed to creatures, in order.
    std::vector<CScriptAction> Handed()
    {
        std::vector<CScriptAction> actions;
        for (CMessageInsertAction* pMessage : Queued<CMessageInsertAction>())
            actions.push_back(pMessage->m_action);
        return actions;
    }
    CGameVariable* Global(const char* name)
    {
        CGameVariable* pVariable = m_game->GetVariables()->FindVariable(name);
        if (pVariable == nullptr) {
            CGameVariable variable;
            variable.SetName(name);
            EXPECT_TRUE(m_game->GetVariables()->AddVariable(variable));
            pVariable = m_game->GetVariables()->FindVariable(name);
        }
        return pVariable;
    }

    std::unique_ptr<RecordingWorld> m_world;
    CGameArea* m_pArea = nullptr;
};
