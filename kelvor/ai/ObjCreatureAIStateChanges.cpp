// The creature's state-change pass: healing over time, encumbrance, the
// re-evaluation of its effect lists and what follows from it (look, forced
// actions, overlays, movement, intoxication, fatigue, control and spell
// slots), and the reports to the other machines and the screens. Runs on
// the game tick; the animation swap is the one step that meets the drawing
// thread.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "screen/CGameScreen.h"
#include "util/ByteOrder.h"

#include <algorithm>

namespace statechanges {

constexpr int16_t kMaxDeferredPasses = 5;
constexpr uint32_t kPassPeriod = 15;
// Intoxication wears off once a game hour.
constexpr uint32_t kIntoxicationPeriod = 4500;

using creatureai::kStateConfused;
using creatureai::kStatePanic;
using creatureai::kStateHeldStill;
using creatureai::kStateFrozenStill;
constexpr uint32_t kStateMirrorImage = 0x100;
using creatureai::kStateInvisible;
constexpr uint32_t kStateBlurred = 0x20000000;

constexpr uint16_t kOpcodeHeal = CGameEffect::OPCODE_HEAL;
constexpr uint8_t kPartyAllegiance = 2;
constexpr uint8_t kAllyLimit = 31;
constexpr uint8_t kControlledAllegianceA = 5;
constexpr uint8_t kControlledAllegianceB = 7;
constexpr uint8_t kReleasedAllegiance = 30;

constexpr int16_t kSequenceDie = 6;
constexpr int16_t kSequenceReady = 8;
constexpr int16_t kSequenceLying = 10;
constexpr int16_t kSequenceWalk = 11;

constexpr uintptr_t kIconIntoxicated = 5;
constexpr uintptr_t kIconFatigued = 39;

// The look of the two disabling states: a recolourable animation shows
// every range in one colour.
constexpr uint8_t kHeldColor = 71;
constexpr uint8_t kFrozenColor = 72;
constexpr uint8_t kColorRanges = 7;

// The creature file's animation flag that raises bit 11 of the id, as the
// loader reads it.
constexpr uint32_t kAnimationFlagHigh = 0x2;
constexpr uint16_t kAnimationHighBit = 0x800;

bool IsPartyMember(CVtxGame& game, int32_t nId)
{
    return game.GetCharacterIndex(nId) != -1;
}

bool IsControlledCreature(CVtxGame& game, int32_t nId)
{
    return game.m_controlledCreatures.Find(nId) != nullptr;
}

bool InCutScene(CVtxGame& game)
{
    return game.m_gameMode == CVtxGame::kGameModeCutScene;
}

void AddIconOnce(CPtrList& icons, uintptr_t nIcon)
{
    if (icons.Find(reinterpret_cast<void*>(nIcon)) == nullptr)
        icons.AddTail(reinterpret_cast<void*>(nIcon));
}

uint8_t& BaseByte(CGameSprite& self, uint32_t nOffset)
{
    return self.m_baseStats[nOffset - CGameSprite::BASE_STATS_OFFSET];
}

// The extra state word kept in the creature's record; the derived state
// word is rebuilt from it.
uint32_t RecordState(CGameSprite& self)
{
    return platform::ReadLE32(&BaseByte(self, CGameSprite::OFS_STATE_FLAGS));
}

// Forced actions replace everything queued and cut the running action short.
void ForceAction(CGameSprite& self, const CScriptAction& action)
{
    self.ClearQueuedActions();
    self.m_orderGiven = 1;
    self.InsertAction(action);
}

// 1. Hit points come back at the constitution's pace; time that does not
// yet make a whole point keeps counting.
void Regenerate(CGameSprite& self, CVtxGame& game)
{
    const uint32_t nNow = game.m_clock.m_gameTime;
    const bool bFast = self.m_derivedStats.m_fastRegeneration == 1;
    const int32_t nPeriod = game.m_ruleTables.HPCONBon.GetAtInt(bFast ? 4 : 3, self.m_derivedStats.m_constitution - 1);
    if (nPeriod == 0 || nNow < self.m_lastRegeneration) {
        self.m_lastRegeneration = nNow;
        return;
    }
    uint32_t nPoints = (nNow - self.m_lastRegeneration) / static_cast<uint32_t>(nPeriod);
    if (!bFast)
        nPoints /= kPassPeriod;
    if (nPoints == 0)
        return;
    CGameEffectRecord record;
    InitEffectRecord(record, kOpcodeHeal, static_cast<int32_t>(nPoints), 0, 0, 0);
    self.AddEffect(CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1}), 1, 1);
    self.m_lastRegeneration = nNow;
}

