// The multiplayer settings record a host sends ("K","B", its three head bytes
// included), taken over by a client's settings. A record of another size, or
// with an area name longer than a resource name, is refused, and leaves the
// settings as they were.
#include "FuzzSupport.h"

#include "frame/DkAssert.h"
#include "message/CMultiplayerSettings.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the bytes given, so that the sanitizer sees a read past the end.
    std::unique_ptr<uint8_t[]> pCopy(new uint8_t[size + (size == 0 ? 1 : 0)]);
    std::copy(data, data + size, pCopy.get());
    CMultiplayerSettings settings;
    if (!settings.Unmarshal(pCopy.get(), static_cast<uint32_t>(size)))
        DK_ASSERT(settings.areaName.IsEmpty() && settings.importCharacters == 7);
    uint8_t* pRecord = nullptr;
    uint32_t nSize = 0;
    settings.Marshal(&pRecord, &nSize);
    delete[] pRecord;
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    CMultiplayerSettings settings;
    settings.areaName = "AR0100";
    settings.areaX = 120;
    settings.characterStatus[2] = 1;
    uint8_t* pRecord = nullptr;
    uint32_t nSize = 0;
    settings.Marshal(&pRecord, &nSize);
    std::string message = "\xFF" "KB";
    message.append(reinterpret_cast<const char*>(pRecord), nSize);
    delete[] pRecord;
    seeds.push_back(message);
    // Every character slot cleared, and a slot no longer held by everyone.
    message[3 + 130] = 1;
    message[3 + 137 + 2] = 0;
    seeds.push_back(message);
    // An area name length past a resource name's eight characters, and a
    // record one byte short.
    std::string longName = seeds.front();
    longName[3 + 190] = 9;
    seeds.push_back(longName);
    seeds.push_back(seeds.front().substr(0, seeds.front().size() - 1));
}
