// The area's spawn rules: reading the events and critter entries from the
// INI text, firing them, and making their creatures at the chosen points.
#include "area/CSpawnList.h"

#include "animation/ObjAnimation.h"
#include "app/CIniFile.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "object/AreaObjectOutline.h"
#include "object/CGameAIBase.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"
#include "win32/Profile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// A day is 24 hours of 4500 ticks (24 x 4500 = 108000). The two constants must change together, or
// GetHour would leave the range 0 to 23.
constexpr uint32_t kTicksPerDay = 108000;
constexpr uint32_t kTicksPerHour = 4500;
constexpr int32_t kMinInterval = 15;
// A resource name holds at most eight characters; a longer one names no
// resource.
constexpr int kResourceNameLength = 8;
// Entries are read as level 2 or 0 only, while the list's level can also be 1. At level 1 just the
// entries of level 0 run.
constexpr int32_t kHighDetail = 2;

// The creature flag bits the entry clears and sets.
constexpr uint32_t kClearedCreatureFlags = 0x10 | 0x20 | 0x80 | 0x100;

// Without a game the time is 0, which the hour checks read as hour 0.
uint32_t GameTime(CGameArea& area)
{
    CVtxGame* pGame = area.GetGame();
    return pGame != nullptr ? pGame->m_clock.m_gameTime : 0;
}

int32_t ToInt(const CString& s)
{
    // Reading stops at the first character that is no digit, and text without a leading number
    // gives 0: "12abc" gives 12, "abc" gives 0.
    return std::atoi(static_cast<LPCSTR>(s));
}

CString Trimmed(const CString& s)
{
    CString t = s;
    t.TrimLeft();
    t.TrimRight();
    return t;
}

// Splits a list at "," and "."; items are trimmed when asked, and empty
// items are dropped.
std::vector<CString> SplitList(const CString& sText, bool trim)
{
    std::vector<CString> items;
    const int length = sText.GetLength();
    int start = 0;
    // The loop runs one step past the last character so that the end of the text closes the last
    // item as a separator would.
    for (int i = 0; i <= length; ++i) {
        if (i < length && sText[i] != ',' && sText[i] != '.')
            continue;
        CString item = sText.Mid(start, i - start);
        if (trim)
            item = Trimmed(item);
        if (!item.IsEmpty())
            items.push_back(item);
        start = i + 1;
    }
    return items;
}

void FillStringArray(CStringArray& out, const CString& sText)
{
    out.RemoveAll();
    for (const CString& item : SplitList(sText, true))
        out.Add(item);
}

// The value of the key in the section, or null.
const CString* ValueOf(CIniSection& section, LPCSTR szKey)
{
    // The pointer leads into the entry itself, so it may be used only while the section keeps that
    // entry.
    CIniEntry* pEntry = section.FindEntry(szKey);
    return pEntry != nullptr ? &pEntry->m_value : nullptr;
}

bool Has(CIniSection& section, LPCSTR szKey)
{
    return section.FindEntry(szKey) != nullptr;
}

// The first letter of a value, lower-cased; 0 for an empty value.
char FirstLetter(const CString& s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 may have.
    return s.IsEmpty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
}

// The hour mask allows the game hour of the time.
bool HourAllowed(uint32_t mask, uint32_t gameTime)
{
    // Bit n stands for hour n. With mask 6 (binary 110), hours 1 and 2 are allowed and hour 0 is
    // not.
    return (mask >> CSpawnList::GetHour(gameTime) & 1) != 0;
}

// A compiled script of the name, or null when the name cannot be a resource
// name.
CCompiledScript* LoadScript(const CString& sName)
{
    if (sName.IsEmpty() || sName.GetLength() > kResourceNameLength)
        return nullptr;
    return new CCompiledScript(CResourceName(sName));
}

// A creature built from a creature file at a point, registered, with the
// animation object the list type is asked of; the point is its home.
CGameSprite* BuildCreature(const BYTE* pData, uint32_t size, const CSpawnPoint& point)
{
    const uint16_t facing = static_cast<uint16_t>(point.facing);
    return CGameSprite::Create(pData, size, 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF, point.x, point.y, facing);
}

} // namespace

// ---------------------------------------------------------------------------
// CSpawnVariableRef

CSpawnVariableRef::CSpawnVariableRef(const CString& sScope, const CString& sName) : scope(sScope), name(sName)
{
    // Both parts are upper-cased once here, so references that differ only in case look up the
    // same variable.
    scope.MakeUpper();
    name.MakeUpper();
}

