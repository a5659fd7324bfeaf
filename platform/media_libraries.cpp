// The media libraries by their shared-object names, found when the build was configured.
#include "platform/media_libraries.h"

#include "media_library_names.h"

#include <dlfcn.h>

#include <cstdio>
#include <span>
#include <type_traits>
#include <vector>

namespace platform::detail {
namespace {

// The libraries stay open for the rest of the process: their functions may be running on the
// audio thread while statics die.
std::vector<void*> openAll(std::span<const char* const> names) {
    std::vector<void*> handles;
    for (const char* name : names) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "Media library not loaded: %s\n", dlerror());
            return {};
        }
        handles.push_back(handle);
    }
    return handles;
}

void* findSymbol(const std::vector<void*>& handles, const char* name) {
    for (void* handle : handles)
        if (void* symbol = dlsym(handle, name)) return symbol;
    std::fprintf(stderr, "Media library function missing: %s\n", name);
    return nullptr;
}

// Fills every slot of the table, or none.
template <class Table, class Bind> const Table* load(std::span<const char* const> names, Bind bind) {
    static Table table;
    const std::vector<void*> handles = openAll(names);
    if (handles.empty()) return nullptr;
    bool complete = true;
    bind(table, [&](auto& slot, const char* name) {
        void* symbol = findSymbol(handles, name);
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
        complete = complete && symbol;
    });
    return complete ? &table : nullptr;
}

#define QX_BIND_FUNCTION(name) find(t.name, #name);

} // namespace

const Ffmpeg* ffmpeg() {
    static const Ffmpeg* table =
        load<Ffmpeg>(kFfmpegLibraries, [](Ffmpeg& t, auto find) { QX_FFMPEG_FUNCTIONS(QX_BIND_FUNCTION) });
    return table;
}

const FluidSynth* fluidSynth() {
    static const FluidSynth* table = load<FluidSynth>(
        kFluidSynthLibraries, [](FluidSynth& t, auto find) { QX_FLUIDSYNTH_FUNCTIONS(QX_BIND_FUNCTION) });
    return table;
}

} // namespace platform::detail
