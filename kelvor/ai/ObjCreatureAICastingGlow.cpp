// The start of a cast as the caster shows it: the glow of the spell's kind
// with its sound and the spell's casting effects; the spell's own casting
// sound; and whether a point lies within the range of the spell ability that
// fits the caster's level. Runs on the game tick.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

#include <cstring>

// Named rather than anonymous: the folder is compiled in unity batches.
namespace castingglow {

// The glow of one glow kind: the effect's second parameter, its duration,
// the glow resource and the sound played with it.
struct Glow {
    uint16_t kind;
    int32_t param2;
    int32_t duration;
    const char* resource;
    const char* sound;
};

constexpr uint16_t kOpcodeGlow = CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST;
// The glow effect's timing field.
constexpr uint16_t kGlowTiming = 4;

constexpr Glow kGlows[] = {
    {35, 0x331000, 3, "A001ABJN", "AURA01"}, {36, 0x331000, 3, "A002AALT", "AURA02"},
    {37, 0x331000, 0, "A008CNJR", "AURA07"}, {38, 0x331000, 3, "A004ENCH", "AURA04"},
    {39, 0x321000, 3, "A005LDIV", "AURA06"}, {40, 0x331000, 3, "A006ILLU", "AURA05"},
    {41, 0x321000, 3, "A003INTR", "AURA03"}, {42, 0x331000, 3, "A009NECR", "AURA08"},
    {43, 0x321000, 3, "A005LDIV", "AURA06"}, {44, 0x331000, 0, "A009SKIL", "AURA09"},
};

const Glow* FindGlow(uint16_t nKind)
{
    for (const Glow& glow : kGlows) {
        if (glow.kind == nKind)
            return &glow;
    }
    return nullptr;
}

// The sound-set entry the caster speaks when a cast starts.
constexpr uint8_t kSoundSetCasting = 11;
// The creature's sound channels for the glow and for the spell.
constexpr int kGlowChannel = 2;
constexpr int kSpellChannel = 3;

// Range of a spell ability record, in search-map cells.
constexpr uint32_t kAbilityRangeOffset = 14;

// Loads the named sound into one of the creature's sound objects and plays
// it at the creature. The object keeps a sound of the same name without
// asking for it again; an empty or unknown name leaves it without a sound.
void PlayInSoundObject(CGameSprite& self, CSoundObject& sound, int nChannel, const CResourceName& name)
{
    sound.SetChannel(nChannel, self.m_pArea);
    sound.SetResRef(name);
    sound.PlayAt(self.m_pos.x, self.m_pos.y, 0, FALSE);
}

} // namespace castingglow

namespace glow = castingglow;

void CGameSprite::StartCastingGlow(CSpell* spell, const BYTE* ability, const POINT& point, CGameObject* target)
{
    if (spell == nullptr || ability == nullptr)
        return;
    PlaySoundSetEntry(glow::kSoundSetCasting, 0, FALSE, FALSE, -1);

    CGameEffectRecord record;
    CResourceName sound;
    const glow::Glow* pGlow = glow::FindGlow(spell->GetCastingGraphics());
    if (pGlow != nullptr) {
        InitEffectRecord(record, glow::kOpcodeGlow, 0, pGlow->param2, glow::kGlowTiming, pGlow->duration);
        std::memcpy(record.resource, pGlow->resource, sizeof record.resource);
        sound = CResourceName(pGlow->sound);
    } else {
        // Any other kind: a plain opcode-0 record without a resource.
        InitEffectRecord(record, 0, 0, 0, 0, 0);
    }
    glow::PlayInSoundObject(*this, m_auraSound, glow::kGlowChannel, sound);

    const POINT none = {-1, -1};
    if (CGameEffect* pGlowEffect = CGameEffect::CreateEffect(record, point, m_id, none))
        AddEffect(pGlowEffect, 1, 1);

    CVtxGame* pGame = Game();
    const int32_t nTargetId = target != nullptr ? target->GetId() : -1;
    const uint16_t nCount = spell->GetCastingEffectCount();
    for (uint16_t n = 0; n < nCount; ++n) {
        CGameEffect* pEffect = spell->GetCastingEffect(n);
        if (pEffect == nullptr)
            continue;
        pEffect->source = m_pos;
        pEffect->targetPoint = m_pos;
        pEffect->sourceId = m_id;
        pEffect->targetId = nTargetId;
        pEffect->sourceResource = spell->m_name;
        switch (pEffect->target) {
        case 1:
            AddEffect(pEffect, 1, 1);
            break;
        case 2:
            PostGameMessage(new CMessageAddEffect(pEffect, m_id, nTargetId));
            break;
        case 3:
            for (int16_t i = 0; pGame != nullptr && i < pGame->m_partyCount; ++i) {
                const int32_t nMember = pGame->GetCharacterId(i);
                if (nMember != -1)
                    PostGameMessage(new CMessageAddEffect(pEffect->Copy(), m_id, nMember));
            }
            delete pEffect;
            break;
        case 4:
        case 5:
            if (m_pArea != nullptr)
                m_pArea->ApplyEffectToAll(pEffect, pEffect->target == 5);
            delete pEffect;
            break;
        default:
            delete pEffect;
            break;
        }
    }
}

void CGameSprite::PlayCastingSound(CSpell* spell, const BYTE* ability)
{
    if (spell == nullptr || ability == nullptr)
        return;
    const CResourceName name = spell->GetCastingSound();
    if (name.IsEmpty())
        return;
    glow::PlayInSoundObject(*this, m_castingSound, glow::kSpellChannel, name);
}

// The abilities are walked in order while the caster's level reaches their
// minimum; the last one reached gives the range. A range of r reaches the
// cells within r + 2 of the caster's cell.
int32_t CGameSprite::IsInSpellRange(CSpell* spell, const POINT& point)
{
    if (spell == nullptr)
        return 0;
    spell->Demand();
    const int32_t nLevel = GetCasterLevel(spell);
    const BYTE* pChosen = nullptr;
    const uint16_t nCount = spell->GetAbilityCount();
    for (uint16_t i = 0; i < nCount; ++i) {
        const BYTE* pAbility = spell->GetAbility(i);
        if (pAbility == nullptr || platform::ReadLE16(pAbility + CSpell::AbilityMinLevelOffset) > nLevel)
            break;
        pChosen = pAbility;
    }
    if (pChosen == nullptr) {
        spell->Release();
        return 0;
    }
    const int32_t dx = m_pos.x / 16 - point.x / 16;
    const int32_t dy = m_pos.y / 12 - point.y / 12;
    const int32_t nReach = platform::ReadLE16(pChosen + glow::kAbilityRangeOffset) + 2;
    const bool bInRange = dx * dx + dy * dy <= nReach * nReach;
    spell->Release();
    return bInRange ? 1 : 0;
}
