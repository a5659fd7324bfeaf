/*
 * Opens loose files by name, keeps a record of what it opened, and maps whole files into memory.
 * startup builds the ordered search path list from install paths in the registry, and the open
 * calls trigger it when it has not run. An open first looks for a record of the same name and
 * reopens its stored path; otherwise it walks the search paths and adds a record. Closing and
 * loading find that record again by its FILE pointer, and closed records stay in the table. The
 * two mapping classes at the end add no records.
 */
#include "core/FileManager.h"

#include "core/CApp.h"
#include "core/QXReport.h"
#include "core/Utilities.h"
#include "platform/files.h"
#include "platform/mmap.h"
#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>

namespace {

constexpr const char* kInstallKey = "SOFTWARE\\Harrowfen Worlds Online\\Quendaro Online\\1.0";
constexpr const char* kNotInstalled = "Quendaro Online does not appear to be installed correctly on your system. "
                                      "Please re-install QX by running the setup.exe program located on your QX "
                                      "CD-ROM";

struct State {
    std::string separator = "NOT SET!";
    // Unset until startup fills them. An empty but set cdPath means the registry gave no CD path,
    // so getCDPath returns "" where an unset path would be fatal.
    std::optional<std::string> hdPath, cdPath;
    std::vector<SearchPathInfo> searchPaths;
    // Closed files keep their records, because reopen needs the stored path; the list grows with
    // the names opened since startup, not with the files open at one time.
    std::vector<FileManager::OpenFileRecord> files;
    bool started = false, starting = false;
};
State g;

bool equalNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop ends at the shorter string's terminator, so this is true only when both ended
    // together: "ab" against "abc" compares the terminator with 'c' and fails.
    return *a == *b;
}

// True for modes in which fopen makes a missing file, such as "wb" or "a". "r+b" gives false,
// because it needs an existing file.
bool createsFile(const char* mode) { return std::strchr(mode, 'w') || std::strchr(mode, 'a'); }

int sizeOf(const std::string& path) {
    const std::int64_t size = platform::FileSize(path);
    // A failed size query counts as 0, which openForLoad treats as not loadable. Sizes are capped
    // to fit an int: 3000000000 bytes become 2147483647.
    return size < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(size, INT_MAX));
}

// fopen that refuses folders (which the system would open for reading).
FILE* openFile(const std::string& path, const char* mode) {
    if (platform::IsDirectory(path)) return nullptr;
    return std::fopen(path.c_str(), mode);
}

void listSearchPaths() {
    for (const auto& p : g.searchPaths) QXReport::output(" %s\n", p.path);
}

std::string withSeparator(std::string path) {
    // An empty path stays empty; adding the separator would turn it into the root folder.
    if (!path.empty() && path.back() != '/') path += g.separator;
    return path;
}

void ensureStarted(const char* caller) {
    // The starting flag matters as much as started: a call that arrives while startup is still
    // running must not start it a second time.
    if (g.started || g.starting) return;
    QXReport::warning("%s: had to startup FileManager. QX startup code needs to be re-designed!\n", caller);
    FileManager::startup();
}

// Finds the open record that holds this stream. The pointer leads into g.files, so it must not be
// kept across addFile, whose push_back can move the records.
FileManager::OpenFileRecord* recordOf(FILE* file) {
    if (!file) return nullptr;
    for (auto& r : g.files)
        if (r.open && r.file == file) return &r;
    return nullptr;
}

