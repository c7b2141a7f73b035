// The spell-visual mode's entry and exit, the story area groups, and the
// hit-point texts the world screen fetches when a game starts.
#include "projectile/ZvGlobals.h"

#include "kelvor/object/ScriptObjectTest.h"

#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

namespace {

class ZvGlobalsTest : public ScriptObjectTest {
protected:
    // A registered creature in the area with a script name.
    CGameSprite& NewCreature(const char* scriptName, POINT at = {120, 120})
    {
        fixtures::CreatureWriter writer;
        writer.scriptName = scriptName;
        const std::string file = writer.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->AddToArea(m_area.get(), at, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    void SetParty(std::initializer_list<CGameSprite*> members)
    {
        m_game->m_partyCount = 0;
        for (CGameSprite* pMember : members)
            m_game->m_partyIds[m_game->m_partyCount++] = pMember->GetId();
    }
    static void Kill(CGameSprite& creature) { creature.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD; }
    void TearDown() override
    {
        m_game->m_partyCount = 0;
        m_game->waitingList.RemoveAll();
        ScriptObjectTest::TearDown();
    }
};

TEST_F(ZvGlobalsTest, AreaGroupsByAreaName)
{
    CGameAreaScriptRunner& object = NewRunner();
    const struct {
        const char* area;
        BOOL ar0900, ar1000, ar1200;
    } cases[] = {
        {"AR0904", TRUE, FALSE, FALSE},  {"ar3016", TRUE, FALSE, FALSE}, {"AR0903", FALSE, FALSE, FALSE},
        {"AR1000", FALSE, TRUE, FALSE},  {"ar1001", FALSE, TRUE, FALSE}, {"AR1002", FALSE, FALSE, FALSE},
        {"AR1200", FALSE, FALSE, TRUE},  {"Ar1204", FALSE, FALSE, TRUE}, {"AR1205", FALSE, FALSE, FALSE},
        {"AR12011", FALSE, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        m_area->resourceName = CResourceName(c.area);
        EXPECT_EQ(IsAreaGroupAr0900(&object), c.ar0900) << c.area;
        EXPECT_EQ(IsAreaGroupAr1000(&object), c.ar1000) << c.area;
        EXPECT_EQ(IsAreaGroupAr1200(&object), c.ar1200) << c.area;
    }
    EXPECT_FALSE(IsAreaGroupAr1000(nullptr));
    EXPECT_FALSE(IsAreaGroupAr1200(nullptr));

    for (const char* area : {"AR0201", "ar0203"})
        EXPECT_TRUE(IsAreaGroupAr0201(CResourceName(area))) << area;
    EXPECT_FALSE(IsAreaGroupAr0201(CResourceName("AR0204")));
}

// A creature carrying its group's protective item is spared; anything that
// is no creature never is.
TEST_F(ZvGlobalsTest, TheProtectiveItemSparesACreature)
{
    CGameSprite& creature = NewCreature("Visitor");
    CGameAreaScriptRunner& runner = NewRunner();
    const struct {
        const char* area;
        const char* ward;
        BOOL (*test)(CGameObject*);
    } groups[] = {{"AR0901", story::kAr0900Ward, &IsAreaGroupAr0900},
                  {"AR1001", story::kAr1000Ward, &IsAreaGroupAr1000},
                  {"AR1203", story::kAr1200Ward, &IsAreaGroupAr1200}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.area);
        m_area->resourceName = CResourceName(g.area);
        EXPECT_TRUE(g.test(&creature));
        EXPECT_TRUE(g.test(&runner));
        creature.m_equipment.m_items[25] = new CItem(CResourceName(g.ward), 1, 0, 0, 0, 0);
        EXPECT_FALSE(g.test(&creature));
        EXPECT_TRUE(g.test(&runner));
        delete creature.m_equipment.m_items[25];
        creature.m_equipment.m_items[25] = nullptr;
    }
}

TEST_F(ZvGlobalsTest, CompanionsByNameIdAndParty)
{
    EXPECT_EQ(GetCompanionIndex(CString("")), -1);
    EXPECT_EQ(GetCompanionIndex(CString("Nobody")), -1);
    EXPECT_EQ(GetCompanionIndex(CString(COMPANION_SCRIPT_NAMES[0])), 0);
    CString lower(COMPANION_SCRIPT_NAMES[3]);
    lower.MakeLower();
    EXPECT_EQ(GetCompanionIndex(lower), 3);

    CGameSprite& hero = NewCreature(COMPANION_SCRIPT_NAMES[0]);
    CGameSprite& third = NewCreature(COMPANION_SCRIPT_NAMES[3]);
    CGameSprite& stranger = NewCreature("Stranger");
    EXPECT_EQ(GetCompanionIndexById(third.GetId()), 3);
    EXPECT_EQ(GetCompanionIndexById(stranger.GetId()), -1);
    EXPECT_EQ(GetCompanionIndexById(987654), -1);

    // Fewer than six members: the empty slots are skipped.
    SetParty({&stranger, &third});
    EXPECT_TRUE(IsCompanionInParty(3));
    EXPECT_FALSE(IsCompanionInParty(0));
    SetParty({&hero});
    EXPECT_TRUE(IsCompanionInParty(0));
    EXPECT_FALSE(IsCompanionInParty(3));
}

// A selector naming a party member answers for that member alone; one
// naming anybody else looks among the waiting characters only; one naming
// nobody matches the party and then the waiting characters.
TEST_F(ZvGlobalsTest, LivingPartyMembersBySelector)
{
    CGameSprite& member = NewCreature("Member");
    CGameSprite& fallen = NewCreature("Fallen");
    CGameSprite& waiting = NewCreature("Waiting");
    Kill(fallen);
    SetParty({&member, &fallen});

    EXPECT_TRUE(IsLivingPartyMember(member.GetAIType()));
    EXPECT_FALSE(IsLivingPartyMember(fallen.GetAIType()));
    // Named but outside the party: only the waiting list is asked.
    EXPECT_FALSE(IsLivingPartyMember(waiting.GetAIType()));
    m_game->waitingList.Add(static_cast<DWORD>(waiting.GetId()));
    EXPECT_TRUE(IsLivingPartyMember(waiting.GetAIType()));

    // Naming nobody: any living member fits the empty selector.
    EXPECT_TRUE(IsLivingPartyMember(CAIObjectType::EMPTY));
    Kill(member);
    EXPECT_TRUE(IsLivingPartyMember(CAIObjectType::EMPTY));   // the waiting one
    Kill(waiting);
    EXPECT_FALSE(IsLivingPartyMember(CAIObjectType::EMPTY));
}

// The two hit triggers go from the source to the target, carrying the
// source's selector; none in a cut scene or from a source that is gone.
TEST_F(ZvGlobalsTest, SourceTriggersReachTheTarget)
{
    CGameSprite& source = NewCreature("Source");
    CGameSprite& target = NewCreature("Target");
    CSpellVisualMode* const pPublished = g_pSpellVisualMode;
    {
        CSpellVisualMode mode;
        m_app->m_cMessageQueue.RemoveAll();
        mode.SendSourceTriggers(source.GetId(), target.GetId(), 0);
        const std::vector<CMessageAddTrigger*> sent = Queued<CMessageAddTrigger>();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0]->m_trigger.m_id, 32);
        EXPECT_EQ(sent[1]->m_trigger.m_id, 2);
        for (CMessageAddTrigger* pSent : sent) {
            EXPECT_EQ(pSent->m_targetId, target.GetId());
            EXPECT_EQ(pSent->m_callerId, source.GetId());
            EXPECT_EQ(pSent->m_trigger.m_selector.m_instanceId, source.GetId());
        }

        m_app->m_cMessageQueue.RemoveAll();
        mode.SendSourceTriggers(987654, target.GetId(), 0);
        m_game->cutSceneMode = 1;
        mode.SendSourceTriggers(source.GetId(), target.GetId(), 0);
        m_game->cutSceneMode = 0;
        EXPECT_TRUE(Queued<CMessageAddTrigger>().empty());
    }
    g_pSpellVisualMode = pPublished;
}

TEST_F(ZvGlobalsTest, SpellVisualModeEntersAndLeavesWithTheMusicPause)
{
    CSpellVisualMode* const pPublished = g_pSpellVisualMode;
    CSpellVisualMode mode;
    mode.SetMode(m_area.get(), 2, 1, 42);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_modeValue, 2);
    EXPECT_EQ(mode.m_ownerId, 42);
    EXPECT_EQ(mode.m_musicPaused, 1);

