// The visual-effect test file (a private-profile text): every section the
// world screen's debug tool can name read from it, valid or not.
#include "FuzzSupport.h"

#include "worldscreen/ZvVtxScreenWorldEffectTest.h"

#include "fixtures/IniWriter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace worldeffectfuzz {

// One file per process, rewritten for each input.
const std::string& FilePath()
{
    // The process id in the name keeps fuzz processes running side by side from overwriting each
    // other's input. The path is built once, so each input reuses the same file.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("worldeffect-fuzz-" + std::to_string(getpid()) + ".txt"))
            .string();
    return path;
}

} // namespace worldeffectfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = worldeffectfuzz::FilePath();
    {
        // The inner scope closes the stream, and so flushes it, before ReadSettings opens the file
        // by its path; without it the read could miss buffered bytes. Truncating drops the tail of
        // a longer earlier input, and binary mode keeps the bytes as they are.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << fuzz::Bytes(data, size);
    }
    fuzz::RunInput([&path] {
        // The seeds name sections 1 to 6, so -1, 0 and 7 to 10 ask for sections they lack.
        // Settings is made anew each round, so no value carries over from the section before.
        for (int32_t number = -1; number <= 10; ++number) {
            worldeffecttest::Settings settings;
            worldeffecttest::ReadSettings(path.c_str(), number, settings);
        }
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(fixtures::IniWriter()
                        .Section("TEST1")
                        .Set("Render Type", "S")
                        .Set("Location", "M")
                        .Set("Loop", "Y")
                        .Set("Attachment", "U")
                        .Section("TEST2")
                        .Set("Render Type", "t")
                        .Set("Location", "B")
                        .Set("Loop", "4")
                        .Set("Attachment", "A")
                        .Set("Translucency Value", 128)
                        .Set("Clip", "Y")
                        .Set("Sequence", 3)
                        .Text());
    // A section with a single key, then one with an overlong value and the smallest 32-bit integer
    // as its number.
    seeds.push_back(fixtures::IniWriter()
                        .Section("TEST3")
                        .Set("Render Type", "B")
                        .Section("TEST4")
                        .Set("Render Type", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS")
                        .Set("Attachment", "U")
                        .Set("Sequence", "-2147483648")
                        .Text());
    // Broken syntax: a header without its closing bracket, a value without a key and a key without
    // an equals sign.
    seeds.push_back("[TEST5\nRender Type=T\n[TEST6]\n=U\nLoop\n");
}
