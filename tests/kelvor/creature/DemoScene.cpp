// The demo scene played without a window, on the demo data: the party
// member with its portraits selected by a click, one attack order on the
// bandit however often it is clicked, a ground click that walks the member
// beside the bandit and the combat round it then fights, a drawn frame with the ground markers
// and the portrait, an hour added through the console, the party record
// written and read back; and the script writer writing the demo's compiled
// scripts back into source that the compiler reads without an error.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoAreaTest.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/game/VtxGamePartyTestSupport.h"

#include "ai/ObjCreatureAI.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "game/CSelectionGroup.h"
#include "message/CMessage.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"
#include "script/CDebugConsole.h"
#include "script/CScriptCompiler.h"
#include "util/ByteOrder.h"

#include "backend/TestHooks.h"
#include "dravek/TestDisplayMode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using fixtures::DemoArea;

constexpr size_t kPartyRecordSize = 360;

class DemoSceneTest : public DemoAreaTest {
protected:
    std::string OverrideFile(const std::string& name)
    {
        std::ifstream in(m_dir / ("override/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The demo's party member from its creature file, standing in the area
    // in party slot 0.
    CGameSprite* PartyMember(POINT at)
    {
        const std::string file = OverrideFile(std::string(DemoArea::PartyMember) + ".CRE");
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(file.data()), static_cast<uint32_t>(file.size()));
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return nullptr;
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        m_game->m_partyIds[0] = pCreature->GetId();
        m_game->m_partyCount = 1;
        m_game->m_fixedCharacterSlots[0] = pCreature->GetId();
        return pCreature;
    }
    // The area's travel region of the name.
    CGameTrigger* AreaRegion(const char* name)
    {
        for (CPtrList* pList : {&m_pArea->objectsFront, &m_pArea->objectsSorted, &m_pArea->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (m_game->m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone &&
                    pObject->GetObjectType() == CGameObject::TYPE_TRIGGER_REGION &&
                    std::string(static_cast<CGameTrigger*>(pObject)->m_scriptName) == name)
                    return static_cast<CGameTrigger*>(pObject);
            }
        return nullptr;
    }
    // The demo's texts the area script and the creatures' sound sets show.
    void InstallTalkTable()
    {
        std::map<uint32_t, std::string> texts = {{DemoArea::GreetingStrRef, DemoArea::GreetingText},
                                                 {DemoArea::InfoStrRef, DemoArea::InfoText},
                                                 {DemoArea::TrapStrRef, DemoArea::TrapText}};
        for (const DemoArea::SoundLine& line : DemoArea::PartyMemberSounds)
            texts[line.strRef] = line.text;
        for (const DemoArea::SoundLine& line : DemoArea::HostileSounds)
            texts[line.strRef] = line.text;
        // The game's own lines (the party's named remarks among them, picked
        // at random) lie far beyond the demo's: the table reaches them, as
        // the demo's talk table does.
        texts[70000] = "";
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    // The attack orders queued against the creature.
    int AttackOrders(int32_t targetId)
    {
        int n = 0;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            auto* pInsert = dynamic_cast<CMessageInsertAction*>(pMessage);
            if (pInsert != nullptr && pInsert->m_action.m_id == 3 &&
                pInsert->m_action.m_selector2.m_instanceId == targetId)
                ++n;
        }
        return n;
    }

};

// Surface 0 of the mode, row by row.
std::vector<DWORD> Frame(dravektest::ImageMode& mode, int width, int height)
{
    std::vector<DWORD> pixels(size_t(width) * height);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(y) * width], static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, size_t(width) * 4);
    mode.GetSurface(0)->Unlock(nullptr);
    return pixels;
}

// The pixels that differ between two frames within the box around a screen
// point.
int ChangedAround(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int width, POINT at, int halfWidth,
                  int halfHeight)
{
    int changed = 0;
    const int height = static_cast<int>(a.size()) / width;
    for (int y = std::max(0, int(at.y) - halfHeight); y <= std::min(height - 1, int(at.y) + halfHeight); ++y)
        for (int x = std::max(0, int(at.x) - halfWidth); x <= std::min(width - 1, int(at.x) + halfWidth); ++x)
            changed += a[size_t(y * width + x)] != b[size_t(y * width + x)];
    return changed;
}

TEST_F(DemoSceneTest, SelectAttackDrawAddAnHourAndKeepThePartyRecord)
{
    CGameSprite* pMember = PartyMember(POINT{700, 400});
    ASSERT_NE(pMember, nullptr);
    CGameSprite* pBandit = AreaCreature(DemoArea::Hostile);
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pBandit, nullptr);
    ASSERT_NE(pSage, nullptr);
    // The party sees them all (the area's sight pass is not run here).
    for (CGameSprite* pCreature : {pMember, pBandit, pSage})
        pCreature->m_visibleCountdown = 10;

