// The presentation actions: a talk-table string shown for a target with its
// sound, floating texts and their end, the chapter screen, movies, the world
// map and the area's song. Sounds are checked on a started mixer whose audio
// callback is held: a played sound leaves its voice in the playing list.
#include "object/CGameAIBase.h"

#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "projectile/NewSpellEffects.h"
#include "menuscreens/VtxScreenChapter.h"

#include "ScriptObjectTest.h"
#include "dsound/Mixer.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WeightedStringListWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "util/ByteOrder.h"
#include "fixtures/ChapterLayoutWriter.h"
#include "fixtures/CreatureWriter.h"

#include <string>
#include <vector>

namespace {

// Talk-table lines of the tests.
enum : int32_t { kBlank = 0, kSpoken = 1, kVoiced = 2, kFirst = 3, kSecond = 4 };

// The fixture supplies a small talk table, override files, a mixer and creatures in the area. A
// test runs one action through Run and then reads its result where it lands: the queued messages,
// the playing voices, the area's floating texts, the registry or the screens. StartMixer calls
// Install itself, so a test uses one or the other.
class PresentationActionsTest : public ScriptObjectTest {
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        // Puts the fixture's area on screen; floating texts appear only there.
        m_game->m_visibleAreaIndex = 0;
        fixtures::TalkTableWriter tlk;
        tlk.AddEntry("");
        tlk.AddEntry("   Spoken line");
        tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "VOICE", 0, 0,
                     "Voiced line");
        tlk.AddEntry("first");
        tlk.AddEntry("second");
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            // The mixer is shut down while its callback is still held, and before the base class
            // takes the rest apart.
            m_app->m_audioMixer.ShutDown();
            platform::HoldAudioCallback(false);
        }
        m_app->m_network.m_sessionActive = FALSE;
        m_app->m_network.m_isHost = FALSE;
        ScriptObjectTest::TearDown();
    }

    // Writes the loose files and a key table that also lists the extra
    // (name, type) entries, then indexes the override folder.
    void Install(const std::vector<std::pair<std::string, std::string>>& files,
                 const std::vector<std::pair<std::string, uint16_t>>& keyed = {})
    {
        // The files must be on disk before the folder is indexed below, or the index would not
        // list them.
        for (const auto& f : files)
            m_dir.WriteFile("override/" + f.first, f.second);
        fixtures::KeyFileWriter key;
        // Gives the key table an entry even when the caller passes none; no file is written for it
        // here.
        key.AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0));
        for (const auto& k : keyed)
            key.AddResource(k.first, k.second, fixtures::KeyFileWriter::FolderLocator(0));
        m_dir.WriteFile("Dravek.key", key.Bytes());
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);
    }
    // The mixer started with the area current and the listener at (600, 100).
    void StartMixer()
    {
        Install({{"VOICE.WAV", fixtures::RiffWaveWriter()
                                   .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                   .AddChunk("data", std::string(4000, '\x11'))
                                   .Bytes()}});
        // Held before the mixer starts. The sound is only about 0.09 seconds long (4000 bytes, 2
        // to a sample, 22050 samples a second), so a running callback could finish it before a
        // test looks.
        platform::HoldAudioCallback(true);
        // Set before StartUp, so TearDown shuts the mixer down and releases the callback even if
        // the check below fails.
        m_mixerStarted = true;
        CAudioMixer& mixer = m_app->m_audioMixer;
        mixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(mixer.IsAvailable());
        mixer.SetPanWidth(1024);
        mixer.SetListenPosition(600, 100, 0);
        mixer.SetCurrentArea(m_area.get());
    }
    // The voices of the playing list: channel and pan.
    struct Voice {
        int32_t channel;
        LONG pan;
    };
    std::vector<Voice> Voices()
    {
        std::vector<Voice> voices;
        CAudioMixer& mixer = m_app->m_audioMixer;
        // GetNext moves the position on, which is why the loop has no step of its own.
        for (POSITION pos = mixer.m_playing.GetHeadPosition(); pos != nullptr;) {
            auto* pVoice = static_cast<CSoundVoice*>(mixer.m_playing.GetNext(pos));
            // A voice with a sound is heard through that sound's buffer, one without through its
            // own.
            LPDIRECTSOUNDBUFFER pBuffer = pVoice->m_pSound != nullptr ? pVoice->m_pSound->m_pBuffer : pVoice->m_pBuffer;
            // Stays 0 for a voice without a buffer, so a pan of 0 alone does not prove that one
            // exists.
            LONG pan = 0;
            if (pBuffer != nullptr)
                pBuffer->GetPan(&pan);
            voices.push_back({pVoice->m_channel, pan});
        }
        return voices;
    }

    // A registered creature in the area, of an allegiance.
    CGameSprite& NewCreature(uint8_t allegiance, POINT point)
    {
        // The creature image is built once and shared; allegiance and place are what set the
        // creatures apart.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->GetAIType().m_allegiance = allegiance;
        pCreature->AddToArea(m_area.get(), point, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    int16_t Run(CGameAIBase& object, CScriptAction action)
    {
        // The action comes by value, so a test can change one field of its own copy and run it
        // again.
        object.m_curAction = action;
        return object.ExecuteAction();
    }
    static CScriptAction Text(int16_t id, int32_t strRef, POINT point, const CAIObjectType& target = {})
    {
        CScriptAction action = Action(id, strRef);
        action.m_point = point;
        // With no target given this is a default object type, which suits the actions that work at
        // a point.
        action.m_selector2 = target;
        return action;
    }
    // The area's floating texts.
    std::vector<CFloatMessage*> Texts()
    {
        std::vector<CFloatMessage*> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(m_area->floatingTexts.GetNext(pos));
        return texts;
    }

    // Tells TearDown whether there is a mixer to stop and a held callback to release.
    bool m_mixerStarted = false;
};

TEST_F(PresentationActionsTest, PartySpeakerGetsItsColoursAndAnUnplacedSoundOnItsChannel)
{
    StartMixer();
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& member = NewCreature(2, {900, 100});
    // Fills the first place with an id that is not the member's, so the member stands at index 1
    // and its channel can be told from that of index 0.
    m_game->m_partyIds[0] = -5;
    m_game->m_partyIds[1] = member.GetId();
    m_game->m_partyCount = 2;
    // 0x2E counts from the same origin as BASE_STATS_OFFSET, so the difference is the index into
    // m_baseStats. The 5 stored there selects the name colour checked below.
    member.m_baseStats[0x2E - CGameSprite::BASE_STATS_OFFSET] = 5;
    // The first four bytes hold the name's string number, low byte first: 777 is stored as 09 03
    // 00 00 and must come back in the message.
    platform::WriteLE32(member.m_baseStats, 777);

    // A line without sound: the message only.
    EXPECT_EQ(Run(runner, Text(151, kSpoken, {}, Bound(member))), -1);
    EXPECT_TRUE(Voices().empty());
    auto sent = Queued<CMessageDisplayText>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_nameRef, 777u);
    EXPECT_EQ(sent[0]->m_textRef, static_cast<DWORD>(kSpoken));
    EXPECT_EQ(sent[0]->m_nameColor, CGameEffect::nameColorTable[5]);
    EXPECT_EQ(sent[0]->m_textColor, 0xD7C8A0u);
    EXPECT_EQ(sent[0]->m_marker, -1);
    // The caller is the runner that executes the action, the target the creature that speaks.
    EXPECT_EQ(sent[0]->m_callerId, runner.GetId());
    EXPECT_EQ(sent[0]->m_targetId, member.GetId());

    // A voiced line plays on the member's channel (party index 1 + 8),
    // without a position: centred although the runner stands to the left.
    EXPECT_EQ(Run(runner, Text(151, kVoiced, {}, Bound(member))), -1);
    const auto voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].channel, 9);
    EXPECT_EQ(voices[0].pan, 0);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(PresentationActionsTest, DoorSpeaksWithoutNameAndItsSoundPlaysAtTheActingObject)
{
    StartMixer();
    CGameAreaScriptRunner& runner = NewRunner();   // stands at (100, 100), left of the listener
    // The door stands exactly at the listener's x. A sound placed at the door would be centred, so
    // the negative pan below can only come from the runner at x 100.
    CGameAreaScriptRunner& door = Register(new CGameAreaScriptRunner, CGameObject::TYPE_DOOR, {600, 100});
    door.GetAIType().m_allegiance = 0;

    EXPECT_EQ(Run(runner, Text(151, kVoiced, {}, Bound(door))), -1);
    auto sent = Queued<CMessageDisplayText>();
    ASSERT_EQ(sent.size(), 1u);
    // All bits set stands for no name, and the name colour is then 0.
    EXPECT_EQ(sent[0]->m_nameRef, 0xFFFFFFFFu);
    EXPECT_EQ(sent[0]->m_nameColor, 0u);
    EXPECT_EQ(sent[0]->m_textColor, 0xBED7D7u);
    const auto voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    // A speaker outside the party gets channel 15 instead of one counted from a party index.
    EXPECT_EQ(voices[0].channel, 15);
    EXPECT_LT(voices[0].pan, 0);

    // An empty line sends nothing; no target answers -2 and holds nothing.
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(Run(runner, Text(151, kBlank, {}, Bound(door))), -1);
    EXPECT_EQ(Run(runner, Text(151, kSpoken, {}, CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7FFF1234))), -2);
    EXPECT_TRUE(Queued<CMessageDisplayText>().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(PresentationActionsTest, SoundHerePlaysAtTheActingObjectOnChannelFive)
{
    StartMixer();
    CGameAreaScriptRunner& runner = NewRunner();   // left of the listener
    CScriptAction action = Action(26, 0);
    action.m_string1 = "VOICE";
    // The sound is named by the action's string, not by a talk-table line. The runner at x 100 is
    // left of the listener at x 600, hence the negative pan.
    EXPECT_EQ(Run(runner, action), -1);
    const auto voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].channel, 5);
    EXPECT_LT(voices[0].pan, 0);
}

