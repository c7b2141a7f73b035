// Opcode 192: hit points moved between the caster and the target, and the
// three spells that the magic-altering area groups weaken. The hit points
// are those of the base record (current i16, base maximum u16); the
// maximum that caps a gift is the saved statistics' one.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdint>

namespace hitpointtransfer {

constexpr uint8_t kAllegiancePlayer = 2;
constexpr COLORREF kPlayerColour = 0x00FA00;
constexpr COLORREF kOtherColour = 0xFFFFFF;
constexpr COLORREF kLossColour = 0x0000FF;
constexpr int32_t kPlayerKind = 0;
constexpr int32_t kOtherKind = 2;
constexpr int32_t kTextFlags = 7;
constexpr int32_t kTextTicks = 52;
constexpr int32_t kSpellSave = 1;
constexpr int32_t kTemporaryMode = 3;        // the maximum's "add to the maximum only"
constexpr int32_t kTemporarySeconds = 300;
const char* const kFailSound = "MAGIC02";

uint8_t* BaseField(CGameSprite* creature, uint32_t fileOffset)
{
    return creature->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

int32_t HitPoints(CGameSprite* creature)
{
    return platform::ReadLE16s(BaseField(creature, CGameSprite::OFS_HIT_POINTS));
}

// Kept within the field's range: a huge gain must not wrap into a loss.
void StoreHitPoints(CGameSprite* creature, int64_t hitPoints)
{
    const int64_t nClamped = std::clamp<int64_t>(hitPoints, -32768, 32767);
    platform::WriteLE16(BaseField(creature, CGameSprite::OFS_HIT_POINTS),
                        static_cast<uint16_t>(static_cast<int16_t>(nClamped)));
}

int32_t BaseMaximum(CGameSprite* creature)
{
    return platform::ReadLE16(BaseField(creature, CGameSprite::OFS_MAX_HIT_POINTS));
}

int32_t SavedMaximum(CGameSprite* creature)
{
    return creature->m_previousStats.m_maxHitPoints;
}

// A shared hold on the caster for the length of the body; no creature, no
// hold.
class HeldCaster {
public:
    explicit HeldCaster(int32_t nId) : m_id(nId)
    {
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(nId, &m_pObject) != CGameObjectRegistry::kDone) {
            m_pObject = nullptr;
            return;
        }
        if (m_pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
            g_pObjectRegistry->ReleaseShareFast(m_id);
            m_pObject = nullptr;
        }
    }
    ~HeldCaster()
    {
        if (m_pObject != nullptr)
            g_pObjectRegistry->ReleaseShareFast(m_id);
    }
    HeldCaster(const HeldCaster&) = delete;
    HeldCaster& operator=(const HeldCaster&) = delete;

    CGameSprite* Get() const { return static_cast<CGameSprite*>(m_pObject); }

private:
    int32_t m_id;
    CGameObject* m_pObject = nullptr;
};

// Played on the next tick, from the caster at the target.
void PlayFailSound(int32_t sourceId, int32_t targetId)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(
            new CMessagePlaySound(CResourceName(kFailSound), sourceId, targetId), 1);
}

// The lost hit points as a damage effect of the transfer's kind; the message
// stamps the two ids into it.
void SendDamage(int32_t amount, int32_t callerId, int32_t receiverId)
{
    auto* pDamage = new CGameEffectDamage(amount, CGameEffectHitPointTransfer::DAMAGE_KIND, 0, 0, POINT{-1, -1}, -1,
                                          0, 100, 0, CResourceName(), 0, 0, 0, 0, 0);
    PostGameMessage(new CMessageAddEffect(pDamage, callerId, receiverId));
}

// The excess of a drain above the base maximum, as temporary hit points.
void SendTemporaryHitPoints(int32_t amount, int32_t callerId, int32_t receiverId)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_HITPOINTS, amount, kTemporaryMode, 0, kTemporarySeconds);
    CGameEffect* pGain = CGameEffect::CreateEffect(record, POINT{-1, -1}, callerId, POINT{-1, -1});
    if (pGain != nullptr)
        PostGameMessage(new CMessageAddEffect(pGain, callerId, receiverId));
}

void RedrawPortrait(CGameSprite* creature)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const int16_t nIndex = pGame->GetCharacterIndex(creature->GetId());
    if (nIndex != -1)
        pGame->InvalidatePortrait(nIndex, 1);
}

// "<text> <number>" floating over the creature in the visible area; a
// player character's text is green, any other white, unless a colour and
// kind are given.
void Float(CGameSprite* creature, const CString& prefix, int32_t number, COLORREF colour, int32_t kind)
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    CString sText;
    sText.Format("%s %d", static_cast<LPCSTR>(prefix), number);
    auto* pText = new CFloatMessage(sText, -1, -1, creature->GetId(), colour, 0, kind);
    pText->SetFontName(CFloatMessage::DEFAULT_FONT);
    pText->SetFlags(kTextFlags);
    pText->SetDuration(kTextTicks);
    pArea->AddFloatingText(pText, FALSE);
}

void FloatBySide(CGameSprite* creature, const CString& prefix, int32_t number)
{
    const bool bPlayer = creature->GetAIType().m_allegiance == kAllegiancePlayer;
    Float(creature, prefix, number, bPlayer ? kPlayerColour : kOtherColour, bPlayer ? kPlayerKind : kOtherKind);
}

