// Questions about the creature and its surroundings: whether a light under a
// tint counts as dark and whether the creature stands in the dark; its name
// and speaker reference, a spoken line, the auto-pause request, the search
// chance, the modal state, the experience field, the walking sound, the
// object queries, the pending triggers, the selection sound of another
// creature and the exported-character holder.
#include "creature/ObjCreature.h"

#include "app/KvResTypes.h"
#include "creature/CFloatMessage.h"
#include "projectile/ZvGlobals.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/ai/FeedbackProbe.h"
#include "kelvor/creature/TestAnimationType.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CharacterFileWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct DarkCase {
    COLORREF light;
    COLORREF tint;
    bool dark;
};

// Red and green are dark up to 100, blue up to 200; the tint scales each
// component by tint / 255 before the comparison.
constexpr DarkCase kDarkCases[] = {
    {RGB(100, 100, 200), RGB(255, 255, 255), true},
    {RGB(101, 0, 0), RGB(255, 255, 255), false},
    {RGB(0, 101, 0), RGB(255, 255, 255), false},
    {RGB(0, 0, 201), RGB(255, 255, 255), false},
    {RGB(255, 255, 255), RGB(0, 0, 0), true},
    // 202 * 128 / 255 = 101 (not dark); 200 * 128 / 255 = 100 (dark).
    {RGB(202, 0, 0), RGB(128, 255, 255), false},
    {RGB(200, 0, 0), RGB(128, 255, 255), true},
    {RGB(0, 202, 0), RGB(255, 128, 255), false},
    {RGB(0, 200, 0), RGB(255, 128, 255), true},
    // 255 * 200 / 255 = 200 (dark); 255 * 201 / 255 = 201 (not dark).
    {RGB(0, 0, 255), RGB(255, 255, 200), true},
    {RGB(0, 0, 255), RGB(255, 255, 201), false},
};

TEST(CreatureQueriesTest, DarkLightEdgesPerComponentUnderTint)
{
    for (const DarkCase& c : kDarkCases) {
        // The light and the tint print in hexadecimal as 0x00BBGGRR, since a COLORREF keeps red in
        // its lowest byte.
        EXPECT_EQ(CGameSprite::IsDarkLight(c.light, c.tint) != FALSE, c.dark)
            << std::hex << "light " << c.light << " tint " << c.tint;
    }
}

// Talk-table lines of the tests.
enum : DWORD { kLineName = 1, kLineSpoken = 2, kLineBlank = 3, kLineVoiced = 4 };

// A world screen that keeps the dialogue lines it is asked to show.
class SpeechWorld : public CZvVtxScreenWorld {
public:
    struct Line {
        CString name;
        CString text;
        DWORD nameColor;
        DWORD textColor;
    };
    // Nothing is passed on to the base class and no text control is touched, which is what lets a
    // test put a dummy pointer in place of the dialogue panel.
    POSITION DisplayDialogText(const CString& sName, const CString& sText, DWORD nNameColor, DWORD nTextColor,
                               int32_t /*nMarker*/, uint8_t /*nFlag*/) override
    {
        m_lines.push_back({sName, sText, nNameColor, nTextColor});
        return nullptr;
    }
    std::vector<Line> m_lines;
};

// An animation whose walking sound depends on the terrain: terrain 1 has a
// sound of its own, terrain 2 the shared empty name, any other none.
class WalkingAnimation : public creaturetest::TestAnimationType {
public:
    char* GetWalkingSound(int16_t nTerrainKind) override
    {
        asked.push_back(nTerrainKind);
        // This answer is shared storage, while the one for terrain 1 is a new heap buffer. A
        // caller that frees the names it gets must tell the two apart.
        if (nTerrainKind == 2)
            return s_emptySoundName;
        if (nTerrainKind != 1)
            return nullptr;
        // The empty parentheses zero all eight bytes, so the six letters copied next are already
        // followed by a terminator.
        char* pName = new char[8]();
        std::memcpy(pName, "WALK01", 6);
        return pName;
    }
    std::vector<int16_t> asked;
};

class QueriesInAreaTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: the lines below need its application, area and folder.
        AreaGameTest::SetUp();
        m_world = new SpeechWorld;
        ReplaceWorldScreen(m_world);

        fixtures::TalkTableWriter tlk;
        // The position in the table is the line's reference. This empty entry takes number 0, so
        // that the next ones match kLineName to kLineVoiced; a new entry belongs at the end.
        tlk.AddEntry("");
        tlk.AddEntry("Talker");
        // The spaces around this line must be trimmed before it is shown, and the next entry,
        // spaces only, must come out as nothing to say.
        tlk.AddEntry("  Stay close.  ");
        tlk.AddEntry("   ");
        tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "VOICE", 0, 0,
                     "Voiced");
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        // One channel of 16-bit samples at 22050 Hz: 2000 bytes are 1000 samples, about 45
        // milliseconds of sound.
        const std::string wave = fixtures::RiffWaveWriter()
                                     .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                     .AddChunk("data", std::string(2000, '\x11'))
                                     .Bytes();
        m_dir.WriteFile("override/VOICE.WAV", wave);
        m_dir.WriteFile("override/WALK01.WAV", wave);
        // This colour lies exactly on the dark limits, and the next one is a single step over in
        // blue, so the two maps differ only in the answer they should give.
        m_dir.WriteFile("override/DARKLM.BMP", Light(RGB(100, 100, 200)));
        m_dir.WriteFile("override/BLUELM.BMP", Light(RGB(100, 100, 201)));
        m_dir.WriteFile("override/TESTSR.BMP", pathtest::SearchBitmap({"1122", "3344"}));
        fixtures::CharacterFileWriter chr;
        m_chrFile = chr.Bytes();
        m_dir.WriteFile("override/ASHEN.CHR", m_chrFile);
        // Only the eight signature bytes differ from the good file, so a refusal can have no other
        // cause.
        std::string wrong = m_chrFile;
        wrong.replace(0, 8, "CHR V2.0");
        m_dir.WriteFile("override/WRONG.CHR", wrong);
        m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                          .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                          .Bytes());
        // The folder is indexed after all its files have been written, so that the index can hold
        // them.
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
        m_app->m_dimm.SetMemoryBudget(100000000);
    }

    // A light map of 4 x 4 cells in one colour.
    static std::string Light(COLORREF colour)
    {
        fixtures::BitmapWriter bmp(4, 4, 8);
        // The palette has a single entry, so the whole map can show no other colour.
        bmp.SetPalette({colour});
        return bmp.Bytes();
    }
    // A registered, present creature in the area with a name reference.
    CGameSprite& NewCreature(DWORD nameRef = 0xFFFFFFFF, POINT at = {24, 18})
    {
        const std::string image = fixtures::CreatureWriter().Set32(0x08, nameRef).Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns a reference.
        EXPECT_NE(pCreature, nullptr);
        // A creature whose schedule is not active counts as absent; the pointer test below shows
        // that such a creature is not hit.
        pCreature->m_scheduleActive = TRUE;
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        return *pCreature;
    }
    void PutInSlot(CGameSprite& creature, int16_t slot)
    {
        Game().m_fixedCharacterSlots[slot] = creature.GetId();
    }
    void PutInParty(CGameSprite& creature)
    {
        // Appends at the current count and then raises it, so members take party positions in the
        // order of the calls.
        Game().m_partyIds[Game().m_partyCount++] = creature.GetId();
    }
    // The texts floating in the visible area.
    std::vector<CString> FloatingTexts()
    {
        std::vector<CString> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(m_area->floatingTexts.GetNext(pos)->GetText());
        return texts;
    }

    SpeechWorld* m_world = nullptr;
    std::string m_chrFile;
};

