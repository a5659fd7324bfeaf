// The intro sequence: finding the movies, the settings record, the window's or the full-screen
// primary surface, the message pumps that skip a movie on a key or a click, and the MPEG player.
#include "audio/movie/Intro.h"

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "audio/movie/ZfPlayer.h"
#include "core/CApp.h"
#include "core/FileManager.h"
#include "core/LanguageManager.h"
#include "core/WinApp.h"
#include "gumps/MouseManager.h"
#include "render/Surfaces.h"
#include "render/UnicodeFont.h"

#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/window.h"

#include <cstdio>

using platform::HRESULT;

bool g_introPlaying = false;

namespace {

constexpr std::uint32_t kWindowFlags = ZF_DOUBLE_WIDTH | ZF_INTERLACE | ZF_FRAME_CALLBACK | ZF_USE_DIRECTSOUND;
constexpr std::uint32_t kFullScreenFlags = kWindowFlags | ZF_CENTRE_X | ZF_CENTRE_Y;
constexpr int kAreaWidth = 640, kAreaHeight = 480;

// Shared by PlayIntro, which sets it up and clears the surface pointer, and the message handling
// that runs during a movie. The surface is borrowed: it is either the full-screen one or the one
// PlayIntro owns.
struct IntroState {
    platform::PrimarySurface* primary = nullptr;
    int pumpCalls = 0;
    // A quit taken by a pump ends the intro and is posted again at its end.
    bool quitTaken = false;
    int quitCode = 0;
};
IntroState g;

// Full screen shows on the renderer's own surface, which the intro never releases.
platform::PrimarySurface& rendererPrimary() {
    static platform::PrimarySurface surface;
    return surface;
}

// Opening the file is the test, so a file that exists but cannot be read counts as missing.
bool readable(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Under the install folder, else under the CD path; empty when neither has it.
std::string findMovie(const char* name) {
    std::string path = FileManager::resolvePath(CApp::MakeInstallPath(name));
    if (readable(path)) return path;
    const char* cd = FileManager::getCDPath();
    if (!cd || !*cd) return {};
    path = FileManager::resolvePath(CApp::get_CDpath(name));
    return readable(path) ? path : std::string();
}

void fillBlack() {
    if (g.primary) g.primary->ColorFill(0);
}

// True for a message that ends the movie. Windows uses the low four bits of a WM_SYSCOMMAND
// parameter itself, so they are masked off before the comparison.
bool stops(const platform::Msg& m, bool middleStops) {
    switch (m.message) {
    case platform::WM_KEYDOWN:
    case platform::WM_LBUTTONDOWN:
    case platform::WM_RBUTTONDOWN: return true;
    case platform::WM_MBUTTONDOWN: return middleStops;
    case platform::WM_SYSCOMMAND: return (m.wParam & 0xFFF0) == platform::SC_RESTORE;
    default: return false;
    }
}

enum class Taken { Nothing, Stop, Other };

// Takes the waiting message, if any. Stopping messages and quit are not dispatched; the caller
// dispatches the others.
Taken takeMessage(platform::Msg* m, bool middleStops) {
    if (!platform::PeekMessage(m, false)) return Taken::Nothing;
    platform::PeekMessage(m, true);
    if (m->message == platform::WM_QUIT) {
        g.quitTaken = true;
        g.quitCode = static_cast<int>(m->wParam);
        return Taken::Stop;
    }
    return stops(*m, middleStops) ? Taken::Stop : Taken::Other;
}

void dispatch(const platform::Msg& m) {
    platform::TranslateMessage(m);
    platform::DispatchMessage(m);
}

// Prints the line with the code and hands the code back, so a caller can report and return in one
// statement. The line needs exactly one conversion, for an unsigned value.
HRESULT failed(const char* line, HRESULT hr) {
    std::printf(line, static_cast<unsigned>(hr));
    std::fflush(stdout);
    return hr;
}

// The centred 640 x 480 part along an axis that exceeds it, at the start of the destination.
void clipAxis(int& srcLow, int& srcHigh, int& dstLow, int& dstHigh, int limit) {
    // A source of 0 .. 800 with limit 640 has its centre at 400 and becomes 80 .. 720, shown at 0
    // .. 640; a source within the limit keeps its size and position.
    if (srcHigh <= limit) return;
    const int centre = (srcLow + srcHigh) / 2;
    srcLow = centre - limit / 2;
    srcHigh = centre + limit / 2;
    dstLow = 0;
    dstHigh = limit;
}

void setUpSubtitles() {
    ZfPlayer::SetSubtitleSection(LanguageManager::loadSection("intro", LanguageManager::getUserLanguageCode(), "intro"));
    ZfPlayer::SetSubtitleMeasureCallback(&UnicodeCalcInfoLine);
    ZfPlayer::SetSubtitleDrawCallback(&UnicodeDrawLine);
}

} // namespace

ZfPlayerSettings& IntroSettings() {
    static auto* settings = new ZfPlayerSettings(); // outlives the exit list
    return *settings;
}

// The ZF player's frame callback: 1 asks for the movie to end, 0 lets it go on. It takes at most
// one message a call, and the middle button does not stop this movie, unlike the MPEG one.
int MovieMessagePump() {
    // Blacks the surface once in each intro, since PlayIntro sets the count back to 0.
    if (++g.pumpCalls == 2) fillBlack();
    platform::Msg m;
    switch (takeMessage(&m, false)) {
    case Taken::Nothing: return 0;
    case Taken::Stop: return 1;
    case Taken::Other: break;
    }
    if (m.message == platform::WM_PAINT) fillBlack();
    dispatch(m);
    return 0;
}

// Builds the stream step by step; the first failure prints its line and returns, and the local
// unique_ptr destroys the half-made stream. Only a fully opened stream is handed to the caller.
HRESULT OpenMultiMediaStream(const std::string& path, const platform::MovieDisplay& display,
                             std::unique_ptr<platform::MediaStream>* out) {
    std::unique_ptr<platform::MediaStream> stream;
    HRESULT hr = platform::MediaStream::Create(&stream);
    if (hr < 0 || !stream) {
        failed("CoCreateInstance(CLSID_AMMultiMediaStream, NULL, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream, "
               "(void **)&pAMStream)  failed with HRESULT(0x%8.8X)\n",
               hr);
        std::printf("Could not create a CLSID_MultiMediaStream object\nCheck you have run regsvr32 amstream.dll\n");
        std::fflush(stdout);
        // Covers a success code that came without a stream: E_FAIL keeps the result negative for
        // the caller.
        return hr < 0 ? hr : platform::E_FAIL;
    }
    if ((hr = stream->Initialize()) < 0)
        return failed("pAMStream->Initialize(STREAMTYPE_READ, 0, NULL)  failed with HRESULT(0x%8.8X)\n", hr);
    if ((hr = stream->AddVideoStream(display)) < 0)
        return failed("pAMStream->AddMediaStream(pDD, &MSPID_PrimaryVideo, 0, NULL)  failed with HRESULT(0x%8.8X)\n", hr);
    if ((hr = stream->AddAudioStream()) < 0)
        return failed("pAMStream->AddMediaStream(NULL, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, NULL)  failed with "
                      "HRESULT(0x%8.8X)\n",
                      hr);
    if ((hr = stream->OpenFile(path)) < 0)
        return failed("pAMStream->OpenFile(wPath, 0)  failed with HRESULT(0x%8.8X)\n", hr);
    if (out) *out = std::move(stream);
    return hr;
}

// Prepares the sample surface, then copies each frame to the primary until the stream ends or a
// message stops it. The result is that of the last copy, or of Run when no frame came; a failed
// copy does not end the loop.
HRESULT PlayMultiMediaStream(const platform::MovieDisplay&, platform::PrimarySurface& primary,
                             platform::MediaStream& stream) {
    HRESULT hr = stream.GetVideoStream();
    platform::OffscreenSurface* surface = nullptr;
    platform::MovieRect rect;
    if (hr < 0)
        failed("pMMStream->GetMediaStream(MSPID_PrimaryVideo, &pPrimaryVidStream)  failed with HRESULT(0x%8.8X)\n", hr);
    else if ((hr = stream.QueryDrawStream()) < 0)
        failed("pPrimaryVidStream->QueryInterface(IID_IDirectDrawMediaStream, (void **)&pDDStream)  failed with "
               "HRESULT(0x%8.8X)\n",
               hr);
    else if ((hr = stream.CreateSample()) < 0)
        failed("pDDStream->CreateSample(NULL, NULL, 0, &pSample)  failed with HRESULT(0x%8.8X)\n", hr);
    else if ((hr = stream.GetSampleSurface(&surface, &rect)) < 0)
        failed("pSample->GetSurface(&pSurface, &rect)  failed with HRESULT(0x%8.8X)\n", hr);
    else if ((hr = stream.Run()) < 0)
        failed("pMMStream->SetState(STREAMSTATE_RUN)  failed with HRESULT(0x%8.8X)\n", hr);
    // The first failure in the chain skips the remaining steps and arrives here.
    if (hr < 0) {
        stream.ReleaseSample();
        return hr;
    }

    platform::MovieRect src = rect, dst = rect;
    clipAxis(src.left, src.right, dst.left, dst.right, kAreaWidth);
    clipAxis(src.top, src.bottom, dst.top, dst.bottom, kAreaHeight);
    // The primary surface covers the whole screen, so in a window the destination moves by the
    // client area's origin: at (100, 50), 0 .. 640 across becomes 100 .. 740.
    if (!IsFullScreenActive()) {
        int x = 0, y = 0;
        platform::PrimarySurface::ClientOrigin(&x, &y);
        dst = {dst.left + x, dst.top + y, dst.right + x, dst.bottom + y};
    }
    while (stream.Update() == platform::S_OK) {
        hr = primary.Blit(dst, *surface, src);
        platform::Msg m;
        const Taken taken = takeMessage(&m, true);
        if (taken == Taken::Stop) break;
        if (taken == Taken::Other) dispatch(m);
    }
    stream.ReleaseSample();
    return hr;
}

// Plays the ZF movie and then the MPEG one, each if its file is found. The early returns all come
// before the cursor, the music and g_introPlaying are changed, so only the full path has to put
// them back.
void PlayIntro() {
    const platform::WindowHandle window = g_hMainWnd;
    if (!platform::IsWindowVisible(window) || platform::IsWindowMinimized(window)) return;
    const std::string zfPath = findMovie("music\\intro.wve");
    const std::string mpegPath = findMovie("music\\intro.mpg");
    if (zfPath.empty() && mpegPath.empty()) return;

    ZfPlayerSettings& s = IntroSettings();
    s.soundDevice = SoundManager::GetDevice();
    s.primarySoundBuffer = SoundManager::GetPrimaryBuffer();
    s.frameCallback = &MovieMessagePump;
    // Assigned afresh, because the settings record outlives the call and may still carry the flags
    // of an earlier run.
    s.flags = kWindowFlags;
    std::unique_ptr<platform::PrimarySurface> windowPrimary;
    if (IsFullScreenActive()) {
        g.primary = &rendererPrimary();
        s.flags = kFullScreenFlags;
    } else {
        windowPrimary = platform::PrimarySurface::Create();
        if (!windowPrimary) {
            platform::MessageBox("Failed to create primary surface.", "Note!", platform::MB_OK);
            return;
        }
        g.primary = windowPrimary.get();
        int x = 0, y = 0, width = 0, height = 0;
        platform::PrimarySurface::ClientOrigin(&x, &y);
        platform::GetClientSize(window, &width, &height);
        // Centres the 640 x 480 area in screen coordinates: a client area of 800 x 600 at (100,
        // 50) gives offsets 180 and 110.
        s.xOffset = x + (width - kAreaWidth) / 2;
        s.yOffset = y + (height - kAreaHeight) / 2;
        s.flags |= ZF_OFFSET_X | ZF_OFFSET_Y;
    }
    const platform::MovieDisplay display{platform::GetDisplayFormat()};

    g_introPlaying = true;
    MouseManager::EnableSoftwareCursor(false);
    // Remembered so that music which was already off stays off afterwards.
    const bool musicWasOn = MusicManager::IsEnabled();
    MusicManager::Enable(false);
    g.pumpCalls = 0;
    g.quitTaken = false;
    setUpSubtitles();

    if (!zfPath.empty()) ZfPlayer::Open(zfPath, window, s);
    // A key or a click ends just the first movie; a quit skips the second as well.
    if (!mpegPath.empty() && !g.quitTaken) {
        std::unique_ptr<platform::MediaStream> stream;
        if (OpenMultiMediaStream(mpegPath, display, &stream) >= 0 && stream)
            PlayMultiMediaStream(display, *g.primary, *stream);
    }

    MouseManager::EnableSoftwareCursor(true);
    g_introPlaying = false;
    if (musicWasOn) MusicManager::Enable(true);
    ZfPlayer::SetSubtitleSection(nullptr);
    // Cleared before the window's surface is destroyed, so that fillBlack finds null and not a
    // dangling pointer.
    g.primary = nullptr;
    windowPrimary.reset();
    // takeMessage removed the quit from the queue, so without this the main loop would not see it.
    if (g.quitTaken) platform::PostQuitMessage(g.quitCode);
}