TEST_F(PresentationActionsTest, FloatingTextsFollowTheTargetOrStandAtThePoint)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The texts take their colour from the acting object, not from the object they follow.
    runner.m_textColor = 0x123456;
    CGameAreaScriptRunner& other = Register(new CGameAreaScriptRunner, CGameObject::TYPE_AIBASE, {300, 300});
    // The last value is an id that no registered object has, so the target cannot be found.
    const CAIObjectType nothing(0, 0, 0, 0, 0, 0, 0, 0x7FFF1234);

    // 210 ties the text to its target and keeps the point; when the target is not found the text
    // stands free with owner -1. 211 leaves the text free even though its target exists.
    EXPECT_EQ(Run(runner, Text(210, kFirst, {40, 50}, Bound(other))), -1);
    EXPECT_EQ(Run(runner, Text(210, kSecond, {60, 70}, nothing)), -1);
    EXPECT_EQ(Run(runner, Text(211, kFirst, {80, 90}, Bound(other))), -1);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    struct Expected {
        const char* text;
        int32_t owner;
        int32_t x, y;
    };
    // One row for each run above, in the order the texts were added to the area's list.
    const Expected expected[] = {
        {"first", other.GetId(), 40, 50}, {"second", -1, 60, 70}, {"first", -1, 80, 90}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i]->GetText(), CString(expected[i].text));
        EXPECT_EQ(texts[i]->GetObjectId(), expected[i].owner) << i;
        EXPECT_EQ(texts[i]->m_x, expected[i].x);
        EXPECT_EQ(texts[i]->m_y, expected[i].y);
        EXPECT_EQ(texts[i]->GetColour(), 0x123456u);
        EXPECT_EQ(texts[i]->GetKind(), 5);
    }
    // Texts at a point merge: the second ended when the third came.
    EXPECT_FALSE(texts[0]->IsFinished());
    EXPECT_TRUE(texts[1]->IsFinished());
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(PresentationActionsTest, FloatingTextsNeedTheAreaOnScreen)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The fixture's area has index 0, so it is now off screen. The actions still end with -1 but
    // add no text.
    m_game->m_visibleAreaIndex = 1;
    for (int16_t id : {210, 211, 212, 213, 214})
        EXPECT_EQ(Run(runner, Text(id, kFirst, {10, 10})), -1);
    EXPECT_TRUE(Texts().empty());

    // An object in no area.
    CGameAreaScriptRunner* pLoose = CGameAreaScriptRunner::Create();
    // Created but never put into an area, so it has no list to add a text to, even with index 0 on
    // screen again.
    ASSERT_NE(pLoose, nullptr);
    m_game->m_visibleAreaIndex = 0;
    for (int16_t id : {210, 211, 214})
        EXPECT_EQ(Run(*pLoose, Text(id, kFirst, {10, 10})), -1);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(PresentationActionsTest, WeightedListDrawsByTheListsOwnRule)
{
    Install({{"TAUNTS.SRC", fixtures::WeightedStringListWriter().Add(kFirst, 1).Add(kSecond, 3).Bytes()}});
    CGameAreaScriptRunner& runner = NewRunner();
    // A fixed seed makes the draws, and so the measured share, repeat from run to run.
    srand(7);
    int seconds = 0;
    constexpr int kDraws = 1000;
    for (int i = 0; i < kDraws; ++i) {
        // The two actions take turns on the same list and are counted together. I1 names the
        // spoken line, which must not appear: the check below accepts only texts from the list.
        CScriptAction action = Text(i % 2 == 0 ? 212 : 213, kSpoken, {10, 10});
        action.m_string1 = "TAUNTS";
        ASSERT_EQ(Run(runner, action), -1);
        // A new text is added at the end of the list, so the tail is the one just drawn.
        const CString text = m_area->floatingTexts.GetTail()->GetText();
        ASSERT_TRUE(text == "first" || text == "second") << static_cast<LPCSTR>(text);
        seconds += text == "second";
    }
    // A draw from 0 to the total weight 4, the first entry taking 0 and 1:
    // the second entry comes three times in five.
    EXPECT_NEAR(seconds / static_cast<double>(kDraws), 0.6, 0.05);

    // A missing list draws no string: an empty text.
    CScriptAction missing = Text(213, kSpoken, {10, 10});
    // The I1 line is no fallback either: the text stays empty instead of showing the spoken line.
    missing.m_string1 = "NOLIST";
    EXPECT_EQ(Run(runner, missing), -1);
    EXPECT_TRUE(m_area->floatingTexts.GetTail()->GetText().IsEmpty());
}

