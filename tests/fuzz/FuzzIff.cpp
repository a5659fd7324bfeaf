// The IFF reader walked over any image, and a language section loaded from it.
#include "fuzz/FuzzSupport.h"

#include "Iff.h"
#include "LanguageSection.h"

namespace {

// Enters every FORM and CHUNK it meets, reading what a section reader reads.
void walk(Iff& iff, int depth) {
    while (!iff.failed() && !iff.atEndOfForm() && depth < 32) {
        if (iff.isForm(0)) {
            if (!iff.enterForm(0)) return;
            walk(iff, depth + 1);
            iff.exitForm(0);
        } else {
            const IffTag tag = iff.currentTag();
            if (tag == 0 || !iff.enterChunk(tag)) return;
            iff.readInt32(true);
            iff.readInt32(false);
            iff.readString();
            iff.charsLeft();
            iff.exitChunk(tag, false);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qxfuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Iff iff(qxfuzz::Input(data, size));
    iff.setName("fuzz.iff");
    walk(iff, 0);

    qxfuzz::WriteInstallFile("fuzzsection.enu", qxfuzz::Input(data, size));
    LanguageSection section;
    if (section.load("fuzzsection", "enu", "fuzzsection")) {
        for (int n = -1; n <= section.getCount() && n < 64; ++n) section.getStr(n, true);
        int index = 0;
        for (int frame = 0; frame < 8; ++frame) section.getStrForFrame(frame, &index);
        section.colour(0);
        section.position(0);
    }
    return 0;
}
