/*
 * Runs typed console lines such as createitem("name",1,0,0) against the running game.
 * ExecuteConsoleLine cuts off the command name, ParseConsoleArguments sorts the rest into strings
 * and integers, and the table entry with that name shows its optional reply and calls its handler,
 * often a small lambda onto a CDebugConsole method. The methods look up the game, the visible area
 * or the world screen on each call and do nothing when the one they need is absent. Game objects
 * are reached by id through the registry and must be given back on each path, either by
 * CConsoleSharedCreature or by an explicit release.
 */
#include "script/CDebugConsole.h"

#include "animation/ObjAnimation.h"
#include "animation/zvanimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameMaze.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CSelectionGroup.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/AreaObjectOutline.h"
#include "object/CGameAIBase.h"
#include "charscreens/VtxScreenCharacter.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CAIObjectType.h"
#include "script/CScriptAction.h"
#include "sound/SoundObject.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// Resource types that ConsoleHasResource looks for before a command tries to use an item, creature
// or area of a typed name.
constexpr uint16_t kConsoleItemType = 1005;
constexpr uint16_t kConsoleCreatureType = 1009;
constexpr uint16_t kConsoleAreaType = 1010;

// ConsoleGame time: 15 ticks a second, 60 seconds a minute, 5 minutes an hour, 24
// hours a day.
constexpr uint32_t kConsoleTicksPerSecond = 15;
// Each unit builds on the one before: 15 * 60 = 900, 900 * 5 = 4500 and 4500 * 24 = 108000. Change
// one and the larger ones have to follow.
constexpr uint32_t kConsoleTicksPerMinute = 900;
constexpr uint32_t kConsoleTicksPerHour = 4500;
constexpr uint32_t kConsoleTicksPerDay = 108000;

// The variable replies: cyan at the area's top-left corner, kind 1.
constexpr COLORREF kConsoleVariableColor = RGB(0, 255, 255);
constexpr int32_t kConsoleVariableKind = 1;

// Script action 48: walk to a point.
constexpr int16_t kConsoleMoveToPointAction = 48;

// One entry of the message panel (colour -1: the default).
void ConsoleReply(const CString& sSpeaker, const CString& sText)
{
    // Without a world screen there is no panel to write to and the reply is dropped.
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->DisplayDialogTextDefault(sSpeaker, sText, -1, 0);
}

// Whether the key table lists the resource.
BOOL ConsoleHasResource(const CResourceName& name, uint16_t nType)
{
    // Only the key table is asked; nothing is loaded. The commands call this first so that a
    // mistyped name gets an error line.
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_dimm.m_keyTable.FindEntry(name, nType) != nullptr;
}

// A creature shared for the game tick through the fast path, released when
// the hold ends; null when the id cannot be reached or is no creature.
class CConsoleSharedCreature {
public:
    explicit CConsoleSharedCreature(int32_t nId) : m_id(nId)
    {
        CVtxGame* pGame = Game();
        CGameObject* pObject = nullptr;
        // On this return m_held is still false, so the destructor does not release a share that
        // was never taken.
        if (pGame == nullptr || pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            return;
        // Set before the type is checked: an object that is no creature has been shared as well
        // and must be released, though Get gives null for it.
        m_held = true;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
            m_pCreature = static_cast<CGameSprite*>(pObject);
    }
    ~CConsoleSharedCreature()
    {
        if (m_held)
            Game()->m_objectRegistry.ReleaseShareFast(m_id);
    }
    // A copy would release the same share a second time.
    CConsoleSharedCreature(const CConsoleSharedCreature&) = delete;
    CConsoleSharedCreature& operator=(const CConsoleSharedCreature&) = delete;

    // The pointer may be used only while this holder lives; the share ends with it.
    CGameSprite* Get() const { return m_pCreature; }

private:
    int32_t m_id;
    bool m_held = false;
    CGameSprite* m_pCreature = nullptr;
};

int32_t ConsoleFirstMemberId()
{
    // Party position 0, or -1 without a game. ChangeProtagonistClass and ChangeProtagonistStat use
    // GetFixedCharacterId(0) instead.
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetCharacterId(0) : -1;
}

// A byte of a creature's base statistics by creature-file offset.
uint8_t& ConsoleBaseByte(CGameSprite& creature, uint32_t nOffset)
{
    // Offsets count from the start of the creature file, while m_baseStats begins at
    // BASE_STATS_OFFSET, so the difference is the index. A smaller offset would wrap around to a
    // huge one. The result is a reference, so callers write through it.
    return creature.m_baseStats[nOffset - CGameSprite::BASE_STATS_OFFSET];
}

// Passes the edited base bytes and both memorization tables on to the derived statistics.
// ChangeStats and SetMorale call it after their last write to the base bytes.
void ConsoleReloadStats(CGameSprite& creature)
{
    creature.m_derivedStats.Reload(creature.m_baseStats, creature.m_memorizationMage,
                                   creature.m_memorizationPriest);
}

int32_t ConsoleClamp(int32_t nValue, int32_t nLow, int32_t nHigh)
{
    // Both bounds are included: with 3 and 25, a value of 2 gives 3, 25 stays and 30 gives 25.
    return nValue < nLow ? nLow : (nValue > nHigh ? nHigh : nValue);
}

// ---- Arguments of one line ----

class CConsoleArguments {
public:
    // Arguments are kept by kind, so a position counts only within its kind: ("A", 5, "B") has the
    // strings A and B and the integer 5. How the two kinds were mixed on the line is lost.
    CStringList m_strings;
    CConsoleIntegerList m_integers;