    // The member's portraits come from its creature file: the small bitmap
    // and the large portrait with a sequence for each expression.
    EXPECT_TRUE(pMember->m_portraitBitmap.GetResRef() == CResourceName(DemoArea::SmallPortrait));
    ASSERT_NE(pMember->m_portraitImage.GetResourceObject(), nullptr);
    EXPECT_TRUE(pMember->m_portraitImage.GetResourceName() == CResourceName(DemoArea::LargePortrait));
    EXPECT_EQ(pMember->m_portraitImage.GetSequenceCount(), DemoArea::PortraitExpressions);
    EXPECT_LT(pMember->m_portraitImage.GetSequence(), DemoArea::PortraitExpressions);

    // A click selects the member; two clicks on the bandit give one attack.
    m_game->interactionMode = 0;
    pMember->OnClicked(pMember->GetPos());
    ASSERT_TRUE(pMember->m_selected);
    EXPECT_EQ(m_game->GetSelectionGroup()->GetCount(), 1);
    pBandit->OnClicked(pBandit->GetPos());
    pBandit->OnClicked(pBandit->GetPos());
    EXPECT_EQ(AttackOrders(pBandit->GetId()), 1);
    EXPECT_EQ(m_game->targetObjectId, pBandit->GetId());

    // A frame of 800 x 600 from (500, 200): the member at (200, 200), the
    // bandit at (700, 100), the sage at (60, 220). At feedback level 5 the
    // rings lie around the creatures' feet; with the game's feedback off
    // (level 1) none of them is talking, under the pointer or just ordered,
    // so none has one.
    constexpr int kWidth = 800, kHeight = 600;
    dravektest::ImageMode mode(32, kWidth, kHeight);
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    m_app->m_pScreenWorld->m_videoMode = &mode;
    CVantorix& view = m_pArea->viewport;
    view.displayMode = &mode;
    ASSERT_TRUE(view.InitViewport({0, 0, kWidth, kHeight}));
    ASSERT_TRUE(view.SetViewPosition(500, 200, TRUE));
    m_pArea->visibility.ExploreAll();
    m_pArea->hoverObjectId = -1;
    m_game->m_options.m_guiFeedbackLevel = 5;
    m_game->m_feedbackOff = 1;
    m_pArea->Render(&mode, 0);
    const std::vector<DWORD> without = Frame(mode, kWidth, kHeight);
    m_game->m_feedbackOff = 0;
    m_pArea->Render(&mode, 0);
    const std::vector<DWORD> with = Frame(mode, kWidth, kHeight);
    EXPECT_GT(ChangedAround(with, without, kWidth, {200, 200}, 40, 30), 20);
    EXPECT_GT(ChangedAround(with, without, kWidth, {700, 100}, 40, 30), 20);
    // The area's marker pass draws the rings of the selected, of the
    // creature under the pointer and of enemies: not the sage's.
    EXPECT_EQ(ChangedAround(with, without, kWidth, {60, 220}, 40, 30), 0);
    EXPECT_EQ(ChangedAround(with, without, kWidth, {450, 450}, 100, 100), 0);