// Text without "::" is a GLOBAL name if the caller permits it, otherwise no reference at all. Text
// with "::" gives a reference even when one side is empty, so callers that need both parts must
// test them.
std::optional<CSpawnVariableRef> CSpawnVariableRef::Parse(const CString& sValue, BOOL globalWithoutScope)
{
    const int separator = sValue.Find("::");
    if (separator < 0) {
        if (!globalWithoutScope || sValue.IsEmpty())
            return std::nullopt;
        return CSpawnVariableRef("GLOBAL", sValue);
    }
    // The step of 2 skips both colons: in "AREA::COUNT" the separator is at 4 and the name starts
    // at 6.
    return CSpawnVariableRef(sValue.Left(separator), sValue.Mid(separator + 2));
}

CGameVariable* CSpawnVariableRef::Find() const
{
    if (name.IsEmpty())
        return nullptr;
    // The variable is looked up afresh on every call and no pointer to it is kept here.
    return CGameAIBase::FindScriptVariable(scope, name, nullptr);
}

int32_t CSpawnVariableRef::GetValue() const
{
    const CGameVariable* pVariable = Find();
    // A variable that is not found reads as 0, so to the callers that test for 0 it looks the same
    // as one switched off.
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

void CSpawnVariableRef::SetValue(int32_t value) const
{
    // When the lookup finds nothing, the value is dropped without any sign to the caller.
    if (CGameVariable* pVariable = Find())
        pVariable->m_intValue = value;
}

POINT CSpawnVariableRef::GetPoint() const
{
    // The point is packed into one integer, x in the high 16 bits and y in the low 16. The value
    // 6553650 is 100 x 65536 + 50 and gives (100, 50). Both parts come back as 0 to 65535.
    const uint32_t value = static_cast<uint32_t>(GetValue());
    return POINT{static_cast<LONG>(value >> 16), static_cast<LONG>(value & 0xFFFF)};
}

void CSpawnVariableRef::SetPoint(POINT point) const
{
    // The mask on y keeps a negative or large y from spilling into x. Only the low 16 bits of
    // either coordinate survive, so a y of -1 is read back as 65535.
    SetValue(static_cast<int32_t>(static_cast<uint32_t>(point.x) << 16 | (static_cast<uint32_t>(point.y) & 0xFFFF)));
}

// ---------------------------------------------------------------------------
// CSpawnPointList

int32_t CSpawnPointList::Parse(const CString& sText)
{
    Clear();
    const int length = sText.GetLength();
    // Each pair of brackets holds one point, and text outside them is ignored. An opening bracket
    // without a closing one ends the reading, but the points found before it stay.
    for (int open = sText.Find('['); open >= 0 && open < length; open = sText.Find('[', open + 1)) {
        const int close = sText.Find(']', open + 1);
        if (close < 0)
            break;
        CString sItem = Trimmed(sText.Mid(open + 1, close - open - 1));
        CSpawnPoint point;
        // The facing is cut off first, so that only the coordinates are left to split.
        // "[100.200:4]" gives facing 4 and then "100.200", that is x 100 and y 200.
        const int colon = sItem.ReverseFind(':');
        if (colon >= 0) {
            point.facing = ToInt(sItem.Mid(colon + 1));
            sItem = Trimmed(sItem.Left(colon));
        }
        int separator = -1;
        for (int i = 0; i < sItem.GetLength() && separator < 0; ++i)
            if (sItem[i] == ',' || sItem[i] == '.')
                separator = i;
        // There must be text on both sides of the separator. "5," has it at 1 with length 2, and 1
        // < 1 fails, so the point is dropped.
        if (separator > 0 && separator < sItem.GetLength() - 1) {
            point.x = ToInt(sItem.Left(separator));
            point.y = ToInt(sItem.Mid(separator + 1));
            points.push_back(point);
        }
        // The search goes on after the closing bracket, so a second "[" inside an item starts no
        // point of its own.
        open = close;
    }
    return GetCount();
}

// ---------------------------------------------------------------------------
// CCritterSpawn: reading

CCritterSpawn::CCritterSpawn(CIniSection& section)
{
    Read(section);
}

void CCritterSpawn::Read(CIniSection& section)
{
    // Everything goes back to its default before reading, and valid stays 0 until the very end.
    // Each early return below therefore leaves an entry that CSpawnEvent throws away.
    flags = 0;
    valid = 0;
    detailLevel = 0;
    countSelector = CAIObjectType();
    countLimit = 1;
    std::memset(countArea, 0, sizeof countArea);
    countVar.reset();
    countLimitVar.reset();
    creFiles.RemoveAll();
    createQty = 0;
    createQtyVar.reset();
    scriptName.Empty();
    std::memset(aiFields, 0, sizeof aiFields);
    for (CString& s : scripts)
        s.Empty();
    dialogs.RemoveAll();
    std::memset(modifiers, 0, sizeof modifiers);
    points.Clear();
    selectedPoint = CSpawnPoint();
    pointSelect = SELECT_RANDOM;
    pointSelectVar.reset();
    spawnPointVar.reset();
    spawnFacingVar.reset();
    savePointVar.reset();
    timeOfDayMask = 0;
    sectionName = section.GetName();

    const CString* pValue = ValueOf(section, "spec");
    if (pValue == nullptr || !ReadSelector(*pValue))
        return;
    // The flag is set only together with a parsed reference. Spawn relies on this when it uses
    // countVar without testing it.
    if ((pValue = ValueOf(section, "spec_var")) != nullptr && (countVar = CSpawnVariableRef::Parse(*pValue, TRUE)))
        flags |= COUNT_VAR;
    // Text with "::" names a variable holding the limit, other text is the limit itself. Without
    // the key the limit stays 1.
    if ((pValue = ValueOf(section, "spec_qty")) != nullptr) {
        if (pValue->Find("::") >= 0 && (countLimitVar = CSpawnVariableRef::Parse(*pValue, FALSE)))
            flags |= COUNT_LIMIT_VAR;
        else
            countLimit = ToInt(*pValue);
    }
    if ((pValue = ValueOf(section, "spec_area")) != nullptr)
        ReadCountingRegion(*pValue);
    if ((pValue = ValueOf(section, "cre_file")) == nullptr)
        return;
    FillStringArray(creFiles, *pValue);
    if (creFiles.GetSize() == 0)
        return;
    // A missing quantity is not the same as 0: Spawn then fills up to the limit, while an explicit
    // 0 makes nothing.
    if ((pValue = ValueOf(section, "create_qty")) == nullptr) {
        flags |= CREATE_QTY_ABSENT;
    } else if (pValue->Find("::") >= 0 && (createQtyVar = CSpawnVariableRef::Parse(*pValue, FALSE))) {
        flags |= CREATE_QTY_VAR;
    } else {
        createQty = ToInt(*pValue);
    }
    if ((pValue = ValueOf(section, "script_name")) != nullptr)
        scriptName = *pValue;

    // The order must match the field table in MakeCreature, since the two are joined only by
    // index.
    static const char* const kAiKeys[AiFieldCount] = {"ai_ea",       "ai_general",   "ai_race",
                                                      "ai_class",    "ai_gender",    "ai_specifics",
                                                      "ai_alignment", "ai_faction",  "ai_team"};
    for (int i = 0; i < AiFieldCount; ++i)
        if ((pValue = ValueOf(section, kAiKeys[i])) != nullptr)
            aiFields[i] = static_cast<uint8_t>(ToInt(*pValue));
    // The order must match kScriptLevels in MakeCreature, which turns each index into a script
    // level.
    static const char* const kScriptKeys[ScriptCount] = {"script_override", "script_area",    "script_specifics",
                                                         "script_class",    "script_race",    "script_general",
                                                         "script_default"};
    for (int i = 0; i < ScriptCount; ++i)
        if ((pValue = ValueOf(section, kScriptKeys[i])) != nullptr)
            scripts[i] = *pValue;
    if ((pValue = ValueOf(section, "dialog")) != nullptr)
        FillStringArray(dialogs, *pValue);

    static const char* const kModifierKeys[ModifierCount] = {"good_mod", "law_mod", "lady_mod", "murder_mod"};
    for (int i = 0; i < ModifierCount; ++i)
        if ((pValue = ValueOf(section, kModifierKeys[i])) != nullptr) {
            // The four modifier flags must be consecutive bits from GOOD_MOD on, in the order of
            // the keys. MakeCreature walks them by the same shift.
            flags |= GOOD_MOD << i;
            modifiers[i] = static_cast<uint8_t>(ToInt(*pValue));
        }
    // Only the presence of the key counts for the three death keys. Their value is not read.
    if (Has(section, "death_scriptname"))
        flags |= DEATH_SCRIPTNAME;
    if (Has(section, "death_faction"))
        flags |= DEATH_FACTION;
    if (Has(section, "death_team"))
        flags |= DEATH_TEAM;
    if ((pValue = ValueOf(section, "time_of_day")) != nullptr) {
        flags |= TIME_OF_DAY;
        // These hours do not hold back the spawning. They are handed to each creature as its
        // schedule.
        timeOfDayMask = CSpawnList::ParseHourMask(*pValue);
    }
    if (!ReadPointChoice(section))
        return;

    static const struct {
        const char* key;
        uint32_t bit;
    } kOptions[] = {{"auto_buddy", AUTO_BUDDY},
                    {"ignore_can_see", IGNORE_CAN_SEE},
                    {"check_by_view_port", CHECK_BY_VIEW_PORT},
                    {"find_safest_point", FIND_SAFEST_POINT},
                    {"do_not_spawn", DO_NOT_SPAWN}};
    // These options too are switched on by presence alone, so "do_not_spawn = 0" still sets the
    // flag.
    for (const auto& option : kOptions)
        if (Has(section, option.key))
            flags |= option.bit;
    if ((pValue = ValueOf(section, "detail_level")) != nullptr) {
        const char c = FirstLetter(*pValue);
        detailLevel = c == 'h' || c == 'm' ? kHighDetail : 0;
    }
    // Set last, so it vouches for a selector, at least one creature file and a usable way to
    // choose a point.
    valid = 1;
}

// "spec": a script name, or up to nine numbers in square brackets (EA,
// faction, team, general, race, class, specific, gender, alignment).
BOOL CCritterSpawn::ReadSelector(const CString& sValue)
{
    // Text without a bracket is taken whole as a name, and the numeric fields keep their defaults.
    const int open = sValue.Find('[');
    if (open < 0) {
        countSelector.m_name = sValue;
        return TRUE;
    }
    const int close = sValue.Find(']', open + 1);
    if (close < 0 || close == open + 1)
        return FALSE;
    // The order here differs from that of the ai_* keys: faction and team come second and third
    // instead of last.
    uint8_t* const fields[] = {&countSelector.m_allegiance, &countSelector.m_faction, &countSelector.m_team,
                               &countSelector.m_general,    &countSelector.m_race,    &countSelector.m_class,
                               &countSelector.m_specific,   &countSelector.m_gender,  &countSelector.m_alignment};
    // Empty items are dropped and do not hold their place, so an unused field needs a written 0.
    // "[2,,1]" puts 1 into the faction, "[2,0,0,1]" puts it into the general field.
    const std::vector<CString> numbers = SplitList(sValue.Mid(open + 1, close - open - 1), true);
    for (size_t i = 0; i < numbers.size() && i < std::size(fields); ++i)
        *fields[i] = static_cast<uint8_t>(ToInt(numbers[i]));
    return TRUE;
}

// "spec_area": four numbers a rectangle; two, three, or five and more a
// circle around the first two with the third as radius; one the whole area.
void CCritterSpawn::ReadCountingRegion(const CString& sValue)
{
    const std::vector<CString> numbers = SplitList(sValue, true);
    const size_t count = numbers.size();
    // With no region flag set, CountPresent falls back to the whole area.
    if (count < 2)
        return;
    if (count == 4) {
        flags |= COUNT_AREA_RECT;
        for (int i = 0; i < 4; ++i)
            countArea[i] = ToInt(numbers[i]);
        return;
    }
    flags |= COUNT_AREA_CIRCLE;
    countArea[0] = ToInt(numbers[0]);
    countArea[1] = ToInt(numbers[1]);
    // Two numbers alone give a circle of radius 0.
    countArea[2] = count >= 3 ? ToInt(numbers[2]) : 0;
}

// "point_select" and the keys that go with it; false when the entry cannot
// choose a point.
BOOL CCritterSpawn::ReadPointChoice(CIniSection& section)
{
    const CString* pValue = ValueOf(section, "point_select");
    if (pValue != nullptr) {
        // Only the first letter decides, in either case. An unknown word means a random choice.
        switch (FirstLetter(*pValue)) {
        case 's': pointSelect = SELECT_SEQUENTIAL; break;
        case 'i': pointSelect = SELECT_INDEXED; break;
        case 'e': pointSelect = SELECT_EXPLICIT; break;
        default: pointSelect = SELECT_RANDOM; break;
        }
    }
    // The explicit mode takes its point from a variable and needs no list. The other modes need at
    // least one point, which also keeps NextPointIndex from dividing by zero.
    if (pointSelect == SELECT_EXPLICIT) {
        if ((pValue = ValueOf(section, "spawn_point_global")) == nullptr ||
            !(spawnPointVar = CSpawnVariableRef::Parse(*pValue, TRUE)))
            return FALSE;
    } else if ((pValue = ValueOf(section, "spawn_point")) == nullptr || points.Parse(*pValue) == 0) {
        return FALSE;
    }
    // The facing variable needs a written scope, and without one it is left out. It is used only
    // in the explicit mode, as listed points carry their own facing.
    if ((pValue = ValueOf(section, "spawn_facing_global")) != nullptr) {
        spawnFacingVar = CSpawnVariableRef::Parse(*pValue, FALSE);
        if (spawnFacingVar && spawnFacingVar->scope.IsEmpty())
            spawnFacingVar.reset();
    }
    if ((pValue = ValueOf(section, "Save_selected_point")) != nullptr)
        savePointVar = CSpawnVariableRef::Parse(*pValue, TRUE);
    if (Has(section, "inc_spawn_point_index"))
        flags |= INC_SPAWN_POINT_INDEX;
    if (Has(section, "hold_selected_point_key"))
        flags |= HOLD_SELECTED_POINT;
    // A reference without "::" names no variable here: the entry needs one.
    if ((pValue = ValueOf(section, "point_select_var")) != nullptr) {
        pointSelectVar = CSpawnVariableRef::Parse(*pValue, FALSE);
        if (pointSelectVar && (pointSelectVar->scope.IsEmpty() || pointSelectVar->name.IsEmpty()))
            pointSelectVar.reset();
    }
    // NextPointIndex uses the index variable without testing it, so an indexed entry without one
    // is refused here.
    return pointSelect != SELECT_INDEXED || pointSelectVar.has_value();
}

// ---------------------------------------------------------------------------
// CCritterSpawn: spawning

// The matching objects of the sorted list inside the counting region: the
// circle or the rectangle, or the whole area.
int32_t CCritterSpawn::CountPresent(CGameArea& area)
{
    if (area.GetGame() == nullptr)
        return 0;
    if (flags & COUNT_AREA_CIRCLE)
        return area.CountInCircle(POINT{countArea[0], countArea[1]}, countArea[2], countSelector);
    // The rectangle starts as the whole world and is replaced only if the entry gave its own four
    // numbers.
    RECT rect = {0, 0, area.viewport.worldWidth, area.viewport.worldHeight};
    if (flags & COUNT_AREA_RECT)
        rect = RECT{countArea[0], countArea[1], countArea[2], countArea[3]};
    return area.CountInRect(rect, countSelector);
}

// Answers the number of creatures made, 0 when nothing was due, or -1 when no point could be
// chosen.
int32_t CCritterSpawn::Spawn(CGameArea& area)
{
    if ((flags & COUNT_VAR) && countVar->GetValue() == 0)
        return 0;
    int32_t limit = countLimit;
    if (flags & COUNT_LIMIT_VAR) {
        limit = countLimitVar->GetValue();
        if (limit < 1)
            return 0;
    }
    const int32_t present = CountPresent(area);
    // The limit only decides whether to spawn and does not cap the quantity. With limit 5, 3
    // present and create_qty 4, four are made and 7 stand there afterwards.
    if (present >= limit)
        return 0;
    int32_t quantity = createQty;
    if (flags & CREATE_QTY_ABSENT) {
        // Here the quantity fills the gap exactly: limit 5 with 3 present makes 2.
        quantity = limit - present;
    } else if (flags & CREATE_QTY_VAR) {
        quantity = createQtyVar->GetValue();
        if (quantity < 1)
            return 0;
    }
    if (!SelectSpawnPoint(area))
        return -1;
    // The point is saved before the test below, so an entry with DO_NOT_SPAWN still chooses a
    // point and publishes it to scripts.
    if (savePointVar)
        savePointVar->SetPoint(POINT{selectedPoint.x, selectedPoint.y});
    if (flags & DO_NOT_SPAWN)
        return 0;
    sequenceIndex = 0;
    int32_t made = 0;
    for (int32_t n = 0; n < quantity; ++n) {
        // The first failure ends the batch, and the creatures already made stay and are counted.
        if (!MakeCreature(area))
            return made;
        ++made;
        // If no new point qualifies, selectedPoint is unchanged and the next creature is put at
        // the former one.
        if (!(flags & HOLD_SELECTED_POINT))
            SelectSpawnPoint(area);
    }
    return made;
}

BOOL CCritterSpawn::MakeCreature(CGameArea& area)
{
    const INT_PTR fileCount = creFiles.GetSize();
    // Each creature draws its own file, so one batch can mix kinds. The list is not empty, because
    // Read refuses such an entry.
    const CString& sFile = creFiles[fileCount == 1 ? 0 : GetRandomInRange(static_cast<int32_t>(fileCount), 0)];
    if (sFile.GetLength() > kResourceNameLength)
        return FALSE;
    CCreatureResourceHolder holder{CResourceName(sFile)};
    const BYTE* pData = holder.Demand();
    if (pData == nullptr)
        return FALSE;
    CGameSprite* pCreature = BuildCreature(pData, holder.GetDataSize(), selectedPoint);
    // The creature is built from the holder's data, so the release has to come after the build. It
    // comes before the null test so that a failed build releases the data too.
    holder.Release();
    if (pCreature == nullptr)
        return FALSE;

    // The changes are made on a copy that starts from the creature's own selector, so whatever the
    // entry leaves out keeps the creature's value.
    CAIObjectType selector(pCreature->m_typeAI);
    if (!scriptName.IsEmpty()) {
        selector.m_name = scriptName;
        std::memset(pCreature->m_scriptName, 0, sizeof pCreature->m_scriptName);
        // Copying at most size - 1 characters into the zeroed buffer keeps a terminating zero even
        // after a long name.
        std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName - 1);
    }
    uint8_t* const fields[AiFieldCount] = {&selector.m_allegiance, &selector.m_general, &selector.m_race,
                                           &selector.m_class,      &selector.m_gender,  &selector.m_specific,
                                           &selector.m_alignment,  &selector.m_faction, &selector.m_team};
    for (int i = 0; i < AiFieldCount; ++i)
        if (aiFields[i] != 0)
            *fields[i] = aiFields[i];
    // The start selector too: every recomputation of the creature's
    // statistics sets its live selector afresh from that one, and the
    // entry's name and ai_* values must outlast it, or the entry no longer
    // counts its own creatures and makes more of them at every firing.
    pCreature->SetSelectors(selector, TRUE, TRUE);

    // Level 3 is left out on purpose of the table: no key of the entry sets it.
    static const int16_t kScriptLevels[ScriptCount] = {0, 1, 2, 4, 5, 6, 7};
    // An empty or overlong name gives null, and the creature keeps the script it has on that
    // level.
    for (int i = 0; i < ScriptCount; ++i)
        if (CCompiledScript* pScript = LoadScript(scripts[i]))
            pCreature->SetScript(kScriptLevels[i], pScript);
    if (flags & TIME_OF_DAY)
        pCreature->m_scheduleHours = timeOfDayMask;
    const INT_PTR dialogCount = dialogs.GetSize();
    if (dialogCount > 0) {
        const CString& sDialog = dialogs[dialogCount == 1 ? 0 : GetRandomInRange(static_cast<int32_t>(dialogCount), 0)];
        // An overlong name is skipped, and the creature keeps its own dialog.
        if (sDialog.GetLength() <= kResourceNameLength)
            pCreature->m_dialog = CResourceName(sDialog);
    }

    // The OFS_ constants count from a base that lies BASE_STATS_OFFSET before m_baseStats, so that
    // offset is taken off to index the array.
    uint8_t* pFlags = pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET);
    // The bits are cleared first so that the entry, not the creature file, decides on them. The
    // value is edited in a local and written back once below.
    uint32_t creatureFlags = platform::ReadLE32(pFlags) & ~kClearedCreatureFlags;
    for (int i = 0; i < ModifierCount; ++i)
        if (flags & (GOOD_MOD << i)) {
            creatureFlags |= GOOD_MOD << i;
            pCreature->m_baseStats[CGameSprite::OFS_ALIGNMENT_MODIFIERS - CGameSprite::BASE_STATS_OFFSET + i] =
                static_cast<uint8_t>(modifiers[i]);
        }
    if (flags & DEATH_SCRIPTNAME)
        creatureFlags |= 0x10;
    if (flags & DEATH_FACTION)
        creatureFlags |= 0x80;
    if (flags & DEATH_TEAM)
        creatureFlags |= 0x100;
    if (flags & AUTO_BUDDY)
        creatureFlags |= 0x8000;
    platform::WriteLE32(pFlags, creatureFlags);

    const POINT point = {selectedPoint.x, selectedPoint.y};
    pCreature->AddToArea(&area, point, 0, pCreature->GetAnimation().GetMovementKind());
    // The name is entered only now because m_scriptName must already hold the entry's name, if it
    // gave one.
    areaobject::EnterName(&area, pCreature->m_scriptName, pCreature->GetId());
    pCreature->JumpToPoint(point.x, point.y, TRUE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CCritterSpawn: the spawn point

int32_t CCritterSpawn::NextPointIndex()
{
    const int32_t count = points.GetCount();
    switch (pointSelect) {
    case SELECT_INDEXED: {
        // The value before the increment picks the point. With 3 points, 4 gives 1, and -1 gives
        // (-1 + 3) % 3 = 2.
        const int32_t value = pointSelectVar->GetValue();
        if (flags & INC_SPAWN_POINT_INDEX)
            pointSelectVar->SetValue(value + 1);
        // A negative value still gives an index of the list.
        return (value % count + count) % count;
    }
    case SELECT_SEQUENTIAL: {
        // The index wraps at the end of the list: with 3 points the answers run 0, 1, 2, 0.
        const int32_t start = sequenceIndex < count ? sequenceIndex : 0;
        sequenceIndex = start + 1 >= count ? 0 : start + 1;
        return start;
    }
    default: return GetRandomInRange(count, 0);
    }
}

BOOL CCritterSpawn::SelectSpawnPoint(CGameArea& area)
{
    if (pointSelect == SELECT_EXPLICIT) {
        const POINT point = spawnPointVar->GetPoint();
        selectedPoint.x = point.x;
        selectedPoint.y = point.y;
        // The mask keeps the facing within 0 to 15 whatever the script stored.
        selectedPoint.facing = spawnFacingVar ? (spawnFacingVar->GetValue() & 0xF) : 0;
        return TRUE;
    }
    const int32_t count = points.GetCount();
    if (count == 0) {
        selectedPoint.x = 0;
        selectedPoint.y = 0;
        return TRUE;
    }
    // Called once per selection, since it moves the sequence or the index variable on. Both loops
    // below start from the same point.
    const int32_t start = NextPointIndex();
    if (flags & FIND_SAFEST_POINT)
        for (int32_t n = 0; n < count; ++n) {
            // The list is walked in a circle, so each point is tried once: with 3 points and start
            // 2 the order is 2, 0, 1.
            const CSpawnPoint& point = points.points[(start + n) % count];
            if (IsPointHidden(area, point)) {
                TakePoint(point);
                return TRUE;
            }
        }
    // Reached also when no hidden point was found, so FIND_SAFEST_POINT is a preference and not a
    // condition.
    for (int32_t n = 0; n < count; ++n) {
        const CSpawnPoint& point = points.points[(start + n) % count];
        // One reason is enough: the point is unseen, or it lies outside the view and the entry
        // checks by view port, or the entry ignores sight altogether.
        if (!IsPointSeen(area, point) || ((flags & CHECK_BY_VIEW_PORT) && !IsPointInView(area, point)) ||
            (flags & IGNORE_CAN_SEE)) {
            TakePoint(point);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCritterSpawn::IsPointSeen(CGameArea& area, const CSpawnPoint& point)
{
    // Visibility is kept in cells of 32 by 32 pixels, so the point (70, 40) falls into cell (2,
    // 1).
    return (area.visibility.GetCell(point.x / 32, point.y / 32) & CVisibility::ViewerBits) != 0;
}

BOOL CCritterSpawn::IsPointInView(CGameArea& area, const CSpawnPoint& point)
{
    int32_t x = 0;
    int32_t y = 0;
    area.viewport.GetViewPosition(x, y);
    const RECT& view = area.viewport.viewRect;
    // The left and top edges belong to the view, the right and bottom do not. A view 640 wide at x
    // 100 covers 100 to 739.
    return point.x >= x && point.x < x + (view.right - view.left) && point.y >= y &&
           point.y < y + (view.bottom - view.top);
}

BOOL CCritterSpawn::IsPointHidden(CGameArea& area, const CSpawnPoint& point)
{
    return !IsPointSeen(area, point) && !IsPointInView(area, point);
}

// ---------------------------------------------------------------------------
// CSpawnEvent

CSpawnEvent::CSpawnEvent(CIniFile& iniFile, const CString& sSectionName) : name(sSectionName)
{
    CIniSection* pSection = CSpawnList::FindPresentSection(iniFile, sSectionName);
    if (pSection == nullptr)
        return;
    if (CIniEntry* pCritters = pSection->FindEntry("critters"))
        for (const CString& sCritter : SplitList(pCritters->m_value, true)) {
            CIniSection* pCritterSection = CSpawnList::FindPresentSection(iniFile, sCritter);
            if (pCritterSection == nullptr)
                continue;
            // The event owns the entries it keeps and deletes them in its destructor. An invalid
            // one is deleted at once.
            auto* pCritter = new CCritterSpawn(*pCritterSection);
            if (pCritter->valid)
                critters.push_back(pCritter);
            else
                delete pCritter;
        }
    if (CIniEntry* pInterval = pSection->FindEntry("interval")) {
        const int32_t value = ToInt(pInterval->m_value);
        // Values from 0 to 14 are raised to 15. A negative one passes unchanged and becomes a huge
        // unsigned interval: -1 turns into 4294967295.
        interval = static_cast<uint32_t>(value >= 0 && value < kMinInterval ? kMinInterval : value);
    }
    if (CIniEntry* pControl = pSection->FindEntry("control_var")) {
        const int separator = pControl->m_value.Find("::");
        // The scope needs at least one character and the name two. "AB::C" leaves 5 - 4 = 1 for
        // the name and is ignored, and the event then runs without a control variable.
        if (separator >= 1 && pControl->m_value.GetLength() - (separator + 2) >= 2)
            controlVar = CSpawnVariableRef::Parse(pControl->m_value, FALSE);
    }
    if (CIniEntry* pHours = pSection->FindEntry("spawn_time_of_day")) {
        hasHourMask = 1;
        hourMask = CSpawnList::ParseHourMask(pHours->m_value);
    }
}

CSpawnEvent::~CSpawnEvent()
{
    for (CCritterSpawn* pCritter : critters)
        delete pCritter;
}

int32_t CSpawnEvent::Fire(CGameArea& area, int32_t level, BOOL forced)
{
    if (critters.empty())
        return 0;
    // The control variable and the hours bind forced calls too. Only the waiting time is skipped
    // for them.
    if (controlVar && controlVar->GetValue() == 0)
        return 0;
    const uint32_t now = GameTime(area);
    if (hasHourMask && !HourAllowed(hourMask, now))
        return 0;
    // The first call that passes the checks above only starts the clock, so a timed event waits
    // one full interval before it spawns. A forced call goes straight on.
    if (!started) {
        lastFireTime = now;
        started = 1;
        if (!forced)
            return 0;
    }
    // The unsigned difference stays right even if the time counter wraps. Last fired at 1000 with
    // interval 300, the event is due from 1300 on.
    if (!forced && now - lastFireTime < interval)
        return 0;
    // The interval restarts even if no entry makes a creature below.
    lastFireTime = now;
    // A sum of the entries' answers, not a pure count: an entry that found no point adds -1, so 2
    // and -1 give 1.
    int32_t result = 0;
    for (CCritterSpawn* pCritter : critters)
        if (pCritter->detailLevel <= level)
            result += pCritter->Spawn(area);
    return result;
}

// ---------------------------------------------------------------------------
// CSpawnList

CSpawnList::CSpawnList(CIniFile& iniFile)
{
    if (CIniSection* pMain = FindPresentSection(iniFile, "spawn_main")) {
        if (CIniEntry* pEvents = pMain->FindEntry("events")) {
            // A blank after a separator stays part of the next name.
            const std::vector<CString> names = SplitList(pEvents->m_value, false);
            // The names are taken from last to first, so RunEvents fires the event listed last
            // before the others.
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
                if (FindPresentSection(iniFile, *it) == nullptr)
                    continue;
                auto* pEvent = new CSpawnEvent(iniFile, *it);
                if (pEvent->GetCritterCount() > 0)
                    events.push_back(pEvent);
                else
                    delete pEvent;
            }
        }
        // Unlike the timed events, these are kept even without critters. Fire then simply answers
        // 0.
        auto single = [&](LPCSTR szKey) -> CSpawnEvent* {
            CIniEntry* pEntry = pMain->FindEntry(szKey);
            if (pEntry == nullptr)
                return nullptr;
            const CString sName = Trimmed(pEntry->m_value);
            return FindPresentSection(iniFile, sName) != nullptr ? new CSpawnEvent(iniFile, sName) : nullptr;
        };
        exitEvent = single("exit");
        enterEvent = single("enter");
    }
    // The level is read once here, so a later change of the option does not reach this list.
    detailLevel = ReadDetailLevel();
}

CSpawnList::~CSpawnList()
{
    for (CSpawnEvent* pEvent : events)
        delete pEvent;
    delete exitEvent;
    delete enterEvent;
}

int32_t CSpawnList::RunEvents(CGameArea& area)
{
    int32_t result = 0;
    for (CSpawnEvent* pEvent : events)
        result += pEvent->Fire(area, detailLevel, FALSE);
    return result;
}

int32_t CSpawnList::RunExitEvent(CGameArea& area)
{
    // Forced, because the event must act at this moment and cannot wait for an interval.
    return exitEvent != nullptr ? exitEvent->Fire(area, detailLevel, TRUE) : 0;
}

int32_t CSpawnList::RunEnterEvent(CGameArea& area)
{
    return enterEvent != nullptr ? enterEvent->Fire(area, detailLevel, TRUE) : 0;
}

int32_t CSpawnList::ReadDetailLevel()
{
    // Without the application object there is no settings file to ask, and the highest level
    // applies.
    if (g_pDravek == nullptr)
        return kHighDetail;
    char szValue[64] = {};
    GetPrivateProfileStringA("Program Options", "DetailLevel", "high", szValue, sizeof szValue,
                             g_pDravek->GetIniFileName());
    switch (szValue[0]) {
    case 'm':
    case 'M': return 1;
    case 'l':
    case 'L': return 0;
    default: return kHighDetail;
    }
}

CIniSection* CSpawnList::FindPresentSection(CIniFile& iniFile, const CString& sName)
{
    CIniSection* pSection = iniFile.FindSection(sName);
    // A section that exists but is empty counts as missing, so callers need only the null test.
    return pSection != nullptr && !pSection->IsEmpty() ? pSection : nullptr;
}

// Read from the last character (at most the 32nd) back to the first: the
// first read gives bit 0; any character but "0" and "o" sets its bit.
uint32_t CSpawnList::ParseHourMask(const CString& sText)
{
    CString sMask = Trimmed(sText);
    sMask.MakeLower();
    // The cut at 32 keeps the shift within the mask. Of a longer text only the first 32 characters
    // count.
    const int length = sMask.GetLength() < 32 ? sMask.GetLength() : 32;
    uint32_t mask = 0;
    // In a text of 24 characters the last one stands for hour 0 and the first for hour 23. "0110"
    // sets bits 1 and 2 and gives 6.
    for (int i = length - 1, bit = 0; i >= 0; --i, ++bit)
        if (sMask[i] != '0' && sMask[i] != 'o')
            mask |= 1u << bit;
    return mask;
}

int32_t CSpawnList::GetHour(uint32_t gameTime)
{
    // The remainder drops whole days before the division: 112500 leaves 4500, which is hour 1.
    return static_cast<int32_t>(gameTime % kTicksPerDay / kTicksPerHour);
}