// 2. The encumbrance the party member's load calls for: 2 over 120 % of
// the allowance, 1 over it, else 0.
uint8_t ExpectedEncumbrance(CGameSprite& self, CVtxGame& game)
{
    const int32_t nWeight = self.GetTotalItemWeight();
    const CComputedStats& stats = self.m_derivedStats;
    const int32_t nAllowance =
        game.m_ruleTables.STRMOD.GetAtInt(3, stats.m_strength) + game.m_ruleTables.STRMODEX.GetAtInt(3, stats.m_strengthExtra);
    if (nAllowance * 120 / 100 < nWeight)
        return 2;
    return nAllowance < nWeight ? 1 : 0;
}

// The creature leaves and re-enters the search map around the change,
// since the new type may have another footprint; a flying creature has
// none. A creature dying or lying dead starts that sequence afresh.
void RebuildAnimation(CGameSprite& self)
{
    self.UnequipAll(TRUE);
    CGameArea* pArea = self.m_pArea;
    const bool bFootprint = pArea != nullptr && self.m_animation.GetMovementKind() != 2;
    const POINT cell = {self.m_pos.x / 16, self.m_pos.y / 12};
    if (bFootprint)
        pArea->searchMap.RemoveObject(cell, self.m_animation.GetPersonalSpace());
    CColorSetup setup;
    self.GetColorSetup(setup);
    uint16_t nId = platform::ReadLE16(&BaseByte(self, CGameSprite::OFS_ANIMATION_ID));
    if ((platform::ReadLE32(&BaseByte(self, CGameSprite::OFS_ANIMATION_FLAGS)) & kAnimationFlagHigh) != 0)
        nId |= kAnimationHighBit;
    const uint16_t nFacing = static_cast<uint16_t>(self.m_direction);
    CGameAnimationType* pNew =
        CGameAnimationType::Create(nId, &BaseByte(self, CGameSprite::OFS_COLORS), nFacing, &setup);
    self.m_animation.ReplaceAnimationType(pNew);
    DK_ASSERT_MSG(self.m_animation.m_animationType != nullptr, "creature without animation type");
    self.m_animation.SetSize(BaseByte(self, CGameSprite::OFS_ANIMATION_SIZE), nullptr);
    self.ApplyDirectionKind(nFacing);
    if (bFootprint && self.m_animation.GetMovementKind() != 2)
        pArea->searchMap.AddObject(cell, self.m_animation.GetPersonalSpace());
    const int16_t nSequence = self.m_sequence;
    if (nSequence == kSequenceDie || nSequence == kSequenceLying) {
        self.SetSequence(kSequenceReady);
        self.SetSequence(nSequence);
    }
    self.EquipAll(TRUE);
}

// 3 to 5. The look changes that effects asked for.
void ApplyLookChanges(CGameSprite& self)
{
    if (self.m_colorRangesChanged) {
        const uint8_t* pColors = &BaseByte(self, CGameSprite::OFS_COLORS);
        for (uint8_t nRange = 0; nRange < kColorRanges; ++nRange)
            self.m_animation.SetColorRange(nRange, pColors[nRange]);
    }
    if (self.m_colorEffectsChanged)
        self.m_animation.ResetColorEffects();
    if (self.m_animationChanged)
        RebuildAnimation(self);
    if (self.m_colorEffectsChanged || self.m_animationChanged)
        PostGameMessage(new CMessageRefreshColors(self.m_id, self.m_id));
    self.m_colorRangesChanged = FALSE;
    self.m_colorEffectsChanged = FALSE;
    self.m_animationChanged = 0;
}

// 8 to 10. The actions that confusion and panic force, and the end of a
// panic that came from the state alone.
void ApplyForcedActions(CGameSprite& self, uint32_t nStateBefore)
{
    const uint32_t nState = self.m_derivedStats.m_stateFlags;
    const int16_t nCurrent = self.m_curAction.m_id;
    if ((nState & kStateConfused) != 0 && self.m_enemyInSight && nCurrent != 3 && nCurrent != 124) {
        CScriptAction action;
        action.m_id = 124;
        action.m_int1 = 0x7FFFFFFF;
        self.ClearQueuedActions();
        self.ClearPath();
        self.m_orderGiven = 1;
        self.InsertAction(action);
    }
    if ((nStateBefore & kStatePanic) != 0 && (nState & kStatePanic) == 0 && !self.m_outOfControl) {
        PostGameMessage(new CMessageUpdateCreature(&self, self.m_id, self.m_id));
        self.ClearQueuedActions();
        PostGameMessage(new CMessageClearPath(self.m_id, self.m_id));
        CScriptAction next;
        self.GetNextAction(next);
        self.SetCurrentAction(next);
    }
    if ((nState & kStatePanic) == 0) {
        // A panic the morale started ends with the morale, in the AI pass.
        const int16_t nId = self.m_curAction.m_id;
        if ((nId == 124 || nId == 24) && !self.m_outOfControl)
            ForceAction(self, CScriptAction());
    } else {
        CScriptAction panic;
        panic.m_id = 24;
        panic.m_point = {-1, -1};
        ForceAction(self, panic);
    }
}

