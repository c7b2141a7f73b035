#include "FuzzSupport.h"

#include "frame/DkAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

struct Allowed {
    std::string file;
    bool anyMessageless;
    std::string message;
};

std::vector<Allowed>& AllowedChecks()
{
    static std::vector<Allowed> allowed;
    return allowed;
}

#ifdef VESHARN_FUZZ
const char* BaseName(const char* szPath)
{
    const char* slash = std::strrchr(szPath, '/');
    return slash != nullptr ? slash + 1 : szPath;
}

bool IsAllowed(const char* szFile, const char* szMessage)
{
    const char* base = BaseName(szFile != nullptr ? szFile : "");
    for (const Allowed& a : AllowedChecks()) {
        if (a.file != base)
            continue;
        if (a.anyMessageless ? szMessage == nullptr
                             : szMessage != nullptr && std::strncmp(szMessage, a.message.c_str(), a.message.size()) == 0)
            return true;
    }
    return false;
}

// Sees every failed check first: an allowed one ends the input; any other
// aborts here, so that the fuzzer reports it with the stack that led to it.
void OnAssertion(int nLine, LPCSTR szFile, LPCSTR szMessage)
{
    if (IsAllowed(szFile, szMessage))
        throw DataAssertion{};
    std::fprintf(stderr, "%s\n", static_cast<LPCSTR>(FormatAssertionText(nLine, szFile, szMessage)));
    std::abort();
}

// Writes the seed corpus into the folder the variable names, for make fuzz.
void WriteSeeds(const char* szFolder)
{
    Seeds seeds;
    MakeSeeds(seeds);
    std::filesystem::create_directories(szFolder);
    for (size_t i = 0; i < seeds.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/seed-%03zu", i);
        std::ofstream out(std::string(szFolder) + name, std::ios::binary | std::ios::trunc);
        out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
}
#endif

} // namespace

std::pair<std::string, std::string> SplitTwo(const std::string& bytes)
{
    if (bytes.size() < 2)
        return {std::string(), bytes};
    const size_t wanted = static_cast<uint8_t>(bytes[0]) | (static_cast<size_t>(static_cast<uint8_t>(bytes[1])) << 8);
    const size_t first = std::min(wanted, bytes.size() - 2);
    return {bytes.substr(2, first), bytes.substr(2 + first)};
}

std::string JoinTwo(const std::string& first, const std::string& second)
{
    std::string out;
    out.push_back(static_cast<char>(first.size() & 0xFF));
    out.push_back(static_cast<char>((first.size() >> 8) & 0xFF));
    return out + first + second;
}

void AllowDataAssertion(const char* szFile, const char* szMessage)
{
    AllowedChecks().push_back({szFile, szMessage == nullptr, szMessage != nullptr ? szMessage : ""});
}

} // namespace fuzz

#ifdef VESHARN_FUZZ
// libFuzzer calls this once before the first input. With
// VESHARN_FUZZ_WRITE_SEEDS set it writes the seed corpus there and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("VESHARN_FUZZ_WRITE_SEEDS")) {
        fuzz::WriteSeeds(folder);
        std::exit(0);
    }
    SetAssertionHook(&fuzz::OnAssertion);
    return 0;
}
#endif
