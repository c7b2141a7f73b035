// Small look-ups the spell visual sequences all make of the running game:
// the game clock, the tint that holds the screen, the luminance the sequences compare lights
// by, the ids in object lists, whether a child is still there and whether a cell has played out.
// Game-tick thread.
#pragma once

#include <cstdint>

#include "projectile/CellPlayback.h"
#include "win32/Win32.h"

class CCellImage;
class CDisplayMode;
class CGameEffect;
class CProjectile;
class CResourceName;
class CGameObject;
class CGameSprite;
class CGameScreenTint;
class CVtxGame;
class CZvVtxScreenWorld;

namespace sequencesupport {

// Each answers null (or false) when the game has no such part yet.
// A cut scene runs, or the game mode word is the cut-scene word.
bool CutSceneRuns();
// The tint the spell-visual mode keeps on the screen.
CGameScreenTint* ActiveTint();
// Fades the active tint back, when one shows.
void ReverseActiveTint();
// A tint that an earlier sequence left on the screen fades out before a
// sequence darkens it again (in a cut scene it is left as it is): true while
// one shows, after starting its fade back.
bool FadeShownTint();
// Red, green and blue weighted 77, 154 and 25 (at most 65280).
int32_t Luminance(COLORREF colour);

// A creature whose derived state flags do not say it is dead.
bool IsLivingCreature(CGameObject* pObject);
// A creature whose stored state flags do not say it is dead (the sweeps read
// these: a creature dying this tick still counts as living to them).
bool IsStoredLivingCreature(CGameObject& object);
// A creature caster waiting to release a projectile turns toward the
// projectile's target while that target lives.
void KeepCasterFacingTarget(CProjectile& projectile);
// Whether the id is one of the party's.
bool IsPartyMember(int32_t id);
// Whether the source is a creature and a party member, read under a short
// hold: false when the source cannot be shared.
bool ReadSourceKind(int32_t sourceId, int32_t& isCreature, int32_t& isPartyMember);

// An effect read from a spell's ability, made this cast's: from the source
// standing at the point, at the target and its point, named after the spell.
void StampCastEffect(CGameEffect& effect, POINT sourceAt, int32_t sourceId, int32_t targetId, POINT targetPoint,
                     const CResourceName& spell);
// A stamped effect that targets the caster goes to the creature caster, who
// turns toward the point (a caster that is no creature drops it); any other
// rides the projectile.
void DeliverCastEffect(CProjectile& carrier, CGameEffect* effect, CGameSprite* caster, POINT targetPoint);

// The id an area's object list keeps in an entry.
inline int32_t IdOf(void* entry)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(entry));
}

// The object of the id under a short shared hold of the registry, given back
// on scope exit; null when the id cannot be shared.
class Held {
public:
    explicit Held(int32_t id);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    CGameObject* Get() const { return m_pObject; }
    // The held object when it is a creature, else null.
    CGameSprite* Creature() const;

private:
    int32_t m_id;
    CGameObject* m_pObject = nullptr;
};

// The child while its id still names it; forgotten (null) once it has gone,
// or when it never had an id (-1).
template <class T>
T* Live(T*& child, int32_t id)
{
    if (child == nullptr)
        return nullptr;
    Held held(id);
    if (id == -1 || held.Get() != child)
        child = nullptr;
    return child;
}

// Whether the id still names the object: a child that already removed
// itself is not touched.
bool StillThere(int32_t id, const CGameObject* pObject);

// The last frame of the cell's sequence, or stepped past it. A cell without
// frames counts as played, so that a missing cell cannot hold a sequence
// for ever.
using cellplayback::AtLastFrame;

} // namespace sequencesupport
