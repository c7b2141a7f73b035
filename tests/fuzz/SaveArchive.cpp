// Saved-game archives: the program's expansion of "VESHARN.SAV" in a save
// folder (files through the platform's file layer), record by record.
#include "FuzzResources.h"

#include "fixtures/SaveArchiveWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A packed stream that does not expand ends the program.
        fuzz::AllowDataAssertion("DkDimmSave.cpp", "Uncompress in load game failed");
        fuzz::AllowDataAssertion("DkDimmSave.cpp", "After expansion, uncompress in load game failed");
        return true;
    }();
    (void)allowed;
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    bench.Folder().WriteFile("temp/VESHARN.SAV", fuzz::Bytes(data, size));
    fuzz::RunInput([&] { bench.Dimm().ReadSaveArchive(".\\temp\\", ".\\save\\000000001-Fuzz\\"); });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::SaveArchiveWriter;
    seeds.push_back(SaveArchiveWriter().AddFile("AR0100.ARE", std::string(300, 'a')).AddFile("EMPTY.STO", "").Bytes());
    SaveArchiveWriter::Record shortRaw = SaveArchiveWriter::FileRecord("SHORT.ARE", std::string(100, 'b'));
    shortRaw.rawLength = 10;
    seeds.push_back(SaveArchiveWriter().Add(shortRaw).Bytes());
}
