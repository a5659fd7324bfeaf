// Numbered messages and their argument tokens: any message text, arguments and number.
#include "fuzz/FuzzSupport.h"

#include "core/LanguageManager.h"
#include "core/WideString.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

// Input: a 32-bit message number, then UTF-16 units: the text, a 0 unit, the TAB-separated arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int number = static_cast<int>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<unsigned>(data[3]) << 24);
    std::vector<char16_t> units;
    for (std::size_t i = 4; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    units.push_back(0);
    units.push_back(0);
    const char16_t* text = units.data();
    const char16_t* arguments = text;
    while (*arguments) ++arguments;
    ++arguments;

    CWideString message(text);
    LanguageManager::formatMessage(message, arguments, number);
    CWideString stored = LanguageManager::getMessage(number);
    LanguageManager::formatMessage(stored, arguments, number);
    LanguageManager::getMessage(number & 0xFFFFF);
    return 0;
}
