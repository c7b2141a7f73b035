// Clicks and the pointer on a creature: what a left click, an Alt click and
// the resting pointer do in each interaction mode. Runs on the game tick,
// inside the world screen's input handlers; the clicked creature is held by
// the caller, the selection group's leader is taken through the registry.
#include "creature/ObjCreature.h"

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/AreaObjectInput.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "visual/SpellVisualSequences.h"

namespace {

// Allegiances from this value on count as hostile to the party.
constexpr uint8_t kFirstHostileAllegiance = 200;

constexpr uint8_t kSelectionSound = 20;

// Script actions the clicks order.
constexpr int16_t kActionNone = 0;
constexpr int16_t kActionUseOnCreature = 25;
constexpr int16_t kActionModeOrder = 87;
constexpr int16_t kActionTalk = 139;

// Cursor kinds of interaction mode 2, and the pointers shown.
constexpr uint8_t kCursorAttack = 12;
constexpr uint8_t kCursorTalk = 18;
constexpr uint8_t kCursorAbility = 20;
constexpr uint8_t kCursorUseOn = 36;
constexpr uint8_t kCursorUseOnOther = 40;
constexpr uint8_t kCursorNone = 255;
constexpr int32_t kPointerPlain = 0;
constexpr int32_t kPointerModeOrder = 16;

// The wait a talked-to creature keeps for its talker.
constexpr int32_t kTalkWait = 150;

// The aimed spells a click fires, by cast number.
constexpr int32_t kSpellIceKnife = 2207;
constexpr int32_t kSpellForceMissile = 2405;
constexpr int32_t kSpellGrenade = 2410;
constexpr int32_t kSpellChooseTarget = 2113;
constexpr int16_t kLeaderCastSequence = 2;

void DimPointer()
{
    if (CVtxCursor* pCursor = Cursor())
        pCursor->SetDimmed(true);
}

bool IsControlled(CVtxGame& game, int32_t id)
{
    return game.m_controlledCreatures.Find(id) != nullptr;
}

// The empty action that clears the members' queues before a special order.
CScriptAction EmptyAction()
{
    return CScriptAction(kActionNone, POINT{-1, -1}, 0, -1);
}

// The projectile an aimed spell sends; null for a spell that sends none.
CProjectile* NewAimedProjectile(int32_t spell)
{
    switch (spell) {
    case kSpellIceKnife:
        return new CSpellVisualIcekn(0, CResourceName("S025PROJ"));
    case kSpellForceMissile:
        return new CSpellVisualForce(0, CResourceName("S045FMSL"), 16, 1);
    case kSpellGrenade:
        return new CSpellVisualForce(0, CResourceName("FRBLGREN"), 1, 0);
    default:
        return nullptr;
    }
}

bool IsAimedSpell(int32_t spell)
{
    return spell == kSpellIceKnife || spell == kSpellForceMissile || spell == kSpellGrenade ||
           spell == kSpellChooseTarget;
}

// The party sees the creature, or it lies dead: clicks and the pointer are
// the creature's own; otherwise the plain object's.
bool HandlesInput(CGameSprite& creature)
{
    return creature.m_visibleCountdown > 0 || !creature.IsAlive();
}

void OrderTalk(CGameSprite& creature, CVtxGame& game, int32_t talkerId);
BOOL UseLeaderAbility(CGameSprite& creature, CVtxGame& game);

// Selecting the party's own creatures; ordering the selection against the
// others.
void OnClickedNormal(CGameSprite& creature, CVtxGame& game)
{
    CSelectionGroup& group = *game.GetSelectionGroup();
    const bool bControlled = IsControlled(game, creature.m_id);
    if (game.GetCharacterIndex(creature.m_id) != -1 || bControlled) {
        areaobject::ClearClickRecord(game);
        if (creature.m_outOfControl)
            return;
        // Only a newly selected creature answers with its selection sound.
        const BOOL bWasSelected = creature.m_selected;
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld == nullptr || (!pWorld->GetCtrlKey() && !pWorld->GetShiftKey()))
            game.UnselectAll();
        game.SelectCharacter(creature.m_id, bWasSelected ? 0 : 1);
        game.m_clickWord = bControlled ? 1 : 0;
        game.UpdateActionBarForSelection();
        return;
    }
    if (group.GetLeaderId() != -1 && creature.m_pArea != nullptr)
        creature.m_pArea->SetSelectedRunMode();
    if (group.IsEmpty()) {
        areaobject::ClearClickRecord(game);
        creature.PlaySoundSetEntry(kSelectionSound, 1, 0, 0, -1);
    }
    if (creature.GetAIType().m_allegiance >= kFirstHostileAllegiance) {
        // A repeated click on the same enemy does not repeat the order
        // until the group changes.
        if (group.m_changed == 0 && game.targetObjectId == creature.m_id)
            return;
        group.m_changed = 0;
        game.targetPoint = {-1, -1};
        game.targetObjectId = creature.m_id;
        group.Attack(creature.m_id);
        return;
    }
    if (group.IsLeaderPartyMember())
        OrderTalk(creature, game, group.GetLeaderId());
}

