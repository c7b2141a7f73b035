// Requests the host decides for every machine: chapter texts ("F"), journal
// entries ("G"), movies ("M") and pause ("Q"). The host carries a request
// out or keeps it while play is not free; the clients follow only the
// host's orders; short messages are refused.
#include "LayerSessionRig.h"

#include "area/Vantorix.h"
#include "game/CVariableHash.h"
#include "message/CGameMessageLayerSession.h"
#include "object/CGameAIBase.h"
#include "menuscreens/VtxScreenChapter.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/ChapterLayoutWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace layertest;

using Half = BOOL (CGameMessageLayer::*)(int32_t, const BYTE*, DWORD);

class HostRequestTest : public LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        m_world = std::make_unique<CZvVtxScreenWorld>();
        m_chapter = std::make_unique<CVtxScreenChapter>();
        m_app->m_pScreenWorld = m_world.get();
        m_app->m_pScreenChapter = m_chapter.get();
        m_app->m_fullScreen = FALSE;   // the screen switch keeps the desktop's mode
        CGameVariable chapter;
        chapter.SetName("CHAPTER");
        chapter.m_intValue = 2;
        Game().GetVariables()->AddVariable(chapter);
        // The journal entries name lines of this talk table; the chapter
        // screen's layout names two of them (Done and the dreams' title).
        InstallTalkTable(std::vector<std::string>(kJournalLines, "entry"));
        // The chapter screen with its layout and the chapters' texts.
        for (const auto& f : fixtures::ChapterFiles())
            m_dir.WriteFile("override/" + f.file, f.bytes);
        std::vector<std::pair<std::string, std::string>> tables;
        for (const char* table : {"CHPTXT", "CHPTXT3", "CHPTXT3L"})
            tables.push_back({table, fixtures::ChapterTextTable({1, 2})});
        InstallFiles("2da", tables);
        m_chapter->OnStartup();
        ASSERT_TRUE(m_chapter->m_manager.m_bLoaded);
    }
    void TearDown() override
    {
        CVantorix::s_nightFallMovie = CResourceName();
        CVantorix::s_dayBreakMovie = CResourceName();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_pScreenWorld = nullptr;
        m_app->m_pScreenChapter = nullptr;
        LayerSessionTest::TearDown();
        m_world.reset();
        m_chapter.reset();
    }

    int32_t Chapter() { return Game().GetCurrentChapter(); }
    BOOL Receive(Half half, const std::string& from, const std::string& frame)
    {
        auto message = Copy(frame);
        return (Layer().*half)(SlotOf(from), message.get(), static_cast<DWORD>(frame.size()));
    }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    static std::string Named(const std::string& name)
    {
        return fixtures::PayloadBuilder().U8(static_cast<uint8_t>(name.size())).Raw(name).Bytes();
    }
    static std::string ChapterRecord(uint8_t chapter, const std::string& name)
    {
        return std::string(1, static_cast<char>(chapter)) + Named(name);
    }
    static std::string Entry(uint32_t strRef, int32_t chapter, uint32_t time)
    {
        return fixtures::PayloadBuilder().U32(strRef).I32(chapter).U32(time).Bytes();
    }
    uint16_t Entries() { return Game().m_journal.GetCount(); }

    // Up to the chapter screen's dream title, the highest line its layout
    // names.
    static constexpr size_t kJournalLines = fixtures::kChapterDreamTitle + 1;

    std::unique_ptr<CZvVtxScreenWorld> m_world;
    std::unique_ptr<CVtxScreenChapter> m_chapter;
};

TEST_F(HostRequestTest, OutsideASessionNothingIsAskedOrOrdered)
{
    const CResourceName name("CHPTXT3");
    EXPECT_FALSE(Layer().RequestChapter(3, name));
    EXPECT_FALSE(Layer().SendChapter(3, name));
    EXPECT_FALSE(Layer().RequestJournalEntry(5, 1, 100));
    EXPECT_FALSE(Layer().SendJournalEntry(5, 1, 100));
    EXPECT_FALSE(Layer().RequestMovie(name));
    EXPECT_FALSE(Layer().SendMovie(name));
    EXPECT_FALSE(Layer().RequestPause(0, 1));
    EXPECT_FALSE(Layer().SendPauseState(1, 1, 7));
    // The journal adds its entry itself.
    EXPECT_EQ(Game().m_journal.AddEntryToChapter(5, 1, 100), 1);
    EXPECT_EQ(Entries(), 1);
}