// Reopens every record of that name with the new mode; the last one's file, or null when none.
// A record whose file cannot be opened again ends the program unless gone files are allowed.
FILE* reopen(const char* caller, const char* name, const char* mode, bool* found, bool goneAllowed = false) {
    FILE* result = nullptr;
    *found = false;
    // found is separate from the result: with goneAllowed a match can still yield null, and the
    // callers then skip the path search because the name was known.
    for (auto& r : g.files) {
        // The given names are compared, not the real paths. "Data/A.dat" matches "data/a.dat", but
        // "data\\a.dat" does not, and it gets a record of its own.
        if (!equalNoCase(r.givenName.c_str(), name)) continue;
        *found = true;
        // One name has one stream at a time: opening it again closes the earlier stream, so a FILE
        // pointer handed out before for this name must no longer be used. close changes the record
        // but not the vector, so the loop can go on.
        if (r.open) {
            QXReport::warning("%s: file '%s' currently open. closing.\n", caller, name);
            FileManager::close(r.file);
        }
        // The stored path is used without a new search, so a file that has since appeared on an
        // earlier search path is not picked up.
        FILE* f = openFile(r.actualPath, mode);
        if (!f && goneAllowed) {
            QXReport::warning("%s: file '%s' was opened before, but cannot be opened again.\n", caller, name);
            continue;
        }
        if (!f)
            QXReport::fatal("%s: file '%s' was opened before, but cannot be opened again. check for illegal access "
                            "mode.\n",
                            caller, name);
        r.file = f;
        r.mode = mode;
        // Measured after fopen, so a mode that truncates, such as "wb", records 0. Later writes do
        // not update it; the next reopen does.
        r.size = sizeOf(r.actualPath);
        r.open = true;
        ++r.timesOpened;
        QXReport::output("%s: file '%s' now open %d times.\n", caller, name, r.timesOpened);
        result = f;
    }
    QXReport::output("%s: finished searching list of opened files.\n", caller);
    return result;
}

FILE* openOnSearchPaths(const char* name, const char* mode) {
    QXReport::output("FileManager::open: looking for file with name 'as-is' on all search paths.\n");
    const std::string native = platform::NativeSeparators(name);
    for (const auto& p : g.searchPaths) {
        // Path and name are joined with nothing between them, so a search path has to end with a
        // separator: "/qx/" and "data/a.dat" give "/qx/data/a.dat".
        const std::string candidate = std::string(p.path) + native;
        QXReport::output("FileManager::open: trying to open '%s' with mode '%s'.\n", candidate.c_str(), mode);
        // The first path that opens wins. With a creating mode that is the first one where fopen
        // can make the file, even if a later path already holds that name.
        if (FILE* f = openFile(candidate, mode)) {
            FileManager::addFile(name, candidate.c_str(), mode, f);
            QXReport::output("FileManager::open: opened '%s' with mode '%s'.\n", candidate.c_str(), mode);
            return f;
        }
    }
    QXReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths.\n",
                      name, mode);
    QXReport::warning("FileManager::open ('fuzzy find'): looking for '%s' on searchPaths, but ignoring case.\n", name);
    // The second pass starts again from the first path, so an exact match on a late path beats a
    // match that differs in case on an early one.
    for (const auto& p : g.searchPaths) {
        const auto found = platform::FindPathNoCase(std::string(p.path) + native, createsFile(mode));
        if (!found) continue;
        if (FILE* f = openFile(*found, mode)) {
            FileManager::addFile(name, found->c_str(), mode, f);
            QXReport::output("FileManager::open: opened '%s' with mode '%s'.\n", found->c_str(), mode);
            return f;
        }
    }
    QXReport::warning("FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths, "
                      "even by ignoring case.\n",
                      name, mode);
    return nullptr;
}

void setHDPath() {
    if (!platform::RegKeyExists(platform::RegRoot::LocalMachine, kInstallKey)) QXReport::fatal("%s\n", kNotInstalled);
    const auto value = platform::RegQueryString(platform::RegRoot::LocalMachine, kInstallKey, "ExePath");
    if (!value) QXReport::fatal("%s.\n", kNotInstalled);
    std::string path = platform::NativeSeparators(*value);
    const auto cut = path.find_last_of('/');
    // Keeps the folder with its trailing separator: "/games/qx/client.exe" has its last '/' at
    // index 9, so the first 10 characters, "/games/qx/", remain. A value without a separator
    // becomes empty and is fatal below.
    path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    if (path.empty()) QXReport::fatal("FileManager::setHDPath: HDPath not set\n");
    g.hdPath = path;
    QXReport::output("FileManager::setHDPath: set HDPath to '%s'\n", path.c_str());
}

} // namespace

