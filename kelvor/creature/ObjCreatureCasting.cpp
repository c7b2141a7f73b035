// Casting and item use chosen on the action bar or by a key: the chosen
// button becomes the pending button, and the game either waits for the
// player to pick a target or orders the creature at once for abilities aimed
// at the caster. Runs on the game tick.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"

#include "app/CKelvorDravek.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t kActionNone = 0;
constexpr int16_t kActionCastSpell = 31;
constexpr int16_t kActionUseItem = 34;

// Target kinds of a spell or item ability.
constexpr int16_t kTargetCreature = 1;
constexpr int16_t kTargetCreatureToo = 3;
constexpr int16_t kTargetPoint = 4;
constexpr int16_t kTargetSelf = 5;
constexpr int16_t kTargetNone = 6;

// The pointer of a targeting mode: pick a creature or a point.
constexpr uint8_t kCursorAbility = 20;
constexpr int32_t kOrderTicks = 75;

// Classes that may cast any spell from a key; the others only innate ones.
constexpr uint8_t kClassMage = 1;
constexpr uint8_t kClassPriest = 3;

// A targeting mode with the ability pointer; the pointer's resource name is
// emptied.
void StartTargeting(CVtxGame& game, int16_t mode)
{
    game.SetInteractionMode(mode);
    game.targetKind = kCursorAbility;
    game.m_inputResource = CResourceName();
}

// No target to pick: the action bar re-enters its mode.
void SkipTargeting(CVtxGame& game)
{
    game.SetInteractionMode(0);
    game.m_actionButtons.ReapplyMode();
}

// A spell's number for the projectile code: 1000 for a priest name, 2000
// for a mage name, 3000 for any other, plus the number the name ends with.
int32_t CastNumber(const CResourceName& spell)
{
    char name[12] = {};
    spell.CopyTerminated(name);
    return creatureai::SpellNumberFromName(name);
}

// The last ability, in order, whose minimum caster level the level reaches;
// null when the first already asks for more.
const BYTE* ChooseAbility(CSpell& spell, int32_t level)
{
    const BYTE* pChosen = nullptr;
    const int32_t count = spell.GetAbilityCount();
    for (int32_t n = 0; n < count; ++n) {
        const BYTE* pRecord = spell.GetAbility(n);
        if (pRecord == nullptr || platform::ReadLE16(pRecord + CSpell::AbilityMinLevelOffset) > level)
            break;
        pChosen = pRecord;
    }
    return pChosen;
}

} // namespace

// The pending spell name survives what ends the current action.
void CGameSprite::ClearQueuedActions()
{
    m_pendingButton.m_key.m_resRef = CResourceName();
    CGameAIBase::ClearQueuedActions();
}

BOOL CGameSprite::BeginTargeting()
{
    const CResourceName kept = m_pendingButton.m_key.m_resRef;
    // A cast or an item use in progress ends.
    if (m_curAction.m_id == kActionCastSpell || m_curAction.m_id == kActionUseItem)
        SetCurrentAction(CScriptAction(kActionNone, POINT{-1, -1}, 0, -1));
    CVtxGame* pGame = Game();
    if (pGame != nullptr) {
        switch (m_pendingButton.m_key.m_target) {
        case kTargetCreature:
        case kTargetCreatureToo:
            StartTargeting(*pGame, 2);
            break;
        case kTargetPoint:
            StartTargeting(*pGame, 1);
            break;
        case kTargetSelf:
        case kTargetNone:
            SkipTargeting(*pGame);
            m_pendingButton.m_key.m_resRef = kept;
            return FALSE;
        default:
            break;
        }
    }
    m_pendingButton.m_key.m_resRef = kept;
    return TRUE;
}

