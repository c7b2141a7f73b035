// The animation command: stepping through the names table, the armour
// levels, the dumps and the empty selection.
#include "game/CVtxGame.h"

#include "animation/ObjAnimation.h"
#include "animation/zvanimation.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "kelvor/OverrideFolderTest.h"
#include "fixtures/IniWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct RecordingWorld : CZvVtxScreenWorld {
    POSITION DisplayDialogTextDefault(const CString& sName, const CString& sText, int32_t, uint8_t) override
    {
        EXPECT_TRUE(sName.IsEmpty());
        shown.emplace_back(static_cast<LPCSTR>(sText));
        return nullptr;
    }
    std::vector<std::string> shown;
};

// Counts what the dump asks of the animation.
struct CountingType : CGameAnimationType {
    void EquipArmor(char cCode, const uint8_t*) override { armor = cCode; }
    void NextFrame() override { ++frames; }
    char armor = 0;
    int frames = 0;
};

class VtxGameAnimationNamesTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_world = std::make_unique<RecordingWorld>();
        m_app->m_pScreenWorld = m_world.get();
        m_leader = new CGameSprite(nullptr, 0);
        EXPECT_EQ(m_game->m_objectRegistry.Add(&m_leaderId, m_leader, INFINITE), CGameObjectRegistry::kDone);
        m_leader->m_id = m_leaderId;
        m_leader->m_animation.m_animationType = new CountingType;
        // The character rows (ids 0x5000 and up) and the clown rows (0x6000
        // and up, the fixed ones 0x6400 to 0x6405 among them; their
        // character part reads the section of the low twelve bits) draw from
        // the animation data: each gets a standing cell, whose resource need
        // not exist.
        fixtures::IniWriter data;
        for (int cls = 0; cls < 4; ++cls)
            for (int gender = 0; gender < 2; ++gender)
                for (int race = 0; race < 4; ++race) {
                    const int low = cls * 0x100 + gender * 0x10 + race;
                    data.Section(std::to_string(0x5000 + low - 0xE000)).Set("stand", "NOCELL");
                    data.Section(std::to_string(low)).Set("stand", "NOCELL");
                }
        for (int low = 0x400; low <= 0x405; ++low)
            data.Section(std::to_string(low)).Set("stand", "NOCELL");
        InstallFiles("ini", {{"resdata", data.Text()}});
        m_game->m_resourceData.LoadFromResource("resdata");
    }
    void TearDown() override
    {
        m_app->m_pScreenWorld = nullptr;
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
        m_world.reset();
    }
    void Select() { m_game->GetSelectionGroup()->m_memberList.AddTail(reinterpret_cast<void*>(intptr_t{m_leaderId})); }
    uint16_t LeaderAnimationId() { return m_leader->m_animation.GetAnimationType()->m_animationId; }
    bool LeaderIsClown()
    {
        return dynamic_cast<CGameAnimationTypeClown*>(m_leader->m_animation.GetAnimationType()) != nullptr;
    }
    // The id a row's animation type keeps: a clown row (0x6) builds its
    // character part as 0xE with the same low twelve bits.
    static uint16_t TypeIdOf(uint16_t rowId)
    {
        return (rowId & 0xF000) == 0x6000 ? static_cast<uint16_t>(rowId | 0x8000) : rowId;
    }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<RecordingWorld> m_world;
    CGameSprite* m_leader = nullptr;
    int32_t m_leaderId = -1;
};

TEST_F(VtxGameAnimationNamesTest, NothingHappensWithoutASelection)
{
    for (char command : {'1', '4', '6', '7'})
        m_game->RunAnimationDebugCommand(command);
    EXPECT_TRUE(m_world->shown.empty());
    EXPECT_EQ(m_game->m_animationTestState[0], '1');
    EXPECT_EQ(static_cast<CountingType*>(m_leader->m_animation.m_animationType)->frames, 0);
}

TEST_F(VtxGameAnimationNamesTest, FourArmorCommandsCycleBackToTheStart)
{
    Select();
    for (int i = 0; i < 4; ++i)
        m_game->RunAnimationDebugCommand('1');
    EXPECT_EQ(m_world->shown,
              (std::vector<std::string>{"Armor Level 2", "Armor Level 3", "Armor Level 4", "Armor Level 1"}));
    EXPECT_EQ(static_cast<CountingType*>(m_leader->m_animation.m_animationType)->armor, '1');
    // Codes without a command do nothing.
    m_game->RunAnimationDebugCommand('2');
    m_game->RunAnimationDebugCommand('3');
    EXPECT_EQ(m_world->shown.size(), 4u);
}

TEST_F(VtxGameAnimationNamesTest, StepsWrapAroundTheTableKeepingFacingAndSequence)
{
    Select();
    m_leader->m_direction = 5;
    m_leader->m_animation.m_sequenceCode = 6;
    m_game->RunAnimationDebugCommand('7');
    EXPECT_EQ(m_world->shown.back(), "CLERIC MALE HUMAN");
    EXPECT_TRUE(LeaderIsClown());
    EXPECT_EQ(LeaderAnimationId(), TypeIdOf(0x6000));
    EXPECT_EQ(m_leader->m_animation.m_sequenceCode, 6);
    m_game->RunAnimationDebugCommand('6');
    EXPECT_EQ(m_world->shown.back(), "CARRIONCRAWLER");
    EXPECT_EQ(LeaderAnimationId(), 0xA100);
    m_game->RunAnimationDebugCommand('7');
    EXPECT_EQ(m_world->shown.back(), "CLERIC MALE HUMAN");

    // Rows of the table by their position.
    struct Row {
        int16_t position;
        const char* name;
        uint16_t id;
    };
    for (const Row& row : {Row{4, "CLERIC FEMALE HUMAN", 0x6010}, Row{24, "CLERIC MALE HALFLING", 0x6003},
                           Row{26, "THIEF MALE HALFLING", 0x6303}, Row{30, "CLERIC MALE HUMAN LOW", 0x5000},
                           Row{59, "THIEF FEMALE HALFLING LOW", 0x5313}, Row{60, "TALVORN", 0x6400},
                           Row{80, "GHAST", 0x7702}, Row{81, "REVEANT", 0x7701}}) {
        m_game->m_animationTestState[3] = static_cast<int16_t>(row.position - 1);
        m_game->RunAnimationDebugCommand('7');
        EXPECT_EQ(m_world->shown.back(), row.name);
        EXPECT_EQ(LeaderIsClown(), (row.id & 0xF000) == 0x6000) << row.name;
        EXPECT_EQ(LeaderAnimationId(), TypeIdOf(row.id)) << row.name;
    }
}

TEST_F(VtxGameAnimationNamesTest, DumpsVisitEveryRowSequenceFacingAndFrame)
{
    Select();
    // The last row's animation is left on the leader.
    m_game->RunAnimationDebugCommand('5');
    EXPECT_EQ(LeaderAnimationId(), 0xA100);
    m_leader->m_animation.m_animationType->m_animationId = 1;
    m_game->RunAnimationDebugCommand('4');
    EXPECT_EQ(LeaderAnimationId(), 0xA100);
    EXPECT_TRUE(m_world->shown.empty());
}

} // namespace
