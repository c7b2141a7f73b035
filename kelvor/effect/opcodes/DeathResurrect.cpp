// Opcodes 13 and 32: the death of a creature and its resurrection.
//
// Dying tells the killer and the onlookers through triggers, keeps the story
// variables of the protagonist and the companions, ends timed effects and
// steps and turns the creature into a corpse; everything that changes other
// objects goes through queued messages. Game tick only.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "util/ByteOrder.h"

#include <cstring>

namespace deathresurrect {

// These masks work on a 32-bit state word that exists twice: in the base statistics, reached
// through BaseState and SetBaseState, and as m_stateFlags in the derived statistics. Poisoned,
// diseased and dead are changed in both copies on a death, so that the current pass and the stored
// state agree.
constexpr uint32_t kStateInListOne = 0x1;
constexpr uint32_t kStateFrozen = 0x40;
constexpr uint32_t kStateStone = 0x80;
constexpr uint32_t kStateLaterDeath = 0x200;
// This bit decides which opcode does its work: the body of a death runs only while it is clear in
// the base state, and a resurrection only while it is set.
constexpr uint32_t kStateDead = 0x800;
constexpr uint32_t kStatePoisoned = 0x4000;
constexpr uint32_t kStateDiseased = 0x80000;

// These two belong to the creature flags read by CreatureFlags, a different word from the state
// bits above, so the two sets must not be mixed.
constexpr uint32_t kFlagKeepsDeathTime = 0x2;
constexpr uint32_t kFlagScriptedAction = 0x80000000u;

constexpr int16_t kTriggerDied = 37;
constexpr int16_t kTriggerSawDeath = 74;
constexpr int16_t kTriggerKilled = 75;

constexpr int16_t kSequenceDying = 6;
constexpr int16_t kSequenceDead = 10;
constexpr int16_t kSequenceRising = 8;

constexpr uint16_t kOpcodeSpellVisualOne = CGameEffect::OPCODE_HOLD_CREATURE;
constexpr uint16_t kOpcodeSpellVisualTwo = CGameEffect::OPCODE_REMOVE_HOLD;
constexpr uint16_t kAnimationEndsSpellVisual = 0xE038;
constexpr uint32_t kDeathLineEvent = 16;
constexpr uint8_t kSoundDyingRemembered = 13;
constexpr uint8_t kSoundDying = 12;
constexpr uint8_t kGeneralKindDead = 3;
constexpr uint8_t kAllegiancePlayer = 2;
constexpr uint8_t kCorpseMorale = 10;

// The two story variables read when the first companion dies.
const char* const kElderDeathVariable = "Elder_Dead";
const char* const kElderQuestVariable = "Elder_Quest";

// Edges in the order left, top, right, bottom: the narrow view is 640 wide and 444 - 36 = 408
// high, the full one 1280 by 727.
constexpr RECT kNarrowViewRect = {0, 36, 640, 444};
constexpr RECT kFullViewRect = {0, 0, 1280, 727};

// The OFS_ constants count from a point BASE_STATS_OFFSET bytes before m_baseStats, so that amount
// is taken off first: an offset equal to BASE_STATS_OFFSET gives m_baseStats[0]. Nothing checks
// the range, so a smaller offset would point in front of the array.
uint8_t* BaseField(CGameSprite& creature, int32_t offset)
{
    return creature.m_baseStats + (offset - CGameSprite::BASE_STATS_OFFSET);
}
uint32_t BaseState(CGameSprite& creature)
{
    return platform::ReadLE32(BaseField(creature, CGameSprite::OFS_STATE_FLAGS));
}
void SetBaseState(CGameSprite& creature, uint32_t state)
{
    platform::WriteLE32(BaseField(creature, CGameSprite::OFS_STATE_FLAGS), state);
}
uint32_t CreatureFlags(CGameSprite& creature)
{
    return platform::ReadLE32(BaseField(creature, CGameSprite::OFS_FLAGS));
}
void SetHitPoints(CGameSprite& creature, int16_t hitPoints)
{
    // The cast keeps the bit pattern, so a negative value would survive a later signed read: -1 is
    // stored as 0xFFFF.
    platform::WriteLE16(BaseField(creature, CGameSprite::OFS_HIT_POINTS), static_cast<uint16_t>(hitPoints));
}

CString ScriptNameOf(CGameSprite& creature)
{
    const char* pName = creature.GetScriptName();
    // The length is capped at 32, so a name that fills all 32 characters without a closing zero is
    // still read within bounds.
    return CString(pName, static_cast<int>(strnlen(pName, 32)));
}

// A story variable that the game's variable file does not define leaves its
// step out.
CGameVariable* StoryVariable(CGameSprite& creature, const char* scope, const char* name)
{
    return creature.GetScriptVariable(scope, name);
}

// The caller is the creature the trigger speaks of and the target is the one that receives it. For
// a killing the dead creature is the caller and the killer the target; for the dying itself the
// two change places.
void PostTrigger(const CScriptTrigger& trigger, int32_t callerId, int32_t targetId)
{
    PostGameMessage(new CMessageAddTrigger(trigger, callerId, targetId));
}

uint16_t AnimationIdOf(CGameSprite& creature)
{
    CGameAnimationType* pType = creature.m_animation.GetAnimationType();
    DK_ASSERT(pType != nullptr);
    // An animation without a type yields 0, which differs from kAnimationEndsSpellVisual, so such
    // a creature does not end the spell-visual mode.
    return pType != nullptr ? pType->m_animationId : 0;
}

// Leaving the spell-visual mode on a death ends the visuals it gave every
// party member.
void EndPartySpellVisuals(CVtxGame& game)
{
    for (int16_t i = 0; i < game.m_partyCount; ++i) {
        const int32_t id = game.GetCharacterId(i);
        CGameSprite* pMember = vtxgame::ShareCreature(id);
        // A member that cannot be shared is skipped without a release, because no share was taken;
        // each successful share is paired with the release at the end of the loop body.
        if (pMember == nullptr)
            continue;
        // Both lists are swept because the two opcodes may sit among the timed effects as well as
        // among those of worn items.
        for (CEffectList* pList : {&pMember->m_effects, &pMember->m_equippedEffects}) {
            pList->RemoveAllOfOpcode(kOpcodeSpellVisualOne, nullptr, -1);
            pList->RemoveAllOfOpcode(kOpcodeSpellVisualTwo, nullptr, -1);
        }
        vtxgame::ReleaseShare(id);
    }
}

// A companion killed by the protagonist, the first companion's death in the
// wrong part of the story, or the protagonist's deaths in the fortress.
void KeepStoryVariables(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    const int32_t index = GetCompanionIndex(ScriptNameOf(creature));
    // The index splits the work three ways: 1 to 7 is a companion and returns after the story
    // variables, 0 goes on to the view, cursor and fortress steps, and anything else, such as an
    // ordinary monster, changes nothing.
    if (index >= 1 && index <= 7) {
        const int32_t protagonistId = pGame != nullptr ? pGame->m_fixedCharacterSlots[0] : -1;
        if (CGameSprite* pProtagonist = vtxgame::ShareCreature(protagonistId)) {
            // The killing counts only if the protagonist's type matches the selector kept in
            // m_lastHitter. The protagonist stays shared during the test and is released whether
            // or not it matches.
            if (pProtagonist->GetAIType().MatchSelector(creature.m_lastHitter, FALSE, FALSE))
                if (CGameVariable* pKilled = StoryVariable(creature, "GLOBAL", "PM_Killed"))
                    pKilled->m_intValue = 1;
            vtxgame::ReleaseShare(protagonistId);
        }
        if (index == 1) {
            CGameVariable* pElderDead = StoryVariable(creature, "GLOBAL", kElderDeathVariable);
            CGameVariable* pQuest = StoryVariable(creature, "GLOBAL", kElderQuestVariable);
            CGameVariable* pOver = StoryVariable(creature, "GLOBAL", "Game_Over");
            // All three variables must exist before any is read. With Elder_Dead at 1 and
            // Elder_Quest at 1 the game-over value becomes 3; with Elder_Quest at 2 it is left as
            // it was.
            if (pElderDead != nullptr && pQuest != nullptr && pOver != nullptr && pElderDead->m_intValue == 1 &&
                pQuest->m_intValue < 2)
                pOver->m_intValue = 3;
        }
        return;
    }
    if (index != 0 || pGame == nullptr)
        return;

    CGameArea* pVisible = pGame->GetVisibleArea();
    if (g_pSpellVisualMode != nullptr) {
        // The leave carries the stored owner, which the mode accepts.
        if (g_pSpellVisualMode->m_activeFlag != 0)
            g_pSpellVisualMode->SetMode(pVisible, 0, 0, g_pSpellVisualMode->m_ownerId);
        // The tint is reversed whenever one is present, even if the mode was not active and no
        // leave was needed.
        if (g_pSpellVisualMode->activeTint != nullptr)
            g_pSpellVisualMode->activeTint->Reverse();
    }
    if (pVisible != nullptr)
        pVisible->viewMoving = 0;
    if (CVtxCursor* pCursor = Cursor())
        pCursor->m_bLoaded = TRUE;
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->SuspendViewFollow(1);
    if (pVisible != nullptr) {
        pVisible->visibility.UpdateSightRange();
        // Only a view whose four edges all equal the narrow rectangle is widened to the full one;
        // any other rectangle stays as it is.
        const RECT& view = pVisible->viewport.viewRect;
        if (view.left == kNarrowViewRect.left && view.top == kNarrowViewRect.top &&
            view.right == kNarrowViewRect.right && view.bottom == kNarrowViewRect.bottom)
            pVisible->viewport.SetViewRect(kFullViewRect);
    }

    // The fortress test uses the area the creature stands in, not the visible one used above. A
    // creature without an area gets an empty name, which matches none of the four areas.
    CGameArea* pArea = creature.GetArea();
    const CString areaName = pArea != nullptr ? pArea->resourceName.GetString() : CString();
    if (areaName == "AR1200" || areaName == "AR1201") {
        CGameVariable* pDeaths = StoryVariable(creature, "GLOBAL", "Death_Fortress");
        CGameVariable* pAllowed = StoryVariable(creature, "GLOBAL", "Fortress_Death_Counter");
        CGameVariable* pOver = StoryVariable(creature, "GLOBAL", "Game_Over");
        if (pDeaths != nullptr) {
            // The death is counted even if the other two variables are undefined. The comparison
            // is strict: with Fortress_Death_Counter at 3 the third death gives 3 > 3, which is
            // false, and the fourth gives 4 > 3 and sets Game_Over to 4.
            ++pDeaths->m_intValue;
            if (pAllowed != nullptr && pOver != nullptr && pDeaths->m_intValue > pAllowed->m_intValue)
                pOver->m_intValue = 4;
        }
    } else if (areaName == "AR1203" || areaName == "AR1204") {
        // In these two areas a single death is enough; no counter is read or raised.
        if (CGameVariable* pOver = StoryVariable(creature, "GLOBAL", "Game_Over"))
            pOver->m_intValue = 4;
    }
}

// The dead creature leaves the party's control: unselected, its portrait and
// the action bar redrawn, its state sent on.
void ReleaseControl(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    if (!creature.IsControllable(0))
        return;
    creature.Unselect();
    if (pGame != nullptr) {
        // A controllable creature need not be in the party, and -1 then skips the portrait; the
        // action bar is refreshed either way.
        const int16_t index = pGame->GetCharacterIndex(creature.GetId());
        if (index != -1)
            pGame->InvalidatePortrait(index, 1);
        pGame->UpdateActionBarForSelection();
    }
    PostGameMessage(new CMessageUpdateCreature(&creature, creature.GetId(), creature.GetId()));
}

// Puts a party member that stands in no area back beside the protagonist;
// false when the protagonist cannot be had.
bool PlaceBesideProtagonist(CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    const int32_t protagonistId = pGame != nullptr ? pGame->m_fixedCharacterSlots[0] : -1;
    CGameSprite* pProtagonist = vtxgame::ShareCreature(protagonistId);
    if (pProtagonist == nullptr)
        return false;
    CGameArea* pArea = pProtagonist->GetArea();
    if (pArea == nullptr) {
        // The share was already taken here, so this early way out has to give it back, unlike the
        // one above.
        vtxgame::ReleaseShare(protagonistId);
        return false;
    }
    const POINT own = creature.GetPos();
    const POINT hero = pProtagonist->GetPos();
    const uint8_t footprint = creature.m_animation.GetPersonalSpace();
    const uint8_t* pTerrain = creature.GetVisibleTerrainTable();
    // Search-map cells are 16 by 12 world units. A creature at (320, 240) is in cell (20, 20) and
    // a protagonist at (160, 120) in cell (10, 10), so dx and dy are both 10 and the squared
    // distance is 200, which is compared without a square root.
    const int32_t dx = own.x / 16 - hero.x / 16;
    const int32_t dy = own.y / 12 - hero.y / 12;
    // The creature's own last cell is the first choice; it is replaced only when it lies too far
    // from the protagonist.
    POINT start = {own.x / 16, own.y / 12};
    if (dx * dx + dy * dy > CGameEffectResurrect::FAR_CELL_DISTANCE_SQUARED) {
        // The offset is in world units, not cells: with the protagonist at (160, 120) and a
        // footprint of 3 the point is (166, 126), which still divides down to cell (10, 10). The
        // search then finds an open square from there.
        const POINT near = {hero.x + 2 * footprint, hero.y + 2 * footprint};
        start = pArea->searchMap.GetNearestOpenSquare(near.x / 16, near.y / 12, pTerrain, footprint, -1);
    }
    const POINT cell = pArea->searchMap.GetNearestOpenSquare(start.x, start.y, pTerrain, footprint, -1);
    // Cells are turned back into world units for AddToArea, so cell (10, 10) becomes (160, 120).
    const POINT at = {cell.x * 16, cell.y * 12};

    CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
    // The old value is kept and put back rather than cleared, so a caller that had already set the
    // flag finds it unchanged. The flag is 1 only around AddToArea.
    const uint8_t wasCreating = pLayer->m_bCreatingRemoteObject;
    pLayer->m_bCreatingRemoteObject = 1;
    creature.AddToArea(pArea, at, 0, 0);
    pLayer->m_bCreatingRemoteObject = wasCreating;
    creature.SetDirection(creature.GetDirectionTo(hero));
    vtxgame::ReleaseShare(protagonistId);
    return true;
}

} // namespace deathresurrect