TEST_F(QueriesInAreaTest, NamesAreFetchedAgainAndSpeakerReferencesNameTheSlot)
{
    CGameSprite& named = NewCreature(kLineName);
    // The wrong name is planted so that the test can tell a fresh look-up in the talk table from a
    // stored name.
    named.m_name = "stale";
    EXPECT_EQ(named.GetName(), CString("Talker"));
    EXPECT_EQ(named.GetNameStrref(), static_cast<int32_t>(kLineName));

    CGameSprite& unnamed = NewCreature();
    unnamed.m_name = "Vessa";
    EXPECT_EQ(unnamed.GetName(), CString("Vessa"));
    // A creature in no slot gives the same -2 as one in slot 0, so this value alone does not prove
    // that the speaker is in a slot.
    EXPECT_EQ(unnamed.GetNameStrref(), -2);   // in no slot
    struct Case {
        int16_t slot;
        int32_t speaker;
    } cases[] = {{0, -2}, {3, -5}, {5, -7}};
    // A creature without a name reference answers with -(slot + 2): slot 3 gives -5 and slot 5
    // gives -7. Each slot is set back to -1 afterwards, so that the next case finds the creature
    // in its own slot only.
    for (const Case& c : cases) {
        PutInSlot(unnamed, c.slot);
        EXPECT_EQ(unnamed.GetNameStrref(), c.speaker) << c.slot;
        Game().m_fixedCharacterSlots[c.slot] = -1;
    }

    // A reference the talk table does not hold keeps the text.
    CGameSprite& outside = NewCreature(5000);
    outside.m_name = "kept";
    EXPECT_EQ(outside.GetName(), CString("kept"));
}

TEST_F(QueriesInAreaTest, ASpokenLineNamesItsSpeakerAndFloatsWithoutADialoguePanel)
{
    CGameSprite& member = NewCreature();
    member.m_name = "Vessa";
    // Slot 2 is spoken of as -(2 + 2), which is the -4 passed as the speaker below.
    PutInSlot(member, 2);
    CGameSprite& speaker = NewCreature();

    // Without the dialogue panel the trimmed line floats over the speaker.
    speaker.DisplaySpeech(-4, kLineSpoken, 0x111111, 0xBED7D7);
    EXPECT_TRUE(m_world->m_lines.empty());
    EXPECT_EQ(FloatingTexts(), std::vector<CString>{CString("Stay close.")});

    // With a dialogue on screen: the slot's member by name, a talk-table
    // name, or none.
    static int panelStandIn = 0;
    m_world->m_messageText = reinterpret_cast<CUIControlTextArea*>(&panelStandIn);   // never used by SpeechWorld
    m_world->m_dialog.m_active = 1;
    speaker.DisplaySpeech(-4, kLineSpoken, 0x111111, 0xBED7D7);
    speaker.DisplaySpeech(kLineName, kLineSpoken, 0, 0);
    speaker.DisplaySpeech(-1, kLineSpoken, 0, 0);
    speaker.DisplaySpeech(-7, kLineSpoken, 0, 0);   // slot 5 is empty
    speaker.DisplaySpeech(-4, kLineBlank, 0, 0);    // nothing to show
    m_world->m_messageText = nullptr;
    m_world->m_dialog.m_active = 0;
    // Five calls leave four lines, because the blank one is not shown. An empty slot or a speaker
    // of -1 does not drop the line; it only leaves the name empty.
    ASSERT_EQ(m_world->m_lines.size(), 4u);
    EXPECT_EQ(m_world->m_lines[0].name, CString("Vessa"));
    EXPECT_EQ(m_world->m_lines[0].text, CString("Stay close."));
    EXPECT_EQ(m_world->m_lines[0].nameColor, 0x111111u);
    EXPECT_EQ(m_world->m_lines[0].textColor, 0xBED7D7u);
    EXPECT_EQ(m_world->m_lines[1].name, CString("Talker"));
    EXPECT_EQ(m_world->m_lines[2].name, CString());
    EXPECT_EQ(m_world->m_lines[3].name, CString());
}

