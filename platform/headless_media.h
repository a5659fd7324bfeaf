#pragma once
// Controls of the movie stream and primary surface for tests.
#include "platform/media_stream.h"

namespace platform::headless {

enum class MediaStep {
    Create,
    Initialize,
    AddVideo,
    AddAudio,
    OpenFile,
    GetVideoStream,
    QueryDrawStream,
    CreateSample,
    GetSurface,
    Run,
};

// The next call of that step answers the code and does nothing.
void FailMediaStep(MediaStep step, HRESULT code);
// While set, PrimarySurface::Create answers none.
void RefusePrimarySurface(bool refuse);

} // namespace platform::headless
