// A creature's numbers changed by scripts: a base statistic by id with the
// creature's remark on it, hit points (and a door's strength), proficiencies
// and their unspent points, the script counters and experience. The
// statistic change writes the creature's base record and rebuilds its
// computed statistics from it; the level is the exception and becomes an
// experience award sent to the creature as an effect.
#include "object/CGameAIBase.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameDoor.h"
#include "object/actions/ActionFamilies.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

namespace {

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;

// Bits 12 to 15 of an amount mark it as a dice code.
constexpr int32_t kDiceBits = 0xF000;
constexpr int32_t kModeSubtract = 1;
constexpr int32_t kModeSet = 3;

// Hit points and a door's strength are signed 16-bit fields: a larger value
// would read back negative.
constexpr int32_t kMostSigned16 = 32767;

// Floating texts of these actions: faded in and out, stacked upwards.
constexpr int32_t kFloatFlags = CFloatMessage::FLAG_FADE_IN | CFloatMessage::FLAG_FADE_OUT | CFloatMessage::FLAG_STACK;
constexpr int32_t kFloatDuration = 52;
constexpr DWORD kRemarkColor = 0xBED7D7;
constexpr DWORD kPanelColor = 0xC8FFC8;
constexpr DWORD kGainColor = 0xFA00;
constexpr DWORD kLossColor = 0xFF;

// The experience effect and its name-table entry "XP".
constexpr uint16_t kOpcodeExperience = CGameEffect::OPCODE_XP;
constexpr int32_t kStatLevel = 34;
constexpr int32_t kStatArmorClass = 2;
constexpr int16_t kFeedbackExperience = 2;
constexpr int32_t kRemarkProficiency = 9;
constexpr DWORD kNoName = 0xFFFFFFFF;

// ---- Helpers -------------------------------------------------------------------

int32_t Negated(int32_t amount)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(amount));
}

// The amount as a change uses it: a dice code rolled, negated for mode 1.
int32_t UsedAmount(int32_t amount, int32_t mode)
{
    if ((amount & kDiceBits) != 0)
        amount = RollDice(amount);
    return mode == kModeSubtract ? Negated(amount) : amount;
}

// The amount itself with mode 3, else old plus amount; then held within
// low..high. Computed wide, so no sum wraps before the bounds apply.
int32_t Bounded(int64_t old, int32_t amount, int32_t mode, int32_t low, int32_t high)
{
    const int64_t nNew = mode == kModeSet ? amount : old + amount;
    return static_cast<int32_t>(std::clamp<int64_t>(nNew, low, high));
}

// A text over the object in the visible area, as these actions show them.
void FloatOver(const CString& text, int32_t objectId, DWORD colour)
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    CFloatMessage* pText = new CFloatMessage(text, -1, -1, objectId, colour, 0, 0);
    pText->SetFontName(CFloatMessage::DEFAULT_FONT);
    pText->SetFlags(kFloatFlags);
    pText->SetDuration(kFloatDuration);
    pArea->AddFloatingText(pText, FALSE);
}

// A line in the world screen's message panel, when it has one.
void ShowInPanel(const CString& text)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr && pWorld->m_messageText != nullptr)
        pWorld->DisplayDialogText(CString(), text, 0, kPanelColor, -1, 0);
}

// The fetched sound plays out on the creature's channel, unpositioned.
void PlayOnCreatureChannel(CTalkEntry& entry, CGameSprite& creature)
{
    if (!entry.m_sound.GetResRef().IsValid())
        return;
    entry.m_sound.SetFireAndForget(TRUE);
    entry.m_sound.SetChannel(creature.GetSoundChannel(), creature.m_pArea);
    entry.m_sound.Play(FALSE);
}

// The creature's remark of a category: text and sound from the talk table.
void FetchRemark(CGameSprite& creature, int32_t category, CTalkEntry& entry)
{
    if (Game() == nullptr)
        return;
    g_pKelvorDravek->m_cTlkTable.Fetch(Game()->GetStrrefByName(creature.GetScriptName(), category), entry);
}

// ---- The statistics by id --------------------------------------------------------

// One field of the base record, by creature-file offset.
struct StatField {
    uint32_t offset;
    uint8_t width;      // 1 or 2 bytes
    bool isSigned;
    int32_t low;
    int32_t high;
};

// A statistic: its field (stat 2 also writes a second one), the name handed
// back and the remark categories on a raise and on a lowering (0: none).
struct StatRow {
    StatField field;
    uint32_t secondOffset;   // 0: none
    DWORD name;
    int32_t raise;
    int32_t lower;
};

