// The creature's current action, the marker it raises on the object it
// targets, and its intake of effects: the four scriptable-base slots it
// overrides here (SetTarget, AddEffect, ClearActions, SetCurrentAction) with
// the helpers that action handlers and the state-change pass use around
// them. Everything here runs on the game tick; other objects are reached
// through the registry with thread index 0.
//
// The target marker has two owners: the marking creature keeps the marked
// object's id in m_target.m_id, the marked creature counts the creatures
// marking it in its own m_marker. Only selected, controllable creatures
// raise marks.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

// A creature counts as just ordered while its order hold, set to 75 by a
// player order, has not yet run down below 74.
constexpr int16_t kJustOrderedAbove = 73;
// Ticks a marker flashes after an order.
constexpr uint8_t kOrderFlashTicks = 15;

// The action ids that leave a modal state running.
bool KeepsModalState(int16_t nId)
{
    switch (nId) {
    case 0:
    case 18:
    case 22:
    case 23:
    case 83:
    case 84:
        return true;
    default:
        return false;
    }
}

// The actions other creatures are told about (dialogue and leaving).
bool IsAnnouncedAction(int16_t nId)
{
    return nId == 8 || nId == 108 || nId == 137 || nId == 176;
}

// The sequences a new action leaves playing; any other gives way to the
// standing sequence 8.
bool KeepsSequenceOnNewAction(int16_t nSequence)
{
    switch (nSequence) {
    case 6:
    case 8:
    case 10:
    case 11:
    case 23:
    case 24:
    case 25:
    case 26:
    case 35:
    case 36:
    case 61:
    case 66:
    case 70:
    case 71:
    case 72:
    case 73:
        return true;
    default:
        return false;
    }
}

// The sequences from which clearing the actions sends no return to
// sequence 7.
bool KeepsSequenceOnClear(int16_t nSequence)
{
    return nSequence == 6 || nSequence == 7 || nSequence == 10;
}

uint8_t MarkerMode(CTargetMarker& marker)
{
    std::lock_guard<std::mutex> hold(marker.m_lock);
    return marker.m_mode;
}

// The ring of a marked creature, unless it shows the pick image, which a
// mark leaves alone.
CTargetMarker* MarkableRing(CGameObject* pObject)
{
    if (pObject == nullptr || pObject->GetObjectType() != CGameObject::TYPE_CREATURE)
        return nullptr;
    CTargetMarker& marker = static_cast<CGameSprite*>(pObject)->m_marker;
    return MarkerMode(marker) != CTargetMarker::MODE_IMAGE ? &marker : nullptr;
}

// Takes the marked object exclusively and lowers its ring when the creature
// is one that raises marks; FALSE when the object could not be taken, and
// then nothing changed.
BOOL LowerMarkedTarget(CGameSprite& creature, BOOL bMarksTargets)
{
    const int32_t nMarkedId = creature.m_target.m_id;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(nMarkedId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return FALSE;
    if (bMarksTargets) {
        if (CTargetMarker* pRing = MarkableRing(pObject))
            pRing->SetState(CTargetMarker::MODE_ELLIPSE, FALSE);
    }
    g_pObjectRegistry->ReleaseDeny(nMarkedId, CGameObjectRegistry::kGameThread);
    return TRUE;
}

BOOL RaisesMarks(CGameSprite& creature)
{
    return creature.m_selected && creature.IsControllable(0);
}

// Moves the mark from the marked object (if any) to the new one (or to
// none). The mark stays where it was when the marked object cannot be
// taken; answers FALSE then. With bFlash, a creature just ordered makes the
// new target's ring flash at the first tick of its action.
BOOL MoveTargetMark(CGameSprite& creature, CGameObject* pNew, BOOL bFlash)
{
    const BOOL bRaises = RaisesMarks(creature);
    if (creature.m_target.m_id != -1 && !LowerMarkedTarget(creature, bRaises))
        return FALSE;
    if (bRaises) {
        if (CTargetMarker* pRing = MarkableRing(pNew)) {
            pRing->SetState(CTargetMarker::MODE_PULSING_ELLIPSE, FALSE);
            if (bFlash && creature.m_actionTicks == 0 && creature.m_orderTimer > kJustOrderedAbove)
                pRing->m_secondShowCountdown = kOrderFlashTicks;
        }
    }
    creature.m_target.m_id = pNew != nullptr ? pNew->GetId() : -1;
    return TRUE;
}

// The container panel serves one creature; a new action of that creature
// closes it.
void CloseOwnContainerPanel(int32_t nId)
{
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pGame == nullptr || pWorld == nullptr)
        return;
    if (pWorld->GetPopupPanel() == CZvVtxScreenWorld::PanelContainer && pGame->m_containerUserId == nId)
        pWorld->CloseContainerPanel();
}

} // namespace

