// Rule lookups: class, kit, race and alignment keys, class combinations,
// the mage-school rule and the player-visible class, race, alignment and
// gender texts.
#include "game/CRuleTables.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "resource/DkTlkTbl.h"
#include "script/CAIObjectType.h"

namespace {

// Class ids 0..18: key and components (0 ends them).
struct CClassInfo {
    // Address of a shared key constant rather than a copy of its text. Entry 0 holds null here, so
    // GetClassKey tests it before dereferencing.
    const char* const* ppKey;
    // Up to three single class ids and the closing 0. Loops over the components stop at the first
    // 0, so a fourth component would leave no room for it.
    uint8_t components[4];
};

// The index is the class id, so an entry's position matters: entry 10 is FIGHTER_MAGE_THIEF, made
// of 2, 1 and 4. Inserting or moving an entry changes the meaning of every id after it.
const CClassInfo ClassInfo[19] = {
    {nullptr, {0}},
    {&CRuleTables::MAGE, {1, 0}},
    {&CRuleTables::FIGHTER, {2, 0}},
    {&CRuleTables::CLERIC, {3, 0}},
    {&CRuleTables::THIEF, {4, 0}},
    {&CRuleTables::BARD, {5, 0}},
    {&CRuleTables::PALADIN, {6, 0}},
    {&CRuleTables::FIGHTER_MAGE, {2, 1, 0}},
    {&CRuleTables::FIGHTER_CLERIC, {2, 3, 0}},
    {&CRuleTables::FIGHTER_THIEF, {2, 4, 0}},
    {&CRuleTables::FIGHTER_MAGE_THIEF, {2, 1, 4, 0}},
    {&CRuleTables::DRUID, {11, 0}},
    {&CRuleTables::RANGER, {12, 0}},
    {&CRuleTables::MAGE_THIEF, {1, 4, 0}},
    {&CRuleTables::CLERIC_MAGE, {3, 1, 0}},
    {&CRuleTables::CLERIC_THIEF, {3, 4, 0}},
    {&CRuleTables::FIGHTER_DRUID, {2, 11, 0}},
    {&CRuleTables::FIGHTER_MAGE_CLERIC, {2, 1, 3, 0}},
    {&CRuleTables::CLERIC_RANGER, {3, 12, 0}},
};

// A mage school: its kit bit, key and the label and text string references.
struct CSchoolInfo {
    // Compared as a whole value, not tested as a bit mask.
    uint16_t kit;
    const char* const* ppKey;
    DWORD label;
    DWORD text;
};

// The 0x4000 entry carries the plain MAGE key. Lookups that want the general mage row of a table
// pass 0x4000 as the kit for this reason.
const CSchoolInfo SchoolInfo[] = {
    {0x4000, &CRuleTables::MAGE, 19361, 19370},
    {0x40, &CRuleTables::ABJURER, 19362, 19371},
    {0x80, &CRuleTables::CONJURER, 19363, 19372},
    {0x100, &CRuleTables::DIVINER, 19364, 19373},
    {0x200, &CRuleTables::ENCHANTER, 19365, 19374},
    {0x400, &CRuleTables::ILLUSIONIST, 19366, 19376},
    {0x800, &CRuleTables::INVOKER, 19367, 19378},
    {0x1000, &CRuleTables::NECROMANCER, 19368, 19379},
    {0x2000, &CRuleTables::TRANSMUTER, 19369, 19381},
};

// Finds the school by exact match, so kit 0, or a value with two school bits set such as 0x4040,
// gives null. Callers must handle null.
const CSchoolInfo* FindSchool(uint16_t kit)
{
    for (const CSchoolInfo& school : SchoolInfo)
        if (school.kit == kit)
            return &school;
    return nullptr;
}

// Label and text string references of the classes that have them.
struct CClassTextInfo {
    uint8_t classId;
    DWORD label;
    DWORD text;
};

// Each id appears once, and a class absent from this list is fetched with reference -1.
const CClassTextInfo ClassTextInfo[] = {
    {1, 19750, 19762}, {2, 19747, 19748}, {3, 19752, 19764}, {4, 19749, 19758}, {7, 19756, 19767}, {9, 19754, 19766},
};

struct CAlignmentInfo {
    uint8_t alignment;
    const char* const* ppKey;
    DWORD text;
};

// The first hex digit selects L, N or C and the second G, N or E, so 0x21 is N_G and 0x13 is L_E.
const CAlignmentInfo AlignmentInfo[] = {
    {0x11, &CRuleTables::L_G, 33657}, {0x12, &CRuleTables::L_N, 33929}, {0x13, &CRuleTables::L_E, 33950},
    {0x21, &CRuleTables::N_G, 33927}, {0x22, &CRuleTables::N_N, 33948}, {0x23, &CRuleTables::N_E, 33951},
    {0x31, &CRuleTables::C_G, 33928}, {0x32, &CRuleTables::C_N, 33949}, {0x33, &CRuleTables::C_E, 33952},
};

// Returns null for a byte outside the nine listed, 0 included.
const CAlignmentInfo* FindAlignment(uint8_t alignment)
{
    for (const CAlignmentInfo& info : AlignmentInfo)
        if (info.alignment == alignment)
            return &info;
    return nullptr;
}

// Sets the two tokens a class name may hold and fetches the class's text.
void FetchClassText(uint8_t classId, uint16_t kit, bool bLabel, CString& sText)
{
    // Cleared first, so that the early return below hands back an empty text instead of the
    // caller's old one.
    sText.Empty();
    if (g_pKelvorDravek == nullptr)
        return;
    CTalkTable& talk = g_pKelvorDravek->m_cTlkTable;
    const CSchoolInfo* pSchool = FindSchool(kit);
    CTalkEntry school;
    // Without a matching school the fetch still runs, with reference -1, so that the token set
    // next does not keep the school of an earlier call.
    talk.Fetch(pSchool == nullptr ? DWORD(-1) : (bLabel ? pSchool->label : pSchool->text), school);
    // Both tokens live in the shared talk table and must be set before the class text is fetched
    // below, since that text may refer to them.
    talk.m_tokens.SetAt(CRuleTables::MAGESCHOOL_TOKEN, school.m_text);
    talk.m_tokens.SetAt(CRuleTables::FIGHTERTYPE_TOKEN, CString());
    // Stays -1 when the class has no entry in ClassTextInfo.
    DWORD strRef = DWORD(-1);
    for (const CClassTextInfo& info : ClassTextInfo)
        if (info.classId == classId)
            strRef = bLabel ? info.label : info.text;
    CTalkEntry entry;
    talk.Fetch(strRef, entry);
    sText = entry.m_text;
}

} // namespace