int32_t ReadField(const CGameSprite& creature, const StatField& field, uint32_t offset)
{
    const uint8_t* p = creature.m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET);
    if (field.width == 1)
        return field.isSigned ? static_cast<int8_t>(*p) : *p;
    return field.isSigned ? static_cast<int16_t>(ReadLE16(p)) : ReadLE16(p);
}

void WriteField(CGameSprite& creature, const StatField& field, uint32_t offset, int32_t value)
{
    uint8_t* p = creature.m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET);
    if (field.width == 1)
        *p = static_cast<uint8_t>(value);
    else
        WriteLE16(p, static_cast<uint16_t>(value));
}

// Changes one field by the rule of the mode; answers old and new value.
void ChangeField(CGameSprite& creature, const StatField& field, uint32_t offset, int32_t amount, int32_t mode,
                 int32_t& oldValue, int32_t& newValue)
{
    oldValue = ReadField(creature, field, offset);
    newValue = Bounded(oldValue, amount, mode, field.low, field.high);
    WriteField(creature, field, offset, newValue);
}

// The row of a stat id, or false for an id that changes nothing (the level,
// stat 34, has its own rule).
bool FindStatRow(int32_t statId, StatRow& row)
{
    const auto plain = [&row](uint32_t offset, uint8_t width, bool isSigned, int32_t low, int32_t high) {
        row = StatRow{{offset, width, isSigned, low, high}, 0, kNoName, 0, 0};
        return true;
    };
    if (statId == 1) {
        row = StatRow{{CGameSprite::OFS_MAX_HIT_POINTS, 2, false, 1, 65535}, 0, 34235, 7, 64};
        return true;
    }
    if (statId == kStatArmorClass) {
        row = StatRow{{CGameSprite::OFS_ARMOR_CLASS, 2, true, -10, 10}, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE,
                      34242, 8, 65};
        return true;
    }
    if (statId >= 9 && statId <= 13)
        return plain(CGameSprite::OFS_SAVE_VS_DEATH + (statId - 9), 1, false, 0, 20);
    if (statId >= 14 && statId <= 24)
        return plain(CGameSprite::OFS_RESIST_FIRE + (statId - 14), 1, true, -128, 127);
    if (statId >= 25 && statId <= 29)
        return plain(CGameSprite::OFS_LORE + (statId - 25), 1, false, 0, 255);
    if (statId == 32)
        return plain(CGameSprite::OFS_LUCK, 1, true, -20, 20);
    if (statId == 36) {
        row = StatRow{{CGameSprite::OFS_STRENGTH, 1, false, 1, 25}, 0, 34236, 1, 58};
        return true;
    }
    if (statId == 37)
        return plain(CGameSprite::OFS_STRENGTH_EXTRA, 1, false, 0, 100);
    if (statId >= 38 && statId <= 42) {
        const int32_t k = statId - 38;
        row = StatRow{{CGameSprite::OFS_INTELLIGENCE + static_cast<uint32_t>(k), 1, false, 1, 25}, 0,
                      34237 + static_cast<DWORD>(k), 2 + k, 59 + k};
        return true;
    }
    if (statId == 48)
        return plain(CGameSprite::OFS_REPUTATION, 2, false, 10, 200);
    return false;
}

// Stat 1: the maximum hit points change, and the current hit points move by
// the change that really happened.
void ChangeMaxHitPoints(CGameSprite& creature, const StatRow& row, int32_t amount, int32_t mode)
{
    int32_t nOldMax = 0;
    int32_t nNewMax = 0;
    ChangeField(creature, row.field, row.field.offset, amount, mode, nOldMax, nNewMax);
    uint8_t* pCurrent = creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
    const int32_t nCurrent = Bounded(static_cast<int16_t>(ReadLE16(pCurrent)), nNewMax - nOldMax, 0, 1, kMostSigned16);
    WriteLE16(pCurrent, static_cast<uint16_t>(nCurrent));
}

// ---- The level change ---------------------------------------------------------------

// One class that counts for the level change: the class, its level byte
// (creature-file offset) and the experience it compares.
struct LevelComponent {
    uint8_t cls;
    uint32_t levelOffset;
};

struct ClassSplit {
    uint8_t cls;
    LevelComponent components[3];   // cls 0 ends the list
    uint32_t count;
};

constexpr uint32_t L1 = CGameSprite::OFS_LEVEL1;
constexpr uint32_t L2 = CGameSprite::OFS_LEVEL2;
constexpr uint32_t L3 = CGameSprite::OFS_LEVEL3;