TEST_F(PresentationActionsTest, EndingTextsTouchesOnlyTheActingObjects)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameAreaScriptRunner& other = Register(new CGameAreaScriptRunner, CGameObject::TYPE_AIBASE, {300, 300});
    // Texts that have found their places (one still waiting does not end by
    // time).
    for (int32_t owner : {runner.GetId(), other.GetId(), runner.GetId(), -1}) {
        // Four texts with the owners runner, other, runner and nobody. Only the first and third
        // may end, so both a foreign owner and a missing one are covered.
        m_area->floatingTexts.AddTail(new CFloatMessage(CString("text"), 0, 0, owner, 0, 0, 5));
        m_area->floatingTexts.GetTail()->m_placed = TRUE;
    }
    EXPECT_EQ(Run(runner, Action(214, 0)), -1);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(texts[0]->IsFinished());
    EXPECT_FALSE(texts[1]->IsFinished());
    EXPECT_TRUE(texts[2]->IsFinished());
    EXPECT_FALSE(texts[3]->IsFinished());
}

TEST_F(PresentationActionsTest, ChapterCountsUpAndOpensItsScreenInSinglePlay)
{
    // The chapter screen's layout and texts: its Done caption is line 28641
    // of a talk table that replaces the tests' own, and its dream panels'
    // title the table's last line.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& f : fixtures::ChapterFiles())
        files.push_back({f.file, f.bytes});
    for (const char* table : {"CHPTXT3", "CHPTXT4"})
        files.push_back({std::string(table) + ".2da", fixtures::ChapterTextTable({kFirst, kSecond})});
    ASSERT_NO_FATAL_FAILURE(Install(files));
    // The table from SetUp has the same index and gender, so it is taken out before the longer one
    // is added.
    m_app->m_cTlkTable.RemoveFile(0, MaleTalkGender);
    fixtures::TalkTableWriter tlk;
    // The loop runs up to and including the dream title's number, so that line exists; apart from
    // the two lines used by the chapter texts, the entries are empty.
    for (int32_t n = 0; n <= int32_t(fixtures::kChapterDreamTitle); ++n)
        tlk.AddEntry(n == kFirst ? "first" : n == kSecond ? "second" : "");
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    CVtxScreenChapter* pChapter = new CVtxScreenChapter;
    m_app->m_pScreenChapter = pChapter;
    // The screen starts up only after its layout files and the new talk table are in place.
    pChapter->OnStartup();
    m_app->m_fullScreen = FALSE;   // the screen switch keeps the desktop's mode
    CGameVariable chapter;
    chapter.SetName("CHAPTER");
    // Starts at 2, so the single-play run must lead to 3 and the host's run to 4.
    chapter.m_intValue = 2;
    m_game->GetVariables()->AddVariable(chapter);
    CGameAreaScriptRunner& runner = NewRunner();
    CScriptAction action = Action(161, 0);
    action.m_string1 = "CHPTXT3";

    // A client leaves the chapter to the host.
    m_app->m_network.m_sessionActive = TRUE;
    EXPECT_EQ(Run(runner, action), -1);
    EXPECT_EQ(m_game->GetVariables()->FindVariable("CHAPTER")->m_intValue, 2);
    EXPECT_NE(m_app->GetCurrentScreen(), pChapter);

    m_app->m_network.m_sessionActive = FALSE;
    EXPECT_EQ(Run(runner, action), -1);
    EXPECT_EQ(m_game->GetVariables()->FindVariable("CHAPTER")->m_intValue, 3);
    EXPECT_EQ(pChapter->m_textTableName, CResourceName("CHPTXT3"));
    EXPECT_EQ(m_app->GetCurrentScreen(), pChapter);
    ASSERT_NE(pChapter->m_pCurrentPanel, nullptr);
    // The panel's id equals the new chapter number, which shows that the count went up before the
    // screen chose its panel.
    EXPECT_EQ(pChapter->m_pCurrentPanel->m_nID, 3u);
    // Leaves the chapter before the next one is started on the same screen object.
    pChapter->OnLeave();

    // The host counts up once and starts the chapter with the new number.
    m_app->m_network.m_sessionActive = TRUE;
    m_app->m_network.m_isHost = TRUE;
    action.m_string1 = "CHPTXT4";
    EXPECT_EQ(Run(runner, action), -1);
    // 4 and not 5: the host must not count a second time when it starts the chapter itself.
    EXPECT_EQ(m_game->GetVariables()->FindVariable("CHAPTER")->m_intValue, 4);
    EXPECT_EQ(pChapter->m_textTableName, CResourceName("CHPTXT4"));
    EXPECT_EQ(pChapter->m_pCurrentPanel->m_nID, 4u);
    // Takes the chapter screen away as the current one before the fixture is torn down.
    m_app->m_pCurrentScreen.store(nullptr);
}

