// Items in play: an item made from an item file demanded through the
// resource manager, its copy, and every field and ability it reads from the
// file. The first six bytes give the three usage counts; the rest is the file.
#include "FuzzResources.h"

#include "effect/CGameEffect.h"
#include "game/CItem.h"

#include "fixtures/GameFormatWriter.h"

#include <algorithm>

namespace {

void ReadEverything(CItem& item)
{
    uint16_t type = 0;
    uint32_t flags = 0, zero = 0, value = 0;
    item.GetInfo(type, flags, zero, value);
    item.GetItemType();
    item.GetItemFlags();
    item.GetUsability();
    item.GetBaseValue();
    item.GetMaxStackAmount();
    item.GetLoreValue();
    item.GetWeight();
    item.GetName();
    item.GetDescription();
    item.GetIcon();
    item.GetDescriptionIcon();
    item.GetUsedUpItem();
    item.GetGroundIcon();
    item.GetDefaultCharges();
    item.SetAppearance(item.GetAppearance());
    item.LoadSwingSounds();
    const int32_t abilities = std::min<int32_t>(item.GetAbilityCount(), 8);
    for (int32_t a = -1; a <= abilities; ++a) {
        item.GetAbility(a);
        item.GetUsageCount(a);
        item.GetMaxUsageCount(a);
        for (int32_t e = -1; e <= 4; ++e)
            delete item.GetAbilityEffect(a, e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // An item whose file cannot be loaded at all ends the program.
        fuzz::AllowDataAssertion("CItem.cpp", "CItem: item resource not loaded");
        return true;
    }();
    (void)allowed;
    if (size < 6)
        return 0;
    const auto count = [&](size_t i) { return static_cast<int16_t>(data[i] | (data[i + 1] << 8)); };
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    bench.WriteResource(CItem::ResourceType, fuzz::Bytes(data + 6, size - 6));
    // The bench's hold keeps the object that the item shares until it is
    // discarded, so that the next input reads its file again.
    CResource* pResource = bench.GetResource(CItem::ResourceType);
    if (pResource == nullptr)
        return 0;
    fuzz::RunInput([&] {
        CItem item(CResourceName("FUZZ"), count(0), count(2), count(4), 0, 0);
        ReadEverything(item);
        CItem copy(item);
        ReadEverything(copy);
    });
    bench.Discard(pResource);
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::AbilityFileWriter;
    const std::string counts("\x01\x00\x02\x00\x00\x00", 6);
    seeds.push_back(counts + AbilityFileWriter::Item()
                                 .SetHeader16(28, 16)
                                 .SetHeader16(56, 1)
                                 .SetHeaderName(58, "ISWORD")
                                 .AddAbility(2, 0)
                                 .AddAbility(1, 2)
                                 .AddEffects(3)
                                 .Bytes());
    seeds.push_back(counts + AbilityFileWriter::Item().SetHeader16(28, 9).SetHeader16(56, 20).Bytes());
}
