#pragma once
// The top-level gumps: opening by number, hit testing from the screen, focus, the per-tick update,
// drawing over the world with the background save and restore around presenting, tooltips, the
// close-all operations, and the saved desktop's entry points.
#include "core/SharedTypes.h"
#include "render/DrawItem.h"

#include <cstddef>
#include <cstdint>

class CGump;
class CObj;
class CWaitingGump;

// What an opener registered for a gump number receives. x and y are where the manager places the
// gump; the art size is that of the gump art of the number (0 x 0 when missing).
struct GumpOpenRequest {
    CObj* owner = nullptr;
    int id = 0;
    CGump* parent = nullptr;
    int x = 0, y = 0;
    int artWidth = 0, artHeight = 0;
};
// Makes the gump (unlinked; the manager links it) or returns null.
using GumpOpener = CGump* (*)(const GumpOpenRequest& request);

class CGumpManager {
public:
    static constexpr int kBackgroundQueueLimit = 32768;

    static void startup();
    static void shutdown();
    static void Update();
    // The saved desktop (gumps/Desktop.h): written when the player leaves the world, read after the
    // login completes (the number of restore-table records).
    static void SaveDesktop();
    static int LoadDesktop();
    // A new back buffer at the screen size, and the device context presenting goes through.
    static void RebuildDC();
    // Draws every gump over the world in rect; with last, presents and puts the world pixels back.
    static void DrawAllGumps(const ScreenRect& rect, bool last);
    static void PrePresent();
    // Keeps the world pixels of a screen rectangle of the piece being drawn for the restore after
    // presenting (the gumps' EraseBackground).
    static void SaveRect(const ScreenRect& rect);
    // Puts the kept world pixels of a screen rectangle back at once, recording nothing.
    static void RestoreRect(const ScreenRect& rect);
    // Records in the present queue.
    static int QueuedRectCount();
    static CGump* GetGumpAt(int x, int y, CGump* excluded = nullptr, bool barkFilter = false);
    // Makes the buffer that keeps the world pixels under the gumps hold at least bytes.
    static void EnsureSaveBuffer(std::size_t bytes);
    static bool IsRestoreQueueActive();
    // At most one container request a run, runs at least 3 seconds apart.
    static void UpdateRestoreQueue();
    // A gump the server opened while the saved desktop is restored takes its saved place.
    static void OnGumpRestored(std::uint32_t serial, CGump* gump, CGump* spellbook);
    static void ClearRestoreQueue();
    // Front an open window, or make one at its remembered place.
    static void OpenGMChatGump();
    static void OpenWebPageGump();
    static void OpenMessagesGump();

    static CGump* OpenGump(CObj* owner, GumpID id, CGump* parent, bool asContainer);
    // Openers of the fixed numbers (7, 8, 10, 48, 49, 5000, 5010, 5011) and of container gumps.
    static void RegisterOpener(int id, GumpOpener opener);
    static void RegisterContainerOpener(GumpOpener opener);

    // The open gump of the owner that the walk of the list (front to back, each gump before its
    // children) would come to first; the owner's own gumps are looked at, no others.
    static CGump* FindGumpByOwner(CObj* owner, bool wantPaperdoll, bool wantShop);
    static CGump* FindGumpOfObject(CObj* object);

    static void SetTextFocus(CGump* gump);
    static void ReleaseTextFocus();

    // A modal box; 8-bit text, or UTF-16 text.
    static CWaitingGump* ShowWaitingGump(const char* text, CGump* waitedFor, bool large, bool logOutOnClose);
    static CWaitingGump* ShowWaitingGump(const char16_t* text, CGump* waitedFor, bool large, bool logOutOnClose);

    static void CloseAllGumps();
    static void CloseAllClosable();
    static void CloseGumpsExcept();
    static void CloseAllEffects();
    // Every top-level generic gump of the type id replies with the button and goes.
    static void CloseGenericGump(std::uint32_t gumpId, int button);
    // The view scrolled by (dx, dy): every effect keeps its place in the world.
    static void OffsetEffects(int dx, int dy);

    // Packet 0xBA: the first call makes the one arrow (hidden when on is 0) and links it at top
    // level; later calls point it at (x, y) and show it, or hide it. It is never deleted here.
    static void SetQuestArrow(int x, int y, int on);

    // Localised text of a gump text or tooltip number, or null.
    static const char16_t* GetGumpText(int number);

    // Deletes a gump (null and dead pointers are ignored). Inside a gump callback the gump is hidden
    // and deleted when the outermost callback returns, so no code runs on a freed gump.
    static void DeleteGump(CGump* gump);
    static void DrainDeferredDeletes();
    // Entered around every call into gump code that may close gumps (mouse, keys, ticks).
    static void EnterCallback();
    static void LeaveCallback();
    // A gump being destroyed leaves the manager's lists and tooltip state.
    static void ForgetGump(CGump* gump);

    static CGump* frontGump;
    static CGump* backGump;
    static CGump* mouseonGump;
    static CGump* modalGump;
    static CGump* textFocusGump;
    static CGump* helpTextGump;
    // Where a sticky help text opens: the place it was last dragged to (the desktop keeps it).
    static int helpTextX, helpTextY;
    // Once a run: starts the language manager and, unless the configuration set PopupHelpEnabled,
    // turns the pop-up help on for every language but English.
    static void InitHelpTextLanguage();
    static CGump* radarGump;
    static CGump* optionsGump;
    static CGump* questArrow;
    // Loops that may delete the gump they stand on walk through these; the gump destructor moves
    // them on when they point at the dying gump.
    static CGump* deleteCursor;
    static CGump* updateCursor;
    // Raised while a gump destructor deletes its children.
    static bool deletingChildren;
    // Raised by the help-text window around its drawing: its text boxes use the help-text font.
    static bool helpTextDrawing;
    // Raised while the manager shuts down or closes all gumps, and for good once the main window
    // is destroyed: gumps then only go away, with no follow-up of their own.
    static bool closingWholesale;
    // Whether gump (or a window it lies in) goes in one of those closes, also when the deletion was
    // deferred.
    static bool IsClosingWholesale(const CGump* gump);
    // Raised while shutdown deletes every gump (barks then do not restack).
    static bool shuttingDown;
    // Every stack of barks restacks and follows its owner (the view scrolled).
    static void LayoutBarks();
};

// Scope of a call into gump code; gumps deleted meanwhile go when the outermost scope ends.
class GumpCallbackScope {
public:
    GumpCallbackScope() { CGumpManager::EnterCallback(); }
    ~GumpCallbackScope() { CGumpManager::LeaveCallback(); }
    GumpCallbackScope(const GumpCallbackScope&) = delete;
    GumpCallbackScope& operator=(const GumpCallbackScope&) = delete;
};

// The container gump art of an item graphic (9 for any other).
int GetContainerGumpID(int graphic);
// The area of a container gump art where items lie.
void GetContainerItemArea(int gumpArt, ScreenRect& area);

// Screen position of the world view's top-left pixel.
extern int g_gameAreaX, g_gameAreaY;