// Kinds 1, 32 and 64 tell the protagonist and the second companion apart;
// every request overwrites the one record.
TEST_F(QueriesInAreaTest, AutoPauseRequestsFillTheWorldScreensRecord)
{
    CGameSprite& hero = NewCreature();
    // The script name tells the hero and the two companions apart, so it is set before any request
    // is made.
    std::strcpy(hero.m_scriptName, COMPANION_SCRIPT_NAMES[0]);
    PutInParty(hero);
    PutInSlot(hero, 0);
    CGameSprite& first = NewCreature();
    std::strcpy(first.m_scriptName, COMPANION_SCRIPT_NAMES[1]);
    PutInParty(first);
    CGameSprite& second = NewCreature(kLineName);
    std::strcpy(second.m_scriptName, COMPANION_SCRIPT_NAMES[2]);
    PutInParty(second);
    CGameSprite& controlled = NewCreature();
    Game().m_controlledCreatures.AddTail(controlled.GetId());
    CGameSprite& stranger = NewCreature();

    // The kind and the option are bit masks, and a request needs a bit in common: kind 3 passes
    // with option 2 or 1 but not with 4, and kind 1 fails against 0x7E. The text goes by the whole
    // kind, so 3 has its own line, 17324, whichever bit matched. The creature must be in the party
    // or controlled; the stranger is neither.
    struct Case {
        CGameSprite* creature;
        uint32_t kind;
        int32_t option;
        DWORD text;   // 0xFFFFFFFF: no request
    } cases[] = {
        {&hero, 1, 1, 66291},        {&first, 1, 1, 43162},      {&controlled, 1, 1, 43162},
        {&second, 32, 32, 66290},    {&first, 32, 32, 43161},    {&hero, 64, 64, 65516},
        {&first, 64, 64, 43164},     {&first, 2, 2, 42518},      {&hero, 4, 4, 43156},
        {&hero, 8, 8, 43158},        {&hero, 16, 16, 43159},     {&hero, 3, 2, 17324},
        {&hero, 3, 1, 17324},        {&hero, 3, 4, 0xFFFFFFFF},  {&hero, 1, 0x7E, 0xFFFFFFFF},
        {&stranger, 1, 1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        // The record is reset to values that no request gives, so that what an earlier case left
        // behind cannot pass for a new request.
        m_world->m_autoPauseId = -1;
        m_world->m_autoPauseText = 0xFFFFFFFF;
        Game().m_options.m_autoPauseState = c.option;
        c.creature->OnAutoPauseEvent(c.kind);
        EXPECT_EQ(m_world->m_autoPauseText, c.text) << c.kind << " " << c.option;
        if (c.text == 0xFFFFFFFF) {
            EXPECT_EQ(m_world->m_autoPauseId, -1);
            continue;
        }
        EXPECT_EQ(m_world->m_autoPauseId, c.creature->GetId());
        EXPECT_EQ(m_world->m_autoPauseColor, 0xFF00);
        EXPECT_EQ(m_world->m_autoPauseSound, c.creature->GetNameStrref());
    }
    // The hero has no name reference and stands in slot 0, hence -(0 + 2). The second companion is
    // in no slot but has a reference, so that is used.
    EXPECT_EQ(hero.GetNameStrref(), -2);
    EXPECT_EQ(second.GetNameStrref(), static_cast<int32_t>(kLineName));

    // Dialogue mode 0x502, a cut scene and the spell-visual mode suppress it.
    Game().m_options.m_autoPauseState = 1;
    // Clears the record, makes a request that would otherwise succeed, and tells whether it
    // arrived.
    auto requested = [&]() {
        m_world->m_autoPauseId = -1;
        hero.OnAutoPauseEvent(1);
        return m_world->m_autoPauseId != -1;
    };
    Game().m_gameMode = 0x502;
    EXPECT_FALSE(requested());
    // Each obstacle is removed before the next is set, so only one at a time can be what blocks.
    // The last call, with none left, shows that the request works at all.
    Game().m_gameMode = CVtxGame::kGameModeNormal;
    Game().cutSceneMode = 1;
    EXPECT_FALSE(requested());
    Game().cutSceneMode = 0;
    ASSERT_NE(g_pSpellVisualMode, nullptr);   // the game's
    g_pSpellVisualMode->m_activeFlag = 1;
    EXPECT_FALSE(requested());
    g_pSpellVisualMode->m_activeFlag = 0;
    EXPECT_TRUE(requested());
}

// The creature's pending triggers record their objects as any scriptable
// object's do; an attack on a party member asks for its auto-pause.
TEST_F(QueriesInAreaTest, PendingTriggersAreRecordedAndAnAttackAsksForAPause)
{
    CGameSprite& member = NewCreature();
    PutInParty(member);
    // Only bit 2 is on, so the request that follows must be of the attack's kind; its text 42518
    // is the one that kind 2 gives in the table above.
    Game().m_options.m_autoPauseState = 2;
    // The first number is the trigger's kind and the second its object, which must turn up in
    // m_lastEventValue once the trigger has been processed.
    member.m_pendingTriggers.AddTail(new CScriptTrigger(2, 17));
    member.ProcessPendingTriggers();
    EXPECT_EQ(member.m_lastEventValue, 17);
    EXPECT_EQ(m_world->m_autoPauseId, member.GetId());
    EXPECT_EQ(m_world->m_autoPauseText, 42518u);
}

// Night is from 99,000 to 27,000 (mod 108,000); the light at the creature's
// feet must be dark under the display's tint (white without a display).
TEST_F(QueriesInAreaTest, DarknessNeedsADayNightAreaTheNightAndADarkLight)
{
    CGameSprite& creature = NewCreature();
    m_area->viewport.areaTypeFlags = 0x400;
    // The times stand on both sides of each limit: 98,999 is still day and 99,000 night, 26,999
    // night and 27,000 day. A day later, 207,000 modulo 108,000 is again 99,000. The other map is
    // one step too bright in blue, so it is not dark even at night.
    struct Case {
        const char* lightMap;
        uint32_t time;
        bool dark;
    } cases[] = {
        {"DARKLM", 98999, false}, {"DARKLM", 99000, true},           {"DARKLM", 26999, true},
        {"DARKLM", 27000, false}, {"DARKLM", 108000 + 99000, true},  {"BLUELM", 99000, false},
        {"BLUELM", 0, false},
    };
    for (const Case& c : cases) {
        m_area->lightMap.SetResRef(CResourceName(c.lightMap));
        Game().m_clock.m_gameTime = c.time;
        EXPECT_EQ(creature.IsInDarkness(), c.dark) << c.lightMap << " " << c.time;
    }
    // Goes back to the map and time that gave darkness, so that the cleared area flag is the only
    // thing left to change the answer.
    m_area->lightMap.SetResRef(CResourceName("DARKLM"));
    Game().m_clock.m_gameTime = 99000;
    m_area->viewport.areaTypeFlags = 0;
    EXPECT_FALSE(creature.IsInDarkness());
}

TEST_F(QueriesInAreaTest, SearchChanceByClassRaceAndModalState)
{
    CGameSprite& creature = NewCreature();
    // The chance is a class part plus a race part: class 4 has 15 and race 2 adds 20, which makes
    // 35, while class 1 with the same race gives 5 + 20 = 25. Modal state 2 gives 100 whatever the
    // two parts are, and state 1 changes nothing. Class 200, beyond the known ones, gets the plain
    // 5.
    struct Case {
        uint8_t cls;
        uint8_t race;
        uint8_t modal;
        int32_t chance;
    } cases[] = {
        {4, 2, 0, 35},  {4, 0, 0, 15},  {5, 4, 0, 25},  {15, 5, 0, 20}, {9, 0, 0, 15}, {10, 0, 0, 15},
        {13, 0, 0, 15}, {0, 0, 0, 5},   {1, 2, 0, 25},  {19, 0, 0, 5},  {19, 2, 0, 25}, {200, 0, 0, 5},
        {2, 0, 0, 10},  {18, 3, 0, 10}, {2, 0, 2, 100}, {4, 2, 2, 100}, {19, 0, 1, 5},
    };
    for (const Case& c : cases) {
        creature.GetAIType().m_class = c.cls;
        creature.GetAIType().m_race = c.race;
        creature.m_modalState = c.modal;
        EXPECT_EQ(creature.GetSearchChance(), c.chance) << int(c.cls) << " " << int(c.race) << " " << int(c.modal);
    }
}

TEST_F(QueriesInAreaTest, LeavingModalStateThreeShowsFeedbackAndEveryChangeDropsThePendingAbility)
{
    FeedbackProbe feedback(*m_app, Game(), m_dir / "feedback.tlk");
    CGameSprite& creature = NewCreature();
    FeedbackProbe::Speaker(creature);
    // Only a real departure from state 3 speaks: setting 3 again is silent, and so is entering it.
    struct Case {
        uint8_t from;
        uint8_t to;
        bool feedback;
    } cases[] = {{3, 0, true}, {3, 1, true}, {3, 3, false}, {2, 0, false}, {0, 3, false}};
    for (const Case& c : cases) {
        creature.m_modalState = c.from;
        // A pending ability is put back for every case, so its removal is tested even where the
        // state stays the same.
        creature.m_pendingButton.m_key.m_resRef = CResourceName("SPWI112");
        creature.SetModalState(c.to);
        // One line at most is expected each time, so Shown has to give only what has come since it
        // was last asked.
        EXPECT_EQ(feedback.Shown(), c.feedback ? std::vector<std::string>{FeedbackProbe::Line(45)} : std::vector<std::string>{})
            << int(c.from) << "->" << int(c.to);
        EXPECT_TRUE(creature.m_pendingButton.m_key.m_resRef.IsEmpty());
        EXPECT_EQ(creature.m_modalState, c.to);
    }
}

TEST_F(QueriesInAreaTest, TheExperienceFieldFollowsTheBaseClassUnderPerClassProgress)
{
    CGameSprite& creature = NewCreature();
    // The fields by creature-file offset.
    auto at = [&creature](uint32_t offset) {
        return reinterpret_cast<uint32_t*>(creature.m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET));
    };
    creature.m_baseTypeAI.m_class = CComputedStats::CLASS_BARD;
    // Without per-class progress there is one experience field for everyone, at 0x18, even for a
    // bard.
    EXPECT_EQ(creature.GetExperiencePtr(), at(0x18));
    creature.GetDerivedStats().m_perClassProgress = 1;
    // With it, three classes have a field of their own, the fighter keeping 0x18. The bard and the
    // fighter/mage get null, so a caller must check before it reads or adds experience.
    struct Case {
        uint8_t cls;
        uint32_t* field;
    } cases[] = {{CComputedStats::CLASS_MAGE, at(0x29C)},
                 {CComputedStats::CLASS_FIGHTER, at(0x18)},
                 {CComputedStats::CLASS_THIEF, at(0x2A0)},
                 {CComputedStats::CLASS_BARD, nullptr},
                 {CComputedStats::CLASS_FIGHTER_MAGE, nullptr}};
    for (const Case& c : cases) {
        creature.m_baseTypeAI.m_class = c.cls;
        EXPECT_EQ(creature.GetExperiencePtr(), c.field) << int(c.cls);
    }
    // The 8 is the file offset at which the base stats begin. The value goes in as little-endian
    // bytes and is read back through the returned pointer.
    platform::WriteLE32(creature.m_baseStats + (0x2A0 - 8), 1234);
    creature.m_baseTypeAI.m_class = CComputedStats::CLASS_THIEF;
    EXPECT_EQ(*creature.GetExperiencePtr(), 1234u);
}

