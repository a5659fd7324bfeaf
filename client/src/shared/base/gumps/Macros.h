#pragma once
// Macros: a key with its Ctrl, Alt and Shift state bound to a short list of actions, read from
// "macros.txt" with the key names of "keynames.txt", run one action per game step.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CGump;

enum MacroActionType : int {
    MacroNull = 0, MacroSay, MacroEmote, MacroWhisper, MacroYell, MacroWalk, MacroWarPeace, MacroPaste,
    MacroOpen, MacroClose, MacroMinimize, MacroMaximize, MacroOpenDoor, MacroUseSkill, MacroLastSkill,
    MacroCastSpell, MacroLastSpell, MacroLastObject, MacroBow, MacroSalute, MacroQuitGame, MacroAllNames,
    MacroLastTarget, MacroTargetSelf, MacroArmDisarm, MacroWaitForTarget, MacroTargetNext, MacroAttackLast,
    MacroDelay, MacroCircleTrans, MacroCommand, MacroCloseGumps, MacroAlwaysRun, MacroSaveDesktop,
    MacroKillGumpOpen, MacroWrestleDisarm, MacroWrestleStun,
};
constexpr int kMacroActionTypes = 37;
constexpr int kMaxMacroActions = 10;
constexpr int kMacroDirections = 8;
constexpr int kMacroWindowKinds = 12;

// Window kinds of Open, Close, Minimize and Maximize.
enum MacroWindowKind : int {
    WindowConfiguration = 0, WindowPaperdoll, WindowStatus, WindowJournal, WindowSkills, WindowSpellbook,
    WindowChat, WindowBackpack, WindowOverview, WindowMail, WindowPartyManifest, WindowPartyChat,
};

struct MacroAction {
    int type = MacroNull;
    // Direction, window kind, skill, spell index or hand, by type.
    int parameter = 0;
    // Types 1 to 4 and 28.
    std::string text;
};

// One macro of the list; its index in the list is its number.
struct MacroRecord {
    int virtualKey = 0;
    // The scan code shifted left by 16, as in a key message's lParam.
    std::uint32_t keyLParam = 0;
    int ctrl = 0, alt = 0, shift = 0;
    int actionCount = 0;
    MacroAction actions[kMaxMacroActions];
    std::unique_ptr<MacroRecord> next;
};

// The program's macro list, in file order (null when empty).
MacroRecord* MacroHead();
// A deep copy of a list, and replacing the program's list (a running macro stops).
std::unique_ptr<MacroRecord> CopyMacroList(const MacroRecord* head);
void ReplaceMacros(std::unique_ptr<MacroRecord> head);
// The macro of a number, or null.
MacroRecord* MacroAt(int index);

// Index of the first macro whose key and modifiers all match, or -1.
int FindMacro(int key, bool ctrl, bool alt, bool shift);

// The key-name table: the first 89 lines of "keynames.txt" (all empty without the file).
void LoadKeyNames();
const std::string& KeyNameOfScanCode(int scan);
// The scan code whose name is exactly name, or -1.
int ScanCodeOfKeyName(std::string_view name);
// The name a macro key is saved under: the table's name for the scan code in lParam bits 16 to 23,
// else the platform's name for the key (at most 20 characters).
std::string MacroKeyName(std::uint32_t keyLParam);

// Names of "macros.txt".
const char* MacroActionName(int type);
const char* MacroDirectionName(int direction);
const char* MacroWindowName(int kind);

// One action line into slot; one slot as its line.
void ParseMacroAction(std::string_view line, MacroAction& slot);
std::string FormatMacroAction(int type, int parameter, std::string_view text);

// Reads the macros from the text of a "macros.txt" (lines up to the end), appended to nothing.
std::unique_ptr<MacroRecord> ParseMacroFile(std::string_view contents);
// The text SaveMacros writes for a list.
std::string ComposeMacroFile(const MacroRecord* head);

// What a running macro and the actions remember.
struct MacroRunState {
    bool running = false;
    MacroRecord* current = nullptr;
    int nextAction = 0;
    int failures = 0;
    bool delaying = false;
    int delayLength = 0, delayCount = 0;
    int targetWait = 0;
    int lastSkill = -1;
    // The mobile TargetNext chose last.
    std::uint32_t nextTargetSerial = 0;
    // The weapon each hand last put away (1 left, 2 right); 0 none.
    std::uint32_t handWeapon[3] = {};
};
MacroRunState& MacroState();

// One action of a macro; 1 done, 0 not done.
int RunMacroAction(MacroRecord* macro, int index);
void OpenWindowByKind(int kind);
// The open window of a kind, or null.
CGump* FindWindowByKind(int kind);
void RequestAllNames();
void ArmDisarm(int hand);
// Steps of the arm and disarm cooldown (CApp::macroWaitCounter).
constexpr int kArmCooldownSteps = 22;
constexpr int kTargetWaitSteps = 100;
constexpr int kMaxMacroFailures = 10;
