// The spell-visual mode's entry and exit, the story area groups, and the
// hit-point texts the world screen fetches when a game starts.
#include "projectile/ZvGlobals.h"

#include "kelvor/object/ScriptObjectTest.h"

#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"

#include <climits>
#include <vector>

#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "dravek/TestDisplayMode.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "kelvor/menuscreens/MusicRig.h"

#include "Music.h"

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
    fixtures::TempFolder dir(true);
    CAudioMixer mixer;
    ASSERT_NO_FATAL_FAILURE(musicrig::StartMusic(dir, mixer, 2));
    mixer.StartSong(1, 1);
    ASSERT_NE(MusGetStream(), nullptr);
    const auto musicPaused = [] { return SndStreamIsPaused(MusGetStream()); };
    ASSERT_FALSE(musicPaused());

    CSpellVisualMode* const pPublished = g_pSpellVisualMode;
    CSpellVisualMode mode;
    mode.SetMode(m_area.get(), 2, 1, 42);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_modeValue, 2);
    EXPECT_EQ(mode.m_ownerId, 42);
    EXPECT_EQ(mode.m_musicPaused, 1);
    EXPECT_TRUE(musicPaused());

    // A leave refused for a foreign owner keeps the pause; the leave that
    // ends the mode gives it back, with the pause option or without it (as
    // a death leaves).
    mode.SetMode(m_area.get(), 0, 1, 43);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_TRUE(musicPaused());
    mode.SetMode(m_area.get(), 0, 0, 42);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(mode.m_ownerId, -1);
    EXPECT_EQ(mode.m_musicPaused, 0);
    EXPECT_FALSE(musicPaused());

    // Entered without the pause option, the mode holds none: a pause held
    // elsewhere outlasts its leave, even one with the option.
    MusPause();
    mode.SetMode(m_area.get(), 1, 0, 7);
    EXPECT_EQ(mode.m_musicPaused, 0);
    mode.SetMode(m_area.get(), 0, 1, 7);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_TRUE(musicPaused());
    MusResume();
    EXPECT_FALSE(musicPaused());

    // Entered and left again and again, the mode never piles up pauses.
    for (int32_t pauseOnLeave : {0, 1, 0}) {
        mode.SetMode(m_area.get(), 1, 1, 7);
        EXPECT_TRUE(musicPaused());
        mode.SetMode(m_area.get(), 0, pauseOnLeave, 7);
        EXPECT_FALSE(musicPaused());
    }

    // A new game resets the mode: a pause it held is given back.
    mode.SetMode(m_area.get(), 1, 1, 7);
    ASSERT_TRUE(musicPaused());
    mode.Reset();
    EXPECT_FALSE(musicPaused());
    g_pSpellVisualMode = pPublished;
    musicrig::StopMusic(mixer);
}

namespace zvglobalstest {

constexpr int16_t kQueuedAction = 85;
constexpr int16_t kMoveAction = 23;

std::vector<CScriptAction> Queue(const CGameAIBase& object)
{
    std::vector<CScriptAction> actions;
    for (POSITION pos = object.m_actionQueue.GetHeadPosition(); pos != nullptr;)
        actions.push_back(*object.m_actionQueue.GetNext(pos));
    return actions;
}

// Keeps the published mode across a test that makes its own.
struct PublishedModeGuard {
    CSpellVisualMode* pPublished = g_pSpellVisualMode;
    ~PublishedModeGuard() { g_pSpellVisualMode = pPublished; }
};

} // namespace zvglobalstest

