// The multiplayer settings record a host sends ("K","B", its three head bytes
// included), taken over by a client's settings.
#include "FuzzSupport.h"

#include "message/CMultiplayerSettings.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A record of another size, or an area name longer than a resource
        // name, ends the program.
        fuzz::AllowDataAssertion("CMultiplayerSettings.cpp", "CMultiplayerSettings::Unmarshal");
        fuzz::AllowDataAssertion("CMultiplayerSettings.cpp", nullptr);
        return true;
    }();
    (void)allowed;
    // Exactly the bytes given, so that the sanitizer sees a read past the end.
    std::unique_ptr<uint8_t[]> pCopy(new uint8_t[size + (size == 0 ? 1 : 0)]);
    std::copy(data, data + size, pCopy.get());
    CMultiplayerSettings settings;
    fuzz::RunInput([&] { settings.Unmarshal(pCopy.get(), static_cast<uint32_t>(size)); });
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
}
