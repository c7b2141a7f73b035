// Items and spells (resource types 1005 and 1006, one reader): the parse and
// the ability and effect accessors of a file demanded through the resource
// manager. The first byte picks the type; the rest is the file.
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "effect/CGameEffect.h"
#include "game/CSpell.h"

#include "fixtures/GameFormatWriter.h"

#include <algorithm>

namespace {

// The header's own effects: equipping effects of an item, casting effects of
// a spell.
void HeaderEffects(CItmResource& itm)
{
    const int32_t n = std::min<int32_t>(itm.GetEquipEffectCount(), 16);
    for (int32_t e = -1; e <= n; ++e)
        itm.GetEquipEffect(e);
}
void HeaderEffects(CSplResource& spl)
{
    const int32_t n = std::min<int32_t>(spl.GetCastingEffectCount(), 16);
    for (int32_t e = -1; e <= n; ++e)
        spl.GetCastingEffect(e);
}

template <class TResource>
void Walk(TResource& res)
{
    if (res.Demand() == nullptr)
        return;
    HeaderEffects(res);
    const int32_t abilities = std::min<int32_t>(res.GetAbilityCount(), 16);
    for (int32_t a = -1; a <= abilities; ++a) {
        res.GetAbility(a);
        const int32_t effects = std::min<int32_t>(res.GetAbilityEffectCount(a), 16);
        for (int32_t b = -1; b <= effects; ++b)
            res.GetAbilityEffect(a, b);
    }
    res.Release();
}

// The game's spell handle over the same file: every field and effect.
void WalkSpell()
{
    CSpell spell(CResourceName("FUZZ"));
    spell.GetLevel();
    spell.GetName();
    spell.GetDescription();
    spell.GetSpellType();
    spell.GetUsabilityFlags();
    spell.GetCastingGraphics();
    spell.GetCastingSound();
    spell.GetExtraName();
    CResourceName icon;
    spell.GetIcon(icon);
    const int32_t casting = std::min<int32_t>(spell.GetCastingEffectCount(), 16);
    for (int32_t e = -1; e <= casting; ++e)
        delete spell.GetCastingEffect(e);
    const int32_t abilities = std::min<int32_t>(spell.GetAbilityCount(), 16);
    for (int32_t a = -1; a <= abilities; ++a) {
        spell.GetAbility(a);
        for (int32_t b = -1; b <= 16; ++b)
            delete spell.GetAbilityEffect(a, b);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string file = fuzz::Bytes(data + 1, size - 1);
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    if (data[0] & 1)
        bench.WithResource<CSplResource>(1006, file, [](CSplResource& spl) {
            Walk(spl);
            WalkSpell();
        });
    else
        bench.WithResource<CItmResource>(1005, file, [](CItmResource& itm) { Walk(itm); });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::AbilityFileWriter;
    seeds.push_back("\x00" + AbilityFileWriter::Item().SetHeaderEffectCount(1).AddAbility(2, 1).AddEffects(3).Bytes());
    seeds.push_back("\x01" + AbilityFileWriter::Spell().AddAbility(1, 0, 7).AddAbility(0, 1).AddEffects(1).Bytes());
}