// The spell visuals the registry holds.
std::vector<CSpellVisualCell*> Visuals(CGameObjectRegistry& registry)
{
    std::vector<CSpellVisualCell*> found;
    // m_highestIndex is itself a valid entry, hence the <=. The cast gives null for an empty entry
    // as well as for an object of another class, so both are skipped.
    for (int i = 0; i <= registry.m_highestIndex; ++i)
        if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(registry.m_entries[i].m_object))
            found.push_back(pVisual);
    return found;
}

TEST_F(PresentationActionsTest, SpellVisualAtAPointInItsPlainAndNegativeForms)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // One row holds the action's I1 and the fields expected on the visual it creates.
    struct Case {
        int32_t int1;
        int32_t values[5];       // wall occlusion, draw flags, blit flags, blend, play mode
        int32_t tinted;          // useGlobalTint
        uint32_t endTime;
        int32_t fading;
    };
    // The sign of I1 picks the form and its size the end time: -30 gives a tinted, fading visual
    // ending at 30, while 12 gives a plain one ending at 12 with wall occlusion and draw flags 64.
    const Case cases[] = {{-30, {0, 0, 0, 128, 1}, 1, 30, 1}, {12, {1, 64, 0, 128, 1}, 0, 12, 0}};
    for (const Case& c : cases) {
        CScriptAction action = Text(291, c.int1, {200, 300});
        action.m_string1 = "SPCELL";
        ASSERT_EQ(Run(runner, action), -1);
        const auto visuals = Visuals(Registry());
        ASSERT_FALSE(visuals.empty());
        // The visual of the first row is still registered, so the newest is taken as the one with
        // the highest index.
        const CSpellVisualCell& visual = *visuals.back();
        EXPECT_EQ(visual.m_cell, CResourceName("SPCELL"));
        EXPECT_EQ(visual.wallOcclusion, c.values[0]);
        EXPECT_EQ(static_cast<int32_t>(visual.m_drawFlags), c.values[1]);
        EXPECT_EQ(visual.blitFlags, c.values[2]);
        EXPECT_EQ(visual.m_blendValue, c.values[3]);
        EXPECT_EQ(visual.playMode, c.values[4]);
        EXPECT_EQ(visual.useGlobalTint, c.tinted);
        EXPECT_EQ(visual.followTarget, 0);
        EXPECT_EQ(visual.endTime, c.endTime);
        EXPECT_EQ(visual.fading, c.fading);
        EXPECT_EQ(visual.GetArea(), m_area.get());
        EXPECT_EQ(visual.m_pos.x, 200);
        EXPECT_EQ(visual.m_pos.y, 300);
    }
    // Each row made exactly one visual, and neither replaced the other.
    EXPECT_EQ(Visuals(Registry()).size(), 2u);
}