void FileManager::startup() {
    if (g.started || g.starting) return;
    // Set before any other step, so that path getters and opens called from here on return to
    // their work instead of entering startup again. It is cleared once the paths are complete.
    g.starting = true;
    QXReport::output("FileManager::startup: starting...\n");
    // Folders are separated the system's way; names from data files may use either separator.
    g.separator = "/";
    g.hdPath.reset();
    g.cdPath.reset();
    g.searchPaths.clear();
    g.files.clear();

    setHDPath();
    // The order of these calls is the lookup order: install folder, CD client folder (added inside
    // setCDPath), then the tutorial folders of both. A file in the install folder therefore hides
    // one of the same name on the CD.
    addSearchPath(g.hdPath->c_str(), 1, 1);
    setCDPath();
    addSearchPath((*g.hdPath + "tutorial" + g.separator).c_str(), 1, 1);
    // cdPath can be dereferenced here because setCDPath stores a string even when the registry has
    // no value.
    if (!g.cdPath->empty()) addSearchPath((*g.cdPath + "tutorial" + g.separator).c_str(), 1, 1);

    QXReport::output("FileManager::startup: search paths are:\n");
    listSearchPaths();
    g.starting = false;
    g.started = true;
}

void FileManager::shutdown() {
    QXReport::output("FileManager::shutdown: stopping...\n");
    if (!g.started) return;
    // Must come before the table is cleared, or the listing would be empty.
    reportOpenFiles();
    g.hdPath.reset();
    g.cdPath.reset();
    g.searchPaths.clear();
    g.files.clear();
    g.started = g.starting = false;
    QXReport::output("FileManager::shutdown: stopped.\n");
}

bool FileManager::started() { return g.started; }

void FileManager::setCDPath() {
    const auto value = platform::RegQueryString(platform::RegRoot::LocalMachine, kInstallKey, "InstCDPath");
    std::string path = value ? platform::NativeSeparators(*value) : std::string();
    if (path.size() >= MAX_CD_PATH_LENGTH) QXReport::fatal("FileManager::setCDPath: temp >= MAX_CD_PATH_LENGTH.\n");
    if (path.empty()) {
        g.cdPath = std::string();
        QXReport::error("FileManager::setCDPath: CDPath not set\n");
        return;
    }
    // "/mnt/cd" becomes "/mnt/cd/client/". This can add up to 8 characters, which is why the
    // length is checked again afterwards. addSearchPath then applies its own, tighter limit of 511
    // characters.
    path = withSeparator(path) + "client" + g.separator;
    if (path.size() >= MAX_CD_PATH_LENGTH) QXReport::fatal("FileManager::setCDPath: temp >= MAX_CD_PATH_LENGTH.\n");
    g.cdPath = path;
    QXReport::output("FileManager::setCDPath: set CDPath to '%s'\n", path.c_str());
    // Appends to the list without replacing an earlier CD entry, so another call takes up one more
    // of the MAX_SEARCH_PATHS places.
    addSearchPath(path.c_str(), 1, 1);
}

void FileManager::addSearchPath(const char* path, std::uint8_t flagA, std::uint8_t flagB) {
    const std::string native = platform::NativeSeparators(path ? path : "");
    // The limit includes the terminator: 511 characters are the longest path that fits, and the
    // copy below takes size() + 1 bytes to bring the terminator along.
    if (native.size() >= SearchPathInfo::MAX_PATH_LENGTH)
        QXReport::fatal("FileManager::addSearchPath: strlen(new_path) >= SearchPathInfo::MAX_PATH_LENGTH. QX startup "
                        "code needs to be re-designed so we can allocate memory here!\n");
    if (g.searchPaths.size() >= MAX_SEARCH_PATHS)
        QXReport::fatal("FileManager::addSearchPath: numSearchPaths >= MAX_SEARCH_PATHS. QX startup code needs to be "
                        "re-designed so we can allocate memory here!\n");
    SearchPathInfo info{};
    std::memcpy(info.path, native.c_str(), native.size() + 1);
    info.flagA = flagA;
    info.flagB = flagB;
    g.searchPaths.push_back(info);
    QXReport::output("FileManager::addSearchPath: search paths are:\n");
    listSearchPaths();
}

