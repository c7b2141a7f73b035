// Typed TCP/IP addresses: the connection screen's address check over any
// text (the address entry also reads it back from the settings file). Where
// every number of the text is short enough for the formatted scan
// "%d.%d.%d.%d%n" to have a defined answer, the check must give the scan's
// answer; a longer number must never make the text valid.
#include "FuzzSupport.h"

#include "menuscreens/VtxScreenConnection.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// No run of digits longer than nine, so "%d" cannot overflow.
bool ipaddressfuzz_ShortNumbers(const std::string& text)
{
    size_t run = 0;
    for (char c : text) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > 9)
            return false;
    }
    return true;
}

bool ipaddressfuzz_Scan(const std::string& text)
{
    int a = 0, b = 0, c = 0, d = 0, n = -1;
    if (std::sscanf(text.c_str(), "%d.%d.%d.%d%n", &a, &b, &c, &d, &n) != 4)
        return false;
    if (n < 0 || static_cast<size_t>(n) != text.size())
        return false;
    for (int v : {a, b, c, d})
        if (v < 0 || v > 255)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::Bytes(data, size);
    const bool valid = CVtxScreenConnection::IsValidIpAddress(CString(text.data(), static_cast<int>(text.size()))) != 0;
    if (ipaddressfuzz_ShortNumbers(text)) {
        if (valid != ipaddressfuzz_Scan(text))
            std::abort();
    } else if (valid) {
        // Ten digits or more are never a number from 0 to 255, whatever
        // zeros lead.
        bool bigValue = false;
        size_t run = 0;
        bool leading = true;
        for (char c : text) {
            if (c >= '0' && c <= '9') {
                leading = leading && c == '0';
                run = leading ? 0 : run + 1;
                bigValue = bigValue || run > 3;
            } else {
                run = 0;
                leading = true;
            }
        }
        if (bigValue)
            std::abort();
    }
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    for (const char* text : {"1.2.3.4", " 1.2.3.4", "1.2.3.4 ", "1.2.3", "1.2.3.4.5", "1.2.3.256",
                             "99999999999.1.1.1", "+1.-0.3.4", "\t10. 0.0.1", "255.255.255.255",
                             "000000000001.2.3.4"})
        seeds.push_back(text);
}
