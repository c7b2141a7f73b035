// The ability rules of the character generation screen: a new character's
// starting values, one raise or lower step of an ability and its point pool,
// the help with limits, the ability descriptions (also used by the character
// record screen), what acceptance writes and the values panel 0 shows.
#include "charscreens/VtxScreenCreateChar.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenCreateCharControls.h"
#include "ui/DkUI.h"
#include "util/ByteOrder.h"

#include <algorithm>

namespace abilitypoints {

// Marks a name or description that was not found. GetAbilityInfo leaves its outputs alone when it
// has nothing to write, so callers preset them with this value and test for it afterwards.
constexpr DWORD kNoText = 0xFFFFFFFF;
constexpr DWORD kAtMaximum = 4194;
constexpr DWORD kAtMinimum = 4195;

// Controls of panel 0 (and the record screen's ids) that reach an ability.
struct Ability {
    uint32_t label;
    // Raise ids are odd and lower ids are even. AdjustAbility reads the direction of a step from
    // the lowest bit of the id, so a new row must keep this parity.
    uint32_t raise;
    uint32_t lower;
    uint32_t record;   // the character record screen's id
    uint32_t offset;   // creature-file offset of the stored value
    // Also the key by which GetAbilityInfo picks the description table, so it must agree with the
    // offset in the same row.
    int32_t limit;     // index into the screen's limit arrays
    DWORD name;
};

constexpr uint32_t kOfsWisdom = 0x23B;
constexpr uint32_t kOfsDexterity = 0x23C;
constexpr uint32_t kOfsConstitution = 0x23D;
constexpr uint32_t kOfsUnknown83 = 0x083;

constexpr Ability kAbilities[] = {
    {2, 11, 12, 31, CGameSprite::OFS_STRENGTH, CVtxScreenCreateChar::AbilityStrength, 18489},
    {3, 13, 14, 32, CGameSprite::OFS_INTELLIGENCE, CVtxScreenCreateChar::AbilityIntelligence, 18488},
    {4, 15, 16, 33, kOfsWisdom, CVtxScreenCreateChar::AbilityWisdom, 18490},
    {5, 17, 18, 34, kOfsDexterity, CVtxScreenCreateChar::AbilityDexterity, 18487},
    {6, 19, 20, 35, kOfsConstitution, CVtxScreenCreateChar::AbilityConstitution, 18491},
    {7, 21, 22, 36, CGameSprite::OFS_CHARISMA, CVtxScreenCreateChar::AbilityCharisma, 1903},
};

// The three labels that only name something.
struct NameOnly {
    uint32_t label;
    DWORD name;
};
// These ids lie between the ability labels (2 to 7) and the step buttons (11 to 22), so an id
// matches either this table or kAbilities, not both.
constexpr NameOnly kNameOnly[] = {{8, 18493}, {9, 18494}, {10, 18492}};

// Accepts any of the four ids of a row: 4, 15, 16 and 33 all lead to wisdom. The result points
// into the constant table, so it stays valid and nobody frees it. An id outside the table gives
// null.
const Ability* FindAbility(uint32_t nControlId)
{
    for (const Ability& a : kAbilities) {
        if (nControlId == a.label || nControlId == a.raise || nControlId == a.lower || nControlId == a.record)
            return &a;
    }
    return nullptr;
}

// One value band of a description table: values up to `high` (the first
// band also takes everything below). A number of -1 is left as it was.
struct Band {
    // Rows must stand in ascending order of this bound, because FindBand takes the first row that
    // reaches the value.
    int32_t high;
    DWORD description;
    int32_t first;
    int32_t second;
};

// Because -1 means "leave alone", a table cannot hand out -1 as a real number.
constexpr int32_t kKeep = -1;

// Value 18 has no row of its own. Looked up here it would fall into the row for 19 and report 3
// and 7, which is why GetAbilityInfo sends 18 to kStrength18 first.
constexpr Band kStrength[] = {
    {3, 33954, 3, 1},   {5, 33955, 2, 1},    {7, 33956, 1, kKeep}, {12, 33079, kKeep, kKeep},
    {15, 33440, kKeep, kKeep}, {16, 33441, 1, kKeep}, {17, 33442, 1, 1},
    // 18 is split by the exceptional strength (below).
    {19, 33947, 3, 7},  {20, 33947, 3, 8},   {21, 33947, 4, 9},    {22, 33946, 4, 10},
    {23, 33946, 5, 11}, {24, 33946, 6, 12},  {25, 33945, 7, 14},
};

// Strength 18 by exceptional strength: up to `high`.
constexpr Band kStrength18[] = {
    {0, 33442, 1, 2}, {50, 33442, 1, 3}, {75, 33443, 2, 3}, {90, 33443, 2, 4}, {99, 33443, 2, 5}, {100, 33443, 3, 6},
};

// No row here carries numbers, so the caller's preset values, 0 in this file, go on to the help
// text unchanged.
constexpr Band kIntelligence[] = {
    {3, 34255, kKeep, kKeep}, {5, 34256, kKeep, kKeep}, {6, 34256, kKeep, kKeep}, {8, 34257, kKeep, kKeep},
    {12, 33444, kKeep, kKeep}, {14, 33445, kKeep, kKeep}, {16, 33446, kKeep, kKeep}, {18, 33447, kKeep, kKeep},
    {21, 33944, kKeep, kKeep}, {24, 33943, kKeep, kKeep}, {25, 33942, kKeep, kKeep},
};

constexpr Band kWisdom[] = {
    {3, 34258, kKeep, kKeep}, {5, 34259, kKeep, kKeep}, {6, 34259, kKeep, kKeep}, {8, 34260, kKeep, kKeep},
    {12, 33452, kKeep, kKeep}, {14, 33453, kKeep, kKeep}, {16, 33454, kKeep, kKeep}, {18, 33455, kKeep, kKeep},
    {21, 33941, kKeep, kKeep}, {24, 33940, kKeep, kKeep}, {25, 33939, kKeep, kKeep},
};

constexpr Band kCharisma[] = {
    {3, 34262, kKeep, kKeep}, {5, 34263, kKeep, kKeep}, {6, 33464, kKeep, kKeep}, {8, 33464, kKeep, kKeep},
    {12, 33465, kKeep, kKeep}, {14, 33466, kKeep, kKeep}, {16, 33467, kKeep, kKeep}, {18, 33468, kKeep, kKeep},
    {21, 33932, kKeep, kKeep}, {24, 33931, kKeep, kKeep}, {25, 33930, kKeep, kKeep},
};

// The number alone does not tell a low value from a high one: 4 and 17 both give 3. Only the
// description differs, 34251 against 33459, so the two columns must be changed together.
constexpr Band kDexterity[] = {
    {3, 34250, 4, kKeep},  {4, 34251, 3, kKeep},  {5, 34252, 2, kKeep},  {6, 34252, 1, kKeep},
    {8, 3761, kKeep, kKeep}, {12, 33456, kKeep, kKeep}, {14, 33457, kKeep, kKeep}, {15, 33458, 1, kKeep},
    {16, 33458, 2, kKeep}, {17, 33459, 3, kKeep}, {18, 33459, 4, kKeep}, {20, 33938, 4, kKeep},
    {21, 33938, 5, kKeep}, {23, 33937, 5, kKeep}, {24, 33937, 6, kKeep}, {25, 33936, 6, kKeep},
};

// Neighbouring rows may share a description and differ in the number: 15 and 16 both use 33462,
// with 1 and 2.
constexpr Band kConstitution[] = {
    {3, 34253, 2, kKeep},  {4, 34254, 1, kKeep},  {5, 34254, 1, kKeep},  {6, 34254, 1, kKeep},
    {8, 34261, kKeep, kKeep}, {12, 33460, kKeep, kKeep}, {14, 33461, kKeep, kKeep}, {15, 33462, 1, kKeep},
    {16, 33462, 2, kKeep}, {17, 33463, 3, kKeep}, {18, 33463, 4, kKeep}, {20, 33935, 5, kKeep},
    {21, 33935, 6, kKeep}, {23, 33934, 6, kKeep}, {24, 33934, 7, kKeep}, {25, 33933, 7, kKeep},
};

template <size_t N>
const Band* FindBand(const Band (&bands)[N], int32_t nValue)
{
    // The first bound that is not below the value wins. Dexterity 13 passes the rows for 3, 4, 5,
    // 6, 8 and 12 and stops at 14, giving description 33457. A negative value stops at the first
    // row.
    for (const Band& band : bands) {
        if (nValue <= band.high)
            return &band;
    }
    return nullptr; // above the table: no description
}

void ApplyBand(const Band* pBand, DWORD* pDescription, int32_t* pFirst, int32_t* pSecond)
{
    // A value above the table arrives here as null. The outputs then keep what the caller put in
    // them, so the name can still be shown without a description.
    if (pBand == nullptr)
        return;
    if (pDescription != nullptr)
        *pDescription = pBand->description;
    if (pFirst != nullptr && pBand->first != kKeep)
        *pFirst = pBand->first;
    if (pSecond != nullptr && pBand->second != kKeep)
        *pSecond = pBand->second;
}

using characterdata::ReadRecord16;
using characterdata::ReadRecord16s;
using characterdata::RecordByte;
using characterdata::WriteRecord16;
using characterdata::WriteRecord32;

// The computed ability of a stored offset (signed bytes).
int32_t ComputedAbility(CGameSprite& creature, uint32_t nOffset)
{
    const CComputedStats& stats = creature.m_derivedStats;
    // The stored offset serves as the key, so one row of kAbilities can reach both the stored byte
    // and its computed counterpart.
    switch (nOffset) {
    case CGameSprite::OFS_STRENGTH:
        return stats.m_strength;
    case CGameSprite::OFS_STRENGTH_EXTRA:
        return stats.m_strengthExtra;
    case CGameSprite::OFS_INTELLIGENCE:
        return stats.m_intelligence;
    case kOfsWisdom:
        return stats.m_wisdom;
    case kOfsDexterity:
        return stats.m_dexterity;
    case kOfsConstitution:
        return stats.m_constitution;
    // An offset without a case of its own reads as charisma, with no assertion. A further ability
    // needs its own case above.
    default:
        return stats.m_charisma;
    }
}

// The exceptional strength one lowering step reaches from nValue (1..100).
int32_t ExceptionalStepDown(int32_t nValue)
{
    // The steps run 100, 99, 90, 60, 30, 0. A value between two steps drops to the next lower one,
    // so 75 gives 60 and 30 gives 0.
    if (nValue >= 100)
        return 99;
    if (nValue >= 91)
        return 90;
    if (nValue >= 61)
        return 60;
    if (nValue >= 31)
        return 30;
    return 0;
}

// The exceptional strength one raising step reaches from nValue (0..99).
int32_t ExceptionalStepUp(int32_t nValue)
{
    // Climbs the same steps as ExceptionalStepDown. From a value on a step, up and down cancel
    // out. From 45 they do not: up gives 60 and down from there gives 30, so AdjustAbility has to
    // apply a lower bound itself.
    if (nValue < 30)
        return 30;
    if (nValue < 60)
        return 60;
    if (nValue < 90)
        return 90;
    if (nValue < 99)
        return 99;
    return 100;
}

bool IsIn(uint8_t nValue, std::initializer_list<uint8_t> values)
{
    return std::find(values.begin(), values.end(), nValue) != values.end();
}

} // namespace abilitypoints