// The combined classes and their components; every single class counts as
// its own one component with the first level byte.
constexpr ClassSplit kCombinedClasses[] = {
    {7, {{2, L1}, {1, L2}, {0, 0}}, 2},   {8, {{2, L1}, {3, L2}, {0, 0}}, 2},
    {9, {{2, L1}, {4, L2}, {0, 0}}, 2},   {10, {{2, L1}, {1, L2}, {4, L3}}, 3},
    {13, {{1, L1}, {4, L2}, {0, 0}}, 2},  {14, {{3, L1}, {1, L2}, {0, 0}}, 2},
    {15, {{3, L1}, {4, L2}, {0, 0}}, 2},  {16, {{2, L1}, {11, L2}, {0, 0}}, 2},
    {17, {{2, L1}, {1, L2}, {3, L3}}, 3}, {18, {{3, L1}, {2, L2}, {0, 0}}, 2},
};

bool IsSingleClass(uint8_t cls)
{
    return (cls >= 1 && cls <= 6) || cls == 11 || cls == 12;
}

uint32_t BaseLong(const CGameSprite& creature, uint32_t offset)
{
    return ReadLE32(creature.m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET));
}

uint8_t BaseByte(const CGameSprite& creature, uint32_t offset)
{
    return creature.m_baseStats[offset - CGameSprite::BASE_STATS_OFFSET];
}

// The experience threshold of the next level up or down less what counts.
int64_t ExperienceDelta(uint8_t cls, uint8_t level, uint32_t experience, uint32_t counted, int32_t direction)
{
    return static_cast<int64_t>(GetLevelChangeExperience(cls, level, static_cast<int32_t>(experience), direction)) -
           counted;
}

// Creatures that keep the fighter, mage and thief pools apart.
int64_t PerClassLevelChange(const CGameSprite& creature, uint8_t cls, int32_t direction)
{
    uint32_t nLevelOffset = 0;
    uint32_t nExperienceOffset = 0;
    switch (cls) {
    case 1: nLevelOffset = L2; nExperienceOffset = CGameSprite::OFS_EXPERIENCE_MAGE; break;
    case 2:
    case 3: nLevelOffset = L1; nExperienceOffset = CGameSprite::OFS_EXPERIENCE; break;
    case 4: nLevelOffset = L3; nExperienceOffset = CGameSprite::OFS_EXPERIENCE_THIEF; break;
    default: return 0;
    }
    const uint32_t nExperience = BaseLong(creature, nExperienceOffset);
    return ExperienceDelta(cls, BaseByte(creature, nLevelOffset), nExperience, nExperience, direction);
}

// Single and combined classes share one pool among their components; the
// smallest step decides, times the number of components.
int64_t SharedLevelChange(const CGameSprite& creature, uint8_t cls, int32_t direction)
{
    ClassSplit split{cls, {{cls, L1}, {0, 0}, {0, 0}}, 1};
    if (!IsSingleClass(cls)) {
        const auto* pEnd = std::end(kCombinedClasses);
        const auto* pFound = std::find_if(std::begin(kCombinedClasses), pEnd,
                                          [cls](const ClassSplit& s) { return s.cls == cls; });
        if (pFound == pEnd)
            return 0;
        split = *pFound;
    }
    const uint32_t nExperience = BaseLong(creature, CGameSprite::OFS_EXPERIENCE);
    const uint32_t nShare = nExperience / split.count;
    int64_t nSmallest = std::numeric_limits<int32_t>::max();
    for (const LevelComponent& component : split.components) {
        if (component.cls == 0)
            break;
        nSmallest = std::min(nSmallest, ExperienceDelta(component.cls, BaseByte(creature, component.levelOffset),
                                                        nExperience, nShare, direction));
    }
    return nSmallest * split.count;
}

// Stat 34: the experience that moves the creature one level up (or down),
// handed to it as an experience effect. Built and sent even when it is 0.
void SendLevelChange(CGameSprite& creature, int32_t mode)
{
    if (mode == kModeSet)
        return;
    const int32_t nDirection = mode == kModeSubtract ? -1 : 1;
    const uint8_t nClass = creature.GetAIType().m_class;
    const int64_t nChange = creature.GetDerivedStats().m_perClassProgress == 1
                                ? PerClassLevelChange(creature, nClass, nDirection)
                                : SharedLevelChange(creature, nClass, nDirection);
    CGameEffectRecord record;
    record.opcode = kOpcodeExperience;
    record.param1 = static_cast<int32_t>(nChange);
    record.param2 = 1;
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pEffect == nullptr)
        return;
    const int32_t nId = creature.GetId();
    pEffect->sourceId = nId;
    pEffect->targetId = nId;
    PostGameMessage(new CMessageAddEffect(pEffect, nId, nId));
}

