#pragma once
// Loose files on the search paths, every opened file recorded; whole files mapped into memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {
class MappedFile;
}

struct SearchPathInfo {
    static constexpr std::size_t MAX_PATH_LENGTH = 512;
    static constexpr std::size_t MAX_ACCESS_MODE_LENGTH = 8;
    char path[MAX_PATH_LENGTH];
    std::uint8_t flagA, flagB; // stored with the path; the lookup does not use them
};

class FileManager {
public:
    static constexpr std::size_t MAX_SEARCH_PATHS = 10;
    static constexpr std::size_t MAX_OPEN_FILES = 1000;
    static constexpr std::size_t MAX_NAME_LENGTH = 1024;
    static constexpr std::size_t MAX_CD_PATH_LENGTH = 1024;

    struct OpenFileRecord {
        std::string givenName;
        std::string actualPath;
        std::string mode;
        FILE* file = nullptr;
        bool open = false;
        int timesOpened = 0;
        int size = 0;
        int reads = 0;
    };

    static void startup();
    static void shutdown();
    static bool started();

    static void addSearchPath(const char* path, std::uint8_t flagA, std::uint8_t flagB);
    static const char* getHDPath();
    static const char* getCDPath();
    static void setCDPath();

    // The name on the search paths in order, as given and then ignoring letter case; "\\" and "/"
    // both separate folders. Null when no path has it.
    static FILE* open(const char* name, const char* mode);
    // As open, but a file opened before that cannot be opened again (removed or unreadable since)
    // gives null instead of ending the program.
    static FILE* openIfPresent(const char* name, const char* mode);
    static FILE* openAbsolute(const char* path, const char* mode);
    static std::size_t read(void* buffer, std::size_t itemSize, std::size_t count, FILE* file);
    static std::size_t write(const void* buffer, std::size_t itemSize, std::size_t count, FILE* file);
    static int seek(FILE* file, long offset, int whence);
    static void close(FILE* file);

    // The whole file into the caller's buffer; a file larger than the buffer is refused. Byte count, or
    // 0 for a missing, empty or too large file.
    static int load(const char* name, std::span<std::uint8_t> buffer);
    // The whole file into a buffer of its size.
    static int load(const char* name, std::vector<std::uint8_t>& out);

    static void addFile(const char* givenName, const char* actualPath, const char* mode, FILE* file);
    static void reportOpenFiles();

    // The real path of an open file (empty when the file is not in the table).
    static std::string actualPath(FILE* file);
    // An existing path as the system spells it: separators mapped, letter case found; the path
    // itself (separators mapped) when nothing matches.
    static std::string resolvePath(const char* path);
    // Where a whole-file rewrite of the name goes: the file the search paths find, else the name
    // under the install folder (letter case of existing folders kept).
    static std::string pathForWriting(const char* name);

    static const std::vector<SearchPathInfo>& searchPaths();
    static const std::vector<OpenFileRecord>& openFiles();
};

// A whole file mapped read-only.
class CMMF {
public:
    explicit CMMF(const char* name);
    ~CMMF();
    CMMF(const CMMF&) = delete;
    CMMF& operator=(const CMMF&) = delete;

    // The first byte of the mapped file, or null after a message box.
    const std::uint8_t* Open();
    // Copies length bytes from offset; a range past the end of the file is cut at the end.
    void Read(int offset, int length, void* destination) const;
    void Close();

    const std::uint8_t* view() const { return view_; }
    int size() const { return size_; }
    const char* name() const { return name_.c_str(); }

protected:
    CMMF(const char* name, bool quiet);
    std::string name_;
    std::unique_ptr<platform::MappedFile> map_;
    int size_ = 0;
    std::uint8_t* view_ = nullptr;
};

// A file of a fixed size mapped read/write, created when missing.
class CMMF_Wr : public CMMF {
public:
    CMMF_Wr(const char* name, int size);
    ~CMMF_Wr();

    std::uint8_t* Open();

private:
    int fixedSize_;
};