void CVtxScreenCreateChar::InitNewCharacter(CGameSprite* pCreature)
{
    using namespace abilitypoints;
    WriteRecord32(*pCreature, CGameSprite::OFS_FLAGS, 0x800);
    RecordByte(*pCreature, kOfsUnknown83) = 0;
    // The points stay at zero during generation; FinishCharacter grants 3 of them outside mode 5.
    pCreature->SetProficiencyPoints(0);
    m_abilityPoints = 21;
    // With the maximum below, this gives each ability the range 9 to 18. AdjustAbility and the
    // help text both read these arrays.
    std::fill(std::begin(m_abilityMin), std::end(m_abilityMin), uint8_t{9});
    std::fill(std::begin(m_abilityMax), std::end(m_abilityMax), uint8_t{18});
    // Zero lets the lowering steps take exceptional strength all the way down to 0.
    m_exStrengthMin = 0;
    RecordByte(*pCreature, CGameSprite::OFS_STRENGTH_EXTRA) = 0;
    // Reputation is stored tenfold, as in FinishCharacter, so 100 stands for 10. The value is
    // provisional, since acceptance overwrites it with the one for the alignment.
    WriteRecord16(*pCreature, CGameSprite::OFS_REPUTATION, 100);
    // The dirty mark and the record writes above come before ProcessStateChanges, so the call
    // works on the new values.
    pCreature->m_effectsDirty = TRUE;
    pCreature->ProcessStateChanges();
}

