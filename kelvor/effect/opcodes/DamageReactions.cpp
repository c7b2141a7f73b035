// Opcode 12: the saving throw of a hit (mirror images, half damage), the
// triggers it raises, its effect texts and the reactions it shows: shield
// visual, cries, hit sound, hit visual and the floating damage number.
#include "effect/EffectOpcodes.h"

#include "app/CIniFile.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cstdlib>

namespace damagereactions {

constexpr int32_t kTextLevelDetailed = 2;   // "Effect Text Level" bit: the text with its amount
constexpr int32_t kTextLevelShort = 8;      // "Effect Text Level" bit: the short text at the start
constexpr DWORD kEffectTextColour = 0xBED7D7;
constexpr int kSoundChannel = 15;
constexpr uint8_t kSoundSetPain = 12;
constexpr uint8_t kSoundSetLowHealth = 14;
constexpr uint32_t kFeedbackLowHealth = 8;
constexpr uint8_t kVisualStateMirrorImages = 3;
constexpr uint16_t kOpcodeMirrorImage = CGameEffect::OPCODE_MIRROR_IMAGE_COUNT;
constexpr uint8_t kHoverPointer = 101;

// The string reference of opcode 12's effect text in "EFFTEXT"; -1 when the
// row has none or holds no number.
int32_t EffectTextRef()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return -1;
    const CString sValue = pGame->m_ruleTables.EFFTEXT.GetAtByName("STRREF", "12");
    const char* szValue = static_cast<LPCSTR>(sValue);
    char* pEnd = nullptr;
    const long nValue = std::strtol(szValue, &pEnd, 10);
    return pEnd == szValue ? -1 : static_cast<int32_t>(nValue);
}

// The colour of the creature's name: the entry of its third colour byte, or
// entry 0 for a byte past the table.
DWORD NameColour(CGameSprite* target)
{
    const uint8_t nColour = target->m_baseStats[CGameSprite::OFS_COLORS + 2 - CGameSprite::BASE_STATS_OFFSET];
    return CGameEffect::nameColorTable[nColour < CGameEffect::NAME_COLOR_COUNT ? nColour : 0];
}

// Plays a sound on the creature's channel 15 at its position, once.
void PlayAtCreature(CSoundObject& sound, CGameSprite* target)
{
    if (!sound.IsLooping())
        sound.SetFireAndForget(TRUE);
    sound.SetChannel(kSoundChannel, target->GetArea());
    sound.PlayAt(target->GetPos().x, target->GetPos().y, 0, FALSE);
}

void QueueSoundSetEntry(CGameSprite* target, uint8_t nEntry, int32_t nSecondFlag)
{
    PostGameMessage(new CMessagePlaySoundSetEntry(nEntry, 1, nSecondFlag, -1, target->m_id, target->m_id));
}

// The share of the maximum, in whole percent.
int32_t Percent(int32_t hitPoints, int32_t maximum)
{
    return hitPoints * 100 / maximum;
}

} // namespace damagereactions

int32_t CGameEffectDamage::CheckSave(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                                     uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll)
{
    // A mirror image takes the hit and is gone.
    if (target->m_mirrorImageCount > 0) {
        const int32_t nLeft = target->m_mirrorImageCount - 1;
        PostGameMessage(new CMessageSetVisualState(damagereactions::kVisualStateMirrorImages,
                                                          static_cast<uint8_t>(nLeft), target->m_id, target->m_id));
        target->m_effects.SetParam1OfOpcode(damagereactions::kOpcodeMirrorImage, nLeft);
        target->m_equippedEffects.SetParam1OfOpcode(damagereactions::kOpcodeMirrorImage, nLeft);
        return 0;
    }
    const int32_t nBase =
        CGameEffect::CheckSave(target, deathRoll, wandsRoll, polyRoll, breathRoll, spellRoll, resistRoll);
    if (nBase == 0 && saveType != 0 && !(resource == CResourceName("NEG"))) {
        this->target = TARGET_SAVED;
        return 1;
    }
    return nBase;
}