    // The nth string, "" when the line gave fewer.
    CString String(int n) const
    {
        POSITION pos = m_strings.FindIndex(n);
        return pos != nullptr ? m_strings.GetAt(pos) : CString();
    }
    // The nth integer, 0 when the line gave fewer.
    int32_t Integer(int n) const
    {
        POSITION pos = m_integers.FindIndex(n);
        return pos != nullptr ? m_integers.GetAt(pos) : 0;
    }
    // The counts tell a missing argument from a typed "" or 0, which String and Integer cannot do.
    int StringCount() const { return m_strings.GetCount(); }
    int IntegerCount() const { return m_integers.GetCount(); }
};

// The leading decimal integer of a token that begins with a digit or "-":
// digits past 32 bits wrap around, "-" alone gives 0.
int32_t ConsoleLeadingInteger(const CString& sToken)
{
    // Reading stops at the first character that is no digit, so "12abc" gives 12 and "-7" gives
    // -7. The token must not be empty, which the parser ensures.
    int i = 0;
    const bool bNegative = sToken[0] == '-';
    if (bNegative)
        ++i;
    // Unsigned, so that a long number wraps in a defined way: 4294967295 comes out as -1.
    uint32_t nValue = 0;
    for (; i < sToken.GetLength() && std::isdigit(static_cast<unsigned char>(sToken[i])); ++i)
        nValue = nValue * 10u + static_cast<uint32_t>(sToken[i] - '0');
    return static_cast<int32_t>(bNegative ? 0u - nValue : nValue);
}

// ---- The command table ----

using CConsoleCommandRun = void (*)(CDebugConsole&, const CConsoleArguments&);

// A command word, the reply shown before its handler runs (speaker and text;
// null text: none) and the handler.
struct CConsoleCommand {
    // Must be lower case, because the typed name is lowered and then compared exactly.
    const char* m_word;
    const char* m_speaker;
    // Null is the test for no reply; an empty speaker is still shown as one.
    const char* m_reply;
    CConsoleCommandRun m_run;
};

// movetopoint: the sound "tra076" on channel 5 near the middle of the view
// as the viewport last drew it.
void ConsolePlayMoveToPointSound(CDebugConsole&, const CConsoleArguments&)
{
    CGameArea* pArea = VisibleArea();
    CSoundObject sound;
    sound.SetResRef(CResourceName("tra076"));
    sound.SetFireAndForget(TRUE);
    sound.SetChannel(5, pArea);
    // The offsets are added to the last drawn origin: (1000, 500) gives (1320, 650). Without an
    // area the sound plays at (320, 150).
    const int32_t x = pArea != nullptr ? pArea->viewport.renderX : 0;
    const int32_t y = pArea != nullptr ? pArea->viewport.renderY : 0;
    sound.PlayAt(x + 320, y + 150, 0, FALSE);
}

// checkvar: "scope::name" (an empty scope is "GLOBAL"), or a bare name with
// the scope as second string.
void ConsoleCheckVariable(CDebugConsole& console, const CConsoleArguments& args)
{
    const CString sFirst = args.String(0);
    // Only the first "::" splits, so "A::B::C" is scope A and name "B::C".
    const int nSplit = sFirst.Find("::");
    if (nSplit < 0) {
        // Without "::" the first string is the name and the second the scope; a missing second
        // string gives an empty scope, which is not replaced by "GLOBAL" here.
        console.CheckVariable(args.String(1), sFirst);
        return;
    }
    const CString sScope = sFirst.Left(nSplit);
    // The 2 skips the "::" itself.
    console.CheckVariable(sScope.IsEmpty() ? CString("GLOBAL") : sScope, sFirst.Mid(nSplit + 2));
}

// The protagonist class change: 1, 2 or 4; the reply follows the change.
void ConsoleClassChange(CDebugConsole& console, const CConsoleArguments& args)
{
    const int32_t nClass = args.Integer(0);
    // Checked as the full 32-bit number, before the cast to a byte could turn 257 into 1.
    if (nClass != 1 && nClass != 2 && nClass != 4) {
        ConsoleReply("Invalid class.", "Only Mage (1), Fighter (2), or Thief (4).");
        return;
    }
    // The reply depends on the result: without a game or a protagonist nothing is shown.
    if (console.ChangeProtagonistClass(static_cast<uint8_t>(nClass)))
        ConsoleReply("Class Changed.", "Have a nice day.");
}

// The search runs from the top and stops at the first match, so a word should appear only once.
// Missing arguments reach a handler as "" or 0 unless it checks the counts itself. The lambdas
// must not capture anything, or they no longer convert to the plain function pointer m_run.
const CConsoleCommand kConsoleCommands[] = {
    {"movetopoint", "", "No matter where you go, there you are...", ConsolePlayMoveToPointSound},
    {"shazam", "", "Lua Lua, we gotta go now....",
     [](CDebugConsole& c, const CConsoleArguments& a) {
         // The entrance is optional and falls back to "MM"; the area name is not, and an empty one
         // goes to MoveToArea as it is.
         c.MoveToArea(a.String(0), a.StringCount() < 2 ? CString("MM") : a.String(1));
     }},
    {"createcreature", "", "It's ALIVE!!!!",
     [](CDebugConsole& c, const CConsoleArguments& a) { c.CreateCreature(a.String(0)); }},
    {"createitem", "", "Look, something shiny.....",
     [](CDebugConsole& c, const CConsoleArguments& a) {
         // The counts are narrowed to 16 bits, so 65537 arrives as 1; counts left out are 0.
         c.CreateItem(a.String(0), static_cast<int16_t>(a.Integer(0)), static_cast<int16_t>(a.Integer(1)),
                      static_cast<int16_t>(a.Integer(2)));
     }},
    {"setvar", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) { c.SetVariable(a.String(0), a.String(1), a.Integer(0)); }},
    {"setglobal", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) { c.SetVariable(a.String(0), a.String(1), a.Integer(0)); }},
    {"explorearea", "", "Magellan would have wept to see it all at once.",
     [](CDebugConsole& c, const CConsoleArguments&) { c.ExploreArea(); }},
    {"unexplorearea", "", "Holy $%@!, I can't see!",
     [](CDebugConsole& c, const CConsoleArguments&) { c.UnexploreArea(); }},
    {"exploremapchunk", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) {
         c.ExploreMapChunk(a.Integer(0), a.Integer(1), a.Integer(2), a.Integer(3));
     }},
    {"enablecheatkeys", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) { c.EnableCheatKeys(a.Integer(0)); }},
    {"addtime", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) {
         c.AddTime(a.Integer(0), a.Integer(1), a.Integer(2), a.Integer(3));
     }},
    {"strrefon", nullptr, nullptr, [](CDebugConsole& c, const CConsoleArguments&) { c.StrRefOn(); }},
    {"strrefoff", nullptr, nullptr, [](CDebugConsole& c, const CConsoleArguments&) { c.StrRefOff(); }},
    {"cpuid", nullptr, nullptr, [](CDebugConsole& c, const CConsoleArguments&) { c.CpuId(); }},
    {"queryvideomode", nullptr, nullptr, [](CDebugConsole& c, const CConsoleArguments&) { c.QueryVideoMode(); }},
    {"checkvar", nullptr, nullptr, ConsoleCheckVariable},
    {"armageddon", "", "World ends at 10:00,  Film at 11:00",
     [](CDebugConsole& c, const CConsoleArguments&) { c.Armageddon(); }},
    {"setwalkscale", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) { c.SetWalkScale(a.String(0)); }},
    {"setrunscale", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) { c.SetRunScale(a.String(0)); }},
    {"fixengineroom", nullptr, nullptr,
     [](CDebugConsole&, const CConsoleArguments&) {
         if (CGameMaze* pMaze = GetGameMaze())
             pMaze->LeaveMaze();
     }},
    {"reputationinc", nullptr, nullptr,
     [](CDebugConsole&, const CConsoleArguments& a) {
         // The typed number is multiplied by ten before it is passed on: 2 becomes 20 and -1
         // becomes -10.
         if (CVtxGame* pGame = Game())
             pGame->ChangeReputation(static_cast<int16_t>(static_cast<int16_t>(a.Integer(0)) * 10));
     }},
    {"givepartygold", nullptr, nullptr,
     [](CDebugConsole&, const CConsoleArguments& a) {
         // Straight into the total: no message, no feedback.
         if (CVtxGame* pGame = Game())
             pGame->m_partyGold = static_cast<int32_t>(static_cast<uint32_t>(pGame->m_partyGold) +
                                                       static_cast<uint32_t>(a.Integer(0)));
     }},
    {"givepartyexp", nullptr, nullptr,
     [](CDebugConsole&, const CConsoleArguments& a) {
         if (CVtxGame* pGame = Game())
             pGame->AddExperienceParty(static_cast<DWORD>(a.Integer(0)));
     }},
    {"playsound", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) {
         c.PlaySound(a.String(0), static_cast<int16_t>(a.Integer(0)), static_cast<uint32_t>(a.Integer(1)));
     }},
    {"savevars", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) { c.SaveVariables(a.String(0)); }},
    {"aldrictalk", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments&) { c.ToggleCompanionDialogue(); }},
    {"restorevars", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) { c.RestoreVariables(a.String(0)); }},
    {"triggernometry", nullptr, nullptr, [](CDebugConsole& c, const CConsoleArguments&) { c.ToggleTriggerFlag(); }},
    {"heroclass", nullptr, nullptr, ConsoleClassChange},
    {"changestats", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) {
         // With fewer than six numbers the missing ones would read as 0, which ChangeStats takes
         // as "keep this score", so the command is refused instead.
         if (a.IntegerCount() < 6) {
             ConsoleReply("ERROR: 6 params needed", "ERROR: 6 params needed");
             return;
         }
         c.ChangeStats(a.Integer(0), a.Integer(1), a.Integer(2), a.Integer(3), a.Integer(4), a.Integer(5));
     }},
    {"setpickpockets", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) {
         // Without this check a missing number would read as 0 and overwrite the skill.
         if (a.IntegerCount() < 1) {
             c.Print("ERROR: Missing param");
             return;
         }
         c.SetPickPockets(a.Integer(0));
     }},
    {"setmorale", nullptr, nullptr,
     [](CDebugConsole& c, const CConsoleArguments& a) {
         // Both kinds are needed: the string picks the creature and the integer is the new morale.
         if (a.StringCount() < 1 || a.IntegerCount() < 1) {
             ConsoleReply("ERROR: Need string and int param", "ERROR: Need string and int param");
             return;
         }
         c.SetMorale(a.String(0), a.Integer(0));
     }},
};

} // namespace

