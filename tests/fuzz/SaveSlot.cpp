// The saved-game list's reading of one save folder: the folder-name rule on
// the name's bytes, and the game file's time, party offset, area and join
// time, read from the bytes alone and through a scan of the save root.
//
// Input: SplitTwo gives the folder name (the name rule sees its bytes as
// they are; the folder on disc gets them with '/' and NUL made '_') and the
// game file "VESHARN.GAM".
#include "FuzzResources.h"

#include "game/CVtxGame.h"
#include "menuscreens/CSaveGameSlot.h"

#include "fixtures/GameFileWriter.h"
#include "fixtures/SaveFolderWriter.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A name the file system takes as one folder.
std::string FolderName(const std::string& bytes)
{
    std::string name = bytes.substr(0, 200);
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "x" + name;
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    CKelvorDravek& app = bench.App();
    static std::unique_ptr<CVtxGame> s_game = std::make_unique<CVtxGame>();
    app.m_pVtxGame = s_game.get();

    const std::pair<std::string, std::string> input = fuzz::SplitTwo(fuzz::Bytes(data, size));
    const std::string& sName = input.first;
    const std::string& sGame = input.second;
    fuzz::RunInput([&] {
        int32_t nNumber = -1;
        const CString sFolder(sName.c_str());
        (void)CSaveGameSlot::GetDisplayName(sFolder, nNumber);
        (void)CSaveGameSlot::GetNumberText(sFolder);

        // The bytes in a buffer of exactly their size.
        const std::vector<BYTE> file(sGame.begin(), sGame.end());
        uint32_t nTime = 0;
        CResourceName cArea;
        CSaveGameSlot::ReadGameFile(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), nTime,
                                    cArea);

        fixtures::SaveFolderWriter save;
        save.gameFile = sGame;
        const std::string sRoot = bench.Folder() / "save";
        if (save.Write(sRoot, FolderName(sName))) {
            CSaveGameSlotList list;
            list.ScanAndShowLast();
            for (int32_t i = 0; i < list.GetSlotCount(); ++i)
                (void)list.GetSlot(i)->displayName.GetLength();
        }
        std::error_code ignored;
        std::filesystem::remove_all(sRoot, ignored);
    });
    app.m_pVtxGame = nullptr;
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::SaveFolderWriter::RawGame raw;
    raw.gameTime = 4000;
    raw.area = "AR0100";
    raw.joinTime = 1200;
    const std::string whole = fixtures::SaveFolderWriter::RawGameFile(raw);
    seeds.push_back(fuzz::JoinTwo("000000000-Auto-Save", whole));
    // Padded, and cut inside each field.
    raw.size = 4096;
    seeds.push_back(fuzz::JoinTwo("17-Night camp", fixtures::SaveFolderWriter::RawGameFile(raw)));
    for (size_t n : {size_t(0), size_t(0x0A), size_t(0x22), size_t(0x74), whole.size() - 2})
        seeds.push_back(fuzz::JoinTwo("0042-x-y", whole.substr(0, n)));
    // A party offset far past the end.
    raw.size = -1;
    raw.partyOffset = 0xFFFFFF10u;
    seeds.push_back(fuzz::JoinTwo("1234567890-Ten", fixtures::SaveFolderWriter::RawGameFile(raw)));

    // A whole game file of a party of one.
    fixtures::GameFileWriter game;
    game.gameTime = 900;
    game.visibleArea = "AR0100";
    game.party.push_back({});
    game.party.back().partyIndex = 0;
    seeds.push_back(fuzz::JoinTwo("Quick", fixtures::SaveFolderWriter::WholeGameFile(game, 300)));
    seeds.push_back(fuzz::JoinTwo("default", whole));
    seeds.push_back(fuzz::JoinTwo("a\\b", whole));
    seeds.push_back(fuzz::JoinTwo("-x", ""));
}
