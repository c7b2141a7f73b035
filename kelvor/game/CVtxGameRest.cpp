// Resting (a possible dream, the party healed, eight hours passed) and the
// protagonist's death: a short countdown in cut-scene mode during which the
// area's script learns of the death, then the world screen's death
// handling.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"
#include "menuscreens/VtxScreenChapter.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"
#include "ui/VtxCursor.h"

namespace {

// The death-countdown words.
constexpr int kCountdown = 0;
constexpr int kDeathHandled = 1;
constexpr int kTriggerRaised = 2;
constexpr int kLastRestDreamed = 3;

constexpr int16_t kActionRest = 96;
constexpr uint16_t kOpcodeHeal = CGameEffect::OPCODE_HEAL;
constexpr int32_t kHealProtagonist = 4;
constexpr uint32_t kRestTicks = 36000;   // eight game hours
constexpr int16_t kFeedbackRest = 7;
constexpr uint8_t kNoDream = 255;

constexpr int32_t kGameModeDeath = 322;
constexpr int32_t kCountdownUpdates = 150;
constexpr int16_t kDeathTrigger = 16555;
constexpr uint8_t kNormalPointer = 4;

// The screen becomes the active screen if it is not.
void ShowScreen(CEngineScreen* pScreen);

void ShowScreen(CEngineScreen* pScreen)
{
    if (pScreen != nullptr && g_pKelvorDravek->GetCurrentScreen() != pScreen)
        g_pKelvorDravek->SelectEngine(pScreen);
}

bool InSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

bool IsHost()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsHost();
}

// A global variable's value, 0 when it is missing.
int32_t GlobalValue(CVtxGame& game, LPCSTR szName)
{
    CGameVariable* pVariable = game.GetVariables()->FindVariable(szName);
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

void SetGlobalValue(CVtxGame& game, LPCSTR szName, int32_t nValue)
{
    if (CGameVariable* pVariable = game.GetVariables()->FindVariable(szName)) {
        pVariable->m_intValue = nValue;
        return;
    }
    CGameVariable variable;
    variable.SetName(szName);
    variable.m_intValue = nValue;
    game.GetVariables()->AddVariable(variable);
}

// Each member is healed by the amount (the protagonist's heal also gets the
// value 4) and then rests, both through the queue.
void HealAndRestMembers(CVtxGame& game, int32_t nAmount)
{
    CScriptAction rest;
    rest.m_id = kActionRest;
    for (int16_t i = 0; i < game.m_partyCount; ++i) {
        const int32_t nId = game.GetCharacterId(i);
        CGameEffectRecord record;
        InitEffectRecord(record, kOpcodeHeal);
        record.param1 = nAmount;
        record.param2 = nId == game.m_fixedCharacterSlots[0] ? kHealProtagonist : 0;
        if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}))
            PostGameMessage(new CMessageAddEffect(pEffect, nId, nId));
        PostGameMessage(new CMessageInsertAction(rest, nId, nId));
    }
}

// Reasons the rest checks give.
constexpr DWORD kRestAllowed = 4241;
constexpr DWORD kNobodyToRest = 34599;
constexpr DWORD kPartyScattered = 55021;
constexpr DWORD kRestNotPermitted = 55013;
// How far living members may stand apart: 512 pixels, vertical distances
// weighted by 16/9.
constexpr int64_t kScatterLimit = 262144;

// Walks the party as thread 0, each member taken exclusively: whether any
// member lives, and whether the living ones stand together (in one area,
// and with the distance test, within the scatter limit of the first). A
// member that cannot be taken counts as scattered.
struct CPartyWhereabouts {
    bool anyAlive = false;
    bool scattered = false;
};

CPartyWhereabouts LocateParty(CVtxGame& game, bool bDistance)
{
    CPartyWhereabouts where;
    CGameArea* pFirstArea = nullptr;
    POINT first = {0, 0};
    for (int16_t i = 0; i < game.m_partyCount && !where.scattered; ++i) {
        const int32_t nId = game.GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (game.m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone) {
            where.scattered = true;
            break;
        }
        auto* pMember = static_cast<CGameSprite*>(pObject);
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE && pMember->IsAlive()) {
            POINT at;
            pMember->GetPosition(at);
            if (!where.anyAlive) {
                where.anyAlive = true;
                pFirstArea = pMember->GetArea();
                first = at;
            } else {
                const int64_t dx = int64_t{at.x} - first.x;
                const int64_t dy = int64_t{at.y} - first.y;
                if (pMember->GetArea() != pFirstArea || (bDistance && dx * dx + dy * dy * 16 / 9 > kScatterLimit))
                    where.scattered = true;
            }
        }
        game.m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    }
    return where;
}