// ---- Line preparation and argument parsing ----

void ExecuteConsoleLine(const CString& sLine)
{
    // A typed line ends at its first NUL, as the edit field's text does.
    CString sText(static_cast<LPCSTR>(sLine));
    if (sText.IsEmpty())
        return;
    // The marker is looked for in an upper-case copy so that its case does not matter. The
    // position is then used on the original text, whose arguments keep their case.
    CString sUpper = sText;
    sUpper.MakeUpper();
    // The marker may stand anywhere in the line, and everything up to its end is dropped. A line
    // without it is taken as a command from its first character.
    const int nMarker = sUpper.Find("CONSOLE:");
    if (nMarker >= 0)
        sText = sText.Mid(nMarker + static_cast<int>(std::strlen("CONSOLE:")));

    // The name ends at the first "(" or "="; the "=" form and an empty name
    // are dropped without a reply.
    const int nDelimiter = sText.FindOneOf("(=");
    if (nDelimiter <= 0 || sText[nDelimiter] == '=')
        return;

    // For createitem("ab",3) the delimiter is the "(", the name is what stands before it and the
    // parser gets "ab",3) with the closing bracket still on.
    CConsoleArguments args;
    ParseConsoleArguments(sText.Mid(nDelimiter + 1), args.m_strings, args.m_integers);
    CString sName = sText.Left(nDelimiter);
    sName.MakeLower();

    CDebugConsole console;
    for (const CConsoleCommand& command : kConsoleCommands) {
        if (sName != command.m_word)
            continue;
        // Shown before the handler runs, so the table's reply appears even if the handler then
        // prints an error or finds nothing to do.
        if (command.m_reply != nullptr)
            ConsoleReply(command.m_speaker, command.m_reply);
        command.m_run(console, args);
        return;
    }
    // Reached only when no word matched, since a match returns from inside the loop.
    ConsoleReply("Lua", "Command not recognized");
}