void CVtxScreenCreateChar::GetAbilityInfo(uint32_t nControlId, CVtxScreenCreateChar* pScreen, CGameSprite* pCreature,
                                          uint8_t* pMin, uint8_t* pMax, DWORD* pName, DWORD* pDescription,
                                          int32_t* pFirst, int32_t* pSecond, BOOL bComputed)
{
    using namespace abilitypoints;
    // Labels that only have a name finish here, before the creature is looked at. Limits,
    // description and numbers keep the caller's presets.
    for (const NameOnly& label : kNameOnly) {
        if (label.label == nControlId) {
            if (pName != nullptr)
                *pName = label.name;
            return;
        }
    }
    const Ability* pAbility = FindAbility(nControlId);
    DK_ASSERT(pAbility != nullptr);
    if (pAbility == nullptr)
        return;
    if (pName != nullptr)
        *pName = pAbility->name;
    // Limits exist only on the generation screen, so a caller without one passes null. Both
    // outputs are needed: if either is null, neither is written.
    if (pScreen != nullptr && pMin != nullptr && pMax != nullptr) {
        *pMin = pScreen->m_abilityMin[pAbility->limit];
        *pMax = pScreen->m_abilityMax[pAbility->limit];
    }
    DK_ASSERT(pCreature != nullptr);
    // Name and limits are already filled in at this point; only the description and its numbers
    // depend on the creature.
    if (pCreature == nullptr)
        return;
    // The computed value comes from the derived stats, the other one from the creature's record.
    // AdjustAbility changes the record, so the calls from this screen pass FALSE to describe what
    // is being edited.
    const int32_t nValue =
        bComputed ? ComputedAbility(*pCreature, pAbility->offset) : RecordByte(*pCreature, pAbility->offset);
    const Band* pBand = nullptr;
    switch (pAbility->limit) {
    case AbilityStrength:
        // Strength 18 is described by its exceptional part. With 18/76 the lookup passes 75 and
        // stops at 90, giving description 33443 with the numbers 2 and 4. A stored 120 is clamped
        // and described like 100.
        if (nValue == 18) {
            // Outside data may hold any byte here: the bands cover 0..100.
            const int32_t nExtra =
                std::clamp<int32_t>(bComputed ? ComputedAbility(*pCreature, CGameSprite::OFS_STRENGTH_EXTRA)
                                              : RecordByte(*pCreature, CGameSprite::OFS_STRENGTH_EXTRA),
                                    0, 100);
            pBand = FindBand(kStrength18, nExtra);
        } else {
            pBand = FindBand(kStrength, nValue);
        }
        break;
    case AbilityIntelligence:
        pBand = FindBand(kIntelligence, nValue);
        break;
    case AbilityWisdom:
        pBand = FindBand(kWisdom, nValue);
        break;
    case AbilityDexterity:
        pBand = FindBand(kDexterity, nValue);
        break;
    case AbilityConstitution:
        pBand = FindBand(kConstitution, nValue);
        break;
    default:
        pBand = FindBand(kCharisma, nValue);
        break;
    }
    ApplyBand(pBand, pDescription, pFirst, pSecond);
}