// ---- The current action ----

void CGameSprite::SetCurrentAction(const CScriptAction& action)
{
    const int16_t nId = action.m_id;
    if (nId != 0)
        CloseOwnContainerPanel(m_id);

    // What the last action had under way.
    m_destination = {-1, -1};
    m_actionTicks = 0;
    m_orderGiven = 0;
    m_followTicks = 0;
    m_useInReach = 0;
    m_chaseTicks = 0;
    m_strikeArmed = 0;
    m_castStarted = 0;
    m_castCounting = 0;

    if (!KeepsModalState(nId) && m_modalState != 0)
        SetModalState(0);
    if (m_curAction.m_id != 0 || nId != 0)
        SetDestinationMarker(action, m_actionQueue.GetHeadPosition());
    // The selected-weapon button shows the weapon in use from the start of
    // an action on; action 92 changes the weapon and shows its own.
    if (nId != 92) {
        m_shownWeaponSlot = m_equipment.m_selectedWeapon;
        m_shownWeaponAbility = static_cast<uint8_t>(m_equipment.m_selectedAbility);
    }

    m_curAction = action;
    m_encumberedLineShown = 0;
    m_overloadedLineShown = 0;

    if (m_announcedActionId != nId) {
        if (IsAnnouncedAction(nId))
            PostGameMessage(new CMessageSetAnnouncedAction(nId, m_id, m_id));
        else if (m_announcedActionId != 0)
            PostGameMessage(new CMessageSetAnnouncedAction(0, m_id, m_id));
    }

    // A new action always drops the mark, even when the marked object can
    // no longer be taken, so that a stale mark never outlives its action.
    if (m_target.m_id != -1) {
        if (RaisesMarks(*this))
            LowerMarkedTarget(*this, TRUE);
        m_target.m_id = -1;
    }

    delete m_castSpell;
    m_castSpell = nullptr;
    m_useItem = nullptr;

    if (nId == 0)
        return;

    m_selectionCount = 0;
    delete m_castProjectile;
    m_castProjectile = nullptr;
    m_followRequested = 0;

    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->m_ruleTables.Instant.FindById(nId) == nullptr)
        m_curAction.ResolveObjects(this);
    // 0 to 7, lower with more luck: the first new path of a follow comes
    // sooner for a lucky creature.
    m_followTicks = static_cast<int16_t>(GetRandomInRange(8, -m_derivedStats.m_luck));
    m_idleActionTicks = 0;
    if (!KeepsSequenceOnNewAction(m_sequence))
        SetSequence(8);
    if (m_orderTimer > kJustOrderedAbove)
        m_marker.m_firstShowCountdown = kOrderFlashTicks;
}

// The empty action becomes current by plain copy: nothing of what
// SetCurrentAction does for a new action happens.
void CGameSprite::ClearActions(BOOL flag)
{
    CGameAIBase::ClearActions(flag);
    if (!flag)
        return;
    if (KeepsSequenceOnClear(m_sequence) || GetListType() == 2)
        return;
    PostGameMessage(new CMessageSetSequence(7, m_id, m_id));
}

// A dialogue action (8, 137 or 139) ends on request and the creature stops
// walking to its partner; any other action keeps running.
void CGameSprite::CancelDialogueAction()
{
    const int16_t nId = m_curAction.m_id;
    if (nId != 8 && nId != 137 && nId != 139)
        return;
    SetCurrentAction(CScriptAction());
    PostGameMessage(new CMessageClearPath(m_id, m_id));
}

// ---- The target marker ----

void CGameSprite::SetTarget(CGameObject* object)
{
    if (object != nullptr && object->GetId() == m_target.m_id)
        return;
    MoveTargetMark(*this, object, TRUE);
}