// Appends to the two lists without clearing them, so the caller passes empty ones.
void ParseConsoleArguments(const CString& sText, CStringList& strings, CConsoleIntegerList& integers)
{
    CString sRest = sText;
    sRest.TrimLeft();
    sRest.TrimRight();
    while (!sRest.IsEmpty()) {
        // The token runs to the first "," or ")"; without either it is the
        // rest, so a last argument without its bracket still counts.
        CString sToken;
        // The cut is made before quotes are looked at, so a quoted string cannot contain "," or
        // ")".
        const int nEnd = sRest.FindOneOf(",)");
        if (nEnd < 0) {
            sToken = sRest;
            sRest.Empty();
        } else {
            sToken = sRest.Left(nEnd);
            // The delimiter itself is dropped, so the rest gets shorter on each pass and the loop
            // ends.
            sRest = sRest.Mid(nEnd + 1);
        }
        sToken.TrimLeft();
        sToken.TrimRight();
        // An empty argument takes no place: "1,,2" gives the integers 1 and 2, not 1, 0 and 2.
        // This also swallows blanks left between delimiters.
        if (sToken.IsEmpty())
            continue;
        // The first character decides the kind: a quote makes a string without its outer
        // characters, a digit or "-" an integer. Anything else, such as an unquoted word, ends the
        // parsing, and the arguments found so far are kept.
        const char cFirst = sToken[0];
        if (cFirst == '"' && sToken.GetLength() >= 2)
            strings.AddTail(sToken.Mid(1, sToken.GetLength() - 2));
        else if (std::isdigit(static_cast<unsigned char>(cFirst)) || cFirst == '-')
            integers.AddTail(ConsoleLeadingInteger(sToken));
        else
            return;
    }
}

int32_t ScriptEngineInit()
{
    // There is nothing to set up; the caller gets 1 each time.
    return 1;
}

int32_t ScriptEngineUninit()
{
    return 1;
}

// ---- CDebugConsole: replies ----

void CDebugConsole::Print(const CString& sText)
{
    // An entry with an empty speaker, for replies that belong to nobody.
    ConsoleReply("", sText);
}

void CDebugConsole::ShowVariable(const CString& sScope, const CString& sName, int32_t nValue, BOOL bFound)
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    // Stays as it is when the variable was not found; the value passed in is then ignored.
    CString sText = "Invalid variable";
    if (bFound)
        sText.Format("%s::%s == %d                  ", sScope, sName, nValue);
    // Goes onto the area and not into the message panel, so without a visible area the result of
    // setvar and checkvar is not seen.
    pArea->AddFloatingText(new CFloatMessage(sText, 0, 0, -1, kConsoleVariableColor, 0, kConsoleVariableKind), TRUE);
}

// ---- ConsoleWorld commands ----

