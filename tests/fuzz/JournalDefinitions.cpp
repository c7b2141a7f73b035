// The journal's definition files: the first byte picks the file, the rest
// is its text, written into the working folder and read through the
// reader the journal screen uses at game start, with its clamps: 0
// "QUESTS.INI" (CQuestEntry::ReadDefinitions), 1 "BEAST.INI"
// (CBeastEntry::ReadDefinitions), 2 "autonote.ini" (the area map's
// automatic notes of one area, CVtxScreenMap::ReadAutoNotes).
#include "FuzzResources.h"

#include "gamescreens/VtxScreenJournal.h"
#include "gamescreens/VtxScreenMap.h"
#include "resource/DkTlkTbl.h"

#include "fixtures/IniWriter.h"
#include "fixtures/JournalLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"

#include <array>
#include <string>
#include <vector>

namespace {

// Splits an input into a selector byte and a text, writes the text to disk under one of three
// fixed names and has the program's own parser read it back. The Read functions differ in the file
// name and in where the parsed entries go; the entries are not looked at afterwards. A small talk
// table is installed before the first read, once per process, and later inputs share it. The seeds
// put the same selector byte in front of their texts.
enum : uint8_t { QuestsFile = 0, BeastFile = 1, NotesFile = 2, FileCount = 3 };

void ReadQuests(const fuzz::ResourceBench& bench, const std::string& text)
{
    bench.Folder().WriteFile("QUESTS.INI", text);
    fuzz::RunInput([] {
        std::vector<CQuestEntry> quests;
        CQuestEntry::ReadDefinitions(CVtxScreenJournal::GetDefinitionPath("QUESTS.INI"), quests);
    });
}

void ReadBeasts(const fuzz::ResourceBench& bench, const std::string& text)
{
    bench.Folder().WriteFile("BEAST.INI", text);
    fuzz::RunInput([] {
        // Being static, one array serves all inputs, and what an earlier input left in it is still
        // there when the reader starts. The quests get a new, empty vector each time.
        static std::array<CBeastEntry, CBeastEntry::kMaxBeasts> entries;
        CBeastEntry::ReadDefinitions(CVtxScreenJournal::GetDefinitionPath("BEAST.INI"), entries);
    });
}

void ReadNotes(const fuzz::ResourceBench& bench, const std::string& text)
{
    bench.Folder().WriteFile("autonote.ini", text);
    fuzz::RunInput([] {
        static CMapNote notes[CVtxScreenMap::kMaxNotes];
        CVtxScreenMap::ReadAutoNotes(CVtxScreenMap::GetAutoNoteFileName(), "AR0100", notes, CVtxScreenMap::kMaxNotes);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    // The initialiser of a static runs once, on the first non-empty input, so the talk file is
    // written and added a single time.
    static const bool installed = [&bench] {
        // The notes fetch their texts as they are read: a reference into a
        // talk file that is not open stops the talk table.
        fuzz::AllowDataAssertion("DkTlkTbl.cpp", nullptr);
        fixtures::TalkTableWriter lines;
        for (int n = 0; n < 8; ++n)
            lines.AddEntry("note " + std::to_string(n));
        bench.Folder().WriteFile("dialog.tlk", lines.Bytes());
        bench.App().m_cTlkTable.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE);
        return true;
    }();
    (void)installed;
    // Size is at least 1 here, so size - 1 cannot wrap; a lone selector byte gives an empty file.
    const std::string text = fuzz::Bytes(data + 1, size - 1);
    // No first byte is refused: 5 % 3 is 2, which falls to the default, the notes.
    switch (data[0] % FileCount) {
    case QuestsFile: ReadQuests(bench, text); break;
    case BeastFile: ReadBeasts(bench, text); break;
    default: ReadNotes(bench, text); break;
    }
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::QuestDesc quest;
    quest.title = 1;
    quest.descAssigned = 2;
    quest.descCompleted = {3, 4};
    quest.assigned = {{"FOUND_IDOL", "gt", 7}, {"OTHER", "xx", -1, "AR0100"}};
    quest.endings = {{{"FOUND_IDOL", "EQ", 8}}, {{"SOLD", "ne", 0}, {"", "", 2, ""}}};
    // QuestsFile is 0, and a zero byte in a plain literal would end the string, so the selector is
    // built with an explicit length.
    seeds.push_back(std::string(1, char(QuestsFile)) + fixtures::QuestsIni({quest, fixtures::QuestDesc()}));
    // Counts with nothing behind them: 4000 quests are announced, but only section 0 exists, and
    // it lists no check or ending.
    seeds.push_back(std::string(1, char(QuestsFile)) + fixtures::IniWriter()
                                                        .Section("init").Set("questcount", 4000)
                                                        .Section("0").Set("assignedChecks", 99)
                                                        .Set("possibleEndings", -2).Set("completeChecksE", 50)
                                                        .Text());

    fixtures::BeastDesc beast;
    beast.name = 5;
    beast.desc = {6, 7, 8};
    beast.imageKnown = "averylongimagename";
    beast.imageUnknown = "UNKNOWN";
    beast.cls = 70000;
    beast.global = "LORE";
    beast.killvar = "KILLS";
    seeds.push_back(std::string(1, char(BeastFile)) + fixtures::BeastIni({beast, fixtures::BeastDesc()}));
    seeds.push_back(std::string(1, char(BeastFile)) +
                    fixtures::IniWriter().Section("init").Set("beastcount", 999).Text());
    seeds.push_back(std::string(1, char(NotesFile)) +
                    fixtures::IniWriter().Section("AR0100").Set("count", 1).Set("xPos1", 10).Text());
    seeds.push_back(std::string(1, char(NotesFile)) + fixtures::IniWriter()
                                                       .Section("AR0100").Set("count", 900)
                                                       .Set("xPos1", -4).Set("yPos1", 99999).Set("text1", -1)
                                                       .Set("xPos2", 30).Set("yPos2", 12).Set("text2", 4)
                                                       .Text());
}
