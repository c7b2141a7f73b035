// The fortress snapshot: the section drawn in the layout file, the fortress
// counters, the story items handed over or spent, the companions' creature
// files in the override folder (read back with the creature reader).
#include "creature/ObjCreature.h"

#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CItem.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"
#include "win32/Profile.h"

#include "fixtures/GameFormatWriter.h"
#include "kelvor/creature/CreatureAreaTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStoredStateDead = 0x800;

std::string Section(int32_t n)
{
    return std::to_string(n);
}

// The two draws of the snapshot number after the seed, as the snapshot
// makes them.
int32_t DrawAfter(unsigned seed, int nDraw)
{
    crt::srand(seed);
    int32_t n = 0;
    for (int i = 0; i <= nDraw; ++i) {
        const uint32_t a = static_cast<uint32_t>(GetRandomInRange(0x7FFF, 0));
        const uint32_t b = static_cast<uint32_t>(GetRandomInRange(0x7FFF, 0));
        n = static_cast<int32_t>((a & 0xFFFF) | (b & 0xFFFF) << 16);
    }
    return n;
}

class FortressSnapshotTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        std::vector<std::pair<std::string, std::string>> items;
        for (const char* szName : {"BSPHERE", "NTOKEN", "BLADEIM", story::kFortressChargedItem,
                                   story::kFortressSpentItem})
            items.emplace_back(szName, fixtures::AbilityFileWriter::Item().Bytes());
        InstallFiles("itm", items);
        for (const char* szName : {story::kFortressPartyAlive, story::kFortressPartyRoof,
                                   story::kFortressDeathCounter, story::kFortressParty, story::kFortDescriptor})
            SetGlobal(szName, 0);
        for (const char* szName : story::kFortressCompanions)
            SetGlobal((std::string(story::kFortressCompanionVariablePrefix) + szName).c_str(), 0);
    }

    // A party member by script name, in the next party slot.
    CGameSprite* NewMember(const char* szScriptName)
    {
        CGameSprite* pCreature = NewCreature();
        std::strncpy(pCreature->m_scriptName, szScriptName, sizeof pCreature->m_scriptName);
        pCreature->m_typeAI.m_allegiance = 2;
        MakePartyMember(pCreature);
        return pCreature;
    }
    static void Give(CGameSprite* pCreature, int32_t nSlot, const char* szItem)
    {
        CItem*& pSlot = pCreature->m_equipment.m_items[nSlot];
        delete pSlot;
        pSlot = new CItem(CResourceName(szItem), 1, 0, 0, 0, 0);
    }
    static std::string ItemIn(CGameSprite* pCreature, int32_t nSlot)
    {
        const CItem* pItem = pCreature->m_equipment.m_items[nSlot];
        return pItem != nullptr ? std::string(pItem->m_resRef.GetString()) : std::string();
    }
    static void SetStoredState(CGameSprite* pCreature, uint32_t nState)
    {
        platform::WriteLE32(pCreature->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET),
                            nState);
    }
    static uint32_t FlagsWord(const CGameSprite* pCreature)
    {
        return platform::ReadLE32(pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    }

    void SetGlobal(const char* szName, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = value;
        Game().GetVariables()->AddVariable(variable);
    }
    int32_t Global(const std::string& sName)
    {
        const CGameVariable* pVariable = Game().GetVariables()->FindVariable(sName.c_str());
        return pVariable != nullptr ? pVariable->m_intValue : -999;
    }
    static std::string CompanionVariable(int nIndex)
    {
        return std::string(story::kFortressCompanionVariablePrefix) + story::kFortressCompanions[nIndex - 1];
    }
    static std::string CompanionFile(int nIndex)
    {
        return std::string(story::kFortressCompanions[nIndex - 1]) + story::kFortressCreatureExtension;
    }

    // The layout file's key names of a section, and a value.
    static std::vector<std::string> Keys(int32_t n)
    {
        char buffer[1024] = {};
        GetPrivateProfileStringA(Section(n).c_str(), nullptr, "", buffer, sizeof buffer, story::kFortressLayoutFile);
        std::vector<std::string> keys;
        for (const char* p = buffer; *p != '\0'; p += std::strlen(p) + 1)
            keys.emplace_back(p);
        return keys;
    }
    static std::string Value(int32_t n, const std::string& sKey)
    {
        char buffer[256] = {};
        GetPrivateProfileStringA(Section(n).c_str(), sKey.c_str(), "<none>", buffer, sizeof buffer,
                                 story::kFortressLayoutFile);
        return buffer;
    }
    std::string OverrideFile(const std::string& sName) const { return m_dir / ("override/" + sName); }

    // The creature a written override file gives back, registered.
    CGameSprite* ReadBack(const std::string& sName)
    {
        std::ifstream in(OverrideFile(sName), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return nullptr;
        return CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
};

// A full party: the drawn section (drawn again past a used number) names
// each companion's file; the companions' counters and variables rise, the
// roof count only for companions that count for it; each creature file is
// written with its flags word cleared. The story items go to the first
// character by message, except slot 10; every member's charged item is
// spent in place.
TEST_F(FortressSnapshotTest, TheSnapshotRecordsEachCompanionUnderAFreshSection)
{
    CGameSprite* pHero = NewMember("HERO");
    CGameSprite* pAldric = NewMember("ALDRIC");   // companion 1, counts for the roof
    CGameSprite* pBrynne = NewMember("BRYNNE");   // companion 2, does not
    CGameSprite* pStranger = NewMember("STRANGER");
    Give(pHero, 23, "BSPHERE");
    Give(pHero, 24, story::kFortressChargedItem);
    Give(pAldric, 25, "ntoken");
    Give(pAldric, 10, "BLADEIM");
    Give(pAldric, 26, story::kFortressChargedItem);
    Give(pBrynne, 22, "BSPHERE");
    platform::WriteLE32(pAldric->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET), 0x1234);

    const unsigned kSeed = 4711;
    const int32_t nUsed = DrawAfter(kSeed, 0);
    const int32_t n = DrawAfter(kSeed, 1);
    ASSERT_NE(nUsed, n);
    WritePrivateProfileStringA(Section(nUsed).c_str(), story::kFortressSectionKey, "1", story::kFortressLayoutFile);
    crt::srand(kSeed);
    pHero->SnapshotFortressParty();

    EXPECT_EQ(Global(story::kFortDescriptor), n);
    EXPECT_EQ(Keys(nUsed), std::vector<std::string>{story::kFortressSectionKey});
    EXPECT_EQ(Value(n, story::kFortressSectionKey), "234");
    for (int nIndex : {1, 2})
        EXPECT_EQ(Value(n, CompanionFile(nIndex)), Section(n) + CompanionFile(nIndex));
    // Without a companion index: an empty key and a file named by the number.
    EXPECT_EQ(Value(n, ""), Section(n));
    EXPECT_TRUE(std::filesystem::exists(OverrideFile(Section(n))));

    EXPECT_EQ(Global(story::kFortressPartyAlive), 4);
    EXPECT_EQ(Global(story::kFortressDeathCounter), 4);
    EXPECT_EQ(Global(story::kFortressParty), 4);
    EXPECT_EQ(Global(story::kFortressPartyRoof), 2);
    EXPECT_EQ(Global(CompanionVariable(1)), 1);
    EXPECT_EQ(Global(CompanionVariable(2)), 1);
    EXPECT_EQ(Global(CompanionVariable(3)), 0);

    // The protagonist's items stay; its charged item is spent.
    EXPECT_EQ(ItemIn(pHero, 23), "BSPHERE");
    EXPECT_EQ(ItemIn(pHero, 24), story::kFortressSpentItem);
    EXPECT_EQ(ItemIn(pAldric, 25), "");
    EXPECT_EQ(ItemIn(pAldric, 10), "BLADEIM");
    EXPECT_EQ(ItemIn(pAldric, 26), story::kFortressSpentItem);
    EXPECT_EQ(ItemIn(pBrynne, 22), "");
    std::vector<std::pair<std::string, int32_t>> given;
    for (CMessageGiveItem* pMessage : QueuedOf<CMessageGiveItem>()) {
        EXPECT_EQ(pMessage->m_targetId, pHero->GetId());
        given.emplace_back(pMessage->m_item.m_resRef.GetString(), pMessage->m_callerId);
    }
    const std::vector<std::pair<std::string, int32_t>> expected = {{"BSPHERE", pBrynne->GetId()},
                                                                   {"NTOKEN", pAldric->GetId()}};
    EXPECT_EQ(given, expected);

    CGameSprite* pWritten = ReadBack(Section(n) + CompanionFile(1));
    ASSERT_NE(pWritten, nullptr);
    EXPECT_EQ(FlagsWord(pWritten), 0u);
    EXPECT_EQ(ItemIn(pWritten, 25), "");
    EXPECT_EQ(ItemIn(pWritten, 26), story::kFortressSpentItem);
    for (CGameSprite* pCompanion : {pAldric, pBrynne, pStranger})
        EXPECT_EQ(pCompanion->m_orderGiven, 1);
    EXPECT_EQ(pHero->m_orderGiven, 0);
}

// A companion's file is written without the effects running on it and so
// without its override weapon; the effect stays on the creature.
TEST_F(FortressSnapshotTest, ACompanionsFileHoldsNoEffectAndNoOverrideWeapon)
{
    NewMember("HERO");
    CGameSprite* pAldric = NewMember("ALDRIC");
    Give(pAldric, CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON, "BLADEIM");
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_BLUR, 0, 0, CGameEffect::TIMING_PERMANENT, 0);
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    ASSERT_NE(pEffect, nullptr);
    pAldric->m_effects.AddTail(pEffect);

    crt::srand(4711);
    pAldric->SnapshotFortressParty();
    const int32_t n = Global(story::kFortDescriptor);
    std::ifstream in(OverrideFile(Section(n) + CompanionFile(1)), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 0x370u);
    EXPECT_EQ(platform::ReadLE32(bytes.data() + 0x36C), 0u); // effect count
    CGameSprite* pWritten = ReadBack(Section(n) + CompanionFile(1));
    ASSERT_NE(pWritten, nullptr);
    EXPECT_EQ(ItemIn(pWritten, CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON), "");
    EXPECT_EQ(pAldric->m_effects.GetCount(), 1);
}