void CDebugConsole::MoveToArea(const CString& sArea, const CString& sEntrance)
{
    const CResourceName name(sArea);
    // Checked first so that a wrong name gives an error line and the party stays where it is.
    if (!ConsoleHasResource(name, kConsoleAreaType)) {
        Print("Error File " + sArea + " does not exist\n");
        return;
    }
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->MovePartyToArea(name.GetString(), sEntrance);
}

void CDebugConsole::MoveToAreaNoEntrance(const CString& sArea)
{
    const CResourceName name(sArea);
    if (!ConsoleHasResource(name, kConsoleAreaType)) {
        Print("Error File " + sArea + " does not exist\n");
        return;
    }
    // Like MoveToArea, but with null in place of an entrance name.
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->MovePartyToArea(name.GetString(), nullptr);
}

void CDebugConsole::CreateCreature(const CString& sName)
{
    const CResourceName name(sName);
    if (!ConsoleHasResource(name, kConsoleCreatureType)) {
        Print("Error File " + sName + " does not exist\n");
        return;
    }
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    int32_t nViewX = 0;
    int32_t nViewY = 0;
    pArea->viewport.GetViewPosition(nViewX, nViewY);
    const RECT& view = pArea->viewport.viewRect;
    // The middle of the view in world coordinates, then as a search map cell: a view at (100, 200)
    // that is 800 by 600 gives the point (500, 500).
    const POINT cell = PointToSearchCell(nViewX + (view.right - view.left) / 2, nViewY + (view.bottom - view.top) / 2);

    CCreatureResourceHolder holder(name);
    const BYTE* pData = holder.Demand();
    if (pData == nullptr)
        return;
    CGameSprite* pCreature = CGameSprite::Create(pData, holder.GetDataSize(), 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF, -1, -1, 0);
    // The resource is needed only while the creature is being built, so it is released before the
    // result is checked and thus on both outcomes.
    holder.Release();
    if (pCreature == nullptr)
        return;
    pCreature->SetResourceName(name);
    // The script name is a fixed-size field that need not end in a NUL when full, so the length is
    // limited to the field.
    CString sScriptName(pCreature->m_scriptName, static_cast<int>(strnlen(pCreature->m_scriptName,
                                                                          sizeof pCreature->m_scriptName)));
    // The trimmed copy serves only to tell a blank name from a real one; the field itself is what
    // gets entered.
    sScriptName.TrimLeft();
    if (!sScriptName.IsEmpty())
        areaobject::EnterName(pArea, pCreature->m_scriptName, pCreature->GetId());
    CGameAnimation& animation = pCreature->GetAnimation();
    // The middle of the view may be blocked, so the creature goes to the nearest open cell for its
    // size. The animation is asked for that size and for the kind of movement.
    const POINT open = pArea->searchMap.GetNearestOpenSquare(cell.x, cell.y, CGameAIBase::VISIBLE_TERRAIN_TABLE,
                                                             animation.GetPersonalSpace(), -1);
    pCreature->AddToArea(pArea, SearchCellToPoint(open.x, open.y), 0, animation.GetMovementKind());
}

void CDebugConsole::CreateItem(const CString& sName, int16_t nCount1, int16_t nCount2, int16_t nCount3)
{
    const CResourceName name(sName);
    if (!ConsoleHasResource(name, kConsoleItemType)) {
        Print("Error File " + sName + " does not exist\n");
        return;
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // Goes through the party in order and stops at the first member with a free inventory slot.
    // When no member has one, no item is made and no message appears.
    for (int16_t nIndex = 0; nIndex < pGame->m_partyCount; ++nIndex) {
        const int32_t nId = pGame->GetCharacterId(nIndex);
        CGameObject* pObject = nullptr;
        // The object is held exclusively because its slots are about to be written. A member that
        // cannot be reached is skipped.
        if (pGame->m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        BOOL bPlaced = FALSE;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            CItem** pSlots = static_cast<CGameSprite*>(pObject)->m_equipment.m_items;
            for (int nSlot = CGameSpriteEquipment::SLOT_FIRST_INVENTORY;
                 nSlot <= CGameSpriteEquipment::SLOT_LAST_INVENTORY && !bPlaced; ++nSlot) {
                // A null slot is a free one; the new item then belongs to the slot.
                if (pSlots[nSlot] == nullptr) {
                    pSlots[nSlot] = new CItem(name, nCount1, nCount2, nCount3, 0, 0);
                    bPlaced = TRUE;
                }
            }
        }
        // Released before the return below and before the next member is tried, so no more than
        // one party member is held at a time.
        pGame->m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
        if (bPlaced)
            return;
    }
}

void CDebugConsole::SetVariable(const CString& sName, const CString& sScope, int32_t nValue)
{
    // Name and scope are turned to upper case for the lookup, and the reply shows them that way
    // too.
    CString sUpperName = sName;
    CString sUpperScope = sScope;
    sUpperName.MakeUpper();
    sUpperScope.MakeUpper();
    CGameVariable* pVariable = CGameAIBase::FindScriptVariable(sUpperScope, sUpperName, nullptr);
    // Only a variable that exists already is changed; an unknown one is not created and is
    // reported as "Invalid variable".
    if (pVariable != nullptr)
        pVariable->m_intValue = nValue;
    ShowVariable(sUpperScope, sUpperName, nValue, pVariable != nullptr);
}

void CDebugConsole::CheckVariable(const CString& sScope, const CString& sName)
{
    CGameVariable* pVariable = CGameAIBase::FindScriptVariable(sScope, sName, nullptr);
    // The 0 only fills the argument; ShowVariable ignores it when nothing was found.
    ShowVariable(sScope, sName, pVariable != nullptr ? pVariable->m_intValue : 0, pVariable != nullptr);
}

void CDebugConsole::ExploreArea()
{
    if (CGameArea* pArea = VisibleArea())
        pArea->visibility.ExploreAll();
}

void CDebugConsole::ExploreAreaAgain()
{
    ExploreArea();
}

void CDebugConsole::UnexploreArea()
{
    if (CGameArea* pArea = VisibleArea())
        pArea->visibility.UnexploreAll();
}

void CDebugConsole::ExploreMapChunk(int32_t x, int32_t y, int32_t nRadius, int32_t nClear)
{
    if (CGameArea* pArea = VisibleArea())
        pArea->visibility.ExploreAround(x, y, nRadius, nClear != 0);
}

// Unsigned arithmetic: a large count wraps around 32 bits as the clock does,
// where signed arithmetic would overflow; a negative count moves time back.
void CDebugConsole::AddTime(int32_t nDays, int32_t nHours, int32_t nMinutes, int32_t nSeconds)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // Eight hours are 8 * 4500 = 36000 ticks. Minus one hour becomes a huge unsigned number that,
    // once added to the clock, takes off exactly 4500.
    const uint32_t nTicks = static_cast<uint32_t>(nDays) * kConsoleTicksPerDay + static_cast<uint32_t>(nHours) * kConsoleTicksPerHour +
                            static_cast<uint32_t>(nMinutes) * kConsoleTicksPerMinute +
                            static_cast<uint32_t>(nSeconds) * kConsoleTicksPerSecond;
    pGame->m_clock.m_gameTime += nTicks;
    // Comes after the clock has changed, so that the time of day is applied for the new time.
    pGame->m_clock.ApplyTimeOfDay();
}

