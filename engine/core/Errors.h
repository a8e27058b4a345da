#pragma once
// The three exception types of the whole program. Each carries a wide
// (UTF-16 unit) message text.
#include <string>
#include <utility>

namespace VelkorEngine {

class Error {
public:
    Error() : message(L"Unknown error") {}
    explicit Error(std::wstring text) : message(std::move(text)) {}
    std::wstring message;
};

// A file cannot be opened, read or written, or has a wrong format.
class FileError : public Error {
public:
    FileError() = default;
    explicit FileError(std::wstring text) : Error(std::move(text)) {}
};

// Broken content or a broken platform. Raised only through
// MessageManager::RaiseFatalError, after the message has been logged.
class FatalError : public Error {
public:
    FatalError() = default;
    explicit FatalError(std::wstring text) : Error(std::move(text)) {}
};

} // namespace VelkorEngine