// A request is the client's, an order the host's: each side's sends give
// false on the other side and send nothing.
TEST_F(HostRequestTest, RequestsGoFromClientsAndOrdersFromTheHost)
{
    const CResourceName name("CHPTXT3");
    HostWith({"Cy"});
    EXPECT_FALSE(Layer().RequestChapter(3, name));
    EXPECT_FALSE(Layer().RequestJournalEntry(5, 1, 100));
    EXPECT_FALSE(Layer().RequestMovie(name));
    EXPECT_FALSE(Layer().RequestPause(0, 1));
    EXPECT_TRUE(Layer().SendPauseState(1, 1, 0x1234));
    const auto state = Sent("Cy", 'Q', 'B');
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(Str(state[0]), Head('Q', 'B') + fixtures::PayloadBuilder().U8(1).U8(1).U32(0x1234).Bytes());
    for (char type : {'F', 'G', 'M', 'Q'})
        EXPECT_TRUE(Sent("Cy", static_cast<uint8_t>(type), 'A').empty()) << type;

    Net().LeaveSession(TRUE);
    JoinHostedBy("Ho");
    EXPECT_FALSE(Layer().SendChapter(3, name));
    EXPECT_FALSE(Layer().SendJournalEntry(5, 1, 100));
    EXPECT_FALSE(Layer().SendMovie(name));
    EXPECT_FALSE(Layer().SendPauseState(1, 1, 7));
    EXPECT_TRUE(Layer().RequestPause(1, 0));
    const auto request = Sent("Ho", 'Q', 'A');
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(Str(request[0]), Head('Q', 'A') + std::string("\x01\x00", 2));
}

// The host's answer to a client's chapter request by the chapter asked for
// and what holds play; "CHAPTER" is 2 throughout.
TEST_F(HostRequestTest, TheHostStartsALaterChapterWhenPlayIsFreeAndKeepsItOtherwise)
{
    HostWith({"Cy"});
    const struct Case {
        const char* what;
        uint8_t chapter;
        uint16_t mode;
        uint8_t token;
        uint8_t resting;
        bool started;
        int32_t pending;
    } cases[] = {
        {"the current chapter", 2, 0, 0, 0, false, -1},
        {"an earlier chapter", 1, 0, 0, 0, false, -1},
        {"an earlier chapter in a cut-scene", 1, CVtxGame::kGameModeDialog, 0, 0, false, -1},
        {"a cut-scene", 3, CVtxGame::kGameModeDialog, 0, 0, false, 3},
        {"the other cut-scene", 4, CVtxGame::kGameModeDialogLocked, 0, 0, false, 4},
        {"the dialogue token", 5, 0, 1, 0, false, 5},
        {"a rest or movie sequence", 8, 0, 0, 1, false, 8},
        {"a chapter the world screen does not keep", 9, 0, 0, 1, false, -1},
        {"free play", 3, 0, 0, 0, true, -1},
    };
    for (const Case& c : cases) {
        Game().m_gameMode = c.mode;
        Game().m_multiplayerSettings.dialogueOwnerActive = c.token;
        m_world->m_resting = c.resting;
        m_world->m_pendingChapter = -1;
        m_chapter->m_textTableName = CResourceName();
        EXPECT_TRUE(Receive(&CGameMessageLayer::OnChapterRequest, "Cy",
                            Head('F', 'A') + ChapterRecord(c.chapter, "CHPTXT")))
            << c.what;
        EXPECT_EQ(m_world->m_pendingChapter, c.pending) << c.what;
        const auto orders = Sent("Cy", 'F', 'B');
        if (c.started) {
            EXPECT_EQ(Chapter(), c.chapter) << c.what;
            EXPECT_EQ(m_chapter->m_textTableName, CResourceName("CHPTXT")) << c.what;
            EXPECT_EQ(m_app->GetCurrentScreen(), m_chapter.get()) << c.what;
            ASSERT_EQ(orders.size(), 1u) << c.what;
            EXPECT_EQ(Str(orders[0]), Head('F', 'B') + ChapterRecord(c.chapter, "CHPTXT"));
        } else {
            EXPECT_EQ(Chapter(), 2) << c.what;
            EXPECT_TRUE(m_chapter->m_textTableName.IsEmpty()) << c.what;
            EXPECT_TRUE(orders.empty()) << c.what;
        }
    }
    EXPECT_EQ(m_world->m_pendingChapterText, CResourceName());
}