namespace {

// A path the file manager keeps, starting it first when needed.
const char* keptPath(const char* caller, const char* pathName, const std::optional<std::string>& path) {
    if (!g.started && !g.starting) {
        QXReport::warning("%s: had to startup FileManager. QX startup code needs to be re-designed!\n", caller);
        FileManager::startup();
    }
    // path refers to the field in g itself, so a value stored by the startup call above is seen
    // here. The returned pointer lasts until that field is reset or assigned again.
    if (!path)
        QXReport::fatal("%s: %s is not set. maybe you have not called FileManager::startup?\n", caller, pathName);
    return path->c_str();
}

} // namespace

const char* FileManager::getHDPath() { return keptPath("FileManager::getHDPath", "HDPath", g.hdPath); }
const char* FileManager::getCDPath() { return keptPath("FileManager::getCDPath", "CDPath", g.cdPath); }

FILE* FileManager::open(const char* name, const char* mode) {
    if (!name || !mode) {
        QXReport::warning("FileManager::open: no file name or access mode given.\n");
        return nullptr;
    }
    QXReport::output("FileManager::open: begin. filename='%s'\n", name);
    ensureStarted("FileManager::open");
    bool reopened = false;
    FILE* f = reopen("FileManager::open", name, mode, &reopened);
    if (!reopened) f = openOnSearchPaths(name, mode);
    if (!f) return nullptr;
    QXReport::output("FileManager::open: seeking to start of file.\n");
    // Also done for append modes, where it moves the position for reading but writes still go to
    // the end of the file.
    std::fseek(f, 0, SEEK_SET);
    return f;
}

FILE* FileManager::openIfPresent(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    ensureStarted("FileManager::openIfPresent");
    bool reopened = false;
    FILE* f = reopen("FileManager::openIfPresent", name, mode, &reopened, true);
    if (!reopened) f = openOnSearchPaths(name, mode);
    if (f) std::fseek(f, 0, SEEK_SET);
    return f;
}

FILE* FileManager::openAbsolute(const char* path, const char* mode) {
    if (!path || !mode) {
        QXReport::warning("FileManager::openAbsolute: no file name or access mode given.\n");
        return nullptr;
    }
    QXReport::output("FileManager::openAbsolute: begin. filename='%s'\n", path);
    ensureStarted("FileManager::openAbsolute");
    bool reopened = false;
    FILE* f = reopen("FileManager::openAbsolute", path, mode, &reopened);
    if (!reopened) {
        QXReport::output("FileManager::openAbsolute: looking for file with name 'as-is'.\n");
        // Unlike open, the lookup that ignores case comes first here, and the path as given, with
        // its separators mapped, is the fallback. The search paths play no part.
        const auto found = platform::FindPathNoCase(path, createsFile(mode));
        const std::string actual = found ? *found : platform::NativeSeparators(path);
        QXReport::output("FileManager::openAbsolute: trying to open '%s' with mode '%s'.\n", actual.c_str(), mode);
        f = openFile(actual, mode);
        if (!f) {
            QXReport::warning("FileManager::openAbsolute: failed to open '%s'.\n", path);
            return nullptr;
        }
        // Recorded under the path as the caller wrote it, in the same table that open uses, so a
        // later open with that same string reopens this file.
        addFile(path, actual.c_str(), mode, f);
        QXReport::output("FileManager::openAbsolute: opened '%s' with mode '%s'.\n", actual.c_str(), mode);
    }
    QXReport::output("FileManager::openAbsolute: seeking to start of file.\n");
    std::fseek(f, 0, SEEK_SET);
    return f;
}

