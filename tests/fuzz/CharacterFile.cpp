// Character files: the import's header and image checks, and the creature
// built from a file that passes them.
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"

#include "fixtures/CharacterFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // The animation types end the program on an animation id whose kind
        // or variant they do not know.
        fuzz::AllowDataAssertion("ObjAnimation", nullptr);
        return true;
    }();
    (void)allowed;
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    static CVtxGame game;
    bench.WithResource<CChrResource>(1016, fuzz::Bytes(data, size), [](CChrResource&) {
        const int32_t nId = game.ImportCharacter("FUZZ");
        CGameObject* pObject = nullptr;
        if (nId != -1 && game.m_objectRegistry.Delete(nId, 0, &pObject, INFINITE) == CGameObjectRegistry::kDone)
            delete pObject;
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::CharacterFileWriter writer;
    writer.spells[0] = "SPWI101";
    writer.itemSlots[2] = 18;
    seeds.push_back(writer.Bytes());
    writer.imageLength = 4;
    seeds.push_back(writer.Bytes());
}