// 12. Overlays whose state is gone are switched off.
void SwitchOffOverlays(CGameSprite& self)
{
    const CComputedStats& stats = self.m_derivedStats;
    const uint32_t nState = stats.m_stateFlags;
    const struct {
        uint8_t kind;
        bool gone;
        bool shown;
    } overlays[] = {
        {0, (nState & kStateBlurred) == 0, self.m_blurred != 0},
        {3, (nState & kStateMirrorImage) == 0, self.m_mirrorImageCount != 0},
        {2, (nState & kStateInvisible) == 0, self.m_invisible != 0},
        {1, stats.m_overlayWebEnt == 0, self.m_stateOverlays[1].m_shown != 0},
        {5, stats.m_overlayMinorGlobe == 0, self.m_stateOverlays[2].m_shown != 0},
        {6, stats.m_overlayShield == 0, self.m_stateOverlays[3].m_shown != 0},
        {8, stats.m_overlayGrease == 0, self.m_stateOverlays[4].m_shown != 0},
    };
    for (const auto& overlay : overlays) {
        if (overlay.gone && overlay.shown)
            PostGameMessage(new CMessageSetVisualState(overlay.kind, 0, self.m_id, self.m_id));
    }
}

// 14 and 18. Creatures of allegiance 5 and 7 outside the party answer to
// the player; allies that turn away no longer do.
void UpdateControlList(CGameSprite& self, CVtxGame& game, bool bFirst)
{
    const uint8_t nAllegiance = self.m_typeAI.m_allegiance;
    const int32_t nId = self.m_id;
    const bool bListed = IsControlledCreature(game, nId);
    const bool bParty = IsPartyMember(game, nId);
    if (bFirst) {
        if (nAllegiance == kControlledAllegianceB || (nAllegiance == kControlledAllegianceA && !bListed && !bParty))
            game.AddControlledCreature(nId);
        else if (nAllegiance >= kReleasedAllegiance)
            game.RemoveControlledCreature(nId);
        return;
    }
    if (nAllegiance < kAllyLimit || !bListed) {
        if ((nAllegiance == kControlledAllegianceA || nAllegiance == kControlledAllegianceB) && !bListed && !bParty)
            game.AddControlledCreature(nId);
    } else {
        game.RemoveControlledCreature(nId);
    }
}

// 16 and 17. Drink and tiredness cost luck (and drink morale); the body
// sobers up once an hour.
void ApplyIntoxicationAndFatigue(CGameSprite& self, CVtxGame& game)
{
    CComputedStats& stats = self.m_derivedStats;
    if (stats.m_intoxication > 0) {
        uint8_t& nBase = BaseByte(self, CGameSprite::OFS_INTOXICATION);
        if (self.m_aiUpdateCounter % kIntoxicationPeriod == 0 && nBase > 0) {
            int32_t nIncrement = 0;
            int32_t nRecovery = 0;
            int32_t nMaximum = 0;
            game.m_ruleTables.GetIntoxicationValues(stats.m_constitution, nIncrement, nRecovery, nMaximum);
            nBase = static_cast<uint8_t>(std::max(0, nBase - nRecovery));
        }
        const int32_t nLuck = game.m_ruleTables.INTOXMOD.GetAtInt(0, stats.m_intoxication);
        stats.m_luck = static_cast<int8_t>(stats.m_luck + nLuck);
        if (nLuck != 0)
            AddIconOnce(self.m_portraitIcons, kIconIntoxicated);
        if (self.m_typeAI.m_allegiance != kPartyAllegiance) {
            uint8_t& nMorale = BaseByte(self, CGameSprite::OFS_MORALE);
            const int32_t nChange = game.m_ruleTables.INTOXMOD.GetAtInt(1, stats.m_intoxication);
            nMorale = static_cast<uint8_t>(std::clamp(nMorale + nChange, 0, 20));
        }
    }
    const int32_t nLuck = game.m_ruleTables.FATIGMOD.GetAtInt(0, stats.m_fatigue);
    stats.m_luck = static_cast<int8_t>(stats.m_luck + nLuck);
    if (nLuck != 0)
        AddIconOnce(self.m_portraitIcons, kIconFatigued);
}