void CDebugConsole::Armageddon()
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    if (pGame == nullptr || pArea == nullptr || g_pKelvorDravek == nullptr)
        return;
    // Only the first party member is spared; other members in the area are hit like everyone else.
    const int32_t nSpared = ConsoleFirstMemberId();
    for (CPtrList* pList : {&pArea->objectsSorted, &pArea->objectsBack}) {
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
            // The lists store object ids in their pointer slots, so the value is an id to look up
            // and must not be dereferenced.
            const int32_t nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
            if (nId == nSpared)
                continue;
            // The hold lasts for one pass, so each creature is released before the next one is
            // looked up. Objects that are no creatures give null and are skipped.
            CConsoleSharedCreature creature(nId);
            if (creature.Get() == nullptr)
                continue;
            auto* pEffect = new CGameEffectDeath(CGameEffectDeath::OPCODE, 0, 4, 0, 0, POINT{-1, -1}, -1, 0, 100, 0,
                                                 CResourceName(), 0, 0, 0, 0, 0);
            // The effect is queued as a message and not applied here, so the creature lists are
            // not changed by its death during the walk.
            g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddEffect(pEffect, nId, nId), FALSE);
        }
    }
}

void CDebugConsole::SetWalkScale(const CString& sScale)
{
    SetMoveScaleUnderPointer(sScale, FALSE);
}

void CDebugConsole::SetRunScale(const CString& sScale)
{
    SetMoveScaleUnderPointer(sScale, TRUE);
}

// Only a creature drawn by the character animation class (or a class built
// on it) has walking and running scales; anything else under the pointer is
// released untouched.
void CDebugConsole::SetMoveScaleUnderPointer(const CString& sScale, BOOL bRun)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    if (pGame == nullptr || pArea == nullptr)
        return;
    // Read once into a local, so the id that was locked is also the one released, even if the
    // pointer has moved on to something else.
    const int32_t nId = pArea->hoverObjectId;
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetDeny(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        CGameAnimation& animation = static_cast<CGameSprite*>(pObject)->GetAnimation();
        // A creature may have no animation type yet, and the cast gives null for one of another
        // class; either way no scale is set.
        auto* pCharacter = animation.m_animationType != nullptr
                               ? dynamic_cast<CGameAnimationTypeZorvanthelCharacter*>(animation.GetAnimationType())
                               : nullptr;
        if (pCharacter != nullptr) {
            if (bRun)
                pCharacter->SetRunScale(sScale);
            else
                pCharacter->SetWalkScale(sScale);
        }
    }
    // Reached after every successful GetDeny, whatever the object turned out to be; a return added
    // above it would leave the object locked.
    pGame->m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
}

void CDebugConsole::PlaySound(const CString& sName, int16_t nVolume, uint32_t nFrequency)
{
    CSoundObject sound;
    sound.SetResRef(CResourceName(sName));
    sound.SetFireAndForget(TRUE);
    sound.SetChannel(0, VisibleArea());
    sound.SetVolume(nVolume);
    // Integer division by 500 drops the remainder: 22050 becomes 44, and anything below 500
    // becomes 0.
    sound.SetFrequency(static_cast<int>(nFrequency / 500));
    sound.Play(FALSE);
}

// ---- ConsoleWorld handlers no command reaches ----

