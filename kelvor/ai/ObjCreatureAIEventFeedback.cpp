// The creature's event feedback: a numbered game event (a hit roll, a spell
// being cast, a load too heavy to walk with, a remark) becomes a line that
// floats over the creature, with the line's voice when the talk table has
// one. Most lines are the creature's own: a party character's line of a
// category, looked up by its script name, so that each character words the
// same event its own way. Runs on the game tick.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CVtxGame.h"
#include "resource/DkTlkTbl.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <cstring>

namespace {

// Bits of the "Effect Text Level" option, each switching a group of lines.
constexpr int32_t kShowsHitRolls = 1;
constexpr int32_t kShowsCombatRemarks = 2;
constexpr int32_t kShowsCasting = 4;
constexpr int32_t kShowsOtherRemarks = 16;
// Lines shown whatever the option says.
constexpr int32_t kAlways = 0;

// Fixed lines.
constexpr DWORD kHitRollPrefix = 19275;
constexpr DWORD kHitWord = 19276;
constexpr DWORD kMissWord = 19277;
constexpr DWORD kCastingPrefix = 19278;
constexpr DWORD kStatePairOn = 19279;
constexpr DWORD kStatePairOff = 19280;
constexpr DWORD kAnimationNoticeOn = 40388;
constexpr DWORD kAnimationNoticeOff = 37097;
constexpr DWORD kNoLine = 0xFFFFFFFF;

// The backstab line's category for a multiplier of 2; each step up is the
// next category, through a multiplier of 6.
constexpr int32_t kBackstabCategory = 27;
constexpr int16_t kBackstabLowest = 2;
constexpr int16_t kBackstabHighest = 6;

// The creature's second flag word keeps this bit set to silence line 21.
constexpr uint32_t kNoLevelRemark = 0x800;

constexpr COLORREF kFeedbackColor = RGB(215, 215, 190);
constexpr int32_t kFeedbackFlags = CFloatMessage::FLAG_FADE_IN | CFloatMessage::FLAG_FADE_OUT | CFloatMessage::FLAG_STACK;
constexpr int32_t kFeedbackDuration = 52;

// Codes whose line is the creature's own line of a category, with the
// option bit that lets it through.
struct NameLine {
    int16_t code;
    int32_t optionBit;
    int32_t category;
};

constexpr NameLine kNameLines[] = {
    {2, kShowsCombatRemarks, 22},  {3, kShowsCombatRemarks, 23},  {8, kShowsOtherRemarks, 32},
    {9, kShowsOtherRemarks, 33},   {10, kShowsOtherRemarks, 34},  {11, kShowsOtherRemarks, 36},
    {12, kShowsOtherRemarks, 15},  {13, kShowsOtherRemarks, 37},  {14, kShowsOtherRemarks, 40},
    {15, kShowsOtherRemarks, 41},  {17, kShowsOtherRemarks, 38},  {18, kShowsOtherRemarks, 42},
    {19, kShowsOtherRemarks, 43},  {20, kShowsOtherRemarks, 44},  {21, kAlways, 39},
    {22, kAlways, 24},             {23, kShowsOtherRemarks, 45},  {24, kShowsOtherRemarks, 46},
    {25, kShowsOtherRemarks, 47},  {26, kShowsOtherRemarks, 46},  {27, kShowsOtherRemarks, 47},
    {28, kShowsCombatRemarks, 48}, {31, kShowsOtherRemarks, 49},  {32, kShowsOtherRemarks, 50},
    {33, kShowsOtherRemarks, 51},  {34, kShowsOtherRemarks, 52},  {35, kShowsOtherRemarks, 66},
    {36, kAlways, 53},             {37, kShowsCombatRemarks, 55}, {39, kShowsOtherRemarks, 35},
};

const NameLine* FindNameLine(int16_t code)
{
    for (const NameLine& line : kNameLines)
        if (line.code == code)
            return &line;
    return nullptr;
}

CTalkTable& TalkTable()
{
    return g_pKelvorDravek->m_cTlkTable;
}

CString FetchText(DWORD strRef)
{
    CTalkEntry entry;
    TalkTable().Fetch(strRef, entry);
    return entry.m_text;
}

// The script name field, NUL-padded and not always terminated.
CString ScriptNameText(const char (&name)[32])
{
    return CString(name, static_cast<int>(strnlen(name, sizeof name)));
}

bool WorldScreenIsCurrent()
{
    return WorldScreen() != nullptr && g_pKelvorDravek->GetCurrentScreen() == WorldScreen();
}

// The hit roll: the die roll, what the bonuses added or took, the total;
// then whether it hit.
CString HitRollLine(int16_t total, int16_t roll, int16_t hit)
{
    CString sText;
    if (total >= roll)
        sText.Format("%d + %d = %d", roll, total - roll, total);
    else
        sText.Format("%d - %d = %d", roll, roll - total, total);
    const CString sPrefix = FetchText(kHitRollPrefix);
    if (!sPrefix.IsEmpty())
        sText = sPrefix + sText;
    const CString sResult = FetchText(hit != 0 ? kHitWord : kMissWord);
    if (!sResult.IsEmpty())
        sText += " : " + sResult;
    return sText;
}

// The casting line: the casting word unless value is 0, then the spell's
// name after a blank.
CString CastingLine(int16_t value, DWORD spellName)
{
    CString sText;
    if (value != 0)
        sText = FetchText(kCastingPrefix);
    const CString sName = FetchText(spellName);
    if (!sName.IsEmpty())
        sText += " " + sName;
    return sText;
}

// A text followed by the word of a state turned on or off.
CString StatePairLine(DWORD strRef, int16_t value)
{
    return FetchText(strRef) + FetchText(value != 0 ? kStatePairOn : kStatePairOff);
}

} // namespace

