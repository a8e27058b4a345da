#pragma once
// Reads XML data files into XMLNode trees. The file is opened through the
// file manager (disk first, then packs), parsed from memory with automatic
// encoding detection (UTF-8, UTF-16 with a byte-order mark, ...), and
// returned as a tree of XMLNode whose interface names nothing of the parser
// library. The parser's document stays alive inside the tree's storage and
// the nodes are made from it as they are first read (see XMLNode.h).
//
// Conversion: every node the parser keeps (elements, text and CDATA) becomes a
// node; a text node has an empty name and an empty text; an element's text is
// its first text or CDATA child. The first top-level node is the root and
// further top-level nodes are appended to it. A file without any node gives a
// null root and no error. A format error raises FileError
// "XML format error in file '<path>' at position <n>: <description>".
#include "engine/files/FileTextual.h"
#include "engine/xml/XMLNode.h"

#include <cstddef>
#include <memory>
#include <string>

namespace GameTools {

class XMLParser {
public:
    static constexpr uint32_t DiskPreloadLimit = 0x100000;

    XMLParser() = default;
    virtual ~XMLParser() = default;

    // A game-data file (FileManager::OpenTextFile). `root` is reset first and
    // stays null on failure; raises FileError.
    void LoadFile(const std::string& path, std::unique_ptr<XMLNode<char>>& root);
    void LoadFile(const std::string& path, std::unique_ptr<XMLNode<wchar_t>>& root);
    // A disk file only (FileManager::OpenDiskFile, 1 MiB preload).
    void LoadDiskFile(const std::wstring& path, std::unique_ptr<XMLNode<char>>& root);

    // Parses the whole of an open text file (from its first byte, whatever has
    // been read from it). A file larger than its preload limit is read whole.
    void Parse(VelkorEngine::FileTextual& file, std::unique_ptr<XMLNode<char>>& root);
    void Parse(VelkorEngine::FileTextual& file, std::unique_ptr<XMLNode<wchar_t>>& root);

    // Parses bytes in memory; `name` is the file name in messages.
    void ParseBuffer(const void* data, std::size_t size, const std::wstring& name,
                     std::unique_ptr<XMLNode<char>>& root);
    void ParseBuffer(const void* data, std::size_t size, const std::wstring& name,
                     std::unique_ptr<XMLNode<wchar_t>>& root);

    // For files that must hold a document: a null root (an empty file, or
    // one of only comments) raises the same FileError as a broken file,
    // "XML format error in file '<path>' at position 0: No document element
    // found", so that callers treat both alike.
    static void RequireRoot(const XMLNode<char>* root, const std::wstring& path);
};

} // namespace GameTools