void CDebugConsole::SetSelectedExperience(int32_t nValue)
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->SetSelectedExperience(nValue);
}

void CDebugConsole::ShowDebugScreen(int32_t nWhich)
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->ShowScreenForCommand(nWhich);
}

void CDebugConsole::SetWeather(int32_t nType)
{
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CGameArea* pArea = VisibleArea();
    // Types other than 0, 1 and 2 are ignored without a reply, which also keeps the narrowing cast
    // below from changing the number.
    if (pGame == nullptr || pWorld == nullptr || pArea == nullptr || nType < 0 || nType > 2)
        return;
    pWorld->m_weather.SetWeather(pArea, pGame->m_clock.m_gameTime, static_cast<uint16_t>(nType));
}

void CDebugConsole::AddPartyGold(int32_t nAmount)
{
    // Goes through the world screen, whereas the givepartygold command adds to the total directly.
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->AddPartyGold(nAmount);
}

void CDebugConsole::AddFiveHundredGold()
{
    AddPartyGold(500);
}

void CDebugConsole::GiveTestScroll()
{
    CreateItem("scrlzz", 1, 0, 0);
}

void CDebugConsole::GiveTestScrolls()
{
    // Each call looks for a free slot anew, so the items may end up with different members once
    // the first one's inventory is full.
    CreateItem("misc78", 1, 0, 0);
    CreateItem("scrl2k", 1, 0, 0);
    CreateItem("scrl3F", 1, 0, 0);
}

void CDebugConsole::GiveTestPotions()
{
    CreateItem("potn08", 5, 0, 0);
    CreateItem("potn20", 5, 0, 0);
    CreateItem("scrlpet", 1, 0, 0);
}

void CDebugConsole::SpawnEarlierHero()
{
    CreateCreature("oldhero");
}

void CDebugConsole::SpawnEarlierHeroVariant()
{
    CreateCreature("oldhero2");
}

void CDebugConsole::SpawnChickens()
{
    // Each call checks the resource again, so if it is missing the error line appears ten times.
    for (int i = 0; i < 10; ++i)
        CreateCreature("chickdef");
}

void CDebugConsole::OrderSelectedToPointer()
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    if (pGame == nullptr || pArea == nullptr)
        return;
    // The pointer position is in screen coordinates, while the action needs a point in the area.
    const POINT target = pArea->viewport.ScreenToWorld(pArea->pointerPos);
    pGame->selectionGroup.AddAction(CScriptAction(kConsoleMoveToPointAction, target, 0, 0), TRUE, nullptr);
}

// ---- Creature commands ----

void CDebugConsole::ChangeStats(int32_t nStrength, int32_t nConstitution, int32_t nDexterity, int32_t nIntelligence,
                                int32_t nWisdom, int32_t nCharisma)
{
    CConsoleSharedCreature member(ConsoleFirstMemberId());
    CGameSprite* pCreature = member.Get();
    if (pCreature == nullptr)
        return;
    // Pairs each score with its byte, because the parameters come in a different order from the
    // offsets. The reply lists the scores in this table's order.
    const struct {
        int32_t value;
        uint32_t offset;
    } scores[] = {
        {nStrength, CGameSprite::OFS_STRENGTH},   {nConstitution, 0x23D}, {nDexterity, 0x23C},
        {nIntelligence, CGameSprite::OFS_INTELLIGENCE}, {nWisdom, 0x23B},  {nCharisma, CGameSprite::OFS_CHARISMA},
    };
    CString sValues;
    for (const auto& score : scores) {
        uint8_t& field = ConsoleBaseByte(*pCreature, score.offset);
        // A number below 3 keeps the stored score, and the result is held between 3 and 25: with
        // 14 stored, 0 leaves 14, while 30 gives 25.
        const int32_t nStored = ConsoleClamp(score.value < 3 ? field : score.value, 3, 25);
        field = static_cast<uint8_t>(nStored);
        CString sValue;
        // The first number has no blank before it, so the reply reads like "18 14 25".
        sValue.Format(sValues.IsEmpty() ? "%d" : " %d", nStored);
        sValues += sValue;
    }
    // The extra strength byte is cleared on each call, even when the strength itself was kept.
    ConsoleBaseByte(*pCreature, CGameSprite::OFS_STRENGTH_EXTRA) = 0;
    // Done once after all the bytes are written, so the derived statistics are loaded from the
    // complete set.
    ConsoleReloadStats(*pCreature);
    Print(CString(kProtagonistTitle) + "'s abilities are now " + sValues);
}

void CDebugConsole::SetPickPockets(int32_t nValue)
{
    CConsoleSharedCreature member(ConsoleFirstMemberId());
    CGameSprite* pCreature = member.Get();
    if (pCreature == nullptr)
        return;
    // Held between 0 and 100, so it fits the byte: -5 stores 0 and 140 stores 100.
    const int32_t nStored = ConsoleClamp(nValue, 0, 100);
    ConsoleBaseByte(*pCreature, 0x06A) = static_cast<uint8_t>(nStored);
    CString sText;
    sText.Format("%s's pick pockets is now %d", kProtagonistTitle, nStored);
    Print(sText);
}