// A caster keeps its spell and waits behind it; a walker is stopped in
// place; both are held out of their action runners until the owner leaves,
// and then get back exactly what they had.
TEST_F(ZvGlobalsTest, SpellVisualModeFreezesTheAreaAndGivesEveryActionBack)
{
    using namespace zvglobalstest;
    PublishedModeGuard guard;
    CSpellVisualMode mode;
    CGameSprite& caster = NewCreature("Caster");
    CGameSprite& walker = NewCreature("Walker", {200, 200});
    caster.m_curAction = CScriptAction(113, 0);
    caster.m_actionQueue.AddTail(new CScriptAction(kQueuedAction, 5));
    const uint32_t casterFlags = caster.m_flags | 0x10;
    caster.m_flags = casterFlags;
    walker.m_curAction = CScriptAction(kMoveAction, POINT{400, 300}, 0, 0);
    walker.m_destination = {400, 300};
    m_game->m_gameMode = 5;

    mode.SetMode(m_area.get(), 1, 0, 7);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_modeValue, 1);
    EXPECT_EQ(mode.m_ownerId, 7);
    EXPECT_EQ(m_game->m_gameMode, 0);

    EXPECT_EQ(caster.m_curAction.m_id, 113);
    const std::vector<CScriptAction> queue = Queue(caster);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].m_id, 63);
    EXPECT_EQ(queue[0].m_int1, 0x7FFFFFFF);
    EXPECT_EQ(queue[1].m_id, 133);
    EXPECT_EQ(walker.m_curAction.m_id, 63);
    EXPECT_EQ(walker.m_curAction.m_int1, 0x7FFFFFFF);
    EXPECT_TRUE(walker.m_actionQueue.IsEmpty());
    EXPECT_EQ(walker.m_sequence, 8);
    EXPECT_EQ(walker.m_destination.x, -1);
    EXPECT_EQ(walker.m_destination.y, -1);
    for (CGameSprite* pCreature : {&caster, &walker})
        EXPECT_NE(pCreature->m_flags & 0x80000000u, 0u);
    ASSERT_EQ(mode.m_savedActions.GetCount(), 2);

    // Entering again, or leaving for someone else, changes nothing.
    mode.SetMode(m_area.get(), 1, 0, 9);
    mode.SetMode(m_area.get(), 0, 0, 8);
    EXPECT_EQ(mode.m_ownerId, 7);
    EXPECT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_savedActions.GetCount(), 2);
    EXPECT_EQ(walker.m_curAction.m_id, 63);

    mode.SetMode(m_area.get(), 0, 0, 7);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(mode.m_modeValue, 0);
    EXPECT_EQ(mode.m_ownerId, -1);
    EXPECT_EQ(m_game->m_gameMode, -1);
    EXPECT_TRUE(mode.m_savedActions.IsEmpty());
    EXPECT_EQ(caster.m_curAction.m_id, kQueuedAction);
    EXPECT_EQ(caster.m_curAction.m_int1, 5);
    EXPECT_TRUE(caster.m_actionQueue.IsEmpty());
    EXPECT_EQ(caster.m_flags, casterFlags);
    EXPECT_EQ(walker.m_curAction.m_id, kMoveAction);
    EXPECT_EQ(walker.m_curAction.m_point.x, 400);
    EXPECT_EQ(walker.m_flags & 0x80000000u, 0u);
}

// The ways the mode refuses to start, and what a death or a lost object
// does to the give-back.
TEST_F(ZvGlobalsTest, SpellVisualModeRefusalsAndObjectsThatChangeWhileFrozen)
{
    using namespace zvglobalstest;
    PublishedModeGuard guard;
    CSpellVisualMode mode;
    CGameSprite& creature = NewCreature("Victim");
    CGameSprite& leaver = NewCreature("Leaver", {300, 200});
    creature.m_curAction = CScriptAction(kMoveAction, POINT{50, 50}, 0, 0);

    // A cut-scene: the mode stays off and forgets any owner.
    mode.m_ownerId = 3;
    m_game->cutSceneMode = 1;
    mode.SetMode(m_area.get(), 1, 0, 7);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(mode.m_ownerId, -1);
    m_game->cutSceneMode = 0;

    // The redirect turns the player's pointer to a target instead.
    mode.m_entryRedirectFlag = 1;
    mode.SetMode(m_area.get(), 1, 0, 7);
    EXPECT_EQ(mode.m_activeFlag, 0);
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 20);
    EXPECT_TRUE(mode.m_savedActions.IsEmpty());
    mode.m_entryRedirectFlag = 0;

    // No area, no mode.
    mode.SetMode(nullptr, 1, 0, 7);
    EXPECT_EQ(mode.m_activeFlag, 0);

    const uint32_t flags = creature.m_flags;
    mode.SetMode(m_area.get(), 1, 1, 7);
    ASSERT_EQ(mode.m_activeFlag, 1);
    EXPECT_EQ(mode.m_musicPaused, 1);
    Kill(creature);
    leaver.RemoveFromArea();
    m_area->RefreshObjectLists();
    // Whether the leaver is still registered or not, it is skipped safely.
    mode.SetMode(m_area.get(), 0, 1, 7);
    EXPECT_EQ(mode.m_musicPaused, 0);
    EXPECT_EQ(creature.m_flags, flags);
    EXPECT_EQ(creature.m_curAction.m_id, 63);
    EXPECT_TRUE(mode.m_savedActions.IsEmpty());
}