// The talker waits for this creature, and the group's talk order goes to
// the protagonist.
void OrderTalk(CGameSprite& creature, CVtxGame& game, int32_t talkerId)
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_dialogPending = 0;
    PostGameMessage(new CMessageSetTalkWait(kTalkWait, talkerId, talkerId, creature.m_id));
    CScriptAction talk(kActionTalk, creature.GetAIType(), 0, 0, 0);
    game.GetSelectionGroup()->AddAction(EmptyAction(), TRUE, &talk);
}

// Interaction mode 2: the cursor an action button chose.
void OnClickedWithCursor(CGameSprite& creature, CVtxGame& game)
{
    CSelectionGroup& group = *game.GetSelectionGroup();
    if (group.GetLeaderId() != -1 && creature.m_pArea != nullptr)
        creature.m_pArea->SetSelectedRunMode();
    areaobject::ClearClickRecord(game);
    switch (game.targetKind) {
    case kCursorAttack:
        if (creature.m_selected && group.GetCount() == 1)
            return;
        group.Attack(creature.m_id);
        break;
    case kCursorTalk:
        if (game.GetFixedCharacterId(0) == creature.m_id)
            return;
        OrderTalk(creature, game, game.GetFixedCharacterId(0));
        break;
    case kCursorUseOn:
    case kCursorUseOnOther: {
        if (creature.m_selected)
            return;
        CScriptAction use(kActionUseOnCreature, creature.GetAIType(), 0, 0, 0);
        group.AddAction(EmptyAction(), TRUE, &use);
        break;
    }
    case kCursorAbility:
    case kCursorNone:
        // With charges left the aimed spell keeps the mode for the next
        // click.
        if (!UseLeaderAbility(creature, game))
            return;
        break;
    default:
        break;
    }
    areaobject::ResetInteractionMode(game);
}

// A thrower the leader keeps takes this creature as its pick; else the
// leader's aimed spell fires at it while it has charges; otherwise the
// leader uses its chosen ability on it. False while the mode stays for the
// next click.
BOOL UseLeaderAbility(CGameSprite& creature, CVtxGame& game)
{
    const int32_t leaderId = game.GetSelectionGroup()->GetLeaderId();
    CGameObject* pObject = nullptr;
    if (game.m_objectRegistry.GetShareFast(leaderId, &pObject) != CGameObjectRegistry::kDone)
        return TRUE;
    CGameSprite* pLeader =
        pObject->GetObjectType() == CGameObject::TYPE_CREATURE ? static_cast<CGameSprite*>(pObject) : nullptr;
    if (pLeader != nullptr && pLeader->m_pickedTarget == -1) {
        // A thrower of the leader's waits for this pick and asks for the
        // next one itself.
        pLeader->m_pickedTarget = creature.m_id + 1;
        game.m_objectRegistry.ReleaseShareFast(leaderId);
        return FALSE;
    }
    if (pLeader == nullptr || game.GetCharacterIndex(leaderId) == -1 || !IsAimedSpell(pLeader->m_castSpellId) ||
        pLeader->m_castCounter <= 0) {
        game.m_objectRegistry.ReleaseShareFast(leaderId);
        game.LeaderUsePendingAbilityOnObject(creature.m_id);
        return TRUE;
    }
    if (pLeader->m_castSpellId == kSpellChooseTarget) {
        // The spell's sequence reads the chosen target from the counter.
        pLeader->m_castCounter = creature.m_id + 1;
        game.m_objectRegistry.ReleaseShareFast(leaderId);
        return TRUE;
    }
    --pLeader->m_castCounter;
    CProjectile* pProjectile = NewAimedProjectile(pLeader->m_castSpellId);
    pLeader->SetSequence(kLeaderCastSequence);
    const int32_t height = pProjectile->GetLaunchHeight(&creature);
    pProjectile->Fire(pLeader->m_pArea, leaderId, creature.m_id, creature.m_pos.x, creature.m_pos.y, height, 0);
    const BOOL bSpent = pLeader->m_castCounter <= 0;
    game.m_objectRegistry.ReleaseShareFast(leaderId);
    return bSpent;
}

