#pragma once
// Folders and paths on the disk: the program's folder and the user's
// standard folders, folder tests and creation, copying and deleting files and
// folder trees, listings, and the string operations on data paths.
//
// Paths are wide strings written with "\" as separator; they are turned into
// operating-system paths (ToOsPath) only where they meet the file system, so a
// path may start with an OS prefix such as "/home/user/.local/share".
#include <string>
#include <vector>

namespace VelkorEngine {

// The program file's folder (no trailing separator).
std::wstring GetProgramFolder();
// The user's application-data folder, created when missing; the program
// folder when the system cannot give it.
std::wstring GetAppDataFolder();
// The user's documents folder, created when missing; the program folder when
// the system cannot give it.
std::wstring GetDocumentsFolder();
// The user's desktop folder, created when missing; empty when the system
// cannot give it.
std::wstring GetDesktopFolder();
// Screen-saver installation has no counterpart here: logs a line and does
// nothing else (nothing from the path is ever run).
void InstallScreenSaver(const std::wstring& path);

// The path exists and is a folder.
bool FolderExists(const std::wstring& path);
// Creates one folder; raises Error "Error creating folder '<path>'!" when that
// fails (also when it already exists).
void CreateFolder(const std::wstring& path);
// Creates every folder on the way to the last separator; the last component
// is not created. Failures are ignored.
void CreateFolderPath(const std::wstring& path);
// Copies a file, overwriting the target; raises Error
// "Error copying file '<from>' to '<to>'!" when that fails.
void CopyFileTo(const std::wstring& from, const std::wstring& to);
// Copies a folder tree into `to` (created when missing), overwriting files of
// the same name. Folder and file names in the target are lower case, as the
// listings give them. Symbolic links to folders are not followed.
void CopyFolder(const std::wstring& from, const std::wstring& to);
// Removes a file, a symbolic link (never what it points to) or a folder tree.
// Hidden entries are not removed, so a folder holding one stays. Reports
// nothing.
void DeleteFileOrFolder(const std::wstring& path);

// Appends folder + "\" + name for every file that is not hidden and whose
// lower-cased name contains the lower-cased filter ("*.*" or empty: all).
// Names are lower-cased. Recursive listings descend into sub-folders at the
// point they are met, but never through a symbolic link.
void ListFiles(const std::wstring& folder, const std::wstring& filter, bool recursive,
               std::vector<std::wstring>& out);
// Appends folder + "\" + name (name lower-cased) for every sub-folder that is
// not hidden.
void ListFolders(const std::wstring& folder, std::vector<std::wstring>& out);

// Text before the last "\" (empty when there is none).
std::string GetFolderPart(const std::string& path);
std::wstring GetFolderPartW(const std::wstring& path);
// Text after the last "\" (the whole path when there is none).
std::wstring GetFileNamePartW(const std::wstring& path);
// Replaces the text after the last '.' by the extension (an empty extension
// cuts the '.'); a path without '.' gets "." + extension when the extension
// is not empty.
void ChangeExtension(const std::string& extension, std::string& path);
void ChangeExtensionW(const std::wstring& extension, std::wstring& path);
// Joins a path relative to the folder of `baseFile` into `out` ("\x" stands
// for "x" as it is) and folds "folder\.." pairs. With an empty relative path
// `out` keeps its text and is only folded.
void JoinRelativePath(const std::string& baseFile, const std::string& relative, std::string& out);
// The same on wide strings: `out` is cleared first.
void JoinRelativePathW(const std::wstring& relative, const std::wstring& baseFile, std::wstring& out);

} // namespace VelkorEngine