// 20. A level that lost slots forgets the memorised spells beyond them,
// spent ones first.
void DropLostSpellSlots(CGameSprite& self, const uint16_t* pMage, const uint16_t* pPriest)
{
    CComputedStats& stats = self.m_derivedStats;
    for (int32_t i = 0; i < CComputedStats::MAGE_LEVELS; ++i) {
        const int32_t nSlots = stats.m_mageLevelInfo[i].m_memorizableAfterEffects;
        const int32_t nExcess = self.m_memorizedMage[i].GetCount() - nSlots;
        if (nSlots < pMage[i] && nExcess > 0)
            self.RemoveMemorizedMageSpells(i, nExcess);
    }
    for (int32_t i = 0; i < CComputedStats::PRIEST_LEVELS; ++i) {
        const int32_t nSlots = stats.m_priestLevelInfo[i].m_memorizableAfterEffects;
        const int32_t nExcess = self.m_memorizedPriest[i].GetCount() - nSlots;
        if (nSlots < pPriest[i] && nExcess > 0)
            self.RemoveMemorizedPriestSpells(i, nExcess);
    }
}

// 22. The party member's pace follows its load; one that was walking stops.
void ApplyEncumbrance(CGameSprite& self, CVtxGame& game, uint8_t nExpected)
{
    uint8_t& nState = self.m_derivedStats.m_encumbrance;
    const bool bCutScene = InCutScene(game);
    bool bChanged = false;
    if (nExpected == 2 && !bCutScene && nState != 2) {
        nState = 2;
        self.m_animation.SetRunMode(0, FALSE);
        self.m_animation.SetMoveScale(0.0);
        bChanged = true;
    } else if (nExpected == 1 && !bCutScene && nState != 1) {
        nState = 1;
        self.m_animation.SetRunMode(0, FALSE);
        bChanged = true;
    } else if (nExpected == 0 && nState != 0) {
        nState = 0;
        self.m_animation.SetRunMode(game.m_options.alwaysRun, FALSE);
        bChanged = true;
    }
    if (bChanged && self.m_sequence == kSequenceWalk) {
        self.ClearPath();
        self.CancelPathSearch();
        self.ClearQueuedActions();
        self.SetCurrentAction(CScriptAction());
    }
}

// 24. Held and frozen creatures show their colour on every range.
void ApplyDisablingLook(CGameSprite& self)
{
    const uint32_t nState = self.m_derivedStats.m_stateFlags;
    uint8_t nColor = 0;
    if ((nState & kStateFrozenStill) != 0)
        nColor = kFrozenColor;
    else if ((nState & kStateHeldStill) != 0)
        nColor = kHeldColor;
    if (nColor == 0 || !self.m_animation.CanRecolor())
        return;
    self.m_colorRangesChanged = TRUE;
    for (uint8_t nRange = 0; nRange < kColorRanges; ++nRange) {
        self.m_derivedStats.m_colorRanges.AddTail(new CColorRangeEntry{nRange, nColor});
        self.m_animation.SetColorRange(nRange, nColor);
    }
    if (nColor == kHeldColor)
        self.m_animation.SetColorRangeAll(nColor);
}