// The search map's terrain under the creature picks the animation's walking
// sound; the first general sound takes it, or is left empty.
TEST_F(QueriesInAreaTest, TheWalkingSoundFollowsTheTerrainUnderTheCreature)
{
    m_area->searchMap.Load(m_area, "TESTSR");
    CGameSprite& creature = NewCreature();
    // The pointer is a plain one, so the animation type made with the creature has to be deleted
    // by hand before another takes its place.
    delete creature.m_animation.m_animationType;
    auto* pAnimation = new WalkingAnimation;
    creature.m_animation.m_animationType = pAnimation;
    // Starts away from 0, so that the reset to the first sound can be seen.
    creature.m_generalSoundIndex = 1;
    // The cases fit search-map cells of 16 by 12 points: {31, 11} is column 1, row 0, still
    // terrain 1; {40, 6} is column 2, terrain 2; {8, 18} is row 1, terrain 3. Silent terrain
    // follows WALK01 and WALK01 comes again at the end, so both clearing and setting again are
    // tried.
    struct Case {
        POINT at;
        int16_t terrain;
        const char* sound;
    } cases[] = {
        {{8, 6}, 1, "WALK01"}, {{31, 11}, 1, "WALK01"}, {{40, 6}, 2, ""}, {{8, 18}, 3, ""}, {{20, 6}, 1, "WALK01"},
    };
    for (const Case& c : cases) {
        creature.m_pos = c.at;
        creature.SetWalkingSound();
        EXPECT_EQ(pAnimation->asked.back(), c.terrain) << c.at.x << "," << c.at.y;
        EXPECT_EQ(creature.m_generalSounds[0].GetResRef().GetString(), CString(c.sound)) << c.at.x << "," << c.at.y;
        EXPECT_EQ(creature.m_generalSoundIndex, 0);
    }
}

