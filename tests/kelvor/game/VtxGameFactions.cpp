// Faction-restricted items: companions by their faction byte, the
// protagonist by the joining variables, read directly or from the cached
// faction word.
#include "kelvor/message/MessageTestSupport.h"

#include "projectile/ZvGlobals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Every faction bit of a usability mask.
constexpr DWORD kAllFactionBits = 0x1D740;

class VtxGameFactionsTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        std::strcpy(m_hero->m_scriptName, COMPANION_SCRIPT_NAMES[0]);
        std::strcpy(m_companion->m_scriptName, COMPANION_SCRIPT_NAMES[2]);
    }
    void SetVariable(const char* szName, int32_t nValue)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        ASSERT_TRUE(Game().GetVariables()->AddVariable(variable));
    }
    // The protagonist's answer read directly and from the cached word; both
    // must agree, as they do whenever every variable exists.
    bool HeroMay(DWORD dwMask)
    {
        Game().SetUseCachedFactions(FALSE);
        const BOOL bDirect = Game().CheckItemFactionUsable(m_hero.get(), dwMask);
        Game().SetUseCachedFactions(TRUE);
        Game().CacheFactionMemberships();
        const BOOL bCached = Game().CheckItemFactionUsable(m_hero.get(), dwMask);
        Game().SetUseCachedFactions(FALSE);
        EXPECT_EQ(bDirect, bCached) << std::hex << dwMask;
        return bDirect != 0;
    }
    bool CompanionMay(uint8_t nFaction, DWORD dwMask)
    {
        m_companion->GetAIType().m_faction = nFaction;
        return Game().CheckItemFactionUsable(m_companion.get(), dwMask) != 0;
    }
    // Every joining variable present, none a member.
    void NoMemberships()
    {
        for (const char* szName : {"Join_Quillens", "Join_Morvals", "Join_Brennics", "Join_Velkirs", "Join_Orthans"})
            SetVariable(szName, 0);
    }

    std::unique_ptr<CGameSprite> m_hero{NewCreature()};
    std::unique_ptr<CGameSprite> m_companion{NewCreature()};
};

} // namespace

TEST_F(VtxGameFactionsTest, EachFactionBitAsksForItsMembership)
{
    struct Case {
        DWORD bit;
        const char* variable;
        int32_t member;
        uint8_t companionFaction;
    };
    const Case cases[] = {
        {0x40, "Join_Quillens", 1, 4}, {0x4000, "Join_Morvals", 1, 2}, {0x200, "Join_Brennics", 1, 5},
        {0x400, "Join_Velkirs", 1, 8}, {0x400, "Join_Velkirs", 3, 8},  {0x100, "Join_Orthans", 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " " + std::to_string(c.member));
        NoMemberships();
        const DWORD dwMask = kAllFactionBits & ~c.bit;
        EXPECT_FALSE(HeroMay(dwMask));
        SetVariable(c.variable, c.member == 6 ? 1 : 2);   // not a membership value
        EXPECT_FALSE(HeroMay(dwMask));
        SetVariable(c.variable, c.member);
        EXPECT_TRUE(HeroMay(dwMask));
        // A member of the asked faction is still usable with the
        // no-faction requirement lifted, and barred by it.
        EXPECT_FALSE(HeroMay(dwMask & ~0x1000u));

        EXPECT_TRUE(CompanionMay(c.companionFaction, dwMask));
        EXPECT_FALSE(CompanionMay(static_cast<uint8_t>(c.companionFaction + 1), dwMask));
    }
}

TEST_F(VtxGameFactionsTest, TheNoFactionBitBarsAnyMember)
{
    const DWORD dwNoFaction = kAllFactionBits & ~0x1000u;
    NoMemberships();
    EXPECT_TRUE(HeroMay(dwNoFaction));
    SetVariable("Join_Velkirs", 3);
    EXPECT_FALSE(HeroMay(dwNoFaction));
    NoMemberships();
    SetVariable("Join_Orthans", 6);
    EXPECT_FALSE(HeroMay(dwNoFaction));

    EXPECT_TRUE(CompanionMay(0, dwNoFaction));
    EXPECT_FALSE(CompanionMay(4, dwNoFaction));
}

TEST_F(VtxGameFactionsTest, MissingVariablesCountAgainstTheProtagonistOnlyWhenReadDirectly)
{
    const DWORD dwNoFaction = kAllFactionBits & ~0x1000u;
    EXPECT_FALSE(Game().CheckItemFactionUsable(m_hero.get(), dwNoFaction));
    EXPECT_FALSE(Game().CheckItemFactionUsable(m_hero.get(), kAllFactionBits & ~0x40u));
    Game().SetUseCachedFactions(TRUE);
    Game().CacheFactionMemberships();
    EXPECT_EQ(Game().m_factionWord, 0);
    EXPECT_TRUE(Game().CheckItemFactionUsable(m_hero.get(), dwNoFaction));
    EXPECT_FALSE(Game().CheckItemFactionUsable(m_hero.get(), kAllFactionBits & ~0x40u));
}

TEST_F(VtxGameFactionsTest, CompanionOnlyBitsAndUnrestrictedItems)
{
    // 0x8000 and 0x10000 ask nothing of the protagonist.
    EXPECT_TRUE(HeroMay(kAllFactionBits & ~0x8000u));
    EXPECT_TRUE(HeroMay(kAllFactionBits & ~0x10000u));
    EXPECT_TRUE(CompanionMay(12, kAllFactionBits & ~0x8000u));
    EXPECT_FALSE(CompanionMay(9, kAllFactionBits & ~0x8000u));
    EXPECT_TRUE(CompanionMay(9, kAllFactionBits & ~0x10000u));
    // No faction bit set: no faction restriction at all; every bit set: none
    // either.
    EXPECT_TRUE(HeroMay(0));
    EXPECT_TRUE(CompanionMay(7, 0));
    EXPECT_TRUE(HeroMay(kAllFactionBits));
    EXPECT_TRUE(CompanionMay(7, kAllFactionBits));
    // Someone who is not of the party is judged as a companion.
    std::strcpy(m_companion->m_scriptName, "GUARD");
    EXPECT_TRUE(CompanionMay(5, kAllFactionBits & ~0x200u));
    EXPECT_FALSE(CompanionMay(4, kAllFactionBits & ~0x200u));
}

TEST_F(VtxGameFactionsTest, TheCachedWordIsFilledOnceAndOnlyUsedWhenAsked)
{
    NoMemberships();
    SetVariable("Join_Brennics", 1);
    SetVariable("Join_Velkirs", 3);
    Game().CacheFactionMemberships();
    EXPECT_EQ(Game().m_factionWord, 0x4 | 0x8);
    Game().SetUseCachedFactions(TRUE);
    EXPECT_EQ(Game().m_factionBits & 1, 1);
    // A later change of the variables is not seen through the cached word.
    SetVariable("Join_Brennics", 0);
    EXPECT_TRUE(Game().CheckItemFactionUsable(m_hero.get(), kAllFactionBits & ~0x200u));
    Game().SetUseCachedFactions(2);   // bit 0 only
    EXPECT_EQ(Game().m_factionBits & 1, 0);
    EXPECT_FALSE(Game().CheckItemFactionUsable(m_hero.get(), kAllFactionBits & ~0x200u));
}