// ---- Death -------------------------------------------------------------------

CGameEffectDeath::CGameEffectDeath(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                                   uint32_t duration, const POINT& source, int32_t sourceId, uint8_t target,
                                   uint16_t probability, uint8_t power, const CResourceName& resource,
                                   int32_t diceCount, int32_t diceSides, int32_t saveType, int32_t saveBonus,
                                   int32_t special)
    : CGameEffect(opcode, param1, param2, timing, duration, source, sourceId, target, probability, power, resource,
                  diceCount, diceSides, saveType, saveBonus, special)
{
}

// The source id of -1 makes OnActivate take its branch without a killer: the creature receives
// trigger 37 from itself, and nobody receives trigger 75. The caller takes over the new object.
CGameEffectDeath* CGameEffectDeath::Make(int32_t param2)
{
    return new CGameEffectDeath(OPCODE, 0, param2, 0, 0, POINT{-1, -1}, -1, 0, 100, 0, CResourceName(), 0, 0, 0, 0,
                                0);
}

CGameEffect* CGameEffectDeath::Copy()
{
    return CopyAs<CGameEffectDeath>();
}

// The state tested for trigger 75 is the one before the body runs: a
// creature that dies frozen or turned to stone gives its killer nothing.
void CGameEffectDeath::OnActivate(CGameSprite* target)
{
    using namespace deathresurrect;
    CGameSprite& creature = *target;
    const int32_t id = creature.GetId();
    if (sourceId != -1) {
        CSpellVisualMode* pMode = g_pSpellVisualMode;
        if (pMode != nullptr && pMode->m_activeFlag != 0) {
            // Only bit 31 is cleared; the other creature flags are written back as they were read.
            platform::WriteLE32(BaseField(creature, CGameSprite::OFS_FLAGS),
                                CreatureFlags(creature) & ~kFlagScriptedAction);
            creature.m_actionTimer = 1;
            creature.ClearQueuedActions();
            if (AnimationIdOf(creature) == kAnimationEndsSpellVisual && pMode->m_activeFlag != 0) {
                pMode->SetMode(creature.GetArea(), 0, 0, pMode->m_ownerId);
                if (CVtxGame* pGame = Game())
                    EndPartySpellVisuals(*pGame);
            }
        }
        // The three bits together are 0x8C0. A frozen creature (0x40) leaves a nonzero result and
        // the trigger is held back, while one that is merely poisoned (0x4000) gives 0 and the
        // killer is told. Including the dead bit keeps a second death effect on a corpse from
        // counting as another kill.
        if ((BaseState(creature) & (kStateDead | kStateFrozen | kStateStone)) == 0) {
            const int32_t experience =
                static_cast<int32_t>(platform::ReadLE32(BaseField(creature, CGameSprite::OFS_XP_VALUE)));
            // The experience value travels as the trigger's number, read from the base statistics
            // at this moment.
            PostTrigger(CScriptTrigger(kTriggerKilled, creature.GetAIType(), experience), id, sourceId);
        }
        PostTrigger(CScriptTrigger(kTriggerDied, 0), sourceId, id);
    } else {
        PostTrigger(CScriptTrigger(kTriggerDied, 0), id, id);
    }

    CGameArea* pArea = creature.GetArea();
    // The dying creature has been told by now; only the onlookers need an area, so a creature that
    // stands in none ends here.
    if (pArea == nullptr)
        return;
    CPtrList onlookers;
    pArea->GetAllInRange(creature.GetPos(), CAIObjectType::EMPTY, creature.GetCallRange(),
                         creature.GetVisibleTerrainTable(), onlookers, FALSE, FALSE);
    for (POSITION pos = onlookers.GetHeadPosition(); pos != nullptr;) {
        // The list holds object ids stored in pointer slots, not pointers, so each entry is cast
        // back to a number and must not be dereferenced.
        const auto onlookerId = static_cast<int32_t>(reinterpret_cast<intptr_t>(onlookers.GetNext(pos)));
        PostTrigger(CScriptTrigger(kTriggerSawDeath, creature.GetAIType(), 0), id, onlookerId);
    }
}

