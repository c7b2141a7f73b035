// Creature resources (type 1009): the resource's signature check, then the
// whole creature file read through the creation function (every table
// checked against the data), registered, written back and deleted.
#include "FuzzResources.h"
#include "FuzzSupport.h"

#include "app/KvResTypes.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "video/DkVidImage.h"

#include "fixtures/CreatureWriter.h"

#include <memory>

namespace {

// The first draw of an attached visual hands its flags to the cell draw,
// which refuses translucent and lightened together: no visual read from a
// file may ask for both.
void CheckAttachedVisuals(CGameSprite& creature)
{
    for (int32_t i = 0; i < creature.m_attachedEffectCount; ++i) {
        const uint32_t nFlags = creature.m_attachedEffects[i]->GetDrawFlags();
        DK_ASSERT_MSG((nFlags & CellFlagTranslucent) == 0 || (nFlags & CellFlagLighten) == 0,
                      "attached visual drawn translucent and lightened");
    }
}

// Builds the creature; one that is built is written back (both ways) and
// taken out of the registry again.
void BuildCreature(CVtxGame& game, const BYTE* pData, uint32_t nSize)
{
    CGameSprite* pCreature = CGameSprite::Create(pData, nSize);
    if (pCreature == nullptr)
        return;
    CheckAttachedVisuals(*pCreature);
    BYTE* pOut = nullptr;
    uint32_t nOut = 0;
    int16_t nFacing = 0;
    pCreature->WriteCreatureResource(&pOut, &nOut, &nFacing, TRUE);
    delete[] pOut;
    CGameObject* pObject = nullptr;
    if (game.m_objectRegistry.Delete(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
        CGameObjectRegistry::kDone)
        delete pObject;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // The item rules end the program on an item name or type they cannot
        // take (a random-treasure name without its level, an item type that
        // cannot be worn, a weapon without its selected ability).
        fuzz::AllowDataAssertion("CItem.cpp", "CItem: placeholder with an invalid level");
        fuzz::AllowDataAssertion("CItem.cpp", "CItem: item type that cannot be equipped");
        fuzz::AllowDataAssertion("CItem.cpp", "CItem: weapon without its selected ability");
        // The animation types end the program on an animation id whose kind
        // or variant they do not know.
        fuzz::AllowDataAssertion("ObjAnimation", nullptr);
        return true;
    }();
    (void)allowed;
    static CVtxGame game;
    fuzz::ResourceBench::Get().WithResource<CCreResource>(1009, fuzz::Bytes(data, size), [](CCreResource& res) {
        const BYTE* pData = static_cast<const BYTE*>(res.Demand());
        if (pData != nullptr)
            BuildCreature(game, pData, res.GetSize());
        res.Release();
    });
    // The creation function reads the bytes as they are, too (a copy of
    // exactly their size, so that reading past the end is seen).
    std::unique_ptr<BYTE[]> pCopy(new BYTE[size]);
    std::copy(data, data + size, pCopy.get());
    fuzz::RunInput([&] { BuildCreature(game, pCopy.get(), static_cast<uint32_t>(size)); });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::CreatureWriter minimal;
    seeds.push_back(minimal.Bytes());
    const std::string full = fixtures::CreatureWriter::WriteFullCreature();
    seeds.push_back(full);
    seeds.push_back(full.substr(0, full.size() - 30));
    seeds.push_back(minimal.Bytes().substr(0, 0x30));
    // An attached visual whose draw flags ask for translucent (0x02) and
    // lightened (0x08) together: one byte of a party creature's file.
    fixtures::CreatureWriter both = fixtures::CreatureWriter::FullCreature();
    both.visuals[0] = fixtures::CreatureWriter::VisualRecord("VISONE", 0x0A, 1, 1, 3, 0, 450, 5, 9, 0xFFFFFF, 2, 30);
    seeds.push_back(both.Bytes());
}