// ---- Action bodies of the dispatch -----------------------------------------------

CGameSprite* AsCreature(CGameObject* target)
{
    return target != nullptr && target->GetObjectType() == CGameObject::TYPE_CREATURE
               ? static_cast<CGameSprite*>(target)
               : nullptr;
}

// Current hit points up to the maximum, held where the signed field can
// keep them.
void RaiseToMaximum(CGameSprite& creature)
{
    const uint16_t nMax = ReadLE16(creature.m_baseStats + (CGameSprite::OFS_MAX_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
    WriteLE16(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
              static_cast<uint16_t>(std::min<int32_t>(nMax, kMostSigned16)));
}

} // namespace

// ---- The stat change -------------------------------------------------------------------

int32_t CGameAIBase::ChangeStat(CGameSprite* creature, int32_t statId, int32_t changeMode, int32_t amount,
                                DWORD* nameOut)
{
    amount = UsedAmount(amount, changeMode);
    DWORD nName = kNoName;
    if (creature == nullptr) {
        if (nameOut != nullptr)
            *nameOut = nName;
        return amount;
    }
    CTalkEntry remark;
    bool bRemark = false;
    StatRow row{};
    if (statId == kStatLevel) {
        SendLevelChange(*creature, changeMode);
    } else if (FindStatRow(statId, row)) {
        int32_t nOld = 0;
        int32_t nNew = 0;
        if (statId == 1)
            ChangeMaxHitPoints(*creature, row, amount, changeMode);
        else
            ChangeField(*creature, row.field, row.field.offset, amount, changeMode, nOld, nNew);
        if (row.secondOffset != 0)
            ChangeField(*creature, row.field, row.secondOffset, amount, changeMode, nOld, nNew);
        if (row.name != kNoName) {
            nName = row.name;
            FetchRemark(*creature, changeMode == kModeSubtract ? row.lower : row.raise, remark);
            ShowInPanel(remark.m_text);
            bRemark = true;
        }
    }
    creature->GetDerivedStats().Reload(creature->m_baseStats, creature->m_memorizationMage,
                                       creature->m_memorizationPriest);
    if (bRemark && !remark.m_text.IsEmpty())
        FloatOver(remark.m_text, creature->GetId(), kRemarkColor);
    if (bRemark)
        PlayOnCreatureChannel(remark, *creature);
    if (nameOut != nullptr)
        *nameOut = nName;
    return amount;
}

// Id 216: full hit points for a creature that lives.
int16_t RestoreHitPoints(CGameAIBase& /*self*/, CGameObject* target)
{
    CGameSprite* pCreature = AsCreature(target);
    if (pCreature != nullptr && pCreature->IsAlive())
        RaiseToMaximum(*pCreature);
    return CGameAIBase::ACTION_DONE;
}

// Id 305: full hit points, dead or alive.
int16_t RaiseToFullHitPoints(CGameAIBase& /*self*/, CGameObject* target)
{
    if (CGameSprite* pCreature = AsCreature(target))
        RaiseToMaximum(*pCreature);
    return CGameAIBase::ACTION_DONE;
}

// Id 259: a creature's current hit points or a door's strength by I1's mode
// and I2's amount (or dice code).
int16_t ChangeHitPoints(CGameAIBase& self, CGameObject* target)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_DONE;
    const int32_t nMode = self.m_curAction.m_int1;
    const int32_t nAmount = UsedAmount(self.m_curAction.m_int2, nMode);
    if (CGameSprite* pCreature = AsCreature(target)) {
        uint8_t* pField = pCreature->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
        WriteLE16(pField, static_cast<uint16_t>(
                              Bounded(static_cast<int16_t>(ReadLE16(pField)), nAmount, nMode, 1, kMostSigned16)));
        return CGameAIBase::ACTION_DONE;
    }
    if (target->GetObjectType() == CGameObject::TYPE_DOOR) {
        CGameDoor* pDoor = static_cast<CGameDoor*>(target);
        pDoor->SetStrength(static_cast<int16_t>(Bounded(pDoor->GetStrength(), nAmount, nMode, 1, kMostSigned16)));
        return CGameAIBase::ACTION_DONE;
    }
    return CGameAIBase::ACTION_ERROR;
}