TEST_F(QueriesInAreaTest, ThePointerAndTheRubberBandHitTheSelectionRectangle)
{
    CGameSprite& creature = NewCreature(0xFFFFFFFF, {100, 100});
    *creature.m_animation.GetEllipseRect() = RECT{-16, -12, 16, 12};   // (84, 88) .. (116, 112)
    // Right and bottom edges of the band count; the selection's own right
    // and bottom edges do not.
    struct BandCase {
        // The selection's left edge is at 84, so a band that ends at 84 hits and one that ends at
        // 83 misses. On the other side a band from 116 misses, while one from {115, 111} still
        // shares the last point.
        RECT band;
        BOOL hit;
    } bands[] = {
        {{0, 0, 84, 200}, TRUE},    {{0, 0, 83, 200}, FALSE},  {{0, 0, 200, 88}, TRUE},
        {{0, 0, 200, 87}, FALSE},   {{116, 0, 200, 200}, FALSE}, {{115, 111, 300, 300}, TRUE},
    };
    for (const BandCase& c : bands)
        EXPECT_EQ(creature.IsInRect(c.band), c.hit) << c.band.left << " " << c.band.right;

    EXPECT_TRUE(creature.IsOver({84, 88}));
    EXPECT_FALSE(creature.IsOver({116, 100}));
    EXPECT_FALSE(creature.IsOver({100, 112}));
    // The first case is a plain hit, and the next three each break one condition. The last two set
    // the limit for an invisible creature: the pointer still finds it at allegiance 30 but no
    // longer at 31.
    struct OverCase {
        BOOL schedule;
        BOOL ai;
        bool dead;
        uint8_t allegiance;
        uint8_t invisible;
        BOOL over;
    } overs[] = {
        {TRUE, TRUE, false, 128, 0, TRUE},  {FALSE, TRUE, false, 128, 0, FALSE}, {TRUE, FALSE, false, 128, 0, FALSE},
        {TRUE, TRUE, true, 128, 0, FALSE},  {TRUE, TRUE, false, 31, 1, FALSE},   {TRUE, TRUE, false, 30, 1, TRUE},
    };
    for (const OverCase& c : overs) {
        creature.m_scheduleActive = c.schedule;
        creature.m_aiActive = c.ai;
        creature.GetDerivedStats().m_stateFlags = c.dead ? CComputedStats::STATE_DEAD : 0;
        creature.GetAIType().m_allegiance = c.allegiance;
        creature.m_invisible = c.invisible;
        EXPECT_EQ(creature.IsOver({100, 100}), c.over) << int(c.allegiance);
    }
}