CString GainText()
{
    if (WorldScreen() == nullptr)
        return CString();
    return WorldScreen()->m_hitPointGainText.m_text;
}

CString LossText()
{
    if (WorldScreen() == nullptr)
        return CString();
    return WorldScreen()->m_hitPointLossText.m_text;
}

} // namespace hitpointtransfer

CGameEffect* CGameEffectHitPointTransfer::Copy()
{
    return CopyAs<CGameEffectHitPointTransfer>();
}

int32_t CGameEffectHitPointTransfer::ApplyEffect(CGameSprite* target)
{
    namespace ht = hitpointtransfer;

    if (firstApply == 0) {
        done = 1;
        return 1;
    }
    firstApply = 0;

    const int32_t nTargetBefore = ht::HitPoints(target);
    if (nTargetBefore <= 0) {
        done = 1;
        return 1;
    }
    ht::HeldCaster held(sourceId);
    CGameSprite* pCaster = held.Get();
    if (pCaster == nullptr)
        return 0;

    // The dice are counted in eight bits, as every dice class counts them.
    const int32_t nLuck = target->m_previousStats.m_luck;
    const uint8_t nDice = static_cast<uint8_t>(diceCount);
    for (uint8_t i = 0; i < nDice; ++i)
        param1 += GetRandomInRange(diceSides, nLuck) + 1;
    int32_t nAmount = param1;

    // Where magic works differently the caster's own spells are weakened.
    if (sourceResource == CResourceName("SPIN104") || sourceResource == CResourceName("SPWI204")) {
        if (IsAreaGroupAr0900(pCaster)) {
            param1 /= 2;
            ht::PlayFailSound(sourceId, targetId);
        } else if (IsAreaGroupAr1000(pCaster)) {
            saveType |= ht::kSpellSave;
            uint8_t rolls[6];
            for (uint8_t& roll : rolls)
                roll = static_cast<uint8_t>(GetRandomInRange(20, 0) + 1);
            const int32_t nTakes = CheckSave(target, &rolls[0], &rolls[1], &rolls[2], &rolls[3], &rolls[4], &rolls[5]);
            saveType &= ~ht::kSpellSave;
            if (nTakes == 0) {
                ht::PlayFailSound(sourceId, targetId);
                done = 1;
                return 1;
            }
        } else if (IsAreaGroupAr1200(pCaster)) {
            param1 = 1;
            ht::PlayFailSound(sourceId, targetId);
        }
        nAmount = param1;
    } else if (sourceResource == CResourceName("SPWI309")) {
        // Only the caster's gain is halved; the target loses the whole amount.
        if (IsAreaGroupAr0900(pCaster) || IsAreaGroupAr1200(pCaster)) {
            param1 /= 2;
            ht::PlayFailSound(sourceId, targetId);
        }
    }

    const int32_t nMode = param2 & 0xFFFF;
    switch (nMode) {
    case MODE_GIVE: {
        if (nTargetBefore >= ht::BaseMaximum(target)) {
            done = 1;
            return 1;
        }
        int64_t nNew = int64_t{nTargetBefore} + param1;
        const int32_t nMaximum = ht::SavedMaximum(target);
        if (nNew > nMaximum) {
            param1 -= static_cast<int32_t>(nNew - nMaximum);
            nNew = nMaximum;
        }
        ht::StoreHitPoints(target, nNew);
        ht::SendDamage(param1, sourceId, sourceId);
        break;
    }
    case MODE_DRAIN: {
        const int32_t nCaster = ht::HitPoints(pCaster);
        const int32_t nMaximum = ht::BaseMaximum(pCaster);
        if (nCaster >= nMaximum) {
            done = 1;
            return 1;
        }
        const int64_t nNew = int64_t{nCaster} + param1;
        if (sourceResource == CResourceName("SPWI309") && nNew > nMaximum) {
            ht::StoreHitPoints(pCaster, nMaximum);
            const int64_t nExcess = std::min<int64_t>(nNew - nMaximum, INT32_MAX);
            ht::SendTemporaryHitPoints(static_cast<int32_t>(nExcess), targetId, sourceId);
        } else {
            ht::StoreHitPoints(pCaster, std::min<int64_t>(nNew, nMaximum));
        }
        ht::SendDamage(nAmount, sourceId, targetId);
        break;
    }
    case MODE_SWAP:
        ht::StoreHitPoints(target, ht::HitPoints(pCaster));
        ht::StoreHitPoints(pCaster, nTargetBefore);
        break;
    case MODE_PERCENT:
        ht::StoreHitPoints(target, ht::HitPoints(target) + int64_t{ht::SavedMaximum(target)} * param1 / 100);
        ht::StoreHitPoints(pCaster, ht::HitPoints(pCaster) - int64_t{ht::SavedMaximum(pCaster)} * nAmount / 100);
        break;
    default:
        break;
    }

    ht::RedrawPortrait(target);
    ht::RedrawPortrait(pCaster);

    if (nMode == MODE_DRAIN) {
        ht::FloatBySide(pCaster, ht::GainText(), param1);
    } else if (nMode != MODE_SWAP) {
        ht::FloatBySide(target, ht::GainText(), param1);
        if (nMode == MODE_PERCENT)
            ht::Float(pCaster, ht::LossText(), -param1, ht::kLossColour, ht::kPlayerKind);
    }

    done = 1;
    return 1;
}
