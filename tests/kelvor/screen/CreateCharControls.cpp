/*
 * Checks the character-creation rig itself: one test makes sure the layout panels, the rule tables
 * and a creature built from the fixture's bytes give known values.
 */
#include "kelvor/screen/CreateCharRig.h"

#include "creature/ObjCreature.h"

namespace createcharcontrolstest {

using CreateCharControls = CreateCharRigTest;

TEST_F(CreateCharControls, RigSmoke)
{
    // Loads the layout only when panel 0 is absent, so one that is already there is not
    // initialised twice.
    if (Panel(0) == nullptr)
        m_screen->m_manager.fInit(m_screen, CResourceName("GUICG"));
    ASSERT_NE(Panel(0), nullptr);
    ASSERT_NE(Panel(1), nullptr);
    EXPECT_NE(Control(0, 23), nullptr);
    EXPECT_NE(Control(0, 0x10000018), nullptr);
    EXPECT_EQ(m_game->m_ruleTables.DEXMOD.GetAtInt(2, 18), -4);
    EXPECT_EQ(m_game->m_ruleTables.GetStartingReputation(0x22), 12);
    CResourceName area;
    POINT pt{};
    // Both results come back through the arguments; pt starts zeroed, so the 640 below has to come
    // from this call.
    m_game->m_ruleTables.GetStartArea(area, pt);
    EXPECT_EQ(pt.x, 640);
    EXPECT_STREQ(area.GetString(), "AR0100");

    const std::string image = fixtures::CharBaseCreatureBytes();
    CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()),
                                                 static_cast<uint32_t>(image.size()));
    ASSERT_NE(pCreature, nullptr);
    // Both offsets count from the same origin, so their difference is the index into m_baseStats.
    EXPECT_EQ(pCreature->m_baseStats[CGameSprite::OFS_STRENGTH - CGameSprite::BASE_STATS_OFFSET], 17);
    EXPECT_EQ(pCreature->m_typeAI.m_alignment, 0x22);
    EXPECT_EQ(pCreature->m_typeAI.m_class, 1);
    EXPECT_STREQ(static_cast<const char*>(pCreature->GetName()), "Tamsin");
}

} // namespace createcharcontrolstest