// The object of the current action's second selector, held shared (the
// caller releases it), with the mark moved to it. A selector that named no
// particular object is pinned to the one found, so that the action keeps
// its target. An object protected against this creature is no target.
CGameObject* CGameSprite::FindActionTarget()
{
    CGameObject* pObject = m_curAction.m_selector2.FindObject(this, FALSE);
    if (pObject == nullptr) {
        if (m_target.m_id != -1 && RaisesMarks(*this) && !LowerMarkedTarget(*this, TRUE))
            return nullptr;
        m_target.m_id = -1;
        return nullptr;
    }
    const int32_t nObjectId = pObject->GetId();
    if (m_curAction.m_selector2.m_instanceId == -1)
        m_curAction.m_selector2.m_instanceId = nObjectId;
    if (nObjectId != m_target.m_id)
        MoveTargetMark(*this, pObject, FALSE);
    if (pObject->GetObjectType() == TYPE_CREATURE &&
        static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_protectionSelectors.MatchesAny(GetAIType())) {
        g_pObjectRegistry->ReleaseShare(nObjectId, CGameObjectRegistry::kGameThread, INFINITE);
        return nullptr;
    }
    return pObject;
}

// ---- Effect intake ----

// The creature's own part of the effect system's acceptance test.
int32_t CGameSprite::AcceptsEffect(CGameEffect* /*effect*/)
{
    return 1;
}

// The creature owns the effect from the call on: whatever it does not keep
// is deleted here. listKind 1 is the creature's own timed list; an effect
// that lasts only while its source is equipped (timing mode 2) and every
// effect of another list kind go with the equipment's effects. noSave is
// handed to the acceptance test, which then skips the saving throw.
void CGameSprite::AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave)
{
    if (effect == nullptr)
        return;
    // A creature that never received its identity takes no effects.
    if (GetAIType() == CAIObjectType::UNSET) {
        delete effect;
        return;
    }
    if (effect->CheckImmunity(this, &m_saveRolls[0], &m_saveRolls[1], &m_saveRolls[2], &m_saveRolls[3],
                              &m_saveRolls[4], &m_saveRolls[5], noSave) == 0) {
        delete effect;
    } else {
        m_effectsDirty = TRUE;
        m_previousStats = m_derivedStats;
        effect->ProcessTiming(this);
        // An instant effect has done its work with its first step.
        if (effect->done) {
            delete effect;
            return;
        }
        const uint16_t nMode = static_cast<uint16_t>(effect->timing & ~CGameEffect::TIMING_DISPELLABLE);
        if (listKind == 1 && nMode != CGameEffect::TIMING_WHILE_EQUIPPED)
            m_effects.AddTail(effect);
        else
            m_equippedEffects.AddTail(effect);
    }
    // While the clock stands the AI update runs only its paused pass, which
    // has no state-change pass: the change is applied here and now.
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->m_clock.m_running == 0)
        ProcessStateChanges();
}

// Each step object runs once with the elapsed value, head to tail; one that
// was asked to stop goes without running, one that finishes or is stopped in
// its step goes after it. The successor is taken before a step runs, so a
// step may append steps (they run in the same pass). Called with 1 at the end
// of each state pass while the clock runs, and once with the whole gap when
// the creature catches up on a long absence.
int32_t CGameSprite::UpdateTimedEffectObjects(int32_t elapsed)
{
    for (POSITION pos = m_effectTimers.GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CEffectStep* pStep = m_effectTimers.GetNext(pos);
        if (pStep->stopRequested == 0) {
            pStep->Step(this, elapsed);
            if (pStep->stopRequested == 0 && pStep->done == 0)
                continue;
        }
        m_effectTimers.RemoveAt(here);
        delete pStep;
    }
    return 1;
}

// Rebuilds the derived statistics from the base record and the effect
// lists, the equipment's effects first, as long as a pass changed the base
// statistics (the next pass must then start from the changed record).
int32_t CGameSprite::ApplyEffects()
{
    int32_t nEquippedResult = 1;
    int32_t nTimedResult = 1;
    do {
        m_derivedStats.Reload(m_baseStats, m_memorizationMage, m_memorizationPriest);
        m_derivedStats.m_turnUndeadLevel = GetTurnUndeadLevel();
        m_derivedStats.m_backstabMultiplier = GetBackstabMultiplier();
        m_derivedStats.m_layOnHandsAmount = GetLayOnHandsAmount();
        ResetSelectors();
        m_bonusStats.Clear();
        nEquippedResult = m_equippedEffects.ProcessEffects(this);
        nTimedResult = m_effects.ProcessEffects(this);
        m_derivedStats += m_bonusStats;
    } while (m_equippedEffects.permanentChanged != 0 || m_effects.permanentChanged != 0);
    return nEquippedResult != 0 && nTimedResult != 0 ? 1 : 0;
}

int32_t CGameSprite::HasDueEffects()
{
    return m_equippedEffects.AnyTimerDue() != 0 || m_effects.AnyTimerDue() != 0 ? 1 : 0;
}