void FileManager::addFile(const char* givenName, const char* actual, const char* mode, FILE* file) {
    if (std::strlen(givenName) >= MAX_NAME_LENGTH)
        QXReport::fatal("FileManager::addFile: strlen(given_filename) > SearchPathInfo::MAX_PATH_LENGTH. QX startup "
                        "code needs to be re-designed so we can allocate memory here!\n");
    if (std::strlen(actual) >= MAX_NAME_LENGTH)
        QXReport::fatal("FileManager::addFile: strlen(actual_filename) > SearchPathInfo::MAX_PATH_LENGTH. QX startup "
                        "code needs to be re-designed so we can allocate memory here!\n");
    if (std::strlen(mode) >= SearchPathInfo::MAX_ACCESS_MODE_LENGTH)
        QXReport::fatal("FileManager::addFile: strlen(access_mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH. QX "
                        "startup code needs to be re-designed so we can allocate memory here!\n");
    // Counts closed records too. Reopening a known name adds none, so the limit applies to
    // different given names since startup.
    if (g.files.size() >= MAX_OPEN_FILES)
        QXReport::fatal("FileManager::addOpenFile: numOpenFiles >= MAX_OPEN_FILES. QX startup code needs to be "
                        "re-designed so we can allocate memory here!\n");
    OpenFileRecord r;
    r.givenName = givenName;
    r.actualPath = actual;
    r.mode = mode;
    r.file = file;
    r.open = true;
    r.timesOpened = 1;
    r.size = sizeOf(actual);
    g.files.push_back(std::move(r));
    QXReport::output("FileManager::addOpenFile: file '%s' added to list. size is %d.\n", givenName, g.files.back().size);
}

std::size_t FileManager::read(void* buffer, std::size_t itemSize, std::size_t count, FILE* file) {
    if (!file) return 0;
    // Counts calls, not bytes, for the listing in reportOpenFiles. A stream without a record is
    // still read, whereas seek treats one as fatal.
    for (auto& r : g.files)
        if (r.open && r.file == file) ++r.reads;
    const std::size_t got = std::fread(buffer, itemSize, count, file);
    if (got != count)
        QXReport::warning("FileManager::read: items_read(%d) != count(%d)\n", static_cast<int>(got),
                          static_cast<int>(count));
    return got;
}

std::size_t FileManager::write(const void* buffer, std::size_t itemSize, std::size_t count, FILE* file) {
    return file ? std::fwrite(buffer, itemSize, count, file) : 0;
}

int FileManager::seek(FILE* file, long offset, int whence) {
    if (!recordOf(file)) QXReport::fatal("FileManager::seek: trying to seek into unopened or unknown file!\n");
    return std::fseek(file, offset, whence);
}

void FileManager::close(FILE* file) {
    if (!file) return;
    OpenFileRecord* r = recordOf(file);
    if (!r) {
        QXReport::warning("FileManager::close: trying to close unopened or unknown file!\n");
        return;
    }
    QXReport::output("FileManager::close: closing file '%s'.\n", r->givenName.c_str());
    std::fclose(file);
    // The record stays for reopen, but recordOf no longer matches it. A stream that no open record
    // holds gets the warning above and is not passed to fclose.
    r->open = false;
    r->file = nullptr;
}