// A client's script asks the host for the next chapter; the host's order
// sets it, loads its text and shows the chapter screen. Only the host's
// order counts, and a long name keeps its first eight characters.
TEST_F(HostRequestTest, AClientAsksForTheNextChapterAndShowsTheHostsOrder)
{
    JoinHostedBy("Ho", {"Cy"});
    auto* pRunner = CGameAreaScriptRunner::Create();
    pRunner->m_curAction.m_id = 161;
    pRunner->m_curAction.m_string1 = "CHPTXT3";
    EXPECT_EQ(pRunner->ExecuteAction(), -1);
    const auto requests = Sent("Ho", 'F', 'A');
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Str(requests[0]), Head('F', 'A') + ChapterRecord(3, "CHPTXT3"));
    EXPECT_EQ(Chapter(), 2);
    EXPECT_NE(m_app->GetCurrentScreen(), m_chapter.get());

    const std::string order = Head('F', 'B') + ChapterRecord(3, "CHPTXT3LONG");
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnChapter, "Cy", order));
    EXPECT_EQ(Chapter(), 2);
    EXPECT_TRUE(m_chapter->m_textTableName.IsEmpty());
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnChapter, "Ho", order));
    EXPECT_EQ(Chapter(), 3);
    EXPECT_EQ(m_chapter->m_textTableName, CResourceName("CHPTXT3L"));
    EXPECT_EQ(m_app->GetCurrentScreen(), m_chapter.get());
    // The client shows the chapter without asking again.
    EXPECT_TRUE(Sent("Ho", 'F', 'A').empty());
}

// A chapter text named by another machine that gives no strings here is
// refused: nothing is shown, kept, sent or counted.
TEST_F(HostRequestTest, AChapterTextThisMachineLacksIsRefused)
{
    JoinHostedBy("Ho", {"Cy"});
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnChapter, "Ho", Head('F', 'B') + ChapterRecord(3, "NOSUCH")));
    EXPECT_EQ(Chapter(), 2);
    EXPECT_TRUE(m_chapter->m_textTableName.IsEmpty());
    EXPECT_NE(m_app->GetCurrentScreen(), m_chapter.get());

    Net().LeaveSession(TRUE);
    HostWith({"Cy"});
    for (uint16_t mode : {uint16_t(0), uint16_t(CVtxGame::kGameModeDialog)}) {
        Game().m_gameMode = mode;
        m_world->m_pendingChapter = -1;
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnChapterRequest, "Cy", Head('F', 'A') + ChapterRecord(3, "NOSUCH")))
            << mode;
        EXPECT_EQ(m_world->m_pendingChapter, -1) << mode;
        EXPECT_EQ(Chapter(), 2) << mode;
        EXPECT_TRUE(m_chapter->m_textTableName.IsEmpty()) << mode;
        EXPECT_TRUE(Sent("Cy", 'F', 'B').empty()) << mode;
    }
}