    // The member's portrait in its frame: the large portrait fills the frame.
    mode.Fill(0x123456);
    const std::vector<DWORD> empty = Frame(mode, kWidth, kHeight);
    pMember->RenderPortraitFrame(POINT{10, 500}, FALSE, FALSE, FALSE);
    const std::vector<DWORD> portrait = Frame(mode, kWidth, kHeight);
    const int inside = ChangedAround(portrait, empty, kWidth, {13 + 32, 503 + 25}, 30, 23);
    EXPECT_EQ(inside, 61 * 47);
    EXPECT_EQ(ChangedAround(portrait, empty, kWidth, {400, 200}, 100, 100), 0);

    // An hour through the console.
    const uint32_t before = m_game->m_clock.m_gameTime;
    ExecuteConsoleLine(CString("addtime(0,1,0,0)"));
    EXPECT_EQ(m_game->m_clock.m_gameTime - before, 4500u);

    // The party record, and a creature read back from it and the creature
    // file it comes with.
    pMember->m_mood = 3;
    std::vector<BYTE> record(kPartyRecordSize, 0);
    BYTE* pData = nullptr;
    pMember->WritePartyRecord(record.data(), FALSE, &pData);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(platform::ReadLE16(&record[0x000]), 1);   // selected, in an area
    EXPECT_EQ(platform::ReadLE16(&record[0x002]), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[0x018]), 6), DemoArea::Name);
    EXPECT_EQ(platform::ReadLE16(&record[0x020]), 700);
    EXPECT_EQ(platform::ReadLE16(&record[0x022]), 400);
    EXPECT_EQ(platform::ReadLE16(&record[0x024]), 500);
    EXPECT_EQ(platform::ReadLE16(&record[0x026]), 200);
    const uint32_t size = platform::ReadLE32(&record[0x008]);
    CGameSprite* pCopy = CGameSprite::Create(pData, size);
    delete[] pData;
    ASSERT_NE(pCopy, nullptr);
    pCopy->ReadPartyRecord(record.data(), FALSE, FALSE);
    EXPECT_EQ(pCopy->GetPos().x, 700);
    EXPECT_EQ(pCopy->GetPos().y, 400);
    EXPECT_TRUE(pCopy->m_savedAreaName == CResourceName(DemoArea::Name));
    EXPECT_EQ(pCopy->m_mood, 3);
    EXPECT_EQ(pCopy->m_name, pMember->m_name);
    EXPECT_TRUE(pCopy->m_portraitImage.GetResourceName() == CResourceName(DemoArea::LargePortrait));
    EXPECT_TRUE(pCopy->m_portraitBitmap.GetResRef() == CResourceName(DemoArea::SmallPortrait));
}

