/*
 * Writes a log as an HTML page and also keeps the messages in memory until they are cleared. The
 * constructor picks the path, moves the log of the run before aside and writes the page head; the
 * destructor writes the closing part. Logging passes through AddMessage, with the file either held
 * open or reopened for appending each time. The free functions forward to the shared instance when
 * one is set.
 */
#include "engine/core/MessageManager.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/Paths.h"
#include "platform/os/Os.h"

#include <cstdio>
#include <sys/stat.h>

namespace VelkorEngine {

namespace {

struct Colour {
    float r, g, b;
};

Colour KindColour(int32_t kind)
{
    switch (kind) {
    case MessageSuccess: return {0.0f, 1.0f, 0.0f};
    case MessageWarning: return {0.5f, 0.5f, 0.5f};
    case MessageError:
    case MessageFatal: return {1.0f, 0.0f, 0.0f};
    default: return {1.0f, 1.0f, 1.0f};
    }
}

bool IsWhite(const Colour& c)
{
    auto near = [](float v) { return v > 1.0f - 0.0001f && v < 1.0f + 0.0001f; };
    return near(c.r) && near(c.g) && near(c.b);
}

std::string ColourText(float r, float g, float b)
{
    static const char* hex = "0123456789ABCDEF";
    std::string text = "#";
    for (float v : {r, g, b}) {
        // 0.5 becomes 127.5, is truncated to 127 and prints as 7F. The limits below keep both hex
        // indexes within 0 to 15.
        int value = SaturateToInt32(v * 255.0f);
        if (value < 0) value = 0;
        if (value > 255) value = 255;
        text.push_back(hex[value >> 4]);
        text.push_back(hex[value & 15]);
    }
    return text;
}

} // namespace

MessageManager::MessageManager(const std::wstring& name_, const std::wstring& logName, bool enabled_,
                               bool reopenPerMessage_, const std::wstring& folder)
    : name(name_), enabled(enabled_), reopenPerMessage(reopenPerMessage_)
{
    std::wstring fileName = logName.empty() ? name : logName;
    // Folder "logs" and file name "Game" give logs\Game.html; with no folder the name is used as
    // given, without an extension added.
    path = folder.empty() ? fileName : folder + L"\\" + fileName + L".html";
    if (!IsAbsolutePath(path))
        path = ExecutableFolderW() + L"\\" + path;

    if (!enabled)
        return;
    // Has to come before opening with "w", which empties an existing file.
    KeepPreviousLog();
    if (!Open("w"))
        return;
    WriteRaw("<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><TITLE>");
    Write(name + L" Log");
    WriteRaw("</TITLE></HEAD>");
    WriteRaw("<BODY bgcolor=\"" + ColourText(0, 0, 0) + "\">");
    // The first of these two white font tags stays open until the destructor's last closing tag,
    // so white messages need no tag of their own.
    OpenFont(1, 1, 1);
    OpenFont(1, 1, 1);
    Write(L"======== ");
    CloseFont();
    OpenFont(0, 1, 0);
    Write(name + L" Log: " + ToWide(platform::os::LocalTimeText()));
    CloseFont();
    OpenFont(1, 1, 1);
    Write(L" ========\n\n");
    CloseFont();
    if (reopenPerMessage)
        Close();
}

MessageManager::~MessageManager()
{
    // In reopening mode the file is closed between messages, so it is opened for appending first;
    // if that fails, the closing text is skipped.
    if (enabled && (!reopenPerMessage || Open("a")) && file != nullptr) {
        OpenFont(1, 1, 1);
        Write(L"\n======== ");
        CloseFont();
        OpenFont(0, 1, 0);
        Write(name + L" Log end: " + ToWide(platform::os::LocalTimeText()));
        CloseFont();
        OpenFont(1, 1, 1);
        Write(L" ========\n");
        CloseFont();
        WriteRaw("</FONT></BODY></HTML>");
    }
    Close();
    ClearNewMessages();
}

bool MessageManager::Open(const char* mode)
{
    Close();
    file = std::fopen(ToOsPath(path).c_str(), mode);
    return file != nullptr;
}

void MessageManager::Close()
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

void MessageManager::WriteRaw(const std::string& bytes)
{
    // Without an open file the bytes are dropped, so the writing functions need no check of their
    // own.
    if (file != nullptr && !bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
}

std::wstring PreviousLogPath(const std::wstring& path)
{
    std::wstring stem = path;
    // The size test comes first because size() - 5 would wrap for shorter text. Log.html becomes
    // Log.previous.html.
    if (stem.size() >= 5 && stem.compare(stem.size() - 5, 5, L".html") == 0)
        stem.resize(stem.size() - 5);
    return stem + L".previous.html";
}

void MessageManager::KeepPreviousLog()
{
    // The log of the run before (one that crashed, say) stays beside the new
    // one until the next start.
    std::string from = ToOsPath(path);
    struct stat status {};
    // Only a regular file is moved, and the rename replaces an older previous log.
    if (::stat(from.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        std::rename(from.c_str(), ToOsPath(PreviousLogPath(path)).c_str());
}

std::string EscapeHtml(const std::wstring& text)
{
    std::string utf8 = WideToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    // Working byte by byte suits UTF-8: the bytes of multi-byte characters are all 0x80 or higher
    // and cannot match these ASCII characters.
    for (char c : utf8) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

void MessageManager::Write(const std::wstring& text)
{
    std::size_t start = 0;
    while (true) {
        std::size_t lf = text.find(L'\n', start);
        // Each piece is escaped before the break tag is added, so the tag itself stays markup. A
        // line feed followed by "Low!" gives an empty piece, a break and "Low!".
        WriteRaw(EscapeHtml(text.substr(start, lf == std::wstring::npos ? std::wstring::npos : lf - start)));
        if (lf == std::wstring::npos)
            break;
        WriteRaw("<BR>");
        start = lf + 1;
    }
}

void MessageManager::OpenFont(float r, float g, float b)
{
    WriteRaw("<FONT color=\"" + ColourText(r, g, b) + "\">");
}

void MessageManager::CloseFont() { WriteRaw("</FONT>"); }

void MessageManager::AddMessage(const std::wstring& text, int32_t kind)
{
    if (enabled) {
        Colour colour = KindColour(kind);
        if (reopenPerMessage)
            Open("a");
        if (file != nullptr) {
            bool white = IsWhite(colour);
            if (!white)
                OpenFont(colour.r, colour.g, colour.b);
            Write(text + L"\n");
            if (!white)
                CloseFont();
            // Hands the message to the system at once, so it does not sit in the stdio buffer if
            // the program crashes.
            std::fflush(file);
        }
        if (reopenPerMessage)
            Close();
    }
    // Runs even when the file log is disabled. The list owns the object until ClearNewMessages
    // deletes it.
    newMessages.push_back(new LogMessage{kind, text});
}

void MessageManager::LogWarning(const std::wstring& text) { AddMessage(L"\n" + text + L"!", MessageWarning); }
void MessageManager::LogError(const std::wstring& text) { AddMessage(L"\n" + text + L"!", MessageError); }

void MessageManager::RaiseFatalError(const std::wstring& text)
{
    // Logged before the throw, so the reason is recorded before any handler runs.
    AddMessage(L"PROGRAM ABORTING: " + text + L"\n", MessageFatal);
    throw FatalError(text);
}

void MessageManager::ClearNewMessages()
{
    for (LogMessage* message : newMessages)
        delete message;
    newMessages.clear();
}

void LogMessageW(const std::wstring& text, int32_t kind)
{
    if (MessageManager::instance)
        MessageManager::instance->AddMessage(text, kind);
}

void LogWarningW(const std::wstring& text)
{
    if (MessageManager::instance)
        MessageManager::instance->LogWarning(text);
}

void LogErrorW(const std::wstring& text)
{
    if (MessageManager::instance)
        MessageManager::instance->LogError(text);
}

void RaiseFatal(const std::wstring& text)
{
    if (MessageManager::instance)
        MessageManager::instance->RaiseFatalError(text);
    // Reached only without an instance, since RaiseFatalError throws; the function never returns
    // normally.
    throw FatalError(text);
}

} // namespace VelkorEngine