// The host adds an entry and broadcasts it; an entry it holds already is
// broadcast all the same but not added twice. A client's entry is asked
// for and added only when the host's broadcast comes back.
TEST_F(HostRequestTest, JournalEntriesAreAddedByTheHostAndFollowedByTheClients)
{
    HostWith({"Cy", "Di"});
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnJournalEntryRequest, "Cy", Head('G', 'A') + Entry(500, 2, 700)));
    EXPECT_EQ(Game().m_journal.AddEntryToChapter(500, 2, 700), 1);
    EXPECT_EQ(Entries(), 1);
    for (const char* peer : {"Cy", "Di"}) {
        const auto sent = Sent(peer, 'G', 'B');
        ASSERT_EQ(sent.size(), 2u) << peer;
        EXPECT_EQ(Str(sent[0]), Head('G', 'B') + Entry(500, 2, 700)) << peer;
        EXPECT_EQ(sent[1], sent[0]) << peer;
    }

    Net().LeaveSession(TRUE);
    Game().m_journal.RemoveAll();
    JoinHostedBy("Ho", {"Cy"});
    EXPECT_EQ(Game().m_journal.AddEntryToChapter(600, 9, 800), 1);
    EXPECT_EQ(Entries(), 0);
    const auto requests = Sent("Ho", 'G', 'A');
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Str(requests[0]), Head('G', 'A') + Entry(600, 7, 800));   // the chapter index held to 0..7
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnJournalEntry, "Cy", Head('G', 'B') + Entry(600, 7, 800)));
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnJournalEntry, "Ho", Head('G', 'B') + Entry(600, 7, 800)));
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(Layer().m_bApplyingJournal, 0);
    EXPECT_TRUE(Sent("Ho", 'G', 'A').empty());
}

// An entry whose text this machine's talk table cannot fetch (past its
// lines, or in a table that is not open) is refused on both sides, before
// the journal could show it.
TEST_F(HostRequestTest, AJournalEntryNamingNoLineHereIsRefused)
{
    const uint32_t missing[] = {kJournalLines, 0x00FFFFFFu, 0x01000005u};
    HostWith({"Cy"});
    for (uint32_t strRef : missing)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnJournalEntryRequest, "Cy", Head('G', 'A') + Entry(strRef, 1, 9)))
            << strRef;
    EXPECT_TRUE(Sent("Cy", 'G', 'B').empty());
    Net().LeaveSession(TRUE);
    JoinHostedBy("Ho");
    for (uint32_t strRef : missing)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnJournalEntry, "Ho", Head('G', 'B') + Entry(strRef, 1, 9)))
            << strRef;
    EXPECT_EQ(Entries(), 0);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnJournalEntry, "Ho", Head('G', 'B') + Entry(kJournalLines - 1, 1, 9)));
    EXPECT_EQ(Entries(), 1);
}

// A client's world screen asks the host for a movie instead of playing it;
// the movie the host sends plays there without a new request.
TEST_F(HostRequestTest, AClientAsksForAMovieAndPlaysTheHostsOrder)
{
    JoinHostedBy("Ho", {"Cy"});
    EXPECT_FALSE(m_world->PlayMovie(CResourceName("RUNE"), FALSE, 1, 0));
    const auto requests = Sent("Ho", 'M', 'A');
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Str(requests[0]), Head('M', 'A') + Named("RUNE"));

    m_world->m_movieName = CResourceName();
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnMovie, "Cy", Head('M', 'B') + Named("CANNON")));
    EXPECT_TRUE(m_world->m_movieName.IsEmpty());
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnMovie, "Ho", Head('M', 'B') + Named("CANNONBALL")));
    EXPECT_EQ(m_world->m_movieName, CResourceName("CANNONBA"));
    EXPECT_TRUE(Sent("Ho", 'M', 'A').empty());
}