void CVtxScreenCreateChar::AdjustAbility(uint32_t nControlId, CUILayoutPanel* pPanel)
{
    using namespace abilitypoints;
    // A creature obtained here stays held until ReleaseDeny. Each way out below this check must
    // release it, including the early return for an unknown control.
    CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId);
    if (pCreature == nullptr)
        return;
    int32_t nPool = m_abilityPoints;

    // The help describes the value before the step.
    DWORD nName = kNoText;
    DWORD nDescription = kNoText;
    int32_t nFirst = 0;
    int32_t nSecond = 0;
    // The limits are not wanted here, so both pointers are null. The zero presets stand in for
    // numbers a band does not carry.
    GetAbilityInfo(nControlId, this, pCreature, nullptr, nullptr, &nName, &nDescription, &nFirst, &nSecond, FALSE);
    if (nName != kNoText)
        ShowHelpText(nName, nDescription, nFirst, nSecond);

    const Ability* pAbility = nullptr;
    // Matches only the step buttons. FindAbility would also accept labels and record ids, whose
    // lowest bit says nothing about a direction.
    for (const Ability& a : kAbilities) {
        if (nControlId == a.raise || nControlId == a.lower)
            pAbility = &a;
    }
    DK_ASSERT(pAbility != nullptr);
    if (pAbility == nullptr) {
        vtxgame::ReleaseDeny(m_characterId);
        return;
    }
    // These are references into the creature's record, so the steps below change the character
    // directly. The armor class and hit point code further down therefore sees the value after the
    // step.
    uint8_t& value = RecordByte(*pCreature, pAbility->offset);
    uint8_t& extra = RecordByte(*pCreature, CGameSprite::OFS_STRENGTH_EXTRA);
    uint8_t& luck = RecordByte(*pCreature, CGameSprite::OFS_LUCK);
    const uint8_t nMin = m_abilityMin[pAbility->limit];
    const uint8_t nMax = m_abilityMax[pAbility->limit];
    const uint32_t nPanelId = pPanel != nullptr ? pPanel->m_nID : 0;
    const bool bStrength = pAbility->limit == AbilityStrength;
    const bool bWisdom = pAbility->limit == AbilityWisdom;

    // Even ids lower, odd ids raise. A raise with an empty pool changes no ability, but the
    // dexterity and constitution updates at the end still run.
    if ((nControlId & 1) == 0) {
        // Going below 19 leads to 18/100 and not to a plain 18, because the way up passes through
        // the exceptional steps. The one point returned matches the one spent on reaching 19.
        if (bStrength && value == 19 && nMin < 19) {
            extra = 100;
            ++nPool;
            value = 18;
            // The member is written before RefreshValues because UpdateValues prints
            // m_abilityPoints.
            m_abilityPoints = nPool;
            RefreshValues(nPanelId, pCreature);
        } else if (bStrength && value == 18 && extra > 0) {
            if (extra > m_exStrengthMin) {
                // Never below the value the increase started from: the step
                // would otherwise take away strength the character had.
                extra = static_cast<uint8_t>(std::max<int32_t>(ExceptionalStepDown(extra), m_exStrengthMin));
                ++nPool;
                m_abilityPoints = nPool;
            } else {
                ShowHelpText(kAtMinimum, kNoText, 0, 0);
            }
            RefreshValues(nPanelId, pCreature);
        } else if (bWisdom && IsIn(value, {18, 15, 25})) {
            // Luck moves with wisdom at 15, 18 and 25. Leaving one of these values takes back the
            // point that the raise from 14, 17 or 24 gave, so the two value lists must stay
            // paired.
            if (value > nMin) {
                --luck;
                --value;
                ++nPool;
                m_abilityPoints = nPool;
                RefreshValues(nPanelId, pCreature);
            } else {
                ShowHelpText(kAtMinimum, kNoText, 0, 0);
            }
        } else if (value > nMin) {
            // Strength 18 without an exceptional part also comes here and drops to 17.
            --value;
            ++nPool;
            m_abilityPoints = nPool;
            RefreshValues(nPanelId, pCreature);
        } else {
            ShowHelpText(kAtMinimum, kNoText, 0, 0);
        }
    } else if (nPool > 0) {
        // Exceptional strength has to be filled before 19 can be reached. From 17 to 18/100 takes
        // six points: 18, then 30, 60, 90, 99 and 100. Arriving from 17 resets the exceptional
        // part to 0.
        if (bStrength && (value == 17 || (value == 18 && extra < 100))) {
            extra = value == 17 ? 0 : static_cast<uint8_t>(ExceptionalStepUp(extra));
            value = 18;
            --nPool;
            m_abilityPoints = nPool;
            RefreshValues(nPanelId, pCreature);
        } else if (bWisdom && IsIn(value, {14, 17, 24})) {
            ++luck;
            ++value;
            --nPool;
            m_abilityPoints = nPool;
            RefreshValues(nPanelId, pCreature);
        } else if (value < nMax) {
            // Strength at 18/100 reaches this branch too, and becomes 19 only if the maximum
            // allows it. The exceptional byte keeps its 100 then.
            ++value;
            --nPool;
            m_abilityPoints = nPool;
            RefreshValues(nPanelId, pCreature);
        } else {
            ShowHelpText(kAtMaximum, kNoText, 0, 0);
        }
    }

    CVtxGame* pGame = Game();
    if (pAbility->limit == AbilityDexterity && pGame != nullptr) {
        // The modifier for the new dexterity is added to the record's armor class and only the
        // derived stat is written, so repeated steps do not pile up. The result is held to -10 to
        // 10; a sum of 12 becomes 10.
        const int32_t nArmor = ReadRecord16s(*pCreature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE) +
                               pGame->m_ruleTables.DEXMOD.GetAtInt(2, value);
        pCreature->m_derivedStats.m_armorClass = static_cast<int16_t>(std::clamp(nArmor, -10, 10));
        // The step refreshed the panel before the armor class was worked out. This call ends in
        // UpdateValues and so brings the new number to the screen.
        UpdateCharacterPicture(pCreature);
    } else if (pAbility->limit == AbilityConstitution && pGame != nullptr) {
        // Mode 5 keeps the hit points already in the record. In the other modes they are looked up
        // again for the new constitution, whose decimal text is the row name, such as "16".
        if (m_mode != 5) {
            CString sRow;
            sRow.Format("%d", static_cast<int32_t>(value));
            const int32_t nHitPoints = atoi(pGame->m_ruleTables.HPInit.GetAtByName(CString("HP"), sRow));
            WriteRecord16(*pCreature, CGameSprite::OFS_HIT_POINTS, nHitPoints);
            WriteRecord16(*pCreature, CGameSprite::OFS_MAX_HIT_POINTS, nHitPoints);
        }
        // The old constitution bonus is taken out before the new one goes in: a stored 40 with an
        // old bonus of 4 and a new one of 6 gives 42. In mode 5 neither the stored maximum nor the
        // old bonus is written here, so each click starts from the same base.
        const int32_t nStoredMax = ReadRecord16(*pCreature, CGameSprite::OFS_MAX_HIT_POINTS);
        const int32_t nMaxHitPoints =
            std::max(0, nStoredMax - pCreature->m_conHitPointBonus +
                            pGame->m_ruleTables.GetConHitPointBonus(pCreature->m_typeAI, pCreature->m_derivedStats,
                                                                    value));
        // The derived maximum is an unsigned 16-bit number, so the sum is kept within 0 to 65535
        // before the cast.
        pCreature->m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(std::min(nMaxHitPoints, 0xFFFF));
        // Outside mode 5 the current hit points follow the maximum including its bonus, so the new
        // character starts at full health.
        if (m_mode != 5)
            WriteRecord16(*pCreature, CGameSprite::OFS_HIT_POINTS, pCreature->m_derivedStats.m_maxHitPoints);
        UpdateCharacterPicture(pCreature);
    }
    vtxgame::ReleaseDeny(m_characterId);
}