// A click on open ground walks the selected member there: the area's click
// handling gives the order, the runner asks for the path, the search (played
// here on the tick) finds it and the member walks it to the point. A click
// on the bandit then starts the attack, and one round strikes once, on the
// tick the demo's timing table marks.
TEST_F(DemoSceneTest, AGroundClickWalksTheMemberBesideTheBanditAndOneCombatRoundStrikesOnce)
{
    InstallTalkTable();
    CGameSprite* pMember = PartyMember(POINT{DemoArea::PartyMemberX, DemoArea::PartyMemberY});
    ASSERT_NE(pMember, nullptr);
    CGameSprite* pBandit = AreaCreature(DemoArea::Hostile);
    ASSERT_NE(pBandit, nullptr);
    for (CGameSprite* pCreature : {pMember, pBandit})
        pCreature->m_visibleCountdown = 10;
    m_game->interactionMode = 0;
    pMember->OnClicked(pMember->GetPos());
    ASSERT_TRUE(pMember->m_selected);

    dravektest::ImageMode mode(32, 800, 600);
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    CVantorix& view = m_pArea->viewport;
    view.displayMode = &mode;
    ASSERT_TRUE(view.InitViewport({0, 0, 800, 600}));
    ASSERT_TRUE(view.SetViewPosition(500, 100, TRUE));
    // Everything is explored and in sight (the area's sight pass is not
    // run here): the member's sight of the bandit holds.
    for (int32_t y = 0; y < m_pArea->visibility.height; ++y)
        for (int32_t x = 0; x < m_pArea->visibility.width; ++x)
            *m_pArea->visibility.CellAt(x, y) = 0xFF;
    m_pArea->hoverObjectId = -1;
    // The first drawn frame lets the visible area's update go on.
    m_pArea->Render(&mode, 0);

    const POINT ground = {DemoArea::WalkX, DemoArea::WalkY};
    const POINT onScreen = {ground.x - 500, ground.y - 100};
    m_pArea->OnLButtonDown(onScreen);
    m_pArea->OnMouseMove(onScreen);
    m_pArea->OnLButtonUp(onScreen);
    ASSERT_FALSE(pMember->m_actionQueue.IsEmpty());
    EXPECT_EQ(pMember->m_actionQueue.GetHead()->m_id, 23);

    m_game->m_clock.m_running = 1;
    std::vector<CPathNode*> nodes(CPathSearch::NodeTableSize);
    CPathSearch search(nodes.data());
    std::vector<uint8_t> snapshot(CPathSearch::NodeTableSize);
    // One tick: the path-search thread's part, the messages of the last
    // tick, then the area's update (the creatures' actions among it).
    auto tick = [&]() {
        pathtest::ServeSearchRequests(*m_game, search, snapshot);
        m_app->m_cMessageQueue.RunMessages();
        ++m_app->m_tickCount;
        ++m_game->m_clock.m_gameTime;
        m_pArea->Update();
    };
    bool bWalked = false;
    int ticks = 0;
    for (; ticks < 600; ++ticks) {
        tick();
        const POINT at = pMember->GetPos();
        bWalked = bWalked || at.x != DemoArea::PartyMemberX || at.y != DemoArea::PartyMemberY;
        if (bWalked && pMember->m_curAction.m_id == 0 && pMember->m_actionQueue.IsEmpty() &&
            pMember->m_pathRequest == nullptr)
            break;
    }
    ASSERT_LT(ticks, 600) << "at (" << pMember->GetPos().x << ", " << pMember->GetPos().y << ") action "
                          << pMember->m_curAction.m_id << " queued " << pMember->m_actionQueue.GetCount()
                          << " request " << (pMember->m_pathRequest != nullptr) << " sequence " << int(pMember->m_sequence);
    EXPECT_LE(std::abs(pMember->GetPos().x - ground.x), 16);
    EXPECT_LE(std::abs(pMember->GetPos().y - ground.y), 12);

    // The attack: the member walks into reach if it must, then fights. The
    // strikes of the first round are the bandit's "attacked" triggers; the
    // messages a tick posts are counted before the next tick runs them.
    for (CGameSprite* pCreature : {pMember, pBandit})
        pCreature->m_visibleCountdown = 10;
    pBandit->OnClicked(pBandit->GetPos());
    ASSERT_EQ(AttackOrders(pBandit->GetId()), 1);
    int strikes = 0;
    bool bBegan = false, bEnded = false;
    int16_t lastStep = -2;
    for (ticks = 0; ticks < 600 && !bEnded; ++ticks) {
        tick();
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            auto* pTrigger = dynamic_cast<CMessageAddTrigger*>(m_app->m_cMessageQueue.m_list.GetNext(pos));
            if (pTrigger != nullptr && pTrigger->m_targetId == pBandit->GetId() && pTrigger->m_trigger.m_id == 2)
                ++strikes;
        }
        // The round is over when its step falls back.
        const int16_t step = pMember->m_attackStep;
        bEnded = bBegan && step < lastStep;
        bBegan = bBegan || step >= 0;
        lastStep = step;
    }
    ASSERT_TRUE(bEnded) << "the round did not end; step " << pMember->m_attackStep;
    EXPECT_EQ(strikes, 1);
    EXPECT_EQ(pMember->m_curAction.m_id, 3);
    // The thread's part once more: a request withdrawn in the last tick
    // waits in the lists for the thread, which deletes it.
    pathtest::ServeSearchRequests(*m_game, search, snapshot);
}