// The protagonist alone raises each counter by one; its section holds only
// the marker.
TEST_F(FortressSnapshotTest, AProtagonistAloneRaisesEachCounterOnce)
{
    CGameSprite* pHero = NewMember("HERO");
    for (const char* szName : {story::kFortressPartyAlive, story::kFortressPartyRoof, story::kFortressDeathCounter,
                               story::kFortressParty})
        SetGlobal(szName, 5);
    pHero->SnapshotFortressParty();
    const int32_t n = Global(story::kFortDescriptor);
    EXPECT_EQ(Keys(n), std::vector<std::string>{story::kFortressSectionKey});
    for (const char* szName : {story::kFortressPartyAlive, story::kFortressPartyRoof, story::kFortressDeathCounter,
                               story::kFortressParty})
        EXPECT_EQ(Global(szName), 6) << szName;
}

// A dead companion (by the stored state) counts for the party, its own
// variable and the roof, not for the living; its file is still written.
TEST_F(FortressSnapshotTest, ADeadCompanionIsCountedButNotAsAlive)
{
    CGameSprite* pHero = NewMember("HERO");
    CGameSprite* pCael = NewMember("CAEL");   // companion 3, counts for the roof
    SetStoredState(pCael, kStoredStateDead);
    pHero->SnapshotFortressParty();
    const int32_t n = Global(story::kFortDescriptor);
    EXPECT_EQ(Global(story::kFortressParty), 2);
    EXPECT_EQ(Global(story::kFortressPartyRoof), 2);
    EXPECT_EQ(Global(CompanionVariable(3)), 1);
    EXPECT_EQ(Global(story::kFortressPartyAlive), 1);
    EXPECT_EQ(Global(story::kFortressDeathCounter), 1);
    EXPECT_NE(ReadBack(Section(n) + CompanionFile(3)), nullptr);
}