namespace {

// Opens the file for loading and gives its size from its record; 0 (the file closed) when it cannot be loaded.
int openForLoad(const char* name, FILE** file) {
    *file = FileManager::open(name, "rb");
    if (!*file) return 0;
    const FileManager::OpenFileRecord* r = recordOf(*file);
    if (!r) QXReport::fatal("FileManager::getOpenFileSize: file not found.\n");
    // The size was taken when the file was opened. An empty file and one whose size could not be
    // read both arrive here as 0.
    if (r->size < 1) {
        QXReport::error("FileManager::load: len=%d.\n", r->size);
        FileManager::close(*file);
        return 0;
    }
    return r->size;
}

int readWhole(const char* name, FILE* file, std::uint8_t* buffer, int size) {
    // With an item size of 1 the result is a byte count, so a file that became shorter after its
    // size was recorded shows up as a mismatch. On success this also closes the file for the
    // caller.
    const std::size_t loaded = FileManager::read(buffer, 1, static_cast<std::size_t>(size), file);
    if (loaded != static_cast<std::size_t>(size))
        QXReport::fatal("FileManager::load: file '%s'. loaded(%d) != len(%d)\n", name, static_cast<int>(loaded), size);
    FileManager::close(file);
    return size;
}

} // namespace

int FileManager::load(const char* name, std::span<std::uint8_t> buffer) {
    FILE* file = nullptr;
    const int size = openForLoad(name, &file);
    // A 300-byte file and a 256-byte buffer end here: the file is closed, the buffer stays
    // untouched and the result is 0. For size 0 openForLoad has already closed whatever it opened.
    if (size > 0 && static_cast<std::size_t>(size) > buffer.size()) {
        QXReport::error("FileManager::load: file '%s'. len(%d) is larger than the buffer (%d).\n", name, size,
                        static_cast<int>(buffer.size()));
        close(file);
    } else if (size > 0) {
        return readWhole(name, file, buffer.data(), size);
    }
    QXReport::warning("FileManager::load: failed to load '%s'.\n", name ? name : "");
    return 0;
}

int FileManager::load(const char* name, std::vector<std::uint8_t>& out) {
    FILE* file = nullptr;
    const int size = openForLoad(name, &file);
    if (size < 1) {
        QXReport::warning("FileManager::load: failed to load '%s'.\n", name ? name : "");
        return 0;
    }
    QXReport::output("FileManager::load: file '%s'. allocating %d bytes of memory\n", name, size);
    // Resized only once the file is known to be loadable; after a failure out keeps its old
    // contents, so callers must go by the returned count.
    out.resize(static_cast<std::size_t>(size));
    return readWhole(name, file, out.data(), size);
}

void FileManager::reportOpenFiles() {
    QXReport::output("FileManager::reportOpenFiles:\n");
    QXReport::output(" open timesOpened         size numreads            givenName actualName\n");
    for (const auto& r : g.files)
        QXReport::output(r.open ? "  yes %11d %12d %8d %20s %s\n" : "   no %11d %12d %8d %20s %s\n", r.timesOpened,
                         r.size, r.reads, r.givenName.c_str(), r.actualPath.c_str());
}

std::string FileManager::actualPath(FILE* file) {
    const OpenFileRecord* r = recordOf(file);
    return r ? r->actualPath : std::string();
}

std::string FileManager::resolvePath(const char* path) {
    const auto found = platform::FindPathNoCase(path ? path : "");
    return found ? *found : platform::NativeSeparators(path ? path : "");
}

std::string FileManager::pathForWriting(const char* name) {
    // The probe is a normal open: it leaves a record, and it closes any stream already open under
    // this name. A null name gives null here and ends up as the install folder itself.
    if (FILE* f = open(name, "rb")) {
        std::string path = actualPath(f);
        close(f);
        return path;
    }
    const std::string path = std::string(getHDPath()) + (name ? name : "");
    return platform::FindPathNoCase(path, true).value_or(path);
}

const std::vector<SearchPathInfo>& FileManager::searchPaths() { return g.searchPaths; }
const std::vector<FileManager::OpenFileRecord>& FileManager::openFiles() { return g.files; }

// ---------------------------------------------------------------------------------------------

CMMF::CMMF(const char* name) : CMMF(name, true) { QXReport::output("CMMF::CMMF: begin. file '%s'\n", name); }

// The unnamed flag only selects this overload, which does the work without logging. The public
// constructor delegates here first, so a null name is caught before it reaches the log line.
CMMF::CMMF(const char* name, bool) {
    if (!name) QXReport::fatal("CMMF::setName: new_name == NULL\n");
    name_ = name;
}

