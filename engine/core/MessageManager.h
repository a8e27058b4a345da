#pragma once
// The message log: every message goes into one HTML file per run (UTF-8,
// written as it comes; the previous run's file is kept beside it) and into
// the list of new messages that the console shows.
#include "engine/core/Errors.h"
#include "engine/core/GlobalPointerHolder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace VelkorEngine {

// The kinds of logged messages; each has its colour in the log file and the
// console. Stored as a plain number, so any other value is kept (and shown
// as a normal message).
enum MessageKind : int32_t {
    MessageNormal = 0,
    MessageSuccess = 1,
    MessageWarning = 2,
    MessageError = 3,
    MessageFatal = 4,
};

struct LogMessage {
    int32_t kind = MessageNormal;
    std::wstring text;
};

class MessageManager : public GlobalPointerHolder<MessageManager> {
public:
    MessageManager(const std::wstring& name, const std::wstring& logName, bool enabled,
                   bool reopenPerMessage, const std::wstring& folder);
    virtual ~MessageManager();

    void AddMessage(const std::wstring& text, int32_t kind);
    void LogWarning(const std::wstring& text);
    void LogError(const std::wstring& text);
    [[noreturn]] void RaiseFatalError(const std::wstring& text);
    void ClearNewMessages();

    const std::wstring& GetPath() const { return path; }

    std::wstring name;
    bool enabled = false;
    bool reopenPerMessage = false;
    std::wstring path;
    std::FILE* file = nullptr;
    std::vector<LogMessage*> newMessages;

private:
    void Write(const std::wstring& text);
    void WriteRaw(const std::string& bytes);
    void OpenFont(float r, float g, float b);
    void CloseFont();
    bool Open(const char* mode);
    void Close();
    void KeepPreviousLog();
};

// The log file of the run before: "<log>.previous.html" beside "<log>.html".
std::wstring PreviousLogPath(const std::wstring& path);
// Message text as it goes into the log file: UTF-8 with the HTML
// metacharacters escaped.
std::string EscapeHtml(const std::wstring& text);

// Logging through the published log, doing nothing when no log exists.
void LogMessageW(const std::wstring& text, int32_t kind = MessageNormal);
void LogWarningW(const std::wstring& text);
void LogErrorW(const std::wstring& text);
// Logs "PROGRAM ABORTING: " + text through the log when there is one, and
// throws FatalError with the text either way.
[[noreturn]] void RaiseFatal(const std::wstring& text);

} // namespace VelkorEngine
