// A game for the actions that change creatures: fighters and thieves in the
// experience table, a talk table with the statistic names and a few
// remarks, a world screen that records its message-panel lines, and
// creatures placed in the visible area with base-record accessors.
#pragma once

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "util/ByteOrder.h"

#include "ScriptObjectTest.h"

#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/CreatureWriter.h"

#include <cstring>
#include <string>
#include <vector>

// Records the message panel's lines instead of showing them.
struct PanelRecordingScreen : CZvVtxScreenWorld {
    struct Line {
        std::string name;
        std::string text;
        DWORD nameColor;
        DWORD textColor;
    };
    POSITION DisplayDialogText(const CString& sName, const CString& sText, DWORD nNameColor, DWORD nTextColor,
                               int32_t, uint8_t) override
    {
        lines.push_back({static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sText), nNameColor, nTextColor});
        return nullptr;
    }
    // Stands for the panel's text area, which is never reached.
    void SetPanelShown(bool shown)
    {
        m_messageText = shown ? reinterpret_cast<CUIControlTextArea*>(&placeholder) : nullptr;
    }
    std::vector<Line> lines;
    int placeholder = 0;
};

class CreatureActionTest : public ScriptObjectTest {
protected:
    // Talk-table lines the tests read.
    static constexpr DWORD kArmorClassName = 34242;
    static constexpr DWORD kStrengthName = 34236;
    static constexpr DWORD kWeakerRemark = 66292;     // category 58, anyone
    static constexpr DWORD kTrainingRemark = 34913;   // category 9, the protagonist
    static constexpr DWORD kLastRemark = 68466;       // the remark table's last line

    // Fighters need (level - 1) x 1000 experience, thieves (level - 1) x 800.
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        std::vector<std::string> columns, fighter, thief;
        for (int i = 1; i <= 20; ++i) {
            columns.push_back(std::to_string(i));
            fighter.push_back(std::to_string((i - 1) * 1000));
            thief.push_back(std::to_string((i - 1) * 800));
        }
        return {{"XPLEVEL.2da",
                 fixtures::TwoDaWriter("0").Columns(columns).Row("FIGHTER", fighter).Row("THIEF", thief).Text()}};
    }

    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        delete m_app->m_pScreenWorld;
        m_screen = new PanelRecordingScreen;
        m_screen->SetPanelShown(true);
        m_app->m_pScreenWorld = m_screen;
        m_game->m_clock.m_gameTime = 1000;
        InstallTalkTable();
    }

    // The talk table reaches the last remark line; it is written once for
    // the whole suite and only read by the tests.
    static void SetUpTestSuite()
    {
        s_talkFolder = new fixtures::TempFolder;
        fixtures::TalkTableWriter tlk;
        for (DWORD i = 0; i <= kLastRemark; ++i) {
            if (i == kArmorClassName)
                tlk.AddEntry("Armor Class");
            else if (i == kStrengthName)
                tlk.AddEntry("Strength");
            else if (i == kTrainingRemark)
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "TRAIN01", 0,
                             0, "I could learn more");
            else if (i == kWeakerRemark)
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "WEAK01", 0, 0,
                             "I feel weaker");
            else
                tlk.AddEntry("");
        }
        tlk.WriteTo(*s_talkFolder / "dialog.tlk");
    }
    static void TearDownTestSuite()
    {
        delete s_talkFolder;
        s_talkFolder = nullptr;
    }
    void InstallTalkTable()
    {
        const std::string path = *s_talkFolder / "dialog.tlk";
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString(path.c_str()), 0, MaleTalkGender, TRUE));
    }

    // A creature in the visible area with an identity of its own.
    CGameSprite& NewCreature(const char* scriptName = "")
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName - 1);
        pCreature->m_typeAI = CAIObjectType(128, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_area.get(), {60, 60}, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }

    // Base-record fields by creature-file offset.
    static uint8_t* Field(CGameSprite& creature, uint32_t offset)
    {
        return creature.m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET);
    }
    static int32_t Signed16(CGameSprite& creature, uint32_t offset)
    {
        return platform::ReadLE16s(Field(creature, offset));
    }
    static uint32_t Unsigned16(CGameSprite& creature, uint32_t offset)
    {
        return platform::ReadLE16(Field(creature, offset));
    }
    static void Put16(CGameSprite& creature, uint32_t offset, int32_t value)
    {
        platform::WriteLE16(Field(creature, offset), static_cast<uint16_t>(value));
    }
    static void Put32(CGameSprite& creature, uint32_t offset, uint32_t value)
    {
        platform::WriteLE32(Field(creature, offset), value);
    }
    static int32_t HitPoints(CGameSprite& creature) { return Signed16(creature, CGameSprite::OFS_HIT_POINTS); }
    static void SetHitPoints(CGameSprite& creature, int32_t current, int32_t maximum)
    {
        Put16(creature, CGameSprite::OFS_HIT_POINTS, current);
        Put16(creature, CGameSprite::OFS_MAX_HIT_POINTS, maximum);
    }

    // Runs one turn of an action aimed at the object.
    int16_t RunAt(CGameAIBase& actor, CScriptAction action, const CGameObject& target)
    {
        action.m_selector2 = Bound(target);
        actor.m_curAction = action;
        return actor.ExecuteAction();
    }
    static CScriptAction Action3(int16_t id, int32_t int1, int32_t int2, int32_t int3 = 0)
    {
        CScriptAction action = Action(id, int1);
        action.m_int2 = int2;
        action.m_int3 = int3;
        return action;
    }

    // The texts floating in the visible area.
    std::vector<const CFloatMessage*> Floating()
    {
        std::vector<const CFloatMessage*> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(m_area->floatingTexts.GetNext(pos));
        return texts;
    }

    void ClearFloating()
    {
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
    }

    PanelRecordingScreen* m_screen = nullptr;
    static inline fixtures::TempFolder* s_talkFolder = nullptr;
};
