// Helpers the spell visual tests share: an id in an object list, the
// registered objects of a class,
// seeds for chosen first rolls, a short wave sound, a spell of glows, effects
// of an opcode in a list, the add-effect and trigger messages queued by
// target, a creature's stored fields and the party, and a fixture on the
// projectile scene with the world screen, the spell-visual mode, the area's
// objects by class, the sound mixer and its voices, the pointer and the sight range.
#pragma once

#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "dsound/Mixer.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"
#include "ui/VtxCursor.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace visualtest {

// Whether the id is among those the list keeps (an area's object list).
inline bool InList(CPtrList& list, int32_t id)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        if (static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetNext(pos))) == id)
            return true;
    return false;
}

// A projectile of the type from the factory, owned by the test.
using Owned = std::unique_ptr<CProjectile>;

inline Owned Make(uint16_t type, CGameObject* source = nullptr, int16_t value = 1)
{
    return Owned(CProjectile::CreateProjectile(type, source, value, nullptr));
}

// A projectile of the type from the factory as the class expected, or null
// (a failure) when the factory built something else, which is then deleted.
template <class T>
T* MadeAs(uint16_t type, CGameObject* source, int16_t value)
{
    CProjectile* pMade = CProjectile::CreateProjectile(type, source, value, nullptr);
    auto* pT = dynamic_cast<T*>(pMade);
    EXPECT_NE(pT, nullptr);
    if (pT == nullptr)
        delete pMade;
    return pT;
}

// Every registered object of the class, in slot order.
template <class T>
std::vector<T*> RegisteredOf(CGameObjectRegistry& registry)
{
    std::vector<T*> found;
    for (int i = 0; i <= registry.m_highestIndex; ++i) {
        const CGameObjectRegistry::CEntry& entry = registry.m_entries[i];
        if (entry.m_check != -1)
            if (T* pObject = dynamic_cast<T*>(entry.m_object))
                found.push_back(pObject);
    }
    return found;
}

// The registered spell visual cells showing the cell, in slot order.
inline std::vector<CSpellVisualCell*> CellsNamed(CGameObjectRegistry& registry, const char* name)
{
    std::vector<CSpellVisualCell*> found;
    for (CSpellVisualCell* pCell : RegisteredOf<CSpellVisualCell>(registry))
        if (pCell->m_cell == CResourceName(name))
            found.push_back(pCell);
    return found;
}

// A seed whose first rand() % range is the value asked for.
inline unsigned SeedFor(int range, int value)
{
    for (unsigned seed = 1;; ++seed) {
        crt::srand(seed);
        if (crt::rand() % range == value)
            return seed;
    }
}

// A seed whose first attack roll (rand() % 20 + 1) is the one asked for.
inline unsigned SeedForRoll(int roll)
{
    return SeedFor(20, roll - 1);
}

// A short mono 16-bit sound at 22050 Hz.
inline std::string Wave()
{
    return fixtures::RiffWaveWriter()
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
        .AddChunk("data", std::string(2000, '\x11'))
        .Bytes();
}