TEST_F(PresentationActionsTest, SpellVisualOnACreatureOrNowhere)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature(255, {420, 240});
    // The action's own point is (0, 0), so the position checked below must come from the creature.
    CScriptAction action = Text(292, 7, {0, 0}, Bound(creature));
    action.m_string1 = "SPCELL";
    EXPECT_EQ(Run(runner, action), -1);
    auto visuals = Visuals(Registry());
    ASSERT_EQ(visuals.size(), 1u);
    EXPECT_EQ(visuals[0]->followTarget, 1);
    EXPECT_EQ(visuals[0]->endTime, 7u);
    // The visual keeps both ids: the runner as its source and the creature it follows as its
    // target.
    EXPECT_EQ(visuals[0]->m_sourceId, runner.GetId());
    EXPECT_EQ(visuals[0]->m_targetId, creature.GetId());
    EXPECT_EQ(visuals[0]->m_pos.x, 420);
    EXPECT_EQ(visuals[0]->m_pos.y, 240);

    // No creature (a door is none), or no area for a visual at a point: the
    // visual is never placed, and is not kept (the leak check sees it).
    CGameAreaScriptRunner& door = Register(new CGameAreaScriptRunner, CGameObject::TYPE_DOOR, {600, 100});
    action.m_selector2 = Bound(door);
    // The action is run again with only its target changed, so the -2 is due to the door not being
    // a creature.
    EXPECT_EQ(Run(runner, action), -2);
    action.m_selector2 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7FFF1234);
    EXPECT_EQ(Run(runner, action), -2);
    CGameAreaScriptRunner* pLoose = CGameAreaScriptRunner::Create();
    ASSERT_NE(pLoose, nullptr);
    EXPECT_EQ(Run(*pLoose, Text(291, 5, {10, 10})), -2);
    // Only the visual on the creature is left; the three failed runs added none to the registry.
    EXPECT_EQ(Visuals(Registry()).size(), 1u);
    EXPECT_EQ(SharesHeld(), 0);
}

