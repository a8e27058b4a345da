/*
 * Copies a concept picture or the soundtrack from the program folder to a folder of the user and
 * shows the result in the file browser. Each save first checks its input, then gets a target from
 * PrepareTarget, copies, and ends in Saved, which remembers the target for the window's message.
 * Failures before or during the copy come back as false with a logged message, so a caller reads
 * lastTarget only after a success.
 */
#include "game/shell/ExtrasFiles.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "platform/os/Os.h"
#include "platform/os/ShellOpen.h"

#include <cstdlib>
#include <filesystem>

namespace TheGame {

ExtrasFiles::ExtrasFiles() : programFolder(VelkorEngine::GetProgramFolder()), systemFolders(true)
{
}

std::wstring ExtrasFiles::SystemDocumentsFolder()
{
    std::string named = platform::os::UserFolderPath(platform::os::UserFolder::Documents);
    if (named.empty())
        return std::wstring();
    // The comparison is by file identity, not by spelling, so a trailing slash or a link to the
    // home folder still matches. If it fails, for instance because the named folder does not exist
    // yet, it yields false and the system's name is kept.
    const char* home = std::getenv("HOME");
    std::error_code error;
    if (home != nullptr && *home != '\0' && std::filesystem::equivalent(named, home, error))
        named = (std::filesystem::path(home) / "Documents").string();
    // Made when missing, as the engine makes the user's folders it names.
    std::filesystem::create_directories(named, error);
    return VelkorEngine::FromOsPath(named);
}

ExtrasFiles::ExtrasFiles(std::wstring program, std::wstring documents, std::wstring desktop)
    : programFolder(std::move(program)), documentsFolder(std::move(documents)), desktopFolder(std::move(desktop))
{
}

bool ExtrasFiles::IsNumber(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::wstring ExtrasFiles::PrepareTarget(const wchar_t* sub) const
{
    // Place 0 is the documents folder, place 1 the desktop. The desktop is looked up only after
    // the documents folder gave an empty name or an error, so a normal copy leaves it alone.
    for (int place = 0; place < 2; ++place) {
        std::wstring base = place == 0 ? documentsFolder : desktopFolder;
        if (systemFolders)
            base = place == 0 ? SystemDocumentsFolder() : VelkorEngine::GetDesktopFolder();
        if (base.empty())
            continue;
        const std::wstring game = base + L"\\" + GameFolderName;
        const std::wstring target = game + L"\\" + sub;
        try {
            // The game's folder has to come before the folder inside it. Folders left from an
            // earlier copy are used again.
            if (!VelkorEngine::FolderExists(game))
                VelkorEngine::CreateFolder(game);
            if (!VelkorEngine::FolderExists(target))
                VelkorEngine::CreateFolder(target);
            return target;
        } catch (const VelkorEngine::Error&) {
            // Try the next place.
        }
    }
    return std::wstring();
}

void ExtrasFiles::Saved(const std::wstring& what, const std::wstring& target) const
{
    // The log and the player see the folder as the system writes it.
    lastTarget = VelkorEngine::ToOsPath(target);
    VelkorEngine::LogMessageW(what + L" saved to '" + VelkorEngine::Utf8ToWide(lastTarget) + L"'");
    OpenFolder(target);
}

// A folder that cannot be opened gives only a warning, because the files are already copied by
// then and the save still counts as done.
void ExtrasFiles::OpenFolder(const std::wstring& folder)
{
    std::string why;
    const std::string path = VelkorEngine::ToOsPath(folder);
    if (!platform::os::ShellOpen(path, why))
        VelkorEngine::LogWarningW(L"Cannot open folder '" + VelkorEngine::Utf8ToWide(path) + L"': " +
                                  VelkorEngine::Utf8ToWide(why));
}

bool ExtrasFiles::SaveConcept(const std::string& number, std::wstring& message) const
{
    // The check comes before the text is built into a file name, so separators and dots cannot get
    // in. Leading zeros are kept: "07" asks for concept_07.jpg.
    if (!IsNumber(number)) {
        message = L"Refused concept art request '" + VelkorEngine::Utf8ToWide(number) + L"': not a number";
        VelkorEngine::LogErrorW(message);
        return false;
    }
    const std::wstring target = PrepareTarget(ConceptsFolder);
    if (target.empty()) {
        message = L"Cannot create a folder for the concept art";
        VelkorEngine::LogErrorW(message);
        return false;
    }
    const std::wstring name = L"concept_" + VelkorEngine::Utf8ToWide(number) + L".jpg";
    try {
        VelkorEngine::CopyFileTo(programFolder + L"\\extras\\concepts\\" + name, target + L"\\" + name);
    } catch (const VelkorEngine::Error& error) {
        message = error.message;
        VelkorEngine::LogErrorW(message);
        return false;
    }
    Saved(L"Concept art", target);
    return true;
}

bool ExtrasFiles::SaveSoundtrack(std::wstring& message) const
{
    // The source is tested before PrepareTarget, so a missing soundtrack leaves no empty folders
    // with the user.
    const std::wstring source = programFolder + L"\\extras\\music";
    if (!VelkorEngine::FolderExists(source)) {
        message = L"Error copying folder '" + source + L"': it does not exist";
        VelkorEngine::LogErrorW(message);
        return false;
    }
    const std::wstring target = PrepareTarget(MusicFolder);
    if (target.empty()) {
        message = L"Cannot create a folder for the soundtrack";
        VelkorEngine::LogErrorW(message);
        return false;
    }
    try {
        VelkorEngine::CopyFolder(source, target);
    } catch (const VelkorEngine::Error& error) {
        message = error.message;
        VelkorEngine::LogErrorW(message);
        return false;
    }
    Saved(L"The soundtrack", target);
    return true;
}

} // namespace TheGame
