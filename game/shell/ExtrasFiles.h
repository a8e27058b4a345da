#pragma once
// The copies the extras window offers: one concept picture or the whole
// soundtrack into a folder of the game under the player's documents folder
// (the desktop when folders cannot be made there), which is then opened in
// the desktop's file browser. Request texts name files only as numbers, and
// a failed copy is logged and reported, never fatal. The user's folders are
// looked up when a copy is made, so that nothing is made in them before.
#include <string>

namespace TheGame {

class ExtrasFiles {
public:
    static constexpr const wchar_t* GameFolderName = L"Tolvenn 3 Vorrel";
    static constexpr const wchar_t* ConceptsFolder = L"Concepts";
    static constexpr const wchar_t* MusicFolder = L"Music";

    // The program folder; the user's documents and desktop folders as the
    // system names them at the time of a copy.
    ExtrasFiles();
    ExtrasFiles(std::wstring programFolder, std::wstring documentsFolder, std::wstring desktopFolder);

    // A request text is a number: one or more of the digits 0 to 9.
    static bool IsNumber(const std::string& text);

    // Copies "extras\concepts\concept_<number>.jpg" of the program folder
    // into the Concepts folder and opens that folder. False with `message`
    // set when the number is refused, no folder can be made or the copy fails.
    bool SaveConcept(const std::string& number, std::wstring& message) const;
    // Copies the program folder's "extras\music" tree into the Music folder
    // and opens that folder; false with `message` set on failure.
    bool SaveSoundtrack(std::wstring& message) const;

    // <base>\Tolvenn 3 Vorrel\<sub>, made when missing, under the documents
    // folder or else the desktop folder; empty when neither works.
    std::wstring PrepareTarget(const wchar_t* sub) const;
    // The system's documents folder; where the system names none (it gives
    // the home folder itself then), "Documents" in the home folder.
    static std::wstring SystemDocumentsFolder();

    std::wstring programFolder;
    std::wstring documentsFolder;
    std::wstring desktopFolder;
    // The folder a copy went to last, as the system writes it.
    mutable std::string lastTarget;

private:
    bool systemFolders = false; // documents and desktop looked up at each copy

    // Logs where a copy went, remembers it and opens the folder.
    void Saved(const std::wstring& what, const std::wstring& target) const;
    static void OpenFolder(const std::wstring& folder);
};

} // namespace TheGame