    // Leaving without the pause option leaves the music as it is.
    mode.SetMode(m_area.get(), 0, 0, 42);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(mode.m_ownerId, -1);
    EXPECT_EQ(mode.m_musicPaused, 1);
    mode.SetMode(m_area.get(), 1, 0, 7);
    EXPECT_EQ(mode.m_musicPaused, 1);
    mode.SetMode(m_area.get(), 0, 1, 7);
    EXPECT_EQ(mode.m_musicPaused, 0);
    g_pSpellVisualMode = pPublished;
}

TEST_F(ZvGlobalsTest, WorldScreenFetchesTheHitPointTextsWhenAGameStarts)
{
    fixtures::TempFolder folder;
    fixtures::TalkTableWriter tlk;
    for (DWORD i = 0; i <= CZvVtxScreenWorld::kHitPointGainTextRef; ++i) {
        if (i == CZvVtxScreenWorld::kHitPointLossTextRef)
            tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "HURT01", 0, 0,
                         "Ouch");
        else if (i == CZvVtxScreenWorld::kHitPointGainTextRef)
            tlk.AddEntry("Healed");
        else
            tlk.AddEntry("");
    }
    tlk.WriteTo(folder / "dialog.tlk");
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((folder / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    InstallFiles("WAV", {{"HURT01", fixtures::RiffWaveWriter()
                                        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                        .AddChunk("data", std::string(200, '\x11'))
                                        .Bytes()}});

    CZvVtxScreenWorld* pWorld = m_app->m_pScreenWorld;
    pWorld->OnGameStart();
    EXPECT_EQ(pWorld->m_hitPointLossText.m_text, "Ouch");
    EXPECT_EQ(pWorld->m_hitPointLossText.m_sound.GetResRef(), CResourceName("HURT01"));
    EXPECT_EQ(pWorld->m_hitPointGainText.m_text, "Healed");
    EXPECT_FALSE(pWorld->m_hitPointGainText.m_sound.GetResRef().IsValid());
}

} // namespace

// The tables by whole degrees: 90 gives sine 1 and scaled sine 0.75, 180 a
// cosine of -1 and a scaled cosine of -0.75.
TEST(SpellVisualModeTables, WholeDegreesAndTheThreeQuarterScale)
{
    CSpellVisualMode* const pPublished = g_pSpellVisualMode;
    {
        CSpellVisualMode mode;
        EXPECT_DOUBLE_EQ(mode.m_sineTable[90], 1.0);
        EXPECT_DOUBLE_EQ(mode.m_scaledSineTable[90], 0.75);
        EXPECT_NEAR(mode.m_cosineTable[90], 0.0, 1e-9);
        EXPECT_DOUBLE_EQ(mode.m_cosineTable[180], -1.0);
        EXPECT_DOUBLE_EQ(mode.m_scaledCosineTable[180], -0.75);
        EXPECT_NEAR(mode.m_sineTable[359], -0.0174524, 1e-6);
    }
    g_pSpellVisualMode = pPublished;
}
