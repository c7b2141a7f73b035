// The talk-table override: the program's open of an index file and a text
// file through the platform's file layer, fetches of what the index holds,
// and a replacement, a deletion and a save over the same files. The input is
// the two files (fuzz::SplitTwo).
#include "FuzzResources.h"

#include "resource/DkTlkTbl.h"
#include "resource/DkTlkTblOverride.h"

#include "fixtures/TalkOverrideWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A short or wrongly signed header, and entries the file does not hold.
        fuzz::AllowDataAssertion("DkTlkTblOverride.cpp", nullptr);
        fuzz::AllowDataAssertion("DkTlkTblOverride.cpp", "Corrupt Override file");
        return true;
    }();
    (void)allowed;
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    const auto files = fuzz::SplitTwo(fuzz::Bytes(data, size));
    bench.Folder().WriteFile("ovr.tlk", files.first);
    bench.Folder().WriteFile("ovr.txt", files.second);
    fuzz::RunInput([&] {
        CTalkOverride o;
        o.Open(".\\ovr.tlk", ".\\ovr.txt");
        if (!o.IsOpen())
            return;
        // The references of the first few slots that hold an entry.
        int fetched = 0;
        for (uint32_t slot = 0; slot < o.m_index.GetCapacity() && fetched < 4; ++slot) {
            const CTalkOverrideRecord* pRecord = o.m_index.m_slots[slot];
            if (pRecord == nullptr)
                continue;
            CTalkEntry entry;
            o.Fetch(pRecord->GetStrRef(), entry);
            ++fetched;
        }
        CTalkEntry entry;
        entry.m_text = CString('t', 600);
        o.Set(7, entry);
        o.Fetch(7, entry);
        o.Delete(7);
        o.Save();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::TalkOverrideWriter;
    TalkOverrideWriter w;
    w.AddEntry(5, "A replacement line");
    w.AddEntry(9, std::string(700, 'x'), "VOICE07", 1, 2);
    seeds.push_back(fuzz::JoinTwo(w.IndexBytes(), w.TextBytes()));
    TalkOverrideWriter free;
    const uint32_t b0 = TalkOverrideWriter::BlockPosition(0);
    free.AddBlock(0xFFFFFFFFu, "", 0xFFFFFFFFu);
    free.SetFreeHead(b0);
    free.AddRawEntry(3, TalkOverrideWriter::HasText, "", 0, 0, b0);
    seeds.push_back(fuzz::JoinTwo(free.IndexBytes(), free.TextBytes()));
}
