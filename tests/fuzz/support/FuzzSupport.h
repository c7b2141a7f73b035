// What the fuzz targets share.
//
// A fuzz target, tests/fuzz/<Name>.cpp, feeds its input through the path the
// program uses (resources demanded through a real resource manager, files
// opened through the platform's file layer) and defines two things:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
//   void fuzz::MakeSeeds(fuzz::Seeds& seeds);   // made by the fixture writers
//
// The fuzz build links it with libFuzzer as build/fuzz/fuzz_<Name>; the test
// build links it with SeedMain.cpp, whose main runs every seed once as a
// plain test (so that the targets keep building).
//
// Failed checks. The assertion routine ends the program. Where a reader names
// that as the program's answer to bad data, the target allows the check with
// AllowDataAssertion and runs the reader inside RunInput: in the fuzz build
// such a check then ends the input there and is no crash. Any other check
// aborts, which the fuzzer reports as a crash with its stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

using Seeds = std::vector<std::string>;

// The target's seed corpus.
void MakeSeeds(Seeds& seeds);

// The input as a byte string.
inline std::string Bytes(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits an input into two files: the first two bytes (little-endian) give
// the first file's length, cut to what follows; the rest is the second.
std::pair<std::string, std::string> SplitTwo(const std::string& bytes);
// The reverse, for seeds.
std::string JoinTwo(const std::string& first, const std::string& second);

// Lets a failed check in the source file szFile (its base name) end the
// input: one whose message starts with szMessage, or, for a null szMessage,
// one without a message.
void AllowDataAssertion(const char* szFile, const char* szMessage);

// Thrown by the assertion hook of the fuzz build for an allowed check.
struct DataAssertion {};

// Runs body(); false when an allowed check ended it.
template <class TBody>
bool RunInput(TBody&& body)
{
    try {
        std::forward<TBody>(body)();
    } catch (const DataAssertion&) {
        return false;
    }
    return true;
}

} // namespace fuzz
