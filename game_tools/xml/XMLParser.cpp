#include "game_tools/xml/XMLParser.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"

#include <pugixml.hpp>

#include <cstring>
#include <new>
#include <vector>

namespace GameTools {

namespace detail {

// Converts a parsed document into nodes made in one tree storage.
template <class T>
struct XmlTreeBuilder {
    using Node = XMLNode<T>;

    XmlTreeBuilder(XmlTreeStorage& storage_, const char* buffer_, std::size_t size_)
        : storage(storage_), buffer(buffer_), size(size_)
    {
    }

    // Every node the parser keeps becomes a node: elements, text and CDATA.
    // The first top-level node is the root; later top-level nodes follow its
    // own children. Iterative, so a deeply nested file cannot exhaust the
    // stack.
    std::unique_ptr<Node> Build(const pugi::xml_node& document)
    {
        std::unique_ptr<Node> root;
        struct Step {
            pugi::xml_node source;
            Node* parent;
        };
        std::vector<Step> pending;
        for (pugi::xml_node child = document.last_child(); child; child = child.previous_sibling())
            pending.push_back({child, nullptr});
        while (!pending.empty()) {
            Step step = pending.back();
            pending.pop_back();
            const pugi::xml_node& c = step.source;
            Node* node = Make(c);
            if (!step.parent && !root)
                root.reset(node);
            else
                Adopt(step.parent ? step.parent : root.get(), node);
            std::size_t children = 0;
            for (pugi::xml_node grand = c.last_child(); grand; grand = grand.previous_sibling()) {
                pending.push_back({grand, node});
                ++children;
            }
            node->children_.reserve(children);
        }
        return root;
    }

    Node* Make(const pugi::xml_node& c)
    {
        void* memory = storage.Allocate(sizeof(Node), alignof(Node));
        Node* node = ::new (memory) Node(&storage, Name(c.name()), Text(c.child_value()));
        scratch.clear();
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
            scratch.push_back(Attribute{Name(a.name()), Text(a.value()), false, false});
        if (std::size_t count = scratch.size()) {
            auto* list = storage.AllocateArray<Attribute>(count);
            std::copy(scratch.begin(), scratch.end(), list);
            node->attributes_ = list;
            node->attributeCount_ = static_cast<uint32_t>(count);
            node->attributeCapacity_ = static_cast<uint32_t>(count);
            // As appending one by one leaves it: two or more are unsorted.
            node->attributesSorted_ = count < 2;
        }
        return node;
    }

    static void Adopt(Node* parent, Node* child)
    {
        parent->children_.push_back(child);
        child->parent_ = parent;
        parent->childrenSorted_ = false;
    }

    bool InBuffer(const char* text) const { return text >= buffer && text < buffer + size; }

    // Names stay narrow; a string outside the parsed buffer (the parser's
    // own empty string, or text it converted from another encoding) is
    // copied into the storage.
    const char* Name(const char* text)
    {
        if (InBuffer(text))
            return text;
        std::size_t length = std::strlen(text);
        char* copy = storage.AllocateArray<char>(length + 1);
        std::memcpy(copy, text, length + 1);
        return copy;
    }

    const T* Text(const char* text)
    {
        if constexpr (std::is_same_v<T, char>) {
            return Name(text);
        } else {
            // UTF-8 to UTF-16: plain ASCII is widened directly, anything else
            // goes through the shared conversion.
            std::size_t length = std::strlen(text);
            wchar_t* out = storage.AllocateArray<wchar_t>(length + 1);
            for (std::size_t i = 0; i < length; ++i) {
                unsigned char byte = static_cast<unsigned char>(text[i]);
                if (byte >= 0x80) {
                    std::wstring wide = VelkorEngine::Utf8ToWide(text);
                    if (wide.size() > length)
                        out = storage.AllocateArray<wchar_t>(wide.size() + 1);
                    std::copy(wide.begin(), wide.end(), out);
                    out[wide.size()] = L'\0';
                    return out;
                }
                out[i] = static_cast<wchar_t>(byte);
            }
            out[length] = L'\0';
            return out;
        }
    }

    using Attribute = typename Node::Attribute;

    XmlTreeStorage& storage;
    const char* buffer;
    std::size_t size;
    std::vector<Attribute> scratch;
};

} // namespace detail

namespace {

using VelkorEngine::FileError;

// Releases the creator's reference to a tree storage.
struct StorageReference {
    detail::XmlTreeStorage* storage;
    ~StorageReference() { storage->Release(); }
};

template <class T>
void ParseBytes(const void* data, std::size_t size, const std::wstring& name, std::unique_ptr<XMLNode<T>>& root)
{
    root.reset();
    // The parser works in place on a copy of the bytes kept in the tree's
    // storage, so the names, narrow texts and values it finds there serve the
    // tree as they are.
    StorageReference storage{detail::XmlTreeStorage::Create()};
    char* buffer = storage.storage->AllocateArray<char>(size + 1);
    if (size)
        std::memcpy(buffer, data, size);
    pugi::xml_document document;
    pugi::xml_parse_result result =
        document.load_buffer_inplace(buffer, size, pugi::parse_default, pugi::encoding_auto);
    // A document without any node (empty, or only what the parser drops) is
    // no error: the caller gets no tree.
    if (result.status == pugi::status_no_document_element && !document.first_child())
        return;
    if (result.status != pugi::status_ok) {
        throw FileError(L"XML format error in file '" + name + L"' at position " +
                        VelkorEngine::IntToWString(static_cast<int32_t>(result.offset)) + L": " +
                        VelkorEngine::CStrToWide(result.description()));
    }
    root = detail::XmlTreeBuilder<T>(*storage.storage, buffer, size).Build(document);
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

void XMLParser::RequireRoot(const XMLNode<char>* root, const std::wstring& path)
{
    if (root == nullptr)
        throw FileError(L"XML format error in file '" + path + L"' at position 0: No document element found");
}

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