// The save check's reason as a rest reason.
DWORD RestReasonOfSaveReason(DWORD dwSaveReason)
{
    switch (dwSaveReason) {
    case 34597: return 34601;
    case 34598: return 34600;
    default: return kNobodyToRest;
    }
}

} // namespace

BOOL CVtxGame::CanRest(DWORD& dwReason, BYTE bInStore)
{
    dwReason = kNobodyToRest;
    const CPartyWhereabouts where = LocateParty(*this, true);
    if (!where.anyAlive)
        return FALSE;
    if (!CanSaveGame(dwReason, TRUE, bInStore)) {
        dwReason = RestReasonOfSaveReason(dwReason);
        return FALSE;
    }
    if (where.scattered) {
        dwReason = kPartyScattered;
        return FALSE;
    }
    if (m_permissions.GetPermission(CGamePermission::LEADER) == 0) {
        dwReason = kRestNotPermitted;
        return FALSE;
    }
    if (!bInStore)
        for (CGameArea* pArea : m_areaSlots)
            if (pArea != nullptr && pArea->loaded && !pArea->CanRest(dwReason))
                return FALSE;
    dwReason = kRestAllowed;
    return TRUE;
}

// Only the areas count here, not the distances.
BOOL CVtxGame::CanStartStore(DWORD& dwReason)
{
    const CPartyWhereabouts where = LocateParty(*this, false);
    DWORD dwSaveReason = 0;
    if (!CanSaveGame(dwSaveReason, TRUE, TRUE)) {
        dwReason = static_cast<DWORD>(-1);
        return FALSE;
    }
    if (where.scattered) {
        dwReason = kPartyScattered;
        return FALSE;
    }
    return TRUE;
}

BOOL CVtxGame::RestParty(BYTE nDream, int32_t nAmount, BYTE bFromStore)
{
    if (!InSession())
        return Rest(nDream, nAmount, bFromStore);
    CGameMessageLayer& layer = g_pKelvorDravek->m_cMessageLayer;
    if (!IsHost()) {
        if (layer.m_bApplyingRest)
            return Rest(nDream, nAmount, bFromStore);
        layer.RequestRest(nAmount, bFromStore);
        return TRUE;
    }
    CZvVtxScreenWorld* pWorld = WorldScreen();
    // The two cut-scene modes (the class's own names for them).
    const bool bFree = m_gameMode != kGameModeDialog && m_gameMode != kGameModeDialogLocked &&
                       m_multiplayerSettings.dialogueOwnerActive == 0 && pWorld->m_resting == 0;
    if (bFree)
        pWorld->RestParty(nAmount, bFromStore);
    else
        pWorld->SetRestRequest(nAmount, bFromStore);
    return TRUE;
}