// A spell of the type with one ability per minimum level m, each with three
// glows: param1 10m on the target (timed, 60), 10m + 1 on the caster (timed,
// dispellable) and 10m + 2 on the target (permanent).
template <size_t N>
std::string GlowSpell(uint16_t spellType, const uint16_t (&levels)[N])
{
    fixtures::AbilityFileWriter writer = fixtures::AbilityFileWriter::Spell();
    fixtures::AbilityFileWriter::SpellHeader header;
    header.spellType = spellType;
    writer.SetSpellHeader(header);
    uint16_t first = 0;
    for (uint16_t minLevel : levels) {
        fixtures::AbilityFileWriter::SpellAbility ability;
        ability.minLevel = minLevel;
        ability.effectCount = 3;
        ability.firstEffect = first;
        writer.AddSpellAbility(ability);
        first = static_cast<uint16_t>(first + 3);
    }
    for (uint16_t minLevel : levels) {
        const int32_t base = 10 * minLevel;
        fixtures::AbilityFileWriter::EffectRecord effect;
        effect.opcode = CGameEffect::OPCODE_COLORGLOW_SOLID;
        effect.target = 2;
        effect.param1 = base;
        effect.timing = CGameEffect::TIMING_DURATION;
        effect.duration = 60;
        writer.AddEffectRecord(effect);
        effect.target = 1;
        effect.param1 = base + 1;
        effect.timing = CGameEffect::TIMING_DURATION | CGameEffect::TIMING_DISPELLABLE;
        writer.AddEffectRecord(effect);
        effect.target = 2;
        effect.param1 = base + 2;
        effect.timing = CGameEffect::TIMING_PERMANENT;
        writer.AddEffectRecord(effect);
    }
    return writer.Bytes();
}

// The effects of the opcode in the list, in list order.
inline std::vector<CGameEffect*> OfOpcode(const CEffectList& effects, uint16_t opcode)
{
    std::vector<CGameEffect*> found;
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;) {
        CGameEffect* pEffect = effects.GetNext(pos);
        if (pEffect->opcode == opcode)
            found.push_back(pEffect);
    }
    return found;
}

inline int CountOf(const CEffectList& effects, uint16_t opcode)
{
    return static_cast<int>(OfOpcode(effects, opcode).size());
}

// The first parameters of the list's effects, in list order.
inline std::vector<int32_t> Params(const CEffectList& effects)
{
    std::vector<int32_t> params;
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;)
        params.push_back(effects.GetNext(pos)->param1);
    return params;
}

// The add-effect and add-trigger messages waiting in the queue, by target.
struct Messages {
    std::map<int32_t, std::vector<CGameEffect*>> effects;   // by target id
    std::map<int32_t, std::vector<int16_t>> triggers;        // trigger ids by target id
};

inline Messages QueuedMessages(CMessageQueue& queue)
{
    Messages found;
    for (POSITION pos = queue.m_list.GetHeadPosition(); pos != nullptr;) {
        auto* pMessage = static_cast<CMessage*>(queue.m_list.GetNext(pos));
        if (auto* pEffect = dynamic_cast<CMessageAddEffect*>(pMessage))
            found.effects[pEffect->m_targetId].push_back(pEffect->m_pEffect);
        else if (auto* pTrigger = dynamic_cast<CMessageAddTrigger*>(pMessage))
            found.triggers[pMessage->m_targetId].push_back(pTrigger->m_trigger.m_id);
    }
    return found;
}

// The creature's stored (not derived) state flags.
inline uint8_t* StoredStateFlags(CGameSprite& creature)
{
    return creature.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET);
}

inline void SetStoredStateFlags(CGameSprite& creature, uint32_t flags)
{
    platform::WriteLE32(StoredStateFlags(creature), flags);
}

// The creature's stored (not derived) hit points.
inline void SetHitPoints(CGameSprite& creature, int16_t points)
{
    platform::WriteLE16(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                        static_cast<uint16_t>(points));
}

// The creature counts as dead from now on (its derived state).
inline void Kill(CGameSprite& creature)
{
    creature.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
}

// The creature's class in its selectors.
inline void SetClass(CGameSprite& creature, uint8_t cls)
{
    CAIObjectType selector = creature.GetAIType();
    selector.m_class = cls;
    creature.SetSelectors(selector, TRUE, TRUE);
}

// A single-class creature of the class and (first) level.
inline void SetClassLevel(CGameSprite& creature, uint8_t cls, uint8_t level)
{
    SetClass(creature, cls);
    creature.GetDerivedStats().m_level1 = level;
}

// The creature becomes the party's next member.
inline void JoinParty(CVtxGame& game, CGameSprite& creature)
{
    game.m_partyIds[game.m_partyCount++] = creature.GetId();
}