// The order of an ability aimed at the caster: it ends what the creature
// was doing and becomes its current action at once.
void CGameSprite::GiveOrderAtOnce(const CScriptAction& action)
{
    if (CVtxGame* pGame = Game()) {
        // The area must not take the next click as a repeat of an old order.
        pGame->targetPoint = {-1, -1};
        pGame->targetObjectId = -1;
    }
    const CResourceName kept = m_pendingButton.m_key.m_resRef;
    ClearQueuedActions();
    m_pendingButton.m_key.m_resRef = kept;
    m_orderTimer = kOrderTicks;
    m_orderTargetId = -1;
    SetCurrentAction(action);
    m_orderGiven = 1;
}

void CGameSprite::UseQuickSpell(int32_t n, BOOL bPrepareOnly)
{
    if (n < 0 || n >= NUM_QUICK_SPELLS)
        return;
    CastSpellButton(m_quickSpells[n], bPrepareOnly);
}

void CGameSprite::CastSpellButton(CActionButtonRecord record, BOOL bPrepareOnly)
{
    m_pendingButton = record;
    m_castCounter = 0;
    const BOOL bTargeting = BeginTargeting();
    if (!bPrepareOnly && !bTargeting && m_pendingButton.m_key.m_target == kTargetSelf)
        GiveOrderAtOnce(
            CScriptAction(kActionCastSpell, m_typeAI, m_pendingButton.m_key.m_resRef.GetString()));
    m_castSpellId = CastNumber(m_pendingButton.m_key.m_resRef);
}

void CGameSprite::UseQuickItem(int32_t n, BOOL bPrepareOnly)
{
    if (n < 0 || n >= NUM_QUICK_ITEMS)
        return;
    UseItemButton(m_quickItems[n], bPrepareOnly);
}

void CGameSprite::UseItemButton(CActionButtonRecord record, BOOL bPrepareOnly)
{
    m_pendingButton = record;
    const BOOL bTargeting = BeginTargeting();
    if (!bPrepareOnly && !bTargeting && m_pendingButton.m_key.m_target == kTargetSelf)
        GiveOrderAtOnce(CScriptAction(kActionUseItem, m_typeAI, m_pendingButton.m_key.m_slot,
                                      m_pendingButton.m_key.m_ability, 0));
}

// A key binding names the spell itself: the ability is the best the
// creature's caster level allows. Creatures of neither the mage nor the
// priest class cast only innate abilities this way.
void CGameSprite::CastSpellByResRef(const CResourceName& spellName)
{
    char name[12] = {};
    spellName.CopyTerminated(name);
    if (!m_baseTypeAI.IsOfClass(kClassMage, TRUE) && !m_baseTypeAI.IsOfClass(kClassPriest, TRUE) &&
        std::strncmp(name, "SPIN", 4) != 0)
        return;
    CSpell spell(spellName);
    spell.Demand();
    const BYTE* pAbility = ChooseAbility(spell, GetCasterLevel(&spell));
    m_castCounter = 0;
    BeginTargeting();
    const int16_t target =
        pAbility != nullptr ? static_cast<int16_t>(platform::ReadLE16(pAbility + CSpell::AbilityTargetOffset)) : 0;
    CVtxGame* pGame = Game();
    if (pAbility != nullptr && pGame != nullptr) {
        switch (target) {
        case kTargetCreature:
        case kTargetCreatureToo:
            StartTargeting(*pGame, 2);
            break;
        case kTargetPoint:
            StartTargeting(*pGame, 1);
            break;
        case kTargetSelf:
            pGame->targetPoint = {-1, -1};
            pGame->targetObjectId = -1;
            pGame->SetInteractionMode(0);
            pGame->m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
            pGame->m_actionButtons.ReapplyMode();
            GiveOrderAtOnce(CScriptAction(kActionCastSpell, m_typeAI, spellName.GetString()));
            break;
        case kTargetNone:
            pGame->SetInteractionMode(0);
            pGame->m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
            pGame->m_actionButtons.ReapplyMode();
            break;
        default:
            break;
        }
    }
    m_pendingButton.m_key.m_type = 1;
    m_pendingButton.m_key.m_resRef = spellName;
    if (pAbility != nullptr)
        m_pendingButton.m_key.m_target = target;
    m_castSpellId = CastNumber(spellName);
    spell.Release();
}