void CGameEffectDeath::OnActivateLate(CGameSprite* target)
{
    // The base class's late step is left out for a creature whose base state is already dead;
    // OnActivate has no such test and runs for corpses too.
    if ((deathresurrect::BaseState(*target) & deathresurrect::kStateDead) == 0)
        CGameEffect::OnActivateLate(target);
}

// Carries out the death in a fixed order: story variables and announcements first, then the end of
// effects and control, then the dead state itself, and last the corpse's type, belongings and
// orders. It returns 0 only after the whole body has run; an exempt or already dead creature
// returns 1.
int32_t CGameEffectDeath::ApplyEffect(CGameSprite* target)
{
    using namespace deathresurrect;
    CGameSprite& creature = *target;
    // Set before any test, so the effect is spent on each path, even when the creature turns out
    // to be exempt.
    done = 1;
    if (creature.m_animation.GetEffectFlag() != 0 || creature.IsDeathExempt())
        return 1;
    creature.SetDeathGlobals();
    if ((BaseState(creature) & kStateDead) != 0) {
        // A second death on a corpse only makes sure that it lies down: sequences 6 and 10 are
        // left to play on, and any other is replaced by the dying one.
        if (creature.m_sequence != kSequenceDying && creature.m_sequence != kSequenceDead)
            creature.SetSequence(kSequenceDying);
        return 1;
    }

    KeepStoryVariables(creature);
    // Frozen and stone are cleared only after OnActivate has had to read them for trigger 75;
    // clearing them any earlier would hand the killer a reward that is meant to be withheld.
    SetBaseState(creature, BaseState(creature) & ~(kStateStone | kStateFrozen));
    creature.OnAutoPauseEvent(kDeathLineEvent);

    CVtxGame* pGame = Game();
    const int32_t id = creature.GetId();
    // The answer is taken once and used again further down for the death time and the viewer
    // message.
    const bool partyMember = pGame != nullptr && pGame->GetCharacterIndex(id) != -1;
    if (partyMember)
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            pWorld->ReactToEvent(ScriptNameOf(creature));
    // The countdown starts only for the protagonist, and in an open layer session only on the
    // host, so that the other machines do not start one of their own.
    if (pGame != nullptr && id == pGame->m_fixedCharacterSlots[0] &&
        (!IsLayerSessionOpen() || CGameMessageLayer::IsHostMachine()))
        pGame->StartDeathCountdown();

    // This is a reference to the derived statistics, so changes made through it count at once,
    // while SetBaseState changes the stored state beneath them.
    CComputedStats& active = creature.GetDerivedStats();
    active.m_colorEffects.Clear();
    creature.m_colorEffectsChanged = TRUE;
    const uint8_t sound = pGame != nullptr && pGame->m_options.m_memoryLevel != 0 ? kSoundDyingRemembered : kSoundDying;
    PostGameMessage(new CMessagePlaySoundSetEntry(sound, 1, 0, -1, id, id));
    creature.m_animationRunning = TRUE;
    active.m_held = 0;

    creature.m_equippedEffects.RemoveAllOfOpcode(kOpcodeSpellVisualOne, creature.m_equippedEffects.currentPosition, -1);
    creature.m_equippedEffects.RemoveAllOfOpcode(kOpcodeSpellVisualTwo, creature.m_equippedEffects.currentPosition, -1);
    creature.m_lit = TRUE;
    // The direction is worked out from this effect's own source point before the effect list is
    // emptied, and is kept for the damage effect shown later.
    const int16_t direction = creature.GetDirectionTo(source);
    creature.m_effects.RemoveAll(creature.m_effects.currentPosition, 0);
    for (POSITION pos = creature.m_effectTimers.GetHeadPosition(); pos != nullptr;) {
        const int16_t kind = creature.m_effectTimers.GetNext(pos)->kind;
        if (kind != CEffectStep::KIND_REGENERATION && kind != CEffectStep::KIND_RECURRING_TEXT)
            creature.m_effectTimers.StopAllOfKind(kind);
    }
    active.m_stateFlags &= ~(kStatePoisoned | kStateDiseased);
    SetBaseState(creature, BaseState(creature) & ~(kStatePoisoned | kStateDiseased));
    creature.EndAttachedVisualEffects(255);
    ReleaseControl(creature);
    // A view that follows the dead creature moves over to the protagonist. If the protagonist is
    // the one who died, the id stays the same.
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        if (pWorld->m_followId == id && pGame != nullptr)
            pWorld->m_followId = pGame->m_fixedCharacterSlots[0];

    SetHitPoints(creature, 0);
    SetBaseState(creature, BaseState(creature) | kStateDead);
    active.m_stateFlags |= kStateDead;
    creature.ShowDamageEffect(0, static_cast<uint16_t>(direction), 8);
    creature.SetSequence(kSequenceDying);
    creature.SetDeathGlobals();
    // The list type is read before MoveToBackList, since the move may change it. The bit goes into
    // the derived state only.
    if (creature.GetListType() == 1)
        active.m_stateFlags |= kStateInListOne;
    creature.MoveToBackList();

    // The current type is copied and only its general kind replaced, so the other selectors of the
    // creature stay on the corpse. The starting type gets the same kind separately.
    CAIObjectType corpse = creature.GetAIType();
    corpse.m_general = kGeneralKindDead;
    creature.SetSelectors(corpse, FALSE, FALSE);
    creature.m_startTypeAI.m_general = kGeneralKindDead;
    creature.DropInventory(0);
    // The time of death is kept only for creatures outside the party that carry flag 0x2.
    if (!partyMember && (CreatureFlags(creature) & kFlagKeepsDeathTime) != 0 && pGame != nullptr)
        creature.m_deathTime = pGame->m_clock.m_gameTime;
    if (partyMember)
        PostGameMessage(new CMessageSetViewer(0, id, id));

    creature.ClearActions(FALSE);
    creature.SetCurrentAction(CScriptAction());
    creature.ClearPath();
    creature.CancelPathSearch();
    creature.m_voiceCountdown = 0;
    creature.m_lastInjuryHitPoints = 0;
    if (creature.m_baseTypeAI.m_allegiance != kAllegiancePlayer)
        BaseField(creature, CGameSprite::OFS_MORALE)[0] = kCorpseMorale;
    return 0;
}

