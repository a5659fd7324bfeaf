// A server gump's layout: any bytes are parsed into an element tree and rendered, then pressed,
// released, dragged and typed into at points the input picks, and closed by the server.
#include "fuzz/FuzzSupport.h"

#include "gumps/GenericGump.h"
#include "gumps/GumpManager.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

// Input: the layout text; its first bytes also give the points and keys.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::u16string> texts{u"one", u"a second text rather longer than its box", u""};
    const std::string layout(reinterpret_cast<const char*>(data), size);
    GumpCallbackScope scope; // a gump that replies goes when the input is done
    auto* gump = new GenericGump(0, 0, layout, texts, 1, 2);
    for (std::size_t i = 0; i + 1 < std::min<std::size_t>(size, 24) && !gump->replied; i += 2) {
        gump->OnLButtonDown(data[i], data[i + 1]);
        gump->HandleMouseMove(data[i + 1], data[i]);
        gump->HandleMouseDrag(data[i] + 1, data[i + 1] + 1);
        gump->OnKey(data[i] | 0x20);
        gump->OnLButtonUp(data[i + 1], data[i]);
    }
    CGumpManager::CloseGenericGump(2, 0);
    return 0;
}