// The host plays a requested movie for every machine when play is free and
// keeps it while a sequence or a cut-scene holds play; a time-of-day movie
// is never relayed.
TEST_F(HostRequestTest, TheHostPlaysARequestedMovieForEveryoneOrKeepsIt)
{
    HostWith({"Cy", "Di"});
    CVantorix::s_nightFallMovie = CResourceName("NIGHT");
    const struct Case {
        const char* what;
        const char* movie;
        uint16_t mode;
        uint8_t resting;
        bool played;
        const char* pending;
    } cases[] = {
        {"a time-of-day movie", "NIGHT", 0, 0, false, ""},
        {"a rest or movie sequence", "RUNE", 0, 1, false, "RUNE"},
        {"a cut-scene", "CANNON", CVtxGame::kGameModeDialog, 0, false, "CANNON"},
        {"free play", "DRAGON", 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        Game().m_gameMode = c.mode;
        m_world->m_resting = c.resting;
        m_world->m_paused = 0;
        m_world->m_pendingMovie = CResourceName();
        EXPECT_TRUE(Receive(&CGameMessageLayer::OnMovieRequest, "Cy", Head('M', 'A') + Named(c.movie))) << c.what;
        EXPECT_EQ(m_world->m_pendingMovie, CResourceName(c.pending)) << c.what;
        for (const char* peer : {"Cy", "Di"}) {
            const auto orders = Sent(peer, 'M', 'B');
            if (c.played) {
                ASSERT_EQ(orders.size(), 1u) << c.what;
                EXPECT_EQ(Str(orders[0]), Head('M', 'B') + Named(c.movie)) << c.what;
            } else {
                EXPECT_TRUE(orders.empty()) << c.what;
            }
        }
        // The movie sequence holds play while the movie runs.
        EXPECT_EQ(m_world->m_paused, c.played ? 1 : 0) << c.what;
    }
    EXPECT_EQ(m_world->m_resting, 1);

    // The host's own movie goes the same way.
    m_world->m_resting = 0;
    m_world->m_paused = 1;
    EXPECT_FALSE(m_world->PlayMovie(CResourceName("METEOR"), FALSE, 1, 0));
    EXPECT_EQ(m_world->m_resting, 1);
    EXPECT_EQ(m_world->m_paused, 1);
    EXPECT_EQ(Sent("Di", 'M', 'B').size(), 1u);
}

// The host's answer to a client's pause request: it pauses or resumes only
// for a sender with permission 4, for an actual change, outside cut-scenes
// and the dialogue token, and never resumes a paused sequence.
TEST_F(HostRequestTest, TheHostPausesOrResumesOnlyWhenTheRequestIsAllowed)
{
    HostWith({"Cy"});
    const struct Case {
        const char* what;
        uint8_t wanted;
        uint8_t paused;
        uint8_t resting;
        uint8_t permission;
        uint16_t mode;
        uint8_t token;
        uint8_t after;
    } cases[] = {
        {"pause", 1, 0, 0, 1, 0, 0, 1},
        {"resume", 0, 1, 0, 1, 0, 0, 0},
        {"pause while paused", 1, 1, 0, 1, 0, 0, 1},
        {"resume while running", 0, 0, 0, 1, 0, 0, 0},
        {"resume a paused sequence", 0, 1, 1, 1, 0, 0, 1},
        {"pause a running sequence", 1, 0, 1, 1, 0, 0, 1},
        {"no permission 4", 1, 0, 0, 0, 0, 0, 0},
        {"a cut-scene", 1, 0, 0, 1, CVtxGame::kGameModeDialogLocked, 0, 0},
        {"the dialogue token", 0, 1, 0, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        m_world->m_paused = c.paused;
        m_world->m_resting = c.resting;
        Game().m_gameMode = c.mode;
        Game().m_multiplayerSettings.dialogueOwnerActive = c.token;
        Game().m_multiplayerSettings.SetPermission(SlotOf("Cy"), 4, c.permission, FALSE);
        EXPECT_TRUE(Receive(&CGameMessageLayer::OnPauseRequest, "Cy",
                            Head('Q', 'A') + std::string(1, '\x00') + static_cast<char>(c.wanted)))
            << c.what;
        EXPECT_EQ(m_world->m_paused, c.after) << c.what;
    }
    // Deciding sends nothing.
    EXPECT_TRUE(Sent("Cy", 'Q', 'B').empty());

    // The world screen tells the clients its state.
    m_world->m_paused = 1;
    m_world->m_resting = 1;
    EXPECT_EQ(m_world->SendPauseState(), 1);
    const auto state = Sent("Cy", 'Q', 'B');
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(Str(state[0]), Head('Q', 'B') + fixtures::PayloadBuilder().U8(0).U8(1).U32(Net().GetLocalPlayerId()).Bytes());
}

// A client copies the host's state, also when it is in that state already;
// the state of any other player is not taken.
TEST_F(HostRequestTest, AClientTakesTheHostsPauseState)
{
    JoinHostedBy("Ho", {"Cy"});
    const struct Case {
        uint8_t before;
        uint8_t received;
    } cases[] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        m_world->m_paused = c.before;
        const std::string state = Head('Q', 'B') + fixtures::PayloadBuilder().U8(1).U8(c.received).U32(Id("Ho")).Bytes();
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnPauseState, "Cy", state));
        EXPECT_EQ(m_world->m_paused, c.before);
        EXPECT_TRUE(Receive(&CGameMessageLayer::OnPauseState, "Ho", state));
        EXPECT_EQ(m_world->m_paused, c.received) << int(c.before) << " " << int(c.received);
        EXPECT_EQ(Game().m_pauseFlag, c.received);
    }
}