// Id 217: the stat change, shown over the creature as the statistic's name
// and the change.
int16_t ChangeStatWithText(CGameAIBase& self, CGameObject* target)
{
    CGameSprite* pCreature = AsCreature(target);
    if (pCreature == nullptr)
        return CGameAIBase::ACTION_DONE;
    const CScriptAction& action = self.m_curAction;
    DWORD nName = kNoName;
    const int32_t nChange = self.ChangeStat(pCreature, action.m_int1, action.m_int2, action.m_int3, &nName);
    if (nName == kNoName || nChange == 0)
        return CGameAIBase::ACTION_DONE;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(nName, entry);
    CString sText;
    sText.Format(nChange > 0 ? "%s +%d" : "%s %d", static_cast<LPCSTR>(entry.m_text), nChange);
    const bool bGain = nChange > 0 || action.m_int1 == kStatArmorClass;
    FloatOver(sText, pCreature->GetId(), bGain ? kGainColor : kLossColor);
    return CGameAIBase::ACTION_DONE;
}

// Id 265: proficiency slot I1 changed by I2; the slot keeps three bits.
int16_t ChangeProficiency(CGameAIBase& self, CGameObject* target)
{
    if (CGameSprite* pCreature = AsCreature(target)) {
        const int32_t nSlot = self.m_curAction.m_int1;
        pCreature->SetProficiency(nSlot, Bounded(pCreature->GetProficiency(nSlot), self.m_curAction.m_int2, 0, -128, 127));
    }
    return CGameAIBase::ACTION_DONE;
}

// Id 277: unspent proficiency points changed by I1; a gain is remarked on.
int16_t AddProficiencyPoints(CGameAIBase& self, CGameObject* target)
{
    CGameSprite* pCreature = AsCreature(target);
    if (pCreature == nullptr)
        return CGameAIBase::ACTION_DONE;
    const int32_t nChange = self.m_curAction.m_int1;
    pCreature->SetProficiencyPoints(Bounded(pCreature->GetProficiencyPoints(), nChange, 0, 0, 255));
    if (nChange > 0) {
        CTalkEntry remark;
        FetchRemark(*pCreature, kRemarkProficiency, remark);
        FloatOver(remark.m_text, pCreature->GetId(), kRemarkColor);
        ShowInPanel(remark.m_text);
        PlayOnCreatureChannel(remark, *pCreature);
    }
    return CGameAIBase::ACTION_DONE;
}

// Id 273: counter I1 becomes I2.
int16_t SetTargetCounter(CGameAIBase& self, CGameObject* target)
{
    CGameSprite* pCreature = AsCreature(target);
    if (pCreature == nullptr)
        return CGameAIBase::ACTION_ERROR;
    pCreature->SetCounter(self.m_curAction.m_int1, self.m_curAction.m_int2);
    return CGameAIBase::ACTION_DONE;
}

// Id 274: I2 added to counter I1, in 16 bits.
int16_t AddToTargetCounter(CGameAIBase& self, CGameObject* target)
{
    CGameSprite* pCreature = AsCreature(target);
    if (pCreature == nullptr)
        return CGameAIBase::ACTION_ERROR;
    const int32_t nIndex = self.m_curAction.m_int1;
    pCreature->SetCounter(nIndex, static_cast<int16_t>(pCreature->GetCounter(nIndex) + self.m_curAction.m_int2));
    return CGameAIBase::ACTION_DONE;
}

// Id 306: experience I1 for the creature as an effect, the feedback line and
// the experience sound.
int16_t AwardTargetExperience(CGameAIBase& self, CGameObject* target)
{
    CGameSprite* pCreature = AsCreature(target);
    if (pCreature == nullptr)
        return CGameAIBase::ACTION_DONE;
    const int32_t nAmount = self.m_curAction.m_int1;
    CGameEffectRecord record;
    InitEffectRecord(record, kOpcodeExperience);
    record.timing = 1;
    record.param1 = nAmount;
    if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}))
        PostGameMessage(new CMessageAddEffect(pEffect, pCreature->GetId(), pCreature->GetId()));
    if (Game() != nullptr)
        Game()->DisplayFeedback(kFeedbackExperience, nAmount);
    PlayExperienceSound(self);
    return CGameAIBase::ACTION_DONE;
}

// The experience awards end with their sound: S1 is rewritten and the sound
// body plays it at the acting object.
int16_t PlayExperienceSound(CGameAIBase& self)
{
    self.m_curAction.m_string1 = "sptr_02";
    return self.PlaySoundHere();
}