// The full re-evaluation; FALSE when applying the effect lists failed.
BOOL Reevaluate(CGameSprite& self, CVtxGame& game, bool bParty, uint8_t nExpected)
{
    // Nothing else clears the level recalculation's request.
    self.m_effectsDirty = FALSE;
    self.m_forceStateEvaluation = 0;
    self.m_previousStats = self.m_derivedStats;
    const double fScaleBefore = self.m_animation.GetMoveScale();
    const uint32_t nStateBefore = self.m_derivedStats.m_stateFlags;
    self.m_animation.ResetMoveScale();
    ApplyLookChanges(self);

    self.m_portraitIcons.RemoveAll();
    const int16_t nIndex = game.GetCharacterIndex(self.m_id);
    if (nIndex != -1)
        game.InvalidatePortrait(nIndex, 1);

    CComputedStats& stats = self.m_derivedStats;
    uint16_t mageSlots[CComputedStats::MAGE_LEVELS];
    uint16_t priestSlots[CComputedStats::PRIEST_LEVELS];
    for (int32_t i = 0; i < CComputedStats::MAGE_LEVELS; ++i)
        mageSlots[i] = stats.m_mageLevelInfo[i].m_memorizableAfterEffects;
    for (int32_t i = 0; i < CComputedStats::PRIEST_LEVELS; ++i)
        priestSlots[i] = stats.m_priestLevelInfo[i].m_memorizableAfterEffects;
    // The rebuild starts the statistics afresh; the encumbrance is this
    // pass's own state and survives it.
    const uint8_t nEncumbrance = stats.m_encumbrance;
    const BOOL bResult = self.ApplyEffects() != 0 ? TRUE : FALSE;
    stats.m_encumbrance = nEncumbrance;
    self.m_effectsApplied = 1;

    ApplyForcedActions(self, nStateBefore);
    if (self.m_updateMask != 1) {
        PostGameMessage(new CMessageSetUpdateMask(1, self.m_id, self.m_id));
        self.m_updateMask = 1;
    }
    SwitchOffOverlays(self);
    // The web's own block (kind 7 is its overlay).
    if (stats.m_webHeld != 0 || self.m_stateOverlays[5].m_shown != 0)
        self.m_animation.SetMoveScale(0.0);
    UpdateControlList(self, game, true);

    const uint32_t nState = stats.m_stateFlags;
    if (stats.m_webHeld == 0 && stats.m_immobilized == 0 && (nState & (kStateHeldStill | kStateFrozenStill)) == 0) {
        if (self.IsAlive() || self.m_sequence == kSequenceDie)
            self.m_canMove = 1;
    } else {
        self.m_animation.SetMoveScale(0.0);
        self.m_canMove = 0;
    }
    ApplyIntoxicationAndFatigue(self, game);
    UpdateControlList(self, game, false);
    self.RecalculateLevelStats();
    DropLostSpellSlots(self, mageSlots, priestSlots);

    if (bParty) {
        CGameScreen* pScreen = dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen());
        if (pScreen != nullptr && pScreen->GetSelectedMember() == nIndex)
            game.m_actionButtons.ReapplyMode();
        ApplyEncumbrance(self, game, nExpected);
    }
    if (self.m_animation.GetMoveScale() != fScaleBefore && self.m_path != nullptr)
        self.RecomputeStepVector();
    ApplyDisablingLook(self);
    if (self.m_pArea != nullptr) {
        PostGameMessage(new CMessageUpdateCreature(&self, self.m_id, self.m_id));
        PostGameMessage(new CMessageSetColors(&self, self.m_id, self.m_id));
    }
    return bResult;
}

// One pass: on the creature's 15-tick phase, or at once when asked for.
BOOL RunPass(CGameSprite& self, CVtxGame& game)
{
    const uint32_t nId = static_cast<uint32_t>(self.m_id);
    if (self.m_aiUpdateCounter % kPassPeriod != nId % kPassPeriod && !self.m_effectsDirty &&
        self.m_forceStateEvaluation == 0)
        return TRUE;
    Regenerate(self, game);
    const bool bParty = IsPartyMember(game, self.m_id);
    const uint8_t nExpected = bParty ? ExpectedEncumbrance(self, game) : 0;
    const bool bEncumbranceChanged = bParty && nExpected != self.m_derivedStats.m_encumbrance;
    BOOL bResult = TRUE;
    if (self.HasDueEffects() || self.m_effectsDirty || bEncumbranceChanged || self.m_forceStateEvaluation != 0)
        bResult = Reevaluate(self, game, bParty, nExpected);
    if (CGameScreen* pScreen = dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen()))
        pScreen->InvalidatePortrait(self.m_id);
    return bResult;
}

} // namespace statechanges

// A call made while a pass runs (through the effects the pass applies) is
// not run inside it but counted, and each counted call gives one more pass
// after it; at most six follow any one pass.
BOOL CGameSprite::ProcessStateChanges()
{
    if (m_stateChangesIdle == 0) {
        ++m_deferredStateChanges;
        return TRUE;
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return TRUE;
    BOOL bResult = TRUE;
    for (;;) {
        m_stateChangesIdle = 0;
        m_deferredStateChanges = std::min(m_deferredStateChanges, statechanges::kMaxDeferredPasses);
        if (!statechanges::RunPass(*this, *pGame))
            bResult = FALSE;
        if (m_deferredStateChanges <= 0)
            break;
        --m_deferredStateChanges;
    }
    m_stateChangesIdle = 1;
    if (pGame->m_clock.m_running != 0)
        UpdateTimedEffectObjects(1);
    return bResult;
}