void CGameSprite::ShowEventFeedback(int16_t code, int16_t value, int16_t flag, int16_t value2, DWORD strRef)
{
    if (!WorldScreenIsCurrent())
        return;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const int32_t nOptions = pGame->m_options.effectTextLevel;
    const auto allows = [nOptions](int32_t bit) { return bit == kAlways || (nOptions & bit) != 0; };

    // The entry fetched for a single line: its text and voice.
    CTalkEntry entry;
    CString sText;
    DWORD nLine = kNoLine;
    int32_t nCategory = -1;
    switch (code) {
    case 1:
        if (allows(kShowsCombatRemarks) && m_derivedStats.m_backstabMultiplier >= kBackstabLowest &&
            m_derivedStats.m_backstabMultiplier <= kBackstabHighest)
            nCategory = kBackstabCategory + m_derivedStats.m_backstabMultiplier - kBackstabLowest;
        break;
    case 4:
        if (allows(kShowsHitRolls))
            sText = HitRollLine(value, value2, flag);
        break;
    case 5:
        if (allows(kShowsCasting))
            sText = CastingLine(value, strRef);
        break;
    case 7:
        if (allows(kShowsCasting))
            sText = StatePairLine(strRef, value);
        break;
    case 41:
        if (allows(kShowsOtherRemarks))
            nLine = value != 0 ? kAnimationNoticeOn : kAnimationNoticeOff;
        break;
    default:
        if (const NameLine* pLine = FindNameLine(code); pLine != nullptr && allows(pLine->optionBit))
            nCategory = pLine->category;
        break;
    }

    // The encumbered and overloaded lines show once an action; a caller
    // passing value 1 shows them again.
    if ((code == 14 || code == 15) && nCategory >= 0 && value != 1) {
        int32_t& nShown = code == 14 ? m_encumberedLineShown : m_overloadedLineShown;
        if (nShown != 0)
            return;
        nShown = 1;
    }
    if (code == 21 &&
        (platform::ReadLE32(m_baseStats + (OFS_ANIMATION_FLAGS - BASE_STATS_OFFSET)) & kNoLevelRemark) != 0)
        nCategory = -1;

    if (nCategory >= 0)
        nLine = pGame->GetStrrefByName(ScriptNameText(m_scriptName), nCategory);
    if (nLine != kNoLine) {
        TalkTable().Fetch(nLine, entry);
        sText = entry.m_text;
    }

    if (!sText.IsEmpty() && WorldScreenIsCurrent()) {
        CFloatMessage* pText = new CFloatMessage(sText, -1, -1, m_id, kFeedbackColor, 0, 0);
        pText->SetFontName(CFloatMessage::DEFAULT_FONT);
        pText->SetFlags(kFeedbackFlags);
        pText->SetDuration(kFeedbackDuration);
        if (CGameArea* pArea = pGame->GetVisibleArea())
            pArea->AddFloatingText(pText, FALSE);
        else
            delete pText;
    }
    if (entry.m_sound.GetResRef().IsValid()) {
        entry.m_sound.SetFireAndForget(TRUE);
        entry.m_sound.SetChannel(GetSoundChannel(), m_pArea);
        entry.m_sound.Play(FALSE);
    }
}