// Interaction mode 3: the mode's order against this creature for every
// member.
void OnClickedModeOrder(CGameSprite& creature, CVtxGame& game)
{
    if (creature.m_pArea == nullptr)
        return;
    CSelectionGroup& group = *game.GetSelectionGroup();
    if (group.GetLeaderId() != -1)
        creature.m_pArea->SetSelectedRunMode();
    areaobject::ClearClickRecord(game);
    group.AddAction(CScriptAction(kActionModeOrder, creature.GetAIType(), 0, 0, 0), TRUE, nullptr);
    // The release that follows must not start a drag.
    creature.m_pArea->formationDrag = 0;
    areaobject::ResetInteractionMode(game);
}

} // namespace

void CGameSprite::OnClicked(const POINT& point)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (!HandlesInput(*this)) {
        CGameAIBase::OnClicked(point);
        return;
    }
    CVtxGame& game = *pGame;
    switch (game.interactionMode) {
    case 0:
        OnClickedNormal(*this, game);
        return;
    case 2:
        OnClickedWithCursor(*this, game);
        return;
    case 3:
        OnClickedModeOrder(*this, game);
        return;
    default:
        // Mode 1 picks a point: a creature gives no order.
        return;
    }
}

// An Alt click on a creature the party sees: its selection sound, forced.
void CGameSprite::OnClickedThrough(const POINT& point)
{
    if (!HandlesInput(*this)) {
        CGameAIBase::OnClickedThrough(point);
        return;
    }
    PlaySoundSetEntry(kSelectionSound, 1, 0, 1, -1);
}

void CGameSprite::SetCursor(int32_t restTicks)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (!HandlesInput(*this)) {
        CGameAIBase::SetCursor(restTicks);
        return;
    }
    CVtxGame& game = *pGame;
    if (restTicks >= game.m_options.m_tooltips)
        ShowOverheadText(0);
    CSelectionGroup& group = *game.GetSelectionGroup();
    const bool bPartyMember = game.GetCharacterIndex(m_id) != -1;
    const uint8_t kind = game.targetKind;
    switch (game.interactionMode) {
    case 0:
        if (group.IsEmpty() || bPartyMember || IsControlled(game, m_id))
            areaobject::SetPointer(kPointerPlain);
        else if (GetAIType().m_allegiance >= kFirstHostileAllegiance)
            areaobject::SetPointer(kCursorAttack);
        else
            areaobject::SetPointer(group.IsLeaderPartyMember() ? kCursorTalk : kPointerPlain);
        return;
    case 1:
        areaobject::SetPointer(kind == kCursorNone ? kCursorAbility : kind);
        return;
    case 2:
        switch (kind) {
        case kCursorAttack:
            areaobject::SetPointer(kCursorAttack);
            if (m_selected && group.GetCount() == 1)
                DimPointer();
            return;
        case kCursorTalk:
            areaobject::SetPointer(kCursorTalk);
            if (bPartyMember || !group.IsLeaderPartyMember())
                DimPointer();
            return;
        case kCursorUseOn:
        case kCursorUseOnOther:
            areaobject::SetPointer(kCursorUseOnOther);
            if (m_selected)
                DimPointer();
            return;
        case kCursorNone:
            areaobject::SetPointer(kCursorAbility);
            return;
        default:
            areaobject::SetPointer(kind);
            return;
        }
    case 3:
        areaobject::SetPointer(kPointerModeOrder);
        return;
    default:
        return;
    }
}