// The host (or a single machine) chooses the dream; a client keeps the one
// the host sent. True when the rest ended without a dream screen.
BOOL CVtxGame::Rest(BYTE nDream, int32_t nAmount, BYTE bFromStore)
{
    DK_ASSERT(WorldScreen() != nullptr);
    DK_ASSERT(!bFromStore || g_pKelvorDravek->m_pScreenStore != nullptr);
    CVtxScreenChapter* pChapter = g_pKelvorDravek->m_pScreenChapter;
    int32_t dream = nDream == kNoDream ? -1 : nDream;
    const bool bDecides = !InSession() || IsHost();
    if (bDecides) {
        dream = GlobalValue(*this, "DREAM");
        const int32_t chapter = GlobalValue(*this, "CHAPTER");
        int32_t next = dream;
        if (pChapter != nullptr)
            pChapter->FindNextDream(next);
        else
            next = -1;
        // The current chapter's own dream comes one rest in three, never
        // right after a dream.
        if (next >= 0 && next < chapter)
            dream = next;
        else if (next >= 0 && next == chapter && m_countdownWords[kLastRestDreamed] == 0 &&
                 GetRandomInRange(3, 0) == 0)
            dream = next;
        m_countdownWords[kLastRestDreamed] = 0;
        g_pKelvorDravek->m_cMessageLayer.SendRest(dream < 0 ? kNoDream : static_cast<uint8_t>(dream), nAmount,
                                                  bFromStore);
        // The visible area never refuses a rest, so it is not asked.
        HealAndRestMembers(*this, nAmount);
        m_clock.AddTime(kRestTicks, 1);
        DisplayFeedback(kFeedbackRest, static_cast<int32_t>(kRestTicks));
    }
    BOOL bDone = FALSE;
    if (dream >= 0 && dream != GlobalValue(*this, "DREAM")) {
        if (bDecides)
            m_countdownWords[kLastRestDreamed] = 1;
        SetGlobalValue(*this, "DREAM", dream);
        if (pChapter != nullptr && pChapter->ShowDreamText(bFromStore))
            ShowScreen(pChapter);
        else
            bDone = TRUE;
    } else if (!bFromStore) {
        ShowScreen(WorldScreen());
        if (CKelvorProjector* pProjector = g_pKelvorDravek->m_pKelvorProjector) {
            pProjector->m_inGame = TRUE;
            pProjector->PlayMovie(CResourceName("TIME"), 1, 0, 1);
        }
    } else {
        bDone = TRUE;
    }
    if (bDone) {
        if (InSession() && !IsHost() && !bFromStore)
            g_pKelvorDravek->m_cMessageLayer.SendSignal('D', 'E');
        ShowScreen(bFromStore ? static_cast<CEngineScreen*>(g_pKelvorDravek->m_pScreenStore)
                              : WorldScreen());
    }
    return bDone;
}

void CVtxGame::StartDeathCountdown()
{
    m_gameMode = kGameModeDeath;
    const int32_t nProtagonist = m_fixedCharacterSlots[0];
    PostGameMessage(new CMessageCutSceneMode(1, nProtagonist, nProtagonist));
    if (CVtxCursor* pCursor = Cursor())
        pCursor->SetCursor(0, 0, -1);
    areaPointer = kNormalPointer;
    if (CGameArea* pArea = GetVisibleArea())
        pArea->edgeScrollState = 0;
    m_countdownWords[kCountdown] = kCountdownUpdates;
    m_countdownWords[kTriggerRaised] = 0;
    RaiseDeathTrigger();
}

// The trigger goes to the protagonist's area's script object once per
// countdown; a protagonist that cannot be read leaves it for the next
// update.
int32_t CVtxGame::RaiseDeathTrigger()
{
    if (m_countdownWords[kTriggerRaised] != 0)
        return m_countdownWords[kTriggerRaised];
    CGameArea* pArea = nullptr;
    {
        CGameObject* pObject = nullptr;
        const int32_t nProtagonist = GetCharacterId(0);
        if (nProtagonist == -1 || m_objectRegistry.GetShareFast(nProtagonist, &pObject) != CGameObjectRegistry::kDone)
            return m_countdownWords[kTriggerRaised];
        pArea = pObject->GetArea();
        m_objectRegistry.ReleaseShareFast(nProtagonist);
    }
    if (pArea == nullptr)
        return m_countdownWords[kTriggerRaised];
    CMessageTargetHold hold(pArea->areaScriptObjectId);
    if (CGameAIBase* pScript = hold.GetAIObject()) {
        pScript->m_pendingTriggers.AddTail(new CScriptTrigger(kDeathTrigger, 0));
        m_countdownWords[kTriggerRaised] = 1;
    }
    return m_countdownWords[kTriggerRaised];
}

void CVtxGame::OnDeathCountdownExpired()
{
    if (m_gameMode == kGameModeDeath)
        m_gameMode = kGameModeNormal;
    const int32_t nProtagonist = m_fixedCharacterSlots[0];
    PostGameMessage(new CMessageCutSceneMode(0, nProtagonist, nProtagonist));
    if (g_pKelvorDravek != nullptr)
        ShowScreen(WorldScreen());
    CGameArea* pArea = GetVisibleArea();
    if (pArea != nullptr)
        pArea->fadeOutActive.store(1);
    m_countdownWords[kDeathHandled] = 1;
    if (CGameVariable* pDeaths = CGameAIBase::FindScriptVariable("GLOBAL", "Death", nullptr))
        ++pDeaths->m_intValue;
    if (pArea != nullptr) {
        CMessageTargetHold hold(pArea->areaScriptObjectId);
        if (CGameAIBase* pScript = hold.GetAIObject())
            pScript->ClearAreaActions();
    }
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_deathCheckPending = 1;
}