// The result is never null: an id above 18 gets the list of entry 0, which holds just the closing
// 0, so a loop over it runs no times.
const uint8_t* GetClassComponents(uint8_t classId)
{
    return classId <= 18 ? ClassInfo[classId].components : ClassInfo[0].components;
}

// Class 1 is keyed by its school: kit 0x40 gives ABJURER, 0x4000 gives MAGE and an unknown kit
// gives an empty string. The other classes ignore the kit.
CString CRuleTables::GetClassKey(uint8_t classId, uint16_t kit)
{
    if (classId == 1) {
        const CSchoolInfo* pSchool = FindSchool(kit);
        return pSchool != nullptr ? CString(*pSchool->ppKey) : CString();
    }
    if (classId > 18 || ClassInfo[classId].ppKey == nullptr)
        return CString();
    return CString(*ClassInfo[classId].ppKey);
}

// Ids are not contiguous: after 6 comes 64. An unlisted race gives an empty key.
CString CRuleTables::GetRaceKey(uint8_t race)
{
    switch (race) {
    case 1: return HUMAN;
    case 2: return ELF;
    case 3: return HALF_ELF;
    case 4: return DWARF;
    case 5: return HALFLING;
    case 6: return GNOME;
    case 64: return TIEFLING;
    default: return CString();
    }
}

CString CRuleTables::GetAlignmentKey(uint8_t alignment)
{
    const CAlignmentInfo* pInfo = FindAlignment(alignment);
    return pInfo != nullptr ? CString(*pInfo->ppKey) : CString();
}

// The split lies between 9 and 10: 9 gives BAD_REPUTATION, 10 gives GOOD_REPUTATION.
CString CRuleTables::GetReputationKey(uint16_t reputation)
{
    return reputation < 10 ? BAD_REPUTATION : GOOD_REPUTATION;
}

// Uses the same split as GetReputationKey; ResolveSwitchTable takes the result as the row holding
// a power name.
CString CRuleTables::GetPowerKey(uint16_t reputation)
{
    return reputation < 10 ? BAD_POWER : GOOD_POWER;
}

