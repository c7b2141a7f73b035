// Replies to a game-listing service's queries: the basic data, the status,
// the rules and the players of a hosted game, each a text of backslash-
// separated keys and values. Every value taken from the game or the session
// has its backslashes turned into slashes first, so that no value can break
// the structure. Nothing in the program queries them.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CRuleTables.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"

#include <iterator>

namespace {

// Turns the state of the game and the session into four texts of keys and values, built afresh on
// each call. Each getter collects its values first, falling back to empty text, zero or a fixed
// phrase when the application or the game is absent, and then formats them in one step or, for the
// players, one entry at a time. Because of those fallbacks the getters return TRUE even with no
// game loaded. Small helpers turn numbers, flags and text references into strings, and free text
// passes through the backslash replacement on its way into a reply.
constexpr int kListedSlots = 6;
// The chapter-text table is resolved with these fixed selectors.
constexpr uint8_t kChapterRace = 2;
constexpr uint8_t kChapterClass = 1;
constexpr uint16_t kChapterReputation = 10;
// The permissions reported, in reply order: ModifyCharacters, Buy&Sell,
// AreaTransition, Dialog, ViewCharacters, Pausing, Leader.
constexpr int32_t kReportedPermissions[] = {7, 0, 1, 2, 3, 4, 6};

// Takes its argument by value, so the caller's string keeps its backslashes.
CString Clean(CString sValue)
{
    CGameMessageLayer::ReplaceBackslashes(sValue);
    return sValue;
}

// The returned string is a temporary that lives until the end of the full expression, which is why
// its pointer can be handed straight to Format.
CString Number(int32_t nValue)
{
    CString sText;
    sText.Format("%d", nValue);
    return sText;
}

CString Flag(BOOL bSet)
{
    return CString(bSet ? "1" : "0");
}

// Without the application object the result is the text of a freshly made entry.
CString FetchText(DWORD strRef)
{
    CTalkEntry cEntry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(strRef, cEntry);
    return cEntry.m_text;
}

// The name of the chapter that "CHAPTER" holds (0 when it is missing or
// negative); empty when its table gives no text.
CString ChapterName(CVtxGame& game)
{
    // A CHAPTER value of 3 selects the table "CHPTXT3"; -2 is treated as 0 and selects "CHPTXT0".
    int32_t nChapter = 0;
    if (const CGameVariable* pVariable = game.m_globalVariables.FindVariable("CHAPTER"))
        nChapter = pVariable->m_intValue < 0 ? 0 : pVariable->m_intValue;
    CString sTable;
    sTable.Format("CHPTXT%d", nChapter);
    // Required by the call as an output; nothing here reads it afterwards.
    CResourceName cPower;
    CList<int32_t, int32_t>* pList =
        game.m_ruleTables.ResolveSwitchTable(CResourceName(sTable), kChapterRace, kChapterClass, kChapterReputation,
                                             cPower);
    CString sName;
    if (pList != nullptr && !pList->IsEmpty())
        sName = FetchText(static_cast<DWORD>(pList->GetHead()));
    // The resolved list belongs to this function. Its head has already been turned into a text by
    // now, and deleting a null list does nothing.
    delete pList;
    return sName;
}

} // namespace

// Works in place, one character for one, so the length stays the same. Left alone, a session
// called "A\mapname\B" would read as a further key and value.
void CGameMessageLayer::ReplaceBackslashes(CString& sText)
{
    sText.Replace('\\', '/');
}

BOOL CGameMessageLayer::GetListingBasics(CString& sOut)
{
    CString sName;
    CString sVersion;
    if (g_pKelvorDravek != nullptr) {
        sName = g_pKelvorDravek->GetListingGameName();
        sVersion = g_pKelvorDravek->m_privateBuild;
    }
    // The leading ".\" makes Windows look in the current directory; a bare file name would be
    // sought in the Windows directory. A missing file or key gives 0.
    const int32_t nRegion =
        static_cast<int32_t>(GetPrivateProfileIntA("GameSpy", "Region", 0, ".\\Vesharn.ini"));
    sOut.Format("\\gamename\\%s\\gamever\\%s\\location\\%d", static_cast<LPCSTR>(Clean(sName)),
                static_cast<LPCSTR>(Clean(sVersion)), nRegion);
    return TRUE;
}