TEST_F(QueriesInAreaTest, PlacementTargetAndTerrainTables)
{
    CGameSprite& creature = NewCreature();
    // A creature in the sorted list is placed whatever its state, while one in the back list needs
    // state bit 1. A negative x or y means no place in either list, but {0, 0} is a real position.
    struct Case {
        uint8_t list;
        uint32_t state;
        POINT at;
        BOOL placed;
    } cases[] = {
        {CGameObject::LIST_SORTED, 0, {24, 18}, TRUE}, {CGameObject::LIST_BACK, 0, {24, 18}, FALSE},
        {CGameObject::LIST_BACK, 1, {24, 18}, TRUE},   {CGameObject::LIST_FRONT, 0, {24, 18}, FALSE},
        {CGameObject::LIST_SORTED, 0, {-1, 5}, FALSE}, {CGameObject::LIST_BACK, 1, {5, -1}, FALSE},
        {CGameObject::LIST_SORTED, 0, {0, 0}, TRUE},
    };
    for (const Case& c : cases) {
        creature.m_listType = c.list;
        creature.GetDerivedStats().m_stateFlags = c.state;
        creature.m_pos = c.at;
        EXPECT_EQ(creature.IsPlaced(), c.placed) << int(c.list) << " " << c.state << " " << c.at.x;
    }

    // The target is the creature's own, not the group order's.
    creature.m_orderTargetId = 42;
    EXPECT_EQ(creature.GetTargetId(), -1);
    creature.m_target.m_id = 7;
    EXPECT_EQ(creature.GetTargetId(), 7);
    // Slot 41 answers the sight table, slot 42 the walking one.
    creature.m_sightTerrainTable[3] = 0xFF;
    creature.m_terrainTable[3] = 0x01;
    EXPECT_EQ(creature.GetTerrainTable()[3], 0xFF);
    EXPECT_EQ(creature.GetVisibleTerrainTable()[3], 0x01);
}