// The world map and its layout table are read when the game is built.
class PresentationWorldMapTest : public PresentationActionsTest {
protected:
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        fixtures::WorldMapWriter map;
        fixtures::WorldMapWriter::Area area;
        area.name = "AR0700";
        // One flag is set beforehand, so the reveal must add to the flags and not overwrite them.
        area.flags = 0x4;
        map.AddMap().areas.push_back(area);
        fixtures::TwoDaWriter layout("-1");
        layout.Columns({"MAP_AREA"});
        layout.Row("AR0700", {"0"});
        return {{"WORLDMAP.WMP", map.Bytes()}, {"WMAPLAY.2DA", layout.Text()}};
    }
};

TEST_F(PresentationWorldMapTest, MovieMustBeKnownMapAreaIsRevealedAndSongIsSet)
{
    m_game->m_worldMap.Load(CResourceName("WORLDMAP"));
    // An entry in the key table is enough for the movie to count as known; no movie file is
    // written.
    ASSERT_TRUE(m_app->m_dimm.m_keyTable.Insert(CResourceName("INTRO"), 2, 0));
    CGameAreaScriptRunner& runner = NewRunner();

    CScriptAction movie = Action(167, 0);
    movie.m_string1 = "NOMOVIE";
    // An unknown movie answers -2 and leaves the world screen's movie name empty.
    EXPECT_EQ(Run(runner, movie), -2);
    EXPECT_EQ(m_app->m_pScreenWorld->m_movieName, CResourceName());
    movie.m_string1 = "INTRO";
    EXPECT_EQ(Run(runner, movie), -1);
    EXPECT_EQ(m_app->m_pScreenWorld->m_movieName, CResourceName("INTRO"));

    CScriptAction reveal = Action(170, 0);
    reveal.m_string1 = "AR0700";
    EXPECT_EQ(Run(runner, reveal), -1);
    // The area started with 0x4, and the reveal adds 0x1 and 0x2, which makes 0x7.
    EXPECT_EQ(m_game->m_worldMap.GetArea(0, 0)->GetFlags(), 0x7u);

    // The song: of the acting object's area; without one, -2.
    m_game->m_visibleAreaIndex = 1;
    CScriptAction song = Action(187, 4);
    song.m_int2 = 1;
    EXPECT_EQ(Run(runner, song), -1);
    // The value comes from I1, here 4, and not from I2, which is 1.
    EXPECT_EQ(m_area->songType, 4);
    CGameAreaScriptRunner* pLoose = CGameAreaScriptRunner::Create();
    ASSERT_NE(pLoose, nullptr);
    EXPECT_EQ(Run(*pLoose, song), -2);
}

} // namespace