// The projectile scene with what the spell visual tests look at.
class VisualTest : public ProjectileTest {
protected:
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }
    CSpellVisualMode& Mode() { return *g_pSpellVisualMode; }

    // Every registered object of the class, in slot order.
    template <class T>
    std::vector<T*> All()
    {
        return RegisteredOf<T>(Registry());
    }
    // The area's objects of the class, its lists refreshed first.
    template <class T>
    std::vector<T*> Found()
    {
        m_pArea->RefreshObjectLists();
        std::vector<T*> found;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pT = dynamic_cast<T*>(pObject))
                found.push_back(pT);
        return found;
    }
    // The fizzles shown in the area.
    int Fizzles()
    {
        m_pArea->RefreshObjectLists();
        int count = 0;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pCell = dynamic_cast<CSpellVisualCell*>(pProjectile))
                count += pCell->m_cell == CResourceName("SE10FIZZ") ? 1 : 0;
        return count;
    }

    // The shakes leave the area and the flashes end.
    void ClearScreenObjects()
    {
        for (CGameScreenShake* pShake : Found<CGameScreenShake>())
            pShake->RemoveFromArea();
        for (CGameScreenFlash* pFlash : Found<CGameScreenFlash>()) {
            pFlash->drawn = 1;
            pFlash->Update();
        }
        m_pArea->RefreshObjectLists();
    }

    // Updates the object until it is gone, at most `most` passes; the passes
    // run.
    int RunOut(CProjectile& visual, int most = 400)
    {
        const int32_t id = visual.GetId();
        int passes = 0;
        while (Registered(id) && passes < most) {
            visual.Update();
            ++passes;
        }
        return passes;
    }

    // The sounds play and, with the mixer's callback held, keep playing
    // until stopped; heard from the point.
    void StartMixer(POINT listen)
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        m_app->m_audioMixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(m_app->m_audioMixer.IsAvailable());
        m_app->m_audioMixer.SetListenPosition(listen.x, listen.y, 0);
        m_app->m_audioMixer.SetCurrentArea(m_pArea);
    }
    // The voices the mixer plays on the channel.
    std::set<CSoundVoice*> VoicesOnChannel(int32_t channel)
    {
        std::set<CSoundVoice*> voices;
        for (POSITION pos = m_app->m_audioMixer.m_playing.GetHeadPosition(); pos != nullptr;) {
            auto* pVoice = static_cast<CSoundVoice*>(m_app->m_audioMixer.m_playing.GetNext(pos));
            if (pVoice->m_channel == channel)
                voices.insert(pVoice);
        }
        return voices;
    }
    void StopMixer()
    {
        if (m_mixerStarted) {
            m_app->m_audioMixer.ShutDown();
            platform::HoldAudioCallback(false);
            m_mixerStarted = false;
        }
    }

    // The pointer shows; one is made for the test when there is none.
    void ShowPointer()
    {
        if (m_app->m_pVtxCursor == nullptr) {
            m_app->m_pVtxCursor = new CVtxCursor;
            m_ownCursor = true;
        }
        m_app->m_pVtxCursor->m_bLoaded = TRUE;
    }
    // Deletes the pointer made for the test, if one was.
    void DropOwnPointer()
    {
        if (m_ownCursor) {
            delete m_app->m_pVtxCursor;
            m_app->m_pVtxCursor = nullptr;
            m_ownCursor = false;
        }
    }
    bool PointerShown() { return m_app->m_pVtxCursor->m_bLoaded != 0; }

    // The area's sight range, three quarters of it vertically, in force.
    void SetSight(int16_t range)
    {
        m_pArea->visibility.sightRange = range;
        m_pArea->visibility.sightRangeVertical = static_cast<int16_t>(range * 3 / 4);
        m_pArea->visibility.BuildRangeTables();
    }

    bool m_mixerStarted = false;
    bool m_ownCursor = false;
};

} // namespace visualtest