// The travel region at the first area's west edge takes the party into the
// second demo area, at its entrance from the east; that area's own region
// leads back to the first. The loading screen's waits end at once: no frame
// is due and the drawing side answers every sleep.
TEST_F(DemoSceneTest, TheTravelRegionTakesThePartyIntoTheSecondArea)
{
    InstallTalkTable();
    CGameSprite* pMember = PartyMember(POINT{DemoArea::FirstEntranceX, DemoArea::FirstEntranceY});
    ASSERT_NE(pMember, nullptr);
    CGameTrigger* pRegion = AreaRegion(DemoArea::TravelRegion);
    ASSERT_NE(pRegion, nullptr);
    EXPECT_TRUE(pRegion->m_destinationArea == CResourceName(DemoArea::SecondArea));

    m_app->m_frameDue.store(0);
    m_app->m_inDraw.store(0);
    m_app->m_engineActive.store(1);
    testhooks::SetSleepHook([this](DWORD) {
        m_app->m_frameDue.store(0);
        m_app->m_inDraw.store(0);
    });
    pMember->m_curAction = CScriptAction(creatureai::kActionTravelToArea, pRegion->GetId());
    pMember->m_actionTicks = 0;
    CGameObject* pHeld = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.GetDenyWait(pMember->GetId(), 0, &pHeld, INFINITE), CGameObjectRegistry::kDone);
    const int16_t result = pMember->ExecuteAction();
    m_game->m_objectRegistry.ReleaseDeny(pMember->GetId(), 0);
    testhooks::SetSleepHook(nullptr);
    m_app->m_engineActive.store(0);

    EXPECT_EQ(result, -1);
    CGameArea* pSecond = m_game->GetLoadedArea(DemoArea::SecondArea);
    ASSERT_NE(pSecond, nullptr);
    ASSERT_EQ(pMember->m_pArea, pSecond);
    EXPECT_LE(std::abs(pMember->GetPos().x - DemoArea::SecondEntranceX), 32);
    EXPECT_LE(std::abs(pMember->GetPos().y - DemoArea::SecondEntranceY), 24);
    EXPECT_EQ(m_game->GetVisibleArea(), pSecond);

    // The way back: the second area's region names the first area's
    // entrance.
    m_pArea = pSecond;
    CGameTrigger* pBack = AreaRegion(DemoArea::SecondTravelRegion);
    ASSERT_NE(pBack, nullptr);
    EXPECT_TRUE(pBack->m_destinationArea == CResourceName(DemoArea::Name));
    EXPECT_EQ(std::string(pBack->m_destinationEntrance), DemoArea::FirstEntrance);
}

// The explosion rings' burst image: one sequence whose frames spread.
TEST_F(DemoSceneTest, TheBurstImageSpreadsOverItsFrames)
{
    CCellImage burst{CResourceName(DemoArea::BurstImage)};
    ASSERT_NE(burst.GetResourceObject(), nullptr);
    EXPECT_EQ(burst.GetSequenceCount(), 1);
    EXPECT_EQ(burst.GetSequenceLength(0), DemoArea::BurstFrames);
}

// The source the writer makes of a compiled script, from the loaded script
// and from its compiled text form; both without an error.
struct Written {
    std::string fromScript;
    std::string fromText;
    std::string errors;
};

Written WriteBack(CScriptCompiler& compiler, const std::string& compiledText)
{
    Written written;
    CCompiledScript script;
    script.LoadFromBuffer(compiledText.data(), static_cast<int32_t>(compiledText.size()));
    compiler.WriteSourceFromScript(script);
    written.fromScript = static_cast<LPCSTR>(compiler.m_outputText);
    compiler.m_outputText.Empty();
    compiler.WriteSourceFromText(CString(compiledText.data(), static_cast<int>(compiledText.size())));
    written.fromText = static_cast<LPCSTR>(compiler.m_outputText);
    compiler.m_outputText.Empty();
    written.errors = static_cast<LPCSTR>(compiler.m_errorText);
    return written;
}

