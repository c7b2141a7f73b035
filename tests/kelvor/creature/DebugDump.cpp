// The creature's debug dump: its block of lines in the log, its hours of
// presence, its memorised spells counted by name, and the same lines shown
// on the world screen in their screen form.
#include "EquipmentTestSupport.h"

#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/CreatureWriter.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A world screen that keeps the lines it is asked to show.
class RecordingWorldScreen : public CZvVtxScreenWorld {
public:
    POSITION DisplayDialogTextDefault(const CString& sName, const CString& sText, int32_t nMarker,
                                      uint8_t nFlag) override
    {
        EXPECT_TRUE(sName.IsEmpty());
        EXPECT_EQ(nMarker, -1);
        EXPECT_EQ(nFlag, 0);
        lines.emplace_back(static_cast<LPCSTR>(sText));
        return nullptr;
    }
    std::vector<std::string> lines;
};

class DebugDumpTest : public EquipmentTest {
protected:
    void TearDown() override
    {
        if (m_pCreature != nullptr)
            m_pCreature->m_pArea = nullptr;
        m_game->m_objectRegistry.Clear();
        EquipmentTest::TearDown();
    }

    // A creature in area "AR0100" with scripts (one of eight characters),
    // items in weapon, quiver, worn, quick and override slots (the second
    // weapon selected), known spells of each kind, and three memorised
    // copies of one spell, two of them ready.
    CGameSprite& Creature()
    {
        fixtures::CreatureWriter writer;
        writer.SetName(0x248, "SCRIPT08").SetName(0x258, "OVERRIDE");
        writer.Set8(0x23F, 10).Set8(0x240, 5);
        writer.knownSpells = {{"SPWI201", 1, 1}, {"SPIN101", 0, 2}, {"SPPR101", 0, 0}};
        fixtures::CreatureWriter::Memorization mage;
        mage.level = 0;
        mage.limit = 3;
        mage.currentLimit = 3;
        mage.type = 1;
        mage.spells = {{"SPWI112", 1}, {"SPWI113", 0}, {"SPWI112", 0}, {"SPWI112", 1}};
        writer.memorizations = {mage};
        const std::string image = writer.Bytes();
        m_pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        EXPECT_NE(m_pCreature, nullptr);
        CGameSprite& creature = *m_pCreature;
        m_area.resourceName = "AR0100";
        creature.m_pArea = &m_area;
        creature.m_pos = {100, 200};
        creature.m_name = "Kestrel";
        creature.m_specificScript = "SPECIFIC";
        creature.m_dialog = "DLGKEST";
        creature.m_scheduleHours = (1u << 0) | (1u << 13);
        for (const auto& slot : std::vector<std::pair<int, const char*>>{
                 {43, "SWORD"}, {44, "BOW"}, {12, "ARROW"}, {0, "HELM"}, {4, "SLING"}, {17, "BULLET"}, {42, "XBOW"}}) {
            delete creature.m_equipment.m_items[slot.first];
            creature.m_equipment.m_items[slot.first] = NewItem(slot.second);
        }
        creature.m_equipment.m_selectedWeapon = 44;
        return creature;
    }

    // The log's text from the dump's first line on.
    static std::string Dump(CGameSprite& creature, const char* szHeading, BOOL bOnScreen)
    {
        OpenLogFiles();
        creature.DebugDump(szHeading, bOnScreen);
        CloseLogFiles();
        std::ifstream in("Vesharn.log");
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        const size_t at = log.rfind("\nDEBUG DUMP: CGameSprite\n");
        return at == std::string::npos ? std::string() : log.substr(at);
    }

    CGameArea m_area{0};
    CGameSprite* m_pCreature = nullptr;
};

TEST_F(DebugDumpTest, TheLogGetsTheCreaturesBlock)
{
    CGameSprite& creature = Creature();
    EXPECT_EQ(Dump(creature, "dump of %s\n", FALSE),
              "\nDEBUG DUMP: CGameSprite\n"
              "dump of %s\n"
              "\nCurrent Area: AR0100\n"
              "Current Position: x=100 y=200\n"
              "Name: Kestrel\n"
              "Hitpoints: 10\n"
              "Scripts: SCRIPT08, , OVERRIDE, , \n"
              "Specific Script: SPECIFIC\n"
              "Dialog: DLGKEST\n"
              "Morale: 10\n"
              "Morale Breaking Point: 5\n"
              "Time Of Day Active: 0,13 \n"
              "Items:\n"
              "    Weapon1: SWORD\n"
              "    Weapon2: BOW Selected\n"
              "    Quiver2: ARROW\n"
              "    Hand: HELM\n"
              "    QuickSlot1: BULLET\n"
              "    QuickSlot26: XBOW\n"
              "Spells Known:\n"
              "    SPPR101\n"
              "    SPWI201\n"
              "    SPIN101\n"
              "Spells Memorized:\n"
              "    SPWI112 2\n"
              "\n");
}

// The hours of presence end in a blank where the last comma was; without
// any hour the heading's own blank is the one replaced.
TEST_F(DebugDumpTest, TheHoursOfPresenceEndInABlank)
{
    CGameSprite& creature = Creature();
    struct Case {
        uint32_t hours;
        const char* line;
    } cases[] = {
        {0, "\nTime Of Day Active: \n"},
        {1u << 23, "\nTime Of Day Active: 23 \n"},
        {0xFFFFFFFFu, "\nTime Of Day Active: 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23 \n"},
    };
    for (const Case& c : cases) {
        creature.m_scheduleHours = c.hours;
        EXPECT_NE(Dump(creature, "", FALSE).find(c.line), std::string::npos) << c.hours;
    }
}

// On screen the same lines are shown one by one, without the newlines
// around the headings and without the closing empty line; the item and
// spell lines keep theirs.
TEST_F(DebugDumpTest, TheScreenShowsTheSameLinesInItsForm)
{
    auto* pWorld = new RecordingWorldScreen;
    m_app->m_pScreenWorld = pWorld;
    CGameSprite& creature = Creature();
    Dump(creature, "heading", TRUE);
    const std::vector<std::string> expected = {
        "DEBUG DUMP: CGameSprite",
        "heading",
        "Current Area: AR0100",
        "Current Position: x=100 y=200",
        "Name: Kestrel",
        "Hitpoints: 10",
        "Scripts: SCRIPT08, , OVERRIDE, , ",
        "Specific Script: SPECIFIC",
        "Dialog: DLGKEST",
        "Morale: 10",
        "Morale Breaking Point: 5",
        "Time Of Day Active: 0,13 ",
        "Items:",
        "    Weapon1: SWORD\n",
        "    Weapon2: BOW Selected\n",
        "    Quiver2: ARROW\n",
        "    Hand: HELM\n",
        "    QuickSlot1: BULLET\n",
        "    QuickSlot26: XBOW\n",
        "Spells Known:",
        "    SPPR101\n",
        "    SPWI201\n",
        "    SPIN101\n",
        "Spells Memorized:",
        "    SPWI112 2\n",
    };
    EXPECT_EQ(pWorld->lines, expected);

    // Without the on-screen flag only the log gets the lines.
    pWorld->lines.clear();
    Dump(creature, "heading", FALSE);
    EXPECT_TRUE(pWorld->lines.empty());
}

} // namespace