TEST_F(QueriesInAreaTest, AnotherCreaturesSelectionSoundGoesByMessageInASession)
{
    CGameSprite& self = NewCreature();
    CGameSprite& other = NewCreature();
    // Outside a session the sound is played on the other creature at once. The entry depends on
    // how often it has been talked to: 1 at first, 20 with a talk count of 2.
    self.PlayTargetSelectionSound(&other);
    EXPECT_EQ(other.m_lastSoundSetEntry, 1);
    other.m_talkCount = 2;
    self.PlayTargetSelectionSound(&other);
    EXPECT_EQ(other.m_lastSoundSetEntry, 20);

    // Back to -1, so that the check below can show that nothing was played directly once a session
    // is running.
    other.m_lastSoundSetEntry = -1;
    m_app->m_network.m_sessionActive = TRUE;
    self.PlayTargetSelectionSound(&other);
    // Switched off before the checks, since a failed ASSERT leaves the test at once and would
    // otherwise take the open session into the teardown.
    m_app->m_network.m_sessionActive = FALSE;
    EXPECT_EQ(other.m_lastSoundSetEntry, -1);
    CMessagePlaySoundSetEntry* pSent = nullptr;
    // The queue may hold other messages as well, so it is searched by type, and the last match is
    // kept.
    for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
        if (auto* p = dynamic_cast<CMessagePlaySoundSetEntry*>(m_app->m_cMessageQueue.m_list.GetNext(pos)))
            pSent = p;
    ASSERT_NE(pSent, nullptr);
    EXPECT_EQ(pSent->m_entry, 20);
    EXPECT_EQ(pSent->m_firstFlag, 1);
    EXPECT_EQ(pSent->m_secondFlag, 1);
    EXPECT_EQ(pSent->m_extra, -1);
    // The target is the creature that speaks and the caller the one that selected it; swapped, the
    // wrong creature would make the sound.
    EXPECT_EQ(pSent->m_targetId, other.GetId());
    EXPECT_EQ(pSent->m_callerId, self.GetId());
}

TEST_F(QueriesInAreaTest, TheCharacterHolderDemandsOnlyAValidCharacterFile)
{
    {
        CChrResourceHolder holder(CResourceName("ASHEN"));
        ASSERT_NE(holder.m_pResource, nullptr);
        EXPECT_TRUE(holder.m_requested);
        EXPECT_EQ(holder.GetDataSize(), m_chrFile.size());
        // Demand loads the data and is paired with Release. The pointer is used only between the
        // two.
        BYTE* pData = holder.Demand();
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pData), 8), "CHR V1.0");
        holder.Release();
    }
    {
        CChrResourceHolder wrong(CResourceName("WRONG"));
        // The resource is found by its name, so the refusal comes only when the data is demanded
        // and its signature read. Release is still called after the failed Demand, and the size
        // must then be 0.
        ASSERT_NE(wrong.m_pResource, nullptr);
        EXPECT_EQ(wrong.Demand(), nullptr);
        wrong.Release();
        EXPECT_EQ(wrong.GetDataSize(), 0u);
    }
    for (const char* name : {"NOSUCH", ""}) {
        // Braces are needed here: with parentheses, the line would declare a function with a
        // parameter called name instead of making a holder.
        CChrResourceHolder none{CResourceName(name)};
        EXPECT_EQ(none.m_pResource, nullptr);
        EXPECT_FALSE(none.m_requested);
        EXPECT_EQ(none.Demand(), nullptr);
        EXPECT_EQ(none.GetDataSize(), 0u);
        // Releasing a holder that found no resource and was never granted data must do no harm, so
        // callers need not check first.
        none.Release();
    }
}

} // namespace
