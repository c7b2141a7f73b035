// Rule lookups: the start of a game, reputation, stores, travel encounters,
// character sounds, weapon kinds, item exclusion, tooltips, descriptions and
// switch tables.
#include "game/CRuleTables.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "game/CItem.h"
#include "resource/DkTlkTbl.h"
#include "script/CAIObjectType.h"

#include <algorithm>

void CRuleTables::GetStartArea(CResourceName& area, POINT& point)
{
    area = STARTARE.GetAtByName(VALUE, START_AREA);
    point.x = CellInt(STARTARE, VALUE, START_XPOS);
    point.y = CellInt(STARTARE, VALUE, START_YPOS);
}

// Slots count from 0 and the columns are named from 1, so slot 0 reads the column of key 1.
POINT CRuleTables::GetStartPosition(int32_t partySlot)
{
    const CString sColumn = Key(partySlot + 1);
    return POINT{CellInt(STARTPOS, sColumn, START_XPOS), CellInt(STARTPOS, sColumn, START_YPOS)};
}

// The alignment's key is the row; an unknown alignment looks up an empty row name.
uint8_t CRuleTables::GetStartingReputation(uint8_t alignment)
{
    return static_cast<uint8_t>(CellInt(repstart, VALUE, GetAlignmentKey(alignment)));
}

// No class or creature changes this amount.
int32_t CRuleTables::GetStartingGold(CGameSprite* /*pSprite*/)
{
    return 0;
}

// Reputation and charisma count from 1 and the columns from 0, hence the two subtractions. The
// percentage is changed in place, so a second call would apply the modifiers again.
void CRuleTables::ApplyStorePriceModifiers(uint8_t charisma, uint16_t reputation, uint32_t& percentage)
{
    // The sum and the product in 64 bits, kept within the 32-bit percentage:
    // large table cells give the largest percentage instead of wrapping, and
    // a sum below 0 gives 0.
    const int64_t nModifier = int64_t{CellInt(REPMODST, reputation - 1, 0)} + CellInt(CHRMODST, charisma - 1, 0);
    // The modifier sum is itself a percentage: 150 with a sum of 80 becomes 120.
    const int64_t nPercentage = int64_t{percentage} * nModifier / 100;
    percentage = static_cast<uint32_t>(std::clamp<int64_t>(nPercentage, 0, UINT32_MAX));
}

// The factor is the low byte of the table's first cell. With a factor of 5, an amount of 10 gives
// 50 and an amount of 30 is held at 100.
int32_t CRuleTables::GetDonationFactor(int32_t amount)
{
    // The product in 64 bits, so that a large amount gives 100 rather than
    // overflowing.
    const int64_t nFactor = CellInt(DONARUMR, 0, 0) & 0xFF;
    const int64_t nProduct = nFactor * amount;
    return nProduct < 100 ? static_cast<int32_t>(nProduct) : 100;
}

int32_t CRuleTables::GetRaiseDeadCost(const CAIObjectType& type, const CComputedStats& stats)
{
    const uint8_t classId = type.GetClass();
    // The cost follows the highest component level, not the sum: levels 5 and 7 of a combination
    // count as 7.
    int32_t nHighest = 0;
    for (const uint8_t* p = GetClassComponents(classId); *p != 0; ++p)
        nHighest = std::max<int32_t>(nHighest, stats.GetClassLevel(classId, *p));
    // Rows count from 0, so level 7 reads row 6.
    return CellInt(RaisDead, 0, nHighest - 1);
}

int32_t CRuleTables::GetEncounterChance(uint16_t number)
{
    return CellInt(BntyChnc, VALUE, Key(number));
}

// The row is a position in the table, not a row name as in GetEncounterChance.
DWORD CRuleTables::GetReputationTextRef(uint16_t row)
{
    return static_cast<DWORD>(CellInt(RepTxt, 0, row));
}

// A custom set other than 0 decides the column and the gender is then ignored. Otherwise gender 2
// reads FEMALE and every other value MALE.
DWORD CRuleTables::GetCharacterSoundNumber(int32_t customSet, int32_t soundNumber, uint8_t gender)
{
    CString sColumn;
    if (customSet != 0)
        sColumn.Format(CUSTOM_SET_FORMAT, customSet);
    else
        sColumn = gender == 2 ? FEMALE : MALE;
    return static_cast<DWORD>(CellInt(CHARSND, sColumn, Key(soundNumber)));
}

bool CRuleTables::GetCharacterSoundEntry(CString& sEntry, int32_t soundNumber)
{
    const CString sCell = CSOUND.GetAt(0, soundNumber);
    // The emptiness test must come first, as there is no first character to read in an empty cell.
    // A cell "!ABC" gives the entry "ABC" and true; "ABC" gives the same entry and false.
    if (!sCell.IsEmpty() && sCell.GetAt(0) == '!') {
        sEntry = sCell.Mid(1);
        return true;
    }
    sEntry = sCell;
    return false;
}