// The victim learns who hit it: trigger 32 with the damage kind, then 2.
void CGameEffectDamage::OnActivate(CGameSprite* target)
{
    if (g_pObjectRegistry == nullptr)
        return;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;
    const CAIObjectType selector = pSource->GetAIType();
    PostGameMessage(
        new CMessageAddTrigger(CScriptTrigger(32, selector, param2 >> 16), sourceId, target->m_id));
    PostGameMessage(new CMessageAddTrigger(CScriptTrigger(2, selector, 0), sourceId, target->m_id));
    g_pObjectRegistry->ReleaseShareFast(sourceId);
}

void CGameEffectDamage::OnActivateLate(CGameSprite* target)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const int32_t nLevel = pGame->m_options.effectTextLevel;
    if ((nLevel & damagereactions::kTextLevelShort) == 0 || (nLevel & damagereactions::kTextLevelDetailed) != 0)
        return;
    const int32_t nTextRef = damagereactions::EffectTextRef();
    if (nTextRef == -1)
        return;
    PostGameMessage(new CMessageDisplayText(static_cast<DWORD>(target->GetNameStrref()),
                                                   static_cast<DWORD>(nTextRef), damagereactions::NameColour(target),
                                                   damagereactions::kEffectTextColour, -1, 0, target->m_id,
                                                   target->m_id));
}

void CGameEffectDamage::ShowDamageText(CGameSprite* target)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || (pGame->m_options.effectTextLevel & damagereactions::kTextLevelDetailed) == 0)
        return;
    const int32_t nTextRef = damagereactions::EffectTextRef();
    if (nTextRef == -1 || g_pKelvorDravek == nullptr)
        return;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(static_cast<DWORD>(nTextRef), entry);
    if (entry.m_sound.GetResRef().IsValid())
        damagereactions::PlayAtCreature(entry.m_sound, target);
    if (entry.m_text.IsEmpty())
        return;
    CString sText;
    sText.Format("%s (%d)", static_cast<LPCSTR>(entry.m_text), param1);
    PostGameMessage(new CMessageDisplayString(target->GetName(), sText, damagereactions::NameColour(target),
                                                     damagereactions::kEffectTextColour, -1, 0, target->m_id,
                                                     target->m_id));
}

// The shield shows on the side the hit came from: behind the creature for
// directions 5 to 11, in front otherwise.
void CGameEffectDamage::ShowShieldVisual(CGameSprite* target, int16_t direction)
{
    CGameArea* pArea = target->GetArea();
    if (pArea == nullptr)
        return;
    CSpellVisualCell* pVisual = new CSpellVisualCell(CResourceName("S034DMG2"), 1, 0x40, 0, 0, 1);
    pVisual->SetDirectionCount(8);
    pVisual->SetMirrorFarDirections(1);
    pVisual->SetFacing(direction);
    const int32_t nList = direction >= 5 && direction <= 11 ? CGameObject::LIST_BACK : CGameObject::LIST_FRONT;
    pVisual->PlaceInArea(pArea, target->GetPos(), target->m_height, static_cast<uint8_t>(nList), CResourceName(), 3,
                         0, 1);
}

// One time in ten.
void CGameEffectDamage::PlayPainCry(CGameSprite* target)
{
    if (GetRandomInRange(10, 0) == 0)
        damagereactions::QueueSoundSetEntry(target, damagereactions::kSoundSetPain, 1);
}

// A party member under the pointer while its tooltip shows gets its
// overhead text refreshed.
void CGameEffectDamage::ShowHoverText(CGameSprite* target)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = target->GetArea();
    if (pGame == nullptr || pArea == nullptr || pGame->areaPointer != damagereactions::kHoverPointer ||
        pArea->hoverObjectId != target->m_id || pGame->GetCharacterIndex(target->m_id) == -1)
        return;
    target->ShowOverheadText(0);
}