// A reset at game start drops the records (the leak check holds it to
// deleting them) and gives nothing back; so does the end of the mode.
TEST_F(ZvGlobalsTest, SpellVisualModeResetDropsTheRecordsItOwns)
{
    using namespace zvglobalstest;
    PublishedModeGuard guard;
    CGameSprite& creature = NewCreature("Sleeper");
    creature.m_curAction = CScriptAction(kMoveAction, POINT{50, 50}, 0, 0);
    {
        CSpellVisualMode mode;
        mode.SetMode(m_area.get(), 1, 0, 7);
        mode.m_entryRedirectFlag = 1;
        ASSERT_EQ(mode.m_savedActions.GetCount(), 1);
        mode.Reset();
        EXPECT_TRUE(mode.m_savedActions.IsEmpty());
        EXPECT_EQ(mode.m_activeFlag, 0);
        EXPECT_EQ(mode.m_ownerId, -1);
        EXPECT_EQ(mode.m_entryRedirectFlag, 0);
        EXPECT_EQ(creature.m_curAction.m_id, 63);
        mode.SetMode(m_area.get(), 1, 0, 7);
        EXPECT_EQ(mode.m_savedActions.GetCount(), 1);
    }
    creature.m_flags &= ~0x80000000u;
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
// Points are read by their leading numbers after trimming and dropping the
// brackets; texts of four characters or fewer, or whose separator is at
// either end, give (-1, -1).
TEST(SpellVisualModePoints, LeadingNumbersAroundTheFirstSeparator)
{
    const struct {
        const char* text;
        LONG x, y;
    } cases[] = {
        {"[12.34]", 12, 34},   {"  7,8  ", -1, -1}, {"[5,]", -1, -1},   {nullptr, -1, -1},
        {"ab.cd", 0, 0},       {"[12.34", 12, 34},  {"12.34]", 12, 34}, {" 1200,800 ", 1200, 800},
        {"3.4.5", 3, 4},       {"3,4.5", 3, 4},     {".1234", -1, -1},  {"1234.", -1, -1},
        {"-12.-7", -12, -7},   {"99999999999.1", INT32_MAX, 1},
    };
    for (const auto& c : cases) {
        const POINT point = CSpellVisualMode::ParsePoint(c.text);
        EXPECT_EQ(point.x, c.x) << (c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(point.y, c.y) << (c.text != nullptr ? c.text : "(null)");
    }
}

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

namespace zvlightning {

using dravektest::ImageMode;

constexpr DWORD kBackground = 0;

// The back-buffer value the display gives a colour, read from a one-pixel
// line drawn on a scratch mode.
DWORD PixelOf(COLORREF colour)
{
    ImageMode mode(32, 8, 8, false);
    mode.Fill([](int, int) { return kBackground; });
    const POINT points[] = {{2, 2}, {4, 2}};
    mode.DrawPolyline(0, RECT{0, 0, 8, 8}, points, 2, colour, 1);
    return mode.Pixel(3, 2);
}

} // namespace zvlightning

// The bolt is drawn widest first, so its start point shows the colour of
// the last, thinnest line: the table index moves on after every repeat-th
// line, the ramp's colour grows by its increment until the next step would
// pass the maximum. A step of 0 draws one line instead of looping for ever.
TEST(SpellVisualModeLightning, WidthsAndColourSteps)
{
    using namespace zvlightning;
    using dravektest::ImageMode;
    CSpellVisualMode* const pPublished = g_pSpellVisualMode;
    {
        CSpellVisualMode visual;
        CVantorix view;
        const RECT clip = {0, 0, 160, 120};
        const DWORD colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
        const struct {
            int32_t widthStart, widthEnd, widthStep, repeat;
            COLORREF expected;
        } tableCases[] = {
            {5, 1, 2, 1, colours[2]},   // widths 5, 3, 1: one colour each
            {5, 1, 2, 2, colours[1]},   // two lines per colour
            {5, 5, 0, 1, colours[0]},   // one width, drawn once
            {6, 1, 2, 1, colours[2]},   // widths 6, 4, 2
        };
        for (const auto& c : tableCases) {
            ImageMode mode(32, 160, 120, false);
            mode.Fill([](int, int) { return kBackground; });
            crt::srand(11);
            EXPECT_EQ(visual.DrawLightning(&mode, &view, 0, clip, 20, 60, 140, 60, c.widthStart, c.widthEnd,
                                           c.widthStep, colours, 3, c.repeat),
                      1);
            EXPECT_EQ(mode.Pixel(20, 60), PixelOf(c.expected)) << c.widthStart << " " << c.repeat;
            EXPECT_EQ(mode.Pixel(20, 100), kBackground);
        }

        const struct {
            DWORD start, maximum, increment;
            COLORREF expected;
        } rampCases[] = {
            {0x10, 0x30, 0x10, 0x30},   // 0x10, 0x20, 0x30
            {0x10, 0x25, 0x10, 0x20},   // 0x10, 0x20, then held below the maximum
            {0x10, 0x08, 0x10, 0x10},   // an increment above the maximum never grows
        };
        for (const auto& c : rampCases) {
            ImageMode mode(32, 160, 120, false);
            mode.Fill([](int, int) { return kBackground; });
            crt::srand(11);
            EXPECT_EQ(visual.DrawLightningRamp(&mode, &view, 0, clip, 20, 60, 140, 60, 5, 1, 2, c.start, c.maximum,
                                               c.increment, 1),
                      1);
            EXPECT_EQ(mode.Pixel(20, 60), PixelOf(c.expected)) << std::hex << c.maximum;
        }
    }
    g_pSpellVisualMode = pPublished;
}
