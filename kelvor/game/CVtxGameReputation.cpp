// The party's reputation and the sharing of experience awards.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"

// The word holds ten times the shown value; with the clamp 10..200.
void CVtxGame::SetReputation(int16_t nValue, BOOL bClamp)
{
    int32_t nWord = nValue * 10;
    if (bClamp) {
        if (nWord < 10)
            nWord = 10;
        if (nWord > 200)
            nWord = 200;
    }
    m_reputation = static_cast<int16_t>(nWord);
}

namespace {

constexpr int16_t kReputationMin = 10;
constexpr int16_t kReputationMax = 200;
constexpr uint16_t kOpcodeExperience = CGameEffect::OPCODE_XP;
constexpr uint16_t kOpcodeReputation = CGameEffect::OPCODE_REPUTATION;
constexpr int16_t kFeedbackExperience = 2;
constexpr int16_t kFeedbackReputation = 5;

// The "HAPPY" column of a member: by the good-evil part of its alignment.
int32_t HappyColumn(uint8_t alignment)
{
    switch (alignment & 0x0F) {
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}

// An effect made from the record, from and for the member, handed over in a
// message.
void PostEffect(CGameEffectRecord& record, int32_t memberId)
{
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pEffect == nullptr)
        return;
    PostGameMessage(new CMessageAddEffect(pEffect, memberId, memberId));
}

} // namespace

// The change is sent to the others (unless it came from them), clamped, and
// every member re-evaluates its reaction and gets a reputation effect.
void CVtxGame::ChangeReputation(int16_t nDelta)
{
    CGameMessageLayer* pLayer = g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
    if (pLayer != nullptr && !pLayer->m_bApplyingReputation) {
        const int32_t nProtagonist = GetCharacterSlot(0);
        PostGameMessage(new CMessageChangeReputation(nDelta, nProtagonist, nProtagonist));
    }
    int32_t nWord = m_reputation + nDelta;
    if (nWord < kReputationMin)
        nWord = kReputationMin;
    if (nWord > kReputationMax)
        nWord = kReputationMax;
    m_reputation = static_cast<int16_t>(nWord);

    CGameEffectRecord record;
    InitEffectRecord(record, kOpcodeReputation);
    record.param1 = m_reputation;
    record.param2 = 1;
    record.timing = CGameEffect::TIMING_PERMANENT;
    const int32_t nRow = m_reputation / 10 - 1;
    for (int16_t i = 0; i < m_partyCount; ++i) {
        const int32_t nId = GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetDeny(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            CGameSprite* pMember = static_cast<CGameSprite*>(pObject);
            const int32_t nReaction = m_ruleTables.HAPPY.GetAtInt(HappyColumn(pMember->GetAIType().m_alignment), nRow);
            PostGameMessage(new CMessageSetReputation(static_cast<int16_t>(nReaction), nId, nId));
            PostEffect(record, nId);
            pMember->UpdateClassInnateAbilities();
        }
        g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    }

    const BOOL bHostAlone = g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsHost() &&
                            !g_pKelvorDravek->m_network.IsSessionActive();
    if (!bHostAlone)
        DisplayFeedback(kFeedbackReputation, nDelta / 10);
}

void CVtxGame::ChangeReputationByEvent(int32_t nEvent)
{
    const int32_t nRow = m_reputation / 10 - 1;
    ChangeReputation(static_cast<int16_t>(m_ruleTables.Reputati.GetAtInt(nEvent, nRow)));
}

// The award is shared among the living members, the first ones taking one
// more while the remainder lasts.
void CVtxGame::AddExperienceParty(DWORD nAward)
{
    if (nAward == 0)
        return;
    int32_t livingIds[kCharacterSlotCount];
    DWORD nLiving = 0;
    for (int16_t i = 0; i < m_partyCount && i < kCharacterSlotCount; ++i) {
        const int32_t nId = GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
            (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0)
            livingIds[nLiving++] = nId;
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    const DWORD nShare = nAward / (nLiving == 0 ? 1 : nLiving);
    DWORD nRemainder = nAward % (nLiving == 0 ? 1 : nLiving);
    DisplayFeedback(kFeedbackExperience, static_cast<int32_t>(nAward));
    for (DWORD i = 0; i < nLiving; ++i) {
        CGameEffectRecord record;
        InitEffectRecord(record, kOpcodeExperience);
        record.timing = CGameEffect::TIMING_PERMANENT;
        record.param1 = static_cast<int32_t>(nShare + (nRemainder > 0 ? 1 : 0));
        if (nRemainder > 0)
            --nRemainder;
        PostEffect(record, livingIds[i]);
    }
}
