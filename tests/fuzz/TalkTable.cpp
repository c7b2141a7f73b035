// Talk tables: the program's open of a talk-table file through the platform's
// file layer and its fetches of texts and sounds.
#include "FuzzResources.h"

#include "resource/DkTlkTbl.h"
#include "util/ByteOrder.h"

#include "fixtures/TalkTableWriter.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A header that cannot be read or is not a talk table, and an entry
        // or text outside the file, end the program.
        fuzz::AllowDataAssertion("DkTlkTbl.cpp", "Talk table header could not be read");
        fuzz::AllowDataAssertion("DkTlkTbl.cpp", "Talk table signature is not TLK");
        fuzz::AllowDataAssertion("DkTlkTbl.cpp", "Invalid strref");
        fuzz::AllowDataAssertion("DkTlkTbl.cpp", "Strref");
        return true;
    }();
    (void)allowed;
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    bench.Folder().WriteFile("fuzz.tlk", fuzz::Bytes(data, size));
    // The entries the header announces, a few of them.
    const uint32_t count = size >= 14 ? platform::ReadLE32(data + 10) : 0;
    fuzz::RunInput([&] {
        CTalkTable table;
        if (!table.AddFile(".\\fuzz.tlk", 0, 0, TRUE))
            return;
        for (DWORD strRef = 0; strRef < std::min<uint32_t>(count, 6); ++strRef) {
            CTalkEntry entry;
            table.Fetch(strRef, entry);
            table.FetchSound(strRef, entry);
        }
        CTalkEntry none;
        table.Fetch(0xFFFFFFFFu, none);
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::TalkTableWriter plain;
    plain.AddEntry("Hello <CHARNAME>");
    plain.AddEntry("");
    plain.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, "VOICE01", 3, 4,
                   "With a sound");
    seeds.push_back(plain.Bytes());
    fixtures::TalkTableWriter one;
    one.AddEntry("One");
    seeds.push_back(one.Bytes());
}