BOOL CVtxScreenCreateChar::ShowAbilityHelp(uint32_t nControlId, BOOL bMarkShown)
{
    using namespace abilitypoints;
    CGameSprite* pCreature = vtxgame::DenyCreature(m_characterId);
    if (pCreature == nullptr)
        return FALSE;
    // Controls that only have a name do not fill the limits, so their tokens read 0.
    uint8_t nMin = 0;
    uint8_t nMax = 0;
    DWORD nName = kNoText;
    DWORD nDescription = kNoText;
    int32_t nFirst = 0;
    int32_t nSecond = 0;
    GetAbilityInfo(nControlId, this, pCreature, &nMin, &nMax, &nName, &nDescription, &nFirst, &nSecond, FALSE);
    if (g_pKelvorDravek != nullptr) {
        CString sNumber;
        sNumber.Format("%d", static_cast<int32_t>(nMin));
        // The tokens are set before ShowHelpText, so that a text containing them shows the limits
        // of this ability.
        g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("MINIMUM", sNumber);
        sNumber.Format("%d", static_cast<int32_t>(nMax));
        g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("MAXIMUM", sNumber);
    }
    BOOL bShown = FALSE;
    // An id that gives no name shows nothing and returns FALSE, the same answer as for a creature
    // that could not be obtained.
    if (nName != kNoText) {
        ShowHelpText(nName, nDescription, nFirst, nSecond);
        if (bMarkShown)
            SetControlHelpShown();
        bShown = TRUE;
    }
    vtxgame::ReleaseDeny(m_characterId);
    return bShown;
}

