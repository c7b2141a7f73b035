/*
 * Reads the running game, the spell-visual mode and the object registry for the sequences, and
 * passes cast effects on to whoever is to carry them. Objects are reached by id: a share taken
 * with GetShareFast is matched by a ReleaseShareFast of the same id, either by hand or by Held
 * when its scope ends. A pointer obtained this way is good only while the share lasts, so
 * longer-lived code keeps the id and asks again. Nothing is cached, and an answer holds only for
 * the moment of the call.
 */
#include "visual/SequenceSupport.h"

#include "frame/Dravek.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"
#include "video/DkVideo.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace sequencesupport {

constexpr uint8_t kCasterTarget = 1;

bool CutSceneRuns()
{
    const CVtxGame* pGame = Game();
    // Only the value 1 of the flag counts as a running scene here, while the game mode word can
    // give the same answer alone.
    return pGame != nullptr && (pGame->cutSceneMode == 1 || pGame->m_gameMode == CVtxGame::kGameModeCutScene);
}

CGameScreenTint* ActiveTint()
{
    return g_pSpellVisualMode != nullptr ? g_pSpellVisualMode->activeTint : nullptr;
}

void ReverseActiveTint()
{
    if (CGameScreenTint* pTint = ActiveTint())
        pTint->Reverse();
}

bool FadeShownTint()
{
    CGameScreenTint* pShown = ActiveTint();
    if (pShown == nullptr || CutSceneRuns())
        return false;
    pShown->Reverse();
    return true;
}

int32_t Luminance(COLORREF colour)
{
    // A COLORREF keeps red in its lowest byte. The weights add up to 256 and the sum is not
    // divided, so white gives 255 * 256 = 65280 and pure red 255 * 77 = 19635; compare results
    // only with values on this scale.
    return static_cast<int32_t>(colour & 0xFF) * 77 + static_cast<int32_t>((colour >> 8) & 0xFF) * 154 +
           static_cast<int32_t>((colour >> 16) & 0xFF) * 25;
}

bool IsLivingCreature(CGameObject* pObject)
{
    // The type is tested first because the cast is valid only for a creature. The object must not
    // be null.
    return pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
           (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0;
}

bool IsStoredLivingCreature(CGameObject& object)
{
    if (object.GetObjectType() != CGameObject::TYPE_CREATURE)
        return false;
    auto& creature = static_cast<CGameSprite&>(object);
    // The flags are read straight from the stored stat bytes, not through GetDerivedStats. The
    // field's offset is made relative to the start of m_baseStats by taking off BASE_STATS_OFFSET.
    const uint32_t stateFlags =
        platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    return (stateFlags & CComputedStats::STATE_DEAD) == 0;
}

void KeepCasterFacingTarget(CProjectile& projectile)
{
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(projectile.m_sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(projectile.m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
        const POINT at = pTarget->m_pos;
        auto* pCaster = static_cast<CGameSprite*>(pSource);
        // The source's type is tested before pCaster is used, as the cast above is made unchecked.
        // Comparing directions leaves a caster that already faces the target alone, so this can be
        // called repeatedly.
        if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE && IsLivingCreature(pTarget) &&
            pCaster->m_direction != projectile.GetDirection(at.x, at.y))
            pCaster->TurnTowards(at);
        g_pObjectRegistry->ReleaseShareFast(projectile.m_targetId);
    }
    g_pObjectRegistry->ReleaseShareFast(projectile.m_sourceId);
}

bool IsPartyMember(int32_t id)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(id) != -1;
}

bool ReadSourceKind(int32_t sourceId, int32_t& isCreature, int32_t& isPartyMember)
{
    CGameObject* pSource = nullptr;
    // When this fails both outputs are left as they were, so the caller must look at the answer
    // before reading them.
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return false;
    isCreature = pSource->GetObjectType() == CGameObject::TYPE_CREATURE ? 1 : 0;
    isPartyMember = IsPartyMember(sourceId) ? 1 : 0;
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return true;
}

void StampCastEffect(CGameEffect& effect, POINT sourceAt, int32_t sourceId, int32_t targetId, POINT targetPoint,
                     const CResourceName& spell)
{
    effect.source = sourceAt;
    effect.sourceId = sourceId;
    effect.targetPoint = targetPoint;
    effect.targetId = targetId;
    effect.sourceResource = spell;
}

void DeliverCastEffect(CProjectile& carrier, CGameEffect* effect, CGameSprite* caster, POINT targetPoint)
{
    // The effect leaves the caller's hands here: it goes to the projectile or the caster, or is
    // deleted, and must not be used afterwards.
    if (effect->target != kCasterTarget) {
        carrier.AddEffect(effect);
    } else if (caster == nullptr) {
        delete effect;
    } else {
        caster->TurnTowards(targetPoint);
        caster->AddEffect(effect, 1, 1);
    }
}

Held::Held(int32_t id) : m_id(id)
{
    // A non-null m_pObject doubles as the mark that a share is held, so it is reset on failure;
    // the destructor then releases exactly what was taken.
    if (g_pObjectRegistry != nullptr && g_pObjectRegistry->GetShareFast(id, &m_pObject) != CGameObjectRegistry::kDone)
        m_pObject = nullptr;
}

Held::~Held()
{
    if (m_pObject != nullptr)
        g_pObjectRegistry->ReleaseShareFast(m_id);
}

CGameSprite* Held::Creature() const
{
    return m_pObject != nullptr && m_pObject->GetObjectType() == CGameObject::TYPE_CREATURE
               ? static_cast<CGameSprite*>(m_pObject)
               : nullptr;
}

bool StillThere(int32_t id, const CGameObject* pObject)
{
    CGameObject* pFound = nullptr;
    // The passed pointer is only compared, never followed, so it may point to an object that has
    // since been deleted. That is also why the comparison can wait until the share is released.
    if (pObject == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(id, &pFound) != CGameObjectRegistry::kDone)
        return false;
    g_pObjectRegistry->ReleaseShareFast(id);
    return pFound == pObject;
}

} // namespace sequencesupport
