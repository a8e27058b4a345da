#include "game_tools/xml/XMLParser.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"

#include <pugixml.hpp>
#include <vector>

namespace GameTools {

namespace {

using VelkorEngine::FileError;

template <class T>
std::basic_string<T> ConvertText(const char* utf8);

template <>
std::string ConvertText<char>(const char* utf8)
{
    return utf8 ? std::string(utf8) : std::string();
}

template <>
std::wstring ConvertText<wchar_t>(const char* utf8)
{
    return utf8 ? VelkorEngine::Utf8ToWide(utf8) : std::wstring();
}

// Converts the children of `source` below `node` (or, while `node` is null,
// makes the first of them the node). Iterative, so a deeply nested file
// cannot exhaust the stack.
template <class T>
void ConvertNode(const pugi::xml_node& source, std::unique_ptr<XMLNode<T>>& root)
{
    struct Step {
        pugi::xml_node child;
        XMLNode<T>* parent;
    };
    std::vector<Step> pending;
    for (pugi::xml_node child = source.last_child(); child; child = child.previous_sibling())
        pending.push_back({child, nullptr});
    while (!pending.empty()) {
        Step step = pending.back();
        pending.pop_back();
        const pugi::xml_node& c = step.child;
        std::basic_string<T> text = ConvertText<T>(c.child_value());
        auto* node = new XMLNode<T>(c.name(), text.c_str());
        XMLNode<T>* parent = step.parent;
        if (!parent) {
            if (!root)
                root.reset(node);
            else
                root->AppendChild(node);
        } else {
            parent->AppendChild(node);
        }
        for (pugi::xml_attribute attribute = c.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            std::basic_string<T> value = ConvertText<T>(attribute.value());
            node->SetAttribute(attribute.name(), value.c_str(), false);
        }
        for (pugi::xml_node grand = c.last_child(); grand; grand = grand.previous_sibling())
            pending.push_back({grand, node});
    }
}

template <class T>
void ParseBytes(const void* data, std::size_t size, const std::wstring& name, std::unique_ptr<XMLNode<T>>& root)
{
    root.reset();
    pugi::xml_document document;
    pugi::xml_parse_result result =
        document.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
    // A document without any node (empty, or only what the parser drops) is
    // no error: the caller gets no tree.
    if (result.status == pugi::status_no_document_element && !document.first_child())
        return;
    if (result.status != pugi::status_ok) {
        throw FileError(L"XML format error in file '" + name + L"' at position " +
                        VelkorEngine::IntToWString(static_cast<int32_t>(result.offset)) + L": " +
                        VelkorEngine::CStrToWide(result.description()));
    }
    std::unique_ptr<XMLNode<T>> tree;
    ConvertNode<T>(document, tree);
    root = std::move(tree);
}

template <class T>
void ParseFile(VelkorEngine::FileTextual& text, std::unique_ptr<XMLNode<T>>& root)
{
    VelkorEngine::FileBinary& file = text.GetFile();
    uint32_t size = file.GetSize();
    if (const uint8_t* data = file.GetData()) {
        ParseBytes<T>(data, size, file.GetPath(), root);
        return;
    }
    // Larger than the preload limit: read the whole file from its handle.
    std::vector<uint8_t> bytes(size);
    file.Seek(0, 0);
    file.Read(1, bytes.data(), size);
    ParseBytes<T>(bytes.data(), bytes.size(), file.GetPath(), root);
}

VelkorEngine::FileManager& Manager()
{
    if (!VelkorEngine::FileManager::instance)
        throw FileError(L"(XMLParser): there is no file manager");
    return *VelkorEngine::FileManager::instance;
}

} // namespace

void XMLParser::LoadFile(const std::string& path, std::unique_ptr<XMLNode<char>>& root)
{
    root.reset();
    auto file = Manager().OpenTextFile(path);
    Parse(*file, root);
}

void XMLParser::LoadFile(const std::string& path, std::unique_ptr<XMLNode<wchar_t>>& root)
{
    root.reset();
    auto file = Manager().OpenTextFile(path);
    Parse(*file, root);
}

void XMLParser::LoadDiskFile(const std::wstring& path, std::unique_ptr<XMLNode<char>>& root)
{
    root.reset();
    auto binary = Manager().OpenDiskFile(false, path, DiskPreloadLimit, false);
    VelkorEngine::FileTextual file(std::move(binary), VelkorEngine::FileTextual::ModeRead,
                                   VelkorEngine::FileTextual::Ansi);
    Parse(file, root);
}

void XMLParser::Parse(VelkorEngine::FileTextual& file, std::unique_ptr<XMLNode<char>>& root)
{
    ParseFile<char>(file, root);
}

void XMLParser::Parse(VelkorEngine::FileTextual& file, std::unique_ptr<XMLNode<wchar_t>>& root)
{
    ParseFile<wchar_t>(file, root);
}

void XMLParser::ParseBuffer(const void* data, std::size_t size, const std::wstring& name,
                            std::unique_ptr<XMLNode<char>>& root)
{
    ParseBytes<char>(data, size, name, root);
}

void XMLParser::ParseBuffer(const void* data, std::size_t size, const std::wstring& name,
                            std::unique_ptr<XMLNode<wchar_t>>& root)
{
    ParseBytes<wchar_t>(data, size, name, root);
}

} // namespace GameTools