CResourceName CGameEffectDamage::HitSoundName(int32_t kind, int32_t armor)
{
    char cGroup = 0;
    switch (kind) {
    case KIND_SLASHING: cGroup = '1'; break;
    case KIND_PIERCING: cGroup = '2'; break;
    case KIND_CRUSHING: cGroup = '3'; break;
    case KIND_MISSILE: cGroup = '4'; break;
    default: return CResourceName();
    }
    if (armor < 0 || armor > 10)
        return CResourceName();
    const char szName[] = {'H', 'I', 'T', '_', '0', cGroup, static_cast<char>('A' + armor), '\0'};
    return CResourceName(szName);
}

// The armour of the animation is key "armor" of its "resdata" section (the
// id above 0xE000 in decimal); a missing section or key plays nothing.
CResourceName CGameEffectDamage::PlayHitSound(int32_t kind, CGameSprite* target)
{
    CVtxGame* pGame = Game();
    CGameAnimationType* pType = target->GetAnimation().GetAnimationType();
    if (pGame == nullptr || pType == nullptr)
        return CResourceName();
    CString sSection;
    sSection.Format("%d", static_cast<int32_t>(pType->m_animationId) - 0xE000);
    CIniEntry* pArmor = pGame->m_resourceData.GetValue(sSection, "armor");
    if (pArmor == nullptr)
        return CResourceName();
    const CResourceName name = HitSoundName(kind, std::atoi(static_cast<LPCSTR>(pArmor->m_value)));
    if (!name.IsValid())
        return name;
    CSoundObject sound;
    sound.SetResRef(name);
    damagereactions::PlayAtCreature(sound, target);
    return name;
}

int16_t CGameEffectDamage::HitVisualKind(int32_t special, int32_t lost)
{
    switch (special) {
    case 1: return 10;
    case 2: return 11;
    case 4: return 12;
    case 8: return 13;
    case 16: return 14;
    case 32: return 15;
    case 64: return 16;
    case 128: return 17;
    default: return lost <= 0 ? 5 : lost <= 5 ? 6 : 7;
    }
}

void CGameEffectDamage::ShowHitVisual(int32_t kind, CGameSprite* target, int16_t direction, int32_t lost)
{
    if (IsPhysicalKind(kind))
        target->ShowDamageEffect(0, static_cast<uint16_t>(direction), HitVisualKind(special, lost));
    else if (kind == KIND_ACID)
        PlaySound(CResourceName("ADDER06"), target);
}

// Red over a creature of allegiance 2, white over any other.
void CGameEffectDamage::ShowDamageNumber(CGameSprite* target, int32_t lost)
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    CString sText;
    if (WorldScreen() != nullptr)
        sText = WorldScreen()->m_hitPointLossText.m_text;
    CString sNumber;
    sNumber.Format(" %d", lost);
    sText += sNumber;
    const bool bRed = target->GetAIType().m_allegiance == 2;
    auto* pText = new CFloatMessage(sText, -1, -1, target->m_id, bRed ? 0x0000FF : 0xFFFFFF, 0, bRed ? 2 : 3);
    pText->SetFontName(CFloatMessage::DEFAULT_FONT);
    pText->SetFlags(7);
    pText->SetDuration(52);
    pArea->AddFloatingText(pText, FALSE);
}

// A creature falling below 30 % cries; one already below cries one time in
// ten. Nothing for a creature without a saved maximum.
void CGameEffectDamage::PlayLowHealthCries(CGameSprite* target, int32_t oldHitPoints, int32_t newHitPoints)
{
    const int32_t nMaximum = target->m_previousStats.m_maxHitPoints;
    if (nMaximum == 0)
        return;
    const int32_t nOld = damagereactions::Percent(oldHitPoints, nMaximum);
    const int32_t nNew = damagereactions::Percent(newHitPoints, nMaximum);
    if (nNew >= 30 || nNew <= 0)
        return;
    if (nOld > 30 || GetRandomInRange(10, 0) == 0) {
        damagereactions::QueueSoundSetEntry(target, damagereactions::kSoundSetLowHealth, 0);
        target->OnAutoPauseEvent(damagereactions::kFeedbackLowHealth);
    }
}