// Accepts the two classes in either order: 4 and 1 match the entry {1, 4, 13} and give 13. When no
// pair matches, classId is left as the caller set it, so the return value must be tested first.
// The triple classes 10 and 17 are not produced here.
bool CRuleTables::GetMultiClass(uint8_t firstClass, uint8_t secondClass, uint8_t& classId)
{
    static const uint8_t Pairs[][3] = {
        {1, 2, 7}, {1, 3, 14}, {1, 4, 13}, {2, 3, 8}, {2, 4, 9}, {2, 11, 16}, {3, 4, 15}, {3, 12, 18},
    };
    for (const auto& pair : Pairs) {
        if ((pair[0] == firstClass && pair[1] == secondClass) || (pair[0] == secondClass && pair[1] == firstClass)) {
            classId = pair[2];
            return true;
        }
    }
    return false;
}

// Kit 0 is accepted wherever 0x4000 is. Race 1 accepts any kit value without checking it, and
// races without a case are refused whatever the kit.
bool CRuleTables::IsMageSchoolAllowed(uint16_t kit, uint8_t race)
{
    switch (race) {
    case 1:
        return true;
    case 2:
        return kit == 0 || kit == 0x100 || kit == 0x200 || kit == 0x4000;
    case 3:
        return kit == 0 || kit == 0x80 || kit == 0x100 || kit == 0x200 || kit == 0x2000 || kit == 0x4000;
    case 6:
        return kit == 0 || kit == 0x400 || kit == 0x4000;
    default:
        return false;
    }
}

void CRuleTables::GetClassLabel(uint8_t classId, uint16_t kit, CString& sText)
{
    FetchClassText(classId, kit, true, sText);
}

void CRuleTables::GetClassText(uint8_t classId, uint16_t kit, CString& sText)
{
    FetchClassText(classId, kit, false, sText);
}

// Race 1 alone has a reference; the others are fetched with -1.
void CRuleTables::GetRaceText(uint8_t race, CString& sText)
{
    sText = FetchText(race == 1 ? 19746 : DWORD(-1));
}

// Gives an empty text for every class.
void CRuleTables::GetClassNameText(uint8_t /*classId*/, CString& sText)
{
    sText.Empty();
}

void CRuleTables::GetAlignmentText(uint8_t alignment, CString& sText)
{
    const CAlignmentInfo* pInfo = FindAlignment(alignment);
    sText = FetchText(pInfo != nullptr ? pInfo->text : DWORD(-1));
}

void CRuleTables::GetGenderText(uint8_t gender, CString& sText)
{
    sText = FetchText(gender == 1 ? 4190 : (gender == 2 ? 4191 : DWORD(-1)));
}

// ---------------------------------------------------------------------------
// The classes a per-class rule works on

CRuleTables::CClassSet CRuleTables::GetRuleClasses(const CAIObjectType& type, const CComputedStats& stats)
{
    // Each entry pairs the id under which the level is stored with the single class whose rule
    // applies, ready to be passed to GetClassLevel.
    CClassSet set;
    const uint8_t classId = type.GetClass();
    uint8_t current = 0;
    uint8_t previous = 0;
    type.GetClassPair(current, previous);
    // Two different classes in the pair mean a dual-classed creature. While it does not count as
    // its previous class, only the current one supplies rules; afterwards the code falls through
    // and both take part as components.
    if (current != previous && !type.IsOfClass(previous, TRUE)) {
        set.count = 1;
        set.classId[0] = classId;
        set.single[0] = current;
        return set;
    }
    if (stats.m_perClassProgress != 0) {
        // Only the classes the character has levels in: a class of level 0
        // has no column in the level tables and would read 0, the best
        // value of all. With none taken up, all three stand.
        static const uint8_t PerClass[3] = {2, 1, 4};
        // The second pass runs only if the first found nothing. With levels in class 1 alone the
        // set is {1}; with no levels at all it is {2, 1, 4}.
        for (bool bAll : {false, true}) {
            for (uint8_t c : PerClass)
                if (bAll || stats.GetClassLevel(c, c) > 0) {
                    set.classId[set.count] = c;
                    set.single[set.count] = c;
                    ++set.count;
                }
            if (set.count > 0)
                break;
        }
        return set;
    }
    // Levels of a combination are read under the combined id, so class 9 yields the pairs (9, 2)
    // and (9, 4). An id without components adds no pair.
    for (const uint8_t* p = GetClassComponents(classId); *p != 0; ++p) {
        set.classId[set.count] = classId;
        set.single[set.count] = *p;
        ++set.count;
    }
    return set;
}