TEST_F(DemoSceneTest, TheScriptWriterWritesTheDemoScriptsBackAsSourceThatCompiles)
{
    CScriptCompiler compiler;
    struct Case {
        std::string resource;
        const char* source;
    };
    const Case cases[] = {
        {std::string(DemoArea::Name) + ".BCS",
         "IF\n"
         "\tGlobal(\"GLOBAL\",\"DEMO_GREETED\",0)\n"
         "THEN\n"
         "\tRESPONSE #100\n"
         "\t\tSetGlobal(\"GLOBAL\",\"DEMO_GREETED\",1)\n"
         "\t\tSetTextColor(10547455)\n"
         "\t\tDisplayStringAtPoint([700.560],100)\n"
         "\t\tPlayNamedSound(\"DEMOGRT\")\n"
         "\t\tLeaveCutSceneMode()\n"
         "END\n\n"},
        {std::string(DemoArea::TrapScript) + ".BCS",
         "IF\n"
         "\tTrapTriggered()\n"
         "THEN\n"
         "\tRESPONSE #100\n"
         "\t\tSetTextColor(10547455)\n"
         "\t\tDisplayStringAtPoint([300.480],102)\n"
         "\t\tPlayNamedSound(\"DEMOSNAP\")\n"
         "END\n\n"},
        {std::string(DemoArea::CatScript) + ".BCS",
         "IF\n"
         "\tTrue()\n"
         "THEN\n"
         "\tRESPONSE #100\n"
         "\t\tRandomWalk()\n"
         "END\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        const std::string compiledText = OverrideFile(c.resource);
        ASSERT_FALSE(compiledText.empty());
        const Written written = WriteBack(compiler, compiledText);
        EXPECT_EQ(written.fromScript, c.source);
        EXPECT_EQ(written.fromText, c.source);
        EXPECT_EQ(written.errors, "");

        // The source compiles without an error into the same triggers and
        // actions.
        CCompiledScript* pCompiled = compiler.CompileText(CString(c.source));
        EXPECT_EQ(std::string(static_cast<LPCSTR>(compiler.m_errorText)), "");
        ASSERT_NE(pCompiled, nullptr);
        CCompiledScript original;
        original.LoadFromBuffer(compiledText.data(), static_cast<int32_t>(compiledText.size()));
        ASSERT_EQ(pCompiled->m_blocks.GetCount(), original.m_blocks.GetCount());
        CScriptConditionResponse* pBlock = pCompiled->m_blocks.GetHead();
        CScriptConditionResponse* pOriginal = original.m_blocks.GetHead();
        ASSERT_EQ(pBlock->m_condition.m_triggers.GetCount(), pOriginal->m_condition.m_triggers.GetCount());
        EXPECT_EQ(pBlock->m_condition.m_triggers.GetHead()->m_id, pOriginal->m_condition.m_triggers.GetHead()->m_id);
        EXPECT_EQ(pBlock->m_condition.m_triggers.GetHead()->m_int1,
                  pOriginal->m_condition.m_triggers.GetHead()->m_int1);
        CScriptResponse* pResponse = pBlock->m_responseSet.m_responses.GetHead();
        CScriptResponse* pOriginalResponse = pOriginal->m_responseSet.m_responses.GetHead();
        ASSERT_EQ(pResponse->m_actions.GetCount(), pOriginalResponse->m_actions.GetCount());
        POSITION at = pResponse->m_actions.GetHeadPosition();
        POSITION atOriginal = pOriginalResponse->m_actions.GetHeadPosition();
        while (at != nullptr) {
            const CScriptAction* pAction = pResponse->m_actions.GetNext(at);
            const CScriptAction* pWas = pOriginalResponse->m_actions.GetNext(atOriginal);
            EXPECT_EQ(pAction->m_id, pWas->m_id);
            EXPECT_EQ(pAction->m_int1, pWas->m_int1);
            EXPECT_EQ(pAction->m_point.x, pWas->m_point.x);
            EXPECT_EQ(pAction->m_point.y, pWas->m_point.y);
        }
    }
}

} // namespace
