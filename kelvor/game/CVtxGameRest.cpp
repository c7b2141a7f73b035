// The protagonist's death: a short countdown in cut-scene mode during which
// the area's script learns of the death, then the world screen's death
// handling. Resting comes beside it with the rest of the party's rules.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"
#include "screen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"

namespace {

// The death-countdown words.
constexpr int kCountdown = 0;
constexpr int kDeathHandled = 1;
constexpr int kTriggerRaised = 2;

constexpr int32_t kGameModeDeath = 322;
constexpr int32_t kCountdownUpdates = 150;
constexpr int16_t kDeathTrigger = 16555;
constexpr uint8_t kNormalPointer = 4;

// The world screen becomes the active screen if it is not.
void ShowWorldScreen()
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr)
        return;
    if (g_pKelvorDravek->GetCurrentScreen() != g_pKelvorDravek->m_pScreenWorld)
        g_pKelvorDravek->SelectEngine(g_pKelvorDravek->m_pScreenWorld);
}

} // namespace

void CVtxGame::StartDeathCountdown()
{
    m_gameMode = kGameModeDeath;
    const int32_t nProtagonist = m_fixedCharacterSlots[0];
    PostGameMessage(new CMessageCutSceneMode(1, nProtagonist, nProtagonist));
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, 0, -1);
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
    ShowWorldScreen();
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
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenWorld != nullptr)
        g_pKelvorDravek->m_pScreenWorld->m_deathCheckPending = 1;
}