// Each receive half refuses every message too short for what it declares
// (a name's length byte included) and changes nothing; a half meant for
// the other side refuses a whole message.
TEST_F(HostRequestTest, ShortMessagesAndTheWrongSideAreRefused)
{
    struct Case {
        const char* what;
        Half half;
        char type;
        char subtype;
        std::string payload;
    };
    const Case hostHalves[] = {
        {"chapter request", &CGameMessageLayer::OnChapterRequest, 'F', 'A', ChapterRecord(3, "CHPTXT3")},
        {"journal request", &CGameMessageLayer::OnJournalEntryRequest, 'G', 'A', Entry(500, 1, 9)},
        {"movie request", &CGameMessageLayer::OnMovieRequest, 'M', 'A', Named("RUNE")},
        {"pause request", &CGameMessageLayer::OnPauseRequest, 'Q', 'A', std::string("\x00\x01", 2)},
    };
    const Case clientHalves[] = {
        {"chapter", &CGameMessageLayer::OnChapter, 'F', 'B', ChapterRecord(3, "CHPTXT3")},
        {"journal entry", &CGameMessageLayer::OnJournalEntry, 'G', 'B', Entry(500, 1, 9)},
        {"movie", &CGameMessageLayer::OnMovie, 'M', 'B', Named("RUNE")},
        {"pause state", &CGameMessageLayer::OnPauseState, 'Q', 'B', std::string("\x01\x01\x05\x00\x00\x00", 6)},
    };
    const auto unchanged = [&](const char* what) {
        EXPECT_EQ(Chapter(), 2) << what;
        EXPECT_EQ(Entries(), 0) << what;
        EXPECT_EQ(m_world->m_paused, 0) << what;
        EXPECT_EQ(m_world->m_resting, 0) << what;
        EXPECT_EQ(m_world->m_pendingChapter, -1) << what;
        EXPECT_TRUE(m_world->m_movieName.IsEmpty()) << what;
        EXPECT_TRUE(m_chapter->m_textTableName.IsEmpty()) << what;
    };
    const auto refuseShort = [&](const Case (&cases)[4], const std::string& from) {
        Game().m_multiplayerSettings.SetPermission(SlotOf(from), 4, 1, FALSE);
        for (const Case& c : cases)
            for (size_t n = 0; n < c.payload.size(); ++n) {
                EXPECT_FALSE(Receive(c.half, from, Head(c.type, c.subtype) + c.payload.substr(0, n))) << c.what << n;
                unchanged(c.what);
            }
    };

    HostWith({"Cy"});
    refuseShort(hostHalves, "Cy");
    for (const Case& c : clientHalves) {
        EXPECT_FALSE(Receive(c.half, "Cy", Head(c.type, c.subtype) + c.payload)) << c.what;
        unchanged(c.what);
    }
    for (char type : {'F', 'G', 'M'})
        EXPECT_TRUE(Sent("Cy", static_cast<uint8_t>(type), 'B').empty()) << type;

    Net().LeaveSession(TRUE);
    JoinHostedBy("Ho");
    refuseShort(clientHalves, "Ho");
    // A client does not take requests meant for the host (the journal's
    // request is any machine's: the journal decides what it does there).
    for (const Case& c : hostHalves) {
        if (c.half == &CGameMessageLayer::OnJournalEntryRequest)
            continue;
        EXPECT_FALSE(Receive(c.half, "Ho", Head(c.type, c.subtype) + c.payload)) << c.what;
        unchanged(c.what);
    }
    for (char type : {'F', 'G', 'M', 'Q'})
        EXPECT_TRUE(Sent("Ho", static_cast<uint8_t>(type), 'A').empty()) << type;
}

} // namespace