void CVtxScreenCreateChar::FinishCharacter(CGameSprite* pCreature)
{
    using namespace abilitypoints;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    const CAIObjectType& type = pCreature->m_typeAI;
    // The rule table counts in whole points and the record in tenths, so a starting reputation of
    // 12 is stored as 120.
    WriteRecord16(*pCreature, CGameSprite::OFS_REPUTATION,
               10 * static_cast<int32_t>(pGame->m_ruleTables.GetStartingReputation(type.m_alignment)));

    // Both switches cover classes 1 to 18 and must be extended together. Class 3 restores priest
    // spells, class 1 restores mage spells, 14 and 17 restore both, and 2, 4 and 9 restore
    // neither. Another number asserts and leaves the spells as they are.
    switch (type.m_class) {
    case 1: case 2: case 4: case 5: case 7: case 9: case 10: case 13:
        pCreature->ForgetAllPriestSpells();
        break;
    case 3: case 6: case 8: case 11: case 12: case 14: case 15: case 16: case 17: case 18:
        pCreature->RestorePriestSpells();
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
    switch (type.m_class) {
    case 1: case 5: case 7: case 10: case 13: case 14: case 17:
        pCreature->RestoreMageSpells();
        break;
    case 2: case 3: case 4: case 6: case 8: case 9: case 11: case 12: case 15: case 16: case 18:
        // With m_isCharacter set, the mage spells are left alone even for these classes.
        if (!pCreature->m_isCharacter)
            pCreature->ForgetAllMageSpells();
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
    pCreature->RestoreInnateAbilities();

    // Mode 5 keeps its proficiency points and gold.
    if (m_mode != 5) {
        pCreature->SetProficiencyPoints(3);
        // Starting gold is given only to a creature that has none, so gold already present
        // survives. The party gold is set from the creature in both cases.
        if (pCreature->GetGold() == 0)
            pCreature->SetGold(static_cast<uint32_t>(pGame->m_ruleTables.GetStartingGold(pCreature)));
        pGame->SetPartyGold(static_cast<int32_t>(pCreature->GetGold()));
    }
    // Points left in the pool are not lost; they are handed to the creature in every mode.
    pCreature->m_unallocatedPoints = m_abilityPoints;
}

void CVtxScreenCreateChar::UpdateValues(CUILayoutPanel* pPanel, CGameSprite* pCreature)
{
    using namespace abilitypoints;
    // The cast hands the format a plain character pointer. The temporary string it points into
    // lives until the call has returned.
    SetLabelText(pPanel, 0x10000023, "%s", static_cast<LPCSTR>(FetchString(m_mode == 5 ? 19356 : 19360)));
    SetLabelText(pPanel, 0x10000020, "%d", m_abilityPoints);
    const int32_t nStrength = RecordByte(*pCreature, CGameSprite::OFS_STRENGTH);
    const int32_t nExtra = RecordByte(*pCreature, CGameSprite::OFS_STRENGTH_EXTRA);
    // The exceptional part prints with two digits, and 100 becomes 00: 5 shows as 18/05 and 100 as
    // 18/00. Zero is excluded by the test, so 00 cannot be mistaken for it.
    if (nStrength == 18 && nExtra != 0)
        SetLabelText(pPanel, 0x10000018, "%d/%02d", nStrength, nExtra % 100);
    else
        SetLabelText(pPanel, 0x10000018, "%d", nStrength);
    SetLabelText(pPanel, 0x1000001B, "%d", static_cast<int32_t>(RecordByte(*pCreature, kOfsDexterity)));
    SetLabelText(pPanel, 0x1000001C, "%d", static_cast<int32_t>(RecordByte(*pCreature, kOfsConstitution)));
    SetLabelText(pPanel, 0x10000019, "%d", static_cast<int32_t>(RecordByte(*pCreature, CGameSprite::OFS_INTELLIGENCE)));
    SetLabelText(pPanel, 0x1000001A, "%d", static_cast<int32_t>(RecordByte(*pCreature, kOfsWisdom)));
    SetLabelText(pPanel, 0x1000001D, "%d", static_cast<int32_t>(RecordByte(*pCreature, CGameSprite::OFS_CHARISMA)));
    // Armor class and hit points come from the derived stats, unlike the abilities above, so
    // AdjustAbility has to update those stats before this runs.
    SetLabelText(pPanel, 0x1000001E, "%d", static_cast<int32_t>(pCreature->m_derivedStats.m_armorClass));
    SetLabelText(pPanel, 0x1000001F, "%d", static_cast<int32_t>(pCreature->m_derivedStats.m_maxHitPoints));
    SetLabelText(pPanel, 0x10000021, "%s", static_cast<LPCSTR>(pCreature->GetName()));
}

void CVtxScreenCreateChar::UpdateCharacterPicture(CGameSprite* pCreature)
{
    CGameAnimationType* pType = pCreature->m_animation.GetAnimationType();
    DK_ASSERT(pType != nullptr);
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain);
    DK_ASSERT(pPanel != nullptr);
    // Without an animation type or the panel, the values are not refreshed either.
    if (pType == nullptr || pPanel == nullptr)
        return;
    CString sName;
    pType->GetPartResourceName(sName, 0);
    auto* pPicture = dynamic_cast<CUIControlButtonCharGenPicture*>(pPanel->GetControl(ControlPicture));
    DK_ASSERT(pPicture != nullptr);
    // The picture name is "STP" plus the three characters from index 4 of the part name, so
    // ABCDEFGH would give STPEFG.
    if (pPicture != nullptr)
        pPicture->SetPicture(CResourceName(CString("STP") + sName.Mid(4, 3)));
    // Runs even if the picture control was not found, because AdjustAbility relies on this call to
    // show the new armor class and hit points.
    UpdateValues(pPanel, pCreature);
}
