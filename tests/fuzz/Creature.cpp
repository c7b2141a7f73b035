// Creature resources (type 1009): the resource's signature check, then the
// creature built from the data (for now its base block).
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "creature/ObjCreature.h"

#include "fixtures/CreatureWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CCreResource>(1009, fuzz::Bytes(data, size), [](CCreResource& res) {
        const BYTE* pData = static_cast<const BYTE*>(res.Demand());
        if (pData != nullptr) {
            CGameSprite sprite(pData, res.GetSize());
            (void)sprite.m_baseStats[0x2E - CGameSprite::BASE_STATS_OFFSET];
        }
        res.Release();
    });
    // The constructor reads the bytes as they are, too.
    CGameSprite direct(data, static_cast<uint32_t>(size));
    (void)direct.m_baseStats[0];
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::CreatureWriter w;
    w.colours[2] = 10;
    seeds.push_back(w.Bytes());
    seeds.push_back(w.Bytes().substr(0, 0x30));
    seeds.push_back("CRE V1.2");
}