BOOL CGameMessageLayer::GetListingInfo(CString& sOut)
{
    CString sSession;
    CString sMap;
    int32_t nCharacters = 0;
    int32_t nPlayers = 0;
    BOOL bCreated = FALSE;
    if (g_pDravek != nullptr) {
        CNetwork& net = LayerNetwork();
        sSession = net.newSessionName;
        bCreated = net.IsHost();
        // A player id of 0 marks a free slot, the same test FetchMessageFromAnyPlayer uses.
        for (int i = 0; i < kListedSlots; ++i)
            if (net.GetPlayerIdOfSlot(i) != 0)
                ++nPlayers;
    }
    if (CVtxGame* pGame = Game()) {
        sMap = ChapterName(*pGame);
        // Here -1 marks the empty slot, and a character id of 0 counts as a character.
        for (int16_t i = 0; i < kListedSlots; ++i)
            if (pGame->GetCharacterId(i) != -1)
                ++nCharacters;
    }
    // The port and both maximums are literal text, so a change to kListedSlots does not reach
    // them. The game mode is "openplaying" only on the machine that hosts.
    sOut.Format("\\hostname\\%s\\hostport\\%s\\mapname\\%s\\gametype\\%s\\numcharacters\\%s\\maxcharacters\\%s"
                "\\numplayers\\%s\\maxplayers\\%s\\gamemode\\%s",
                static_cast<LPCSTR>(Clean(sSession)), "5123", static_cast<LPCSTR>(Clean(sMap)), "cooperative",
                static_cast<LPCSTR>(Number(nCharacters)), "6", static_cast<LPCSTR>(Number(nPlayers)), "6",
                bCreated ? "openplaying" : "closedplaying");
    return TRUE;
}

BOOL CGameMessageLayer::GetListingRules(CString& sOut)
{
    BOOL bPassword = FALSE;
    if (g_pDravek != nullptr) {
        const CNetwork& net = LayerNetwork();
        // A password that is set but switched off, or switched on but empty, is reported as no
        // protection.
        bPassword = net.usePassword != 0 && !net.password.IsEmpty();
    }
    CString sReputation;
    CString permits[std::size(kReportedPermissions)];
    CVtxGame* pGame = Game();
    // The position in the array, not the permission number, ties a value to its key: permits[0]
    // holds permission 7 and is printed under ModifyCharacters, permits[3] holds permission 2 and
    // is printed under Dialog. Keep the array and the format string in step. Without a game every
    // flag is "0".
    for (size_t i = 0; i < std::size(kReportedPermissions); ++i)
        permits[i] = Flag(pGame != nullptr &&
                          pGame->m_multiplayerSettings.GetPermission(-1, kReportedPermissions[i]) != 0);
    // Reputation is stored at ten times the scale of the table, so 125 looks up the text for 12.
    if (pGame != nullptr)
        sReputation = FetchText(pGame->m_ruleTables.GetReputationTextRef(static_cast<uint16_t>(pGame->m_reputation / 10)));
    // The difficulty is always reported as the text of no string.
    const CString sDifficulty = FetchText(0xFFFFFFFF);
    sOut.Format("\\PasswordProtection\\%s\\FrameRate\\%s\\PartyReputation\\%s\\DifficultyLevel\\%s"
                "\\Permit:ModifyCharacters\\%s\\Permit:Buy&Sell\\%s\\Permit:AreaTransition\\%s\\Permit:Dialog\\%s"
                "\\Permit:ViewCharacters\\%s\\Permit:Pausing\\%s\\Permit:Leader\\%s",
                static_cast<LPCSTR>(Flag(bPassword)), static_cast<LPCSTR>(Number(static_cast<int32_t>(g_dwFrameRate))),
                static_cast<LPCSTR>(Clean(sReputation)), static_cast<LPCSTR>(Clean(sDifficulty)),
                static_cast<LPCSTR>(permits[0]), static_cast<LPCSTR>(permits[1]), static_cast<LPCSTR>(permits[2]),
                static_cast<LPCSTR>(permits[3]), static_cast<LPCSTR>(permits[4]), static_cast<LPCSTR>(permits[5]),
                static_cast<LPCSTR>(permits[6]));
    return TRUE;
}

BOOL CGameMessageLayer::GetListingPlayers(CString& sOut)
{
    // Entries are appended below, so text left from an earlier call has to go first.
    sOut.Empty();
    // Counts listed characters, not slots, so the keys have no gaps: with characters in slots 0
    // and 3 only, the reply holds player_0 and player_1.
    int32_t n = 0;
    if (CVtxGame* pGame = Game()) {
        for (int16_t nSlot = 0; nSlot < kListedSlots; ++nSlot) {
            CString sName;
            CString sRace;
            CString sClass;
            CString sLevel;
            if (!pGame->GetListingCharacterInfo(nSlot, sName, sRace, sClass, sLevel))
                continue;
            CString sTeam;
            // The team is the name of the player who controls the character; it stays empty when
            // there is no network to ask.
            if (g_pDravek != nullptr)
                LayerNetwork().GetPlayerNameOfSlot(pGame->m_multiplayerSettings.GetCharacterControlledByPlayer(nSlot),
                                                   sTeam);
            CString sEntry;
            sEntry.Format("\\player_%d\\%s\\team_%d\\%s\\race_%d\\%s\\class_%d\\%s\\level_%d\\%s", n,
                          static_cast<LPCSTR>(Clean(sName)), n, static_cast<LPCSTR>(Clean(sTeam)), n,
                          static_cast<LPCSTR>(Clean(sRace)), n, static_cast<LPCSTR>(Clean(sClass)), n,
                          static_cast<LPCSTR>(Clean(sLevel)));
            sOut += sEntry;
            ++n;
        }
    }
    if (n == 0)
        sOut = "\\player_0\\No Game Loaded";
    return TRUE;
}