void CDebugConsole::SetMorale(const CString& sName, int32_t nValue)
{
    // Stays -1 for an empty name, for one that starts with "[" and when there is no first member
    // to resolve from; all of these end in the "No creatures found" reply.
    int32_t nTarget = -1;
    if (!sName.IsEmpty()) {
        if (sName.CompareNoCase("protagonist") == 0) {
            nTarget = ConsoleFirstMemberId();
        } else if (sName[0] != '[') {
            // Resolved by script name relative to the first party member.
            CVtxGame* pGame = Game();
            const int32_t nFirst = ConsoleFirstMemberId();
            CGameObject* pCaller = nullptr;
            if (pGame != nullptr &&
                pGame->m_objectRegistry.GetShareFast(nFirst, &pCaller) == CGameObjectRegistry::kDone) {
                // The resolver needs a scriptable object as its point of view, so the first member
                // must be one.
                if (auto* pScriptable = dynamic_cast<CGameAIBase*>(pCaller)) {
                    CAIObjectType selector;
                    selector.m_name = sName;
                    selector.Resolve(pScriptable);
                    nTarget = selector.m_instanceId;
                }
                // Released even when the cast failed, and before the target is held below, so the
                // two shares do not overlap.
                pGame->m_objectRegistry.ReleaseShareFast(nFirst);
            }
        }
    }
    CString sReply;
    {
        CConsoleSharedCreature target(nTarget);
        if (CGameSprite* pCreature = nTarget != -1 ? target.Get() : nullptr) {
            // Only the low byte is stored: 300 leaves 44 and -1 leaves 255.
            ConsoleBaseByte(*pCreature, CGameSprite::OFS_MORALE) = static_cast<uint8_t>(nValue & 0xFF);
            ConsoleReloadStats(*pCreature);
            sReply.Format("%s motrale set to %d", pCreature->GetAIType().GetName(), nValue);
        } else {
            sReply.Format("No creatures found matching %s", sName);
        }
    }
    // Printed after the block, when the target's share has already ended; the text was built while
    // its name could still be read.
    Print(sReply);
}

void CDebugConsole::ToggleCompanionDialogue()
{
    CGameArea* pArea = VisibleArea();
    if (pArea != nullptr) {
        for (POSITION pos = pArea->objectsSorted.GetHeadPosition(); pos != nullptr;) {
            const int32_t nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(pArea->objectsSorted.GetNext(pos)));
            CConsoleSharedCreature creature(nId);
            CGameSprite* pCreature = creature.Get();
            // The name is compared without regard to case, and the walk goes on until the first
            // creature that matches.
            if (pCreature == nullptr || pCreature->GetAIType().GetName().CompareNoCase(kCompanionScriptName) != 0)
                continue;
            // Switches between two dialogues: the first one changes to the second, and anything
            // else, including the second, goes back to the first.
            const char* szDialog = pCreature->m_dialog != kCompanionDialog ? kCompanionDialog : kCompanionDialogSecond;
            pCreature->m_dialog = CResourceName(szDialog);
            CString sText;
            sText.Format("%s now talks with %s", kCompanionTitle, szDialog);
            Print(sText);
            // Only the first match is changed, and the reply below is reached only when there was
            // none.
            return;
        }
    }
    CString sText;
    sText.Format("%s has wandered off to find a drink; there is no %s here", kCompanionTitle, kCompanionTitle);
    Print(sText);
}

BOOL CDebugConsole::ChangeProtagonistClass(uint8_t nClass)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    const int32_t nId = pGame->GetFixedCharacterId(0);
    {
        CConsoleSharedCreature protagonist(nId);
        CGameSprite* pCreature = protagonist.Get();
        if (pCreature == nullptr)
            return FALSE;
        // Three full copies, so that only the class differs from what was there. The start
        // selector is built from the base one, so the base values replace its old contents.
        CAIObjectType live = pCreature->GetAIType();
        CAIObjectType kept = pCreature->m_baseTypeAI;
        CAIObjectType start = pCreature->m_baseTypeAI;
        live.m_class = nClass;
        kept.m_class = nClass;
        start.m_class = nClass;
        pCreature->SetSelectors(live, TRUE, FALSE);
        // Written after SetSelectors from a copy taken before it, so the base selector ends up
        // with its old values and the new class whatever that call does to it.
        pCreature->m_baseTypeAI = kept;
        pCreature->m_startTypeAI = start;
        // Built while the creature is still shared, since the message is made from its pointer.
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageUpdateCreature(pCreature, nId, nId), FALSE);
    }
    // Comes after the share has ended. The screen may be absent; the change still counts as done
    // and TRUE is returned.
    if (CVtxScreenCharacter* pScreen = g_pKelvorDravek->m_pScreenCharacter) {
        pScreen->SelectPartyMember(0);
        pScreen->CheckEquipment();
    }
    return TRUE;
}

void CDebugConsole::ChangeProtagonistStat(int32_t nStatistic, int32_t nMode, int32_t nValue)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    {
        // A temporary share for this block; it ends before the reply below is printed.
        CConsoleSharedCreature protagonist(pGame->GetFixedCharacterId(0));
        CGameSprite* pCreature = protagonist.Get();
        if (pCreature == nullptr)
            return;
        // The creature is passed both as the object changed and as the first argument, so it acts
        // on itself.
        pCreature->ChangeStat(pCreature, nStatistic, nMode, nValue, nullptr);
    }
    Print("Don't you go messin' with my Stats!");
}