// A missing override folder is made; a creature file that cannot be
// created is skipped while its key is still written; counters missing from
// the table are neither read nor made.
TEST_F(FortressSnapshotTest, TheOverrideFolderIsMadeAndAnUnwritableFileSkipped)
{
    Game().GetVariables()->Clear();
    SetGlobal(story::kFortDescriptor, 0);
    SetGlobal(story::kFortressParty, 0);
    CGameSprite* pHero = NewMember("HERO");
    NewMember("ALDRIC");
    const unsigned kSeed = 99;
    std::filesystem::remove_all(m_dir / "override");
    crt::srand(kSeed);
    pHero->SnapshotFortressParty();
    const int32_t n = Global(story::kFortDescriptor);
    EXPECT_EQ(n, DrawAfter(kSeed, 0));
    EXPECT_NE(ReadBack(Section(n) + CompanionFile(1)), nullptr);
    EXPECT_EQ(Global(story::kFortressParty), 2);
    EXPECT_EQ(Global(story::kFortressPartyRoof), -999);
    EXPECT_EQ(Global(CompanionVariable(1)), -999);

    // A folder stands where the second companion's file would go.
    Game().m_partyCount = 1;
    NewMember("ALDRIC");
    NewMember("BRYNNE");
    const int32_t nNext = DrawAfter(kSeed + 1, 0);
    ASSERT_NE(nNext, n);
    std::filesystem::create_directories(OverrideFile(Section(nNext) + CompanionFile(2)));
    crt::srand(kSeed + 1);
    pHero->SnapshotFortressParty();
    ASSERT_EQ(Global(story::kFortDescriptor), nNext);
    EXPECT_EQ(Value(nNext, CompanionFile(2)), Section(nNext) + CompanionFile(2));
    EXPECT_TRUE(std::filesystem::is_directory(OverrideFile(Section(nNext) + CompanionFile(2))));
    EXPECT_NE(ReadBack(Section(nNext) + CompanionFile(1)), nullptr);
}

} // namespace