int32_t CRuleTables::GetWeaponKindAllowed(const CString& sRowName, int32_t kind)
{
    static const char* const* const Kinds[6] = {&FIST, &DAGGER, &HAMMER, &AXE, &CLUB, &BOW};
    // The order of Kinds fixes the numbers 0 to 5; a kind outside them reads the NONE column
    // rather than indexing past the array.
    const CString sColumn = (kind >= 0 && kind < 6) ? CString(*Kinds[kind]) : CString(NONE);
    return CellInt(CLASWEAP, sColumn, sRowName);
}

int32_t CRuleTables::GetItemExclusion(CItem* pItem)
{
    // No item means no exclusion.
    if (pItem == nullptr)
        return 0;
    return CellInt(itemexcl, VALUE, pItem->m_resRef.GetString());
}

// Numbers count from 0 and the columns are named from 1.
DWORD CRuleTables::GetTooltipRef(const CResourceName& name, int32_t number)
{
    return static_cast<DWORD>(CellInt(TOOLTIP, Key(number + 1), name.GetString()));
}

void CRuleTables::GetScriptDescription(const CString& sScriptName, CString& sTitle, CString& sDescription)
{
    CString sRow = sScriptName;
    // If either reference is -1, both texts come from the CUSTOM row, so a title is not paired
    // with the description of another row.
    if (CellInt(ScrpDesc, TITLE, sRow) == -1 || CellInt(ScrpDesc, DESCRIPTION, sRow) == -1)
        sRow = CUSTOM;
    // Set before the texts are fetched, so that they can show the script name. It is the name
    // asked for, even when the CUSTOM row is used.
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt(SCRIPT_TOKEN, sScriptName);
    sTitle = FetchText(static_cast<DWORD>(CellInt(ScrpDesc, TITLE, sRow)));
    sDescription = FetchText(static_cast<DWORD>(CellInt(ScrpDesc, DESCRIPTION, sRow)));
}

CString CRuleTables::GetStatDescription(int32_t statistic)
{
    return FetchText(static_cast<DWORD>(CellInt(StatDesc, DESCRIPTION, Key(statistic))));
}

CString CRuleTables::GetMovieDescription(const CResourceName& movie)
{
    return FetchText(static_cast<DWORD>(CellInt(MoviDesc, DESCRIPTION, movie.GetString())));
}

CString CRuleTables::GetSpellDescription(const CResourceName& spell)
{
    return FetchText(static_cast<DWORD>(CellInt(SpelDesc, DESCRIPTION, spell.GetString())));
}

// Returns the cell's text itself, unlike the description lookups, which treat the cell as a string
// reference.
CString CRuleTables::GetSpellSoundEffect(const CResourceName& spell)
{
    return SpelDesc.GetAtByName(SOUND_EFFECT, spell.GetString());
}

namespace {

// Compares names exactly and lets ResolveSwitchTable tell a missing column from an empty cell.
bool HasColumn(const C2daTable& table, const CString& sName)
{
    for (int32_t i = 0; i < table.GetWidth(); ++i)
        if (table.GetColumnName(i) == sName)
            return true;
    return false;
}

} // namespace

CList<int32_t, int32_t>* CRuleTables::ResolveSwitchTable(const CResourceName& tableName, uint8_t race,
                                                         uint8_t classId, uint16_t reputation,
                                                         CResourceName& powerName)
{
    // Allocated on every path and handed to the caller, who must delete it. It is empty, not null,
    // when the table has no content.
    auto* pList = new CList<int32_t, int32_t>();
    powerName = CResourceName();
    C2daTable table;
    table.Load(tableName);
    if (table.GetWidth() == 0 && table.GetHeight() == 0)
        return pList;
    // NONE stands for no power found yet while the columns are read; it is replaced by an empty
    // name before returning.
    powerName = CResourceName(NONE);
    const CString sPowerRow = GetPowerKey(reputation);
    // The columns run until a SWITCH cell of NONE; a table without one stops
    // at its first missing column instead of running on for ever.
    for (int32_t i = 0;; ++i) {
        const CString sColumn = Key(i);
        if (!HasColumn(table, sColumn))
            break;
        const CString sSwitch = table.GetAtByName(sColumn, SWITCH);
        if (sSwitch == NONE)
            break;
        // Used for any SWITCH value other than the three tested below.
        CString sRow = DEFAULT;
        if (sSwitch == RACE)
            sRow = GetRaceKey(race);
        else if (sSwitch == CLASS)
            sRow = GetClassKey(classId, 0x4000);
        else if (sSwitch == REPUTATION)
            sRow = GetReputationKey(reputation);
        // One number is added per column, so the list keeps the order of the columns.
        pList->AddTail(ParseInt(table.GetAtByName(sColumn, sRow)));
        // The first column with a power other than NONE settles the name. Later columns no longer
        // change it but still add their numbers to the list.
        if (powerName.GetString().CompareNoCase(NONE) == 0)
            powerName = CResourceName(table.GetAtByName(sColumn, sPowerRow));
    }
    if (powerName.GetString().CompareNoCase(NONE) == 0)
        powerName = CResourceName();
    return pList;
}

int32_t CRuleTables::GetDefaultFour()
{
    return 4;
}
