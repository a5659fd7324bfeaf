#pragma once
// The link to the local translation program: started (or found running) at start-up, reached over
// TCP on the local host, asked for translations whose replies go to the asker's callback.
#include <cstdint>
#include <string>

class LanguageTranslationServer {
public:
    // (user data, value, prefix or null, translated text)
    using Callback = void (*)(void* userData, int value, const char16_t* prefix, const char16_t* text);
    // Whether the listener at the far end of a connection belongs to this user (a seam for tests).
    using ListenerCheck = bool (*)(std::uint32_t address, std::uint16_t port);

    static constexpr std::uint32_t kLoopbackAddress = 0x7F000001;
    static constexpr std::uint16_t kDefaultPort = 28888;
    static constexpr const char* kMarkerName = "Quendaro Online Local Translation Server";
    static constexpr const char* kProgramName = "TranServ.exe";
    // How long start-up tries to connect, and how often update tries again afterwards.
    static constexpr int kInstallConnectMs = 500;
    static constexpr std::uint32_t kRetryIntervalMs = 1000;
    // A reply whose text has no end within this many bytes resets the connection.
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    // Setters of the configuration reader.
    static void enable();
    static void setServerAddress(std::uint32_t address);
    static void setServerPort(std::uint16_t port);
    static void setTranslatorName(const char* name);
    static void setNFWMarker(const char* marker);
    static void setTopicalGlossaries(const char* text);
    static void setDocumentType(const char* text);

    static void install();
    static void connect();
    static void setUserLanguageCode(const char* code);
    static bool setTargetLanguage(const char* code);
    // The text id of the queued request, or -1 when the text is to be shown as it is.
    static int translate(const char16_t* prefix, const char16_t* text, Callback callback, void* userData, int value);
    static void update();
    static void shutdown();
    // Shutdown, then the settings and the id counter as at the process's start.
    static void reset();

    struct Packet {
        static int generateId();
        // The next id generateId hands out.
        static void setNextId(int id);
    };

    // What the link holds, for its callers' tests.
    static bool isInstalled();
    static bool isStarted();
    static bool isConnected();
    static long startedProcess();
    static std::uint32_t serverAddress();
    static std::uint16_t serverPort();
    static const std::string& translatorName();
    static const char* nfwMarker();
    static char topicalGlossaries();
    static char documentType();
    static const char* targetLanguage();
    // The result of a request (prefix and translated text), or null while none came.
    static const char16_t* resultOf(int textId);

    static ListenerCheck listenerCheck;
};

// Reads the `TranslationServerIPAddress` value ("a.b.c.d,port"): a numeric address and port, any
// other value the loopback address and the default port. Address and port in host order.
void ParseTranslationServerAddress(const char* value, std::uint32_t& address, std::uint16_t& port);