CMMF::~CMMF() {
    if (view_) Close();
}

namespace {

// Reports a failed mapping the way the user sees it; the out-of-memory case ends in its handler.
void reportMapFailure(const platform::MappedFile::Error& error, const char* openText, const char* mapText,
                      const std::string& name, bool logMapFailure) {
    if (error.outOfMemory) {
        OutOfMemoryHandler();
        return;
    }
    char text[1200];
    const bool opening = error.failure == platform::MappedFile::Failure::Open;
    // Both texts must take a string and then an int. A very long name is cut to fit the buffer.
    std::snprintf(text, sizeof text, opening ? openText : mapText, name.c_str(), error.code);
    // Only a mapping failure of the writable class goes to the log; failed opens, and mapping
    // failures of the read-only class, show a message box.
    if (!opening && logMapFailure) QXReport::error("CMMF_Wr::Open: %s\n", text);
    else ShowMessageBox(text, "MMF Error", false);
}

} // namespace

const std::uint8_t* CMMF::Open() {
    // A second Open returns the existing view, so pointers from the first one stay valid until
    // Close.
    if (view_) return view_;
    if (name_.empty()) return nullptr;
    const std::string path = FileManager::resolvePath(name_.c_str());
    platform::MappedFile::Error error;
    map_ = platform::MappedFile::OpenRead(path, &error);
    if (!map_) {
        size_ = 0;
        reportMapFailure(error, "Failed to open mmf %s: Error %d.", "Failed to create mapping for mmf %s: Error %d.",
                         name_, false);
        return nullptr;
    }
    size_ = static_cast<int>(std::min<std::size_t>(map_->size(), INT_MAX));
    view_ = map_->data();
    return view_;
}

void CMMF::Read(int offset, int length, void* destination) const {
    if (!view_ || !destination || offset < 0 || length <= 0 || offset >= size_) return;
    // With size_ 100, offset 90 and length 20, n is 10 and the last 10 bytes of destination are
    // left as they were. Subtracting, rather than adding offset and length, cannot overflow after
    // the checks above.
    const int n = std::min(length, size_ - offset);
    std::memcpy(destination, view_ + offset, static_cast<std::size_t>(n));
}

void CMMF::Close() {
    // Releases the mapping, so pointers obtained from Open or view end here. size_ keeps its last
    // value; Read tests view_ first.
    map_.reset();
    view_ = nullptr;
}

CMMF_Wr::CMMF_Wr(const char* name, int size) : CMMF(name, true), fixedSize_(size) {
    QXReport::output("CMMF_Wr::CMMF_Wr(const char *theName, int theSize): begin.\n");
}

CMMF_Wr::~CMMF_Wr() {
    // Flushed while the mapping still exists. map_ is null when Open failed or Close has already
    // run. The Close below also clears view_, which leaves the base destructor nothing to do.
    if (map_) map_->flush();
    Close();
}

// Hides the base Open instead of overriding it, so a call through a CMMF pointer or reference maps
// the file read-only.
std::uint8_t* CMMF_Wr::Open() {
    if (view_) return view_;
    if (name_.empty()) return nullptr;
    const std::string path = platform::FindPathNoCase(name_, true).value_or(platform::NativeSeparators(name_));
    platform::MappedFile::Error error;
    // A negative size is passed as 0, because the cast to size_t would turn it into a huge number.
    map_ = platform::MappedFile::OpenReadWrite(path, static_cast<std::size_t>(std::max(fixedSize_, 0)), &error);
    if (!map_) {
        size_ = 0;
        reportMapFailure(error, "Failed to open mmf_wr %s: Error %d.",
                         "Failed to create mapping for mmf_wr %s: Error %d.", name_, true);
        return nullptr;
    }
    size_ = fixedSize_;
    view_ = map_->data();
    return view_;
}