// ---- Resurrection --------------------------------------------------------------

CGameEffectResurrect::CGameEffectResurrect(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                                           uint32_t duration, const POINT& source, int32_t sourceId, uint8_t target,
                                           uint16_t probability, uint8_t power, const CResourceName& resource,
                                           int32_t diceCount, int32_t diceSides, int32_t saveType,
                                           int32_t saveBonus, int32_t special)
    : CGameEffect(opcode, param1, param2, timing, duration, source, sourceId, target, probability, power, resource,
                  diceCount, diceSides, saveType, saveBonus, special)
{
}

CGameEffectResurrect* CGameEffectResurrect::Make(int32_t sourceId)
{
    return new CGameEffectResurrect(OPCODE, 0, 0, 0, 0, POINT{-1, -1}, sourceId, 0, 100, 0, CResourceName(), 0, 0,
                                    0, 0, 0);
}

CGameEffect* CGameEffectResurrect::Copy()
{
    return CopyAs<CGameEffectResurrect>();
}

// Reverses a death: clears the state bits in both copies, empties the timed effects, gives one hit
// point and brings the creature back into play, either where it lies or, for a party member
// without an area, beside the protagonist.
int32_t CGameEffectResurrect::ApplyEffect(CGameSprite* target)
{
    using namespace deathresurrect;
    CGameSprite& creature = *target;
    // A living creature is left untouched, but the effect is still spent.
    if ((BaseState(creature) & kStateDead) == 0) {
        done = 1;
        return 1;
    }
    const int32_t index = GetCompanionIndex(ScriptNameOf(creature));
    // Index 0, the protagonist, is left out, so only companions 1 to 7 have their variable set
    // back to 0. Its name is the companion's script name followed by _DEAD.
    if (index >= 1 && index <= 7)
        if (CGameVariable* pDead =
                StoryVariable(creature, "KAPUTZ", CString(COMPANION_SCRIPT_NAMES[index]) + "_DEAD"))
            pDead->m_intValue = 0;

    // The mask comes to 0x800 + 0x200 + 0x80 + 0x40 = 0xAC0. Poison and disease are not in it
    // because the death has already cleared them.
    const uint32_t revived = kStateDead | kStateLaterDeath | kStateStone | kStateFrozen;
    SetBaseState(creature, BaseState(creature) & ~revived);
    creature.GetDerivedStats().m_stateFlags &= ~revived;
    creature.m_effects.RemoveAll(creature.m_effects.currentPosition, 0);
    creature.m_scheduleActive = TRUE;
    creature.m_aiActive = TRUE;
    creature.m_renderActive = TRUE;
    creature.CopyGeneralKind();
    // One hit point is the normal result; the cutscene branch below overwrites it with the
    // maximum.
    SetHitPoints(creature, 1);

    CVtxGame* pGame = Game();
    const bool partyMember = pGame != nullptr && pGame->GetCharacterIndex(creature.GetId()) != -1;
    // Only a party member without an area has to be placed. A creature that is not in the party
    // takes this branch even when its area is null.
    if (creature.GetArea() != nullptr || !partyMember) {
        // During a cutscene the creature returns with full hit points and without the rising
        // sequence; otherwise it stays at 1 and is seen getting up.
        if (pGame != nullptr && pGame->cutSceneMode != 0) {
            SetHitPoints(creature, static_cast<int16_t>(
                                       platform::ReadLE16s(BaseField(creature, CGameSprite::OFS_MAX_HIT_POINTS))));
            creature.MoveToFrontList();
        } else {
            creature.MoveToFrontList();
            creature.SetSequence(kSequenceRising);
        }
    } else if (!PlaceBesideProtagonist(creature)) {
        return 0;
    }
    // partyMember can be true only if pGame was not null, so the pointer needs no test of its own
    // here.
    if (partyMember)
        pGame->InvalidatePortrait(pGame->GetCharacterIndex(creature.GetId()), 1);
    done = 1;
    return 1;
}
