#include "engine/xml/XMLParser.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"

#include <pugixml.hpp>

#include <cstring>
#include <new>
#include <vector>

namespace GameTools {

namespace detail {

// Makes nodes in a tree's storage from the parser's document, one level at a
// time as the tree is read.
template <class T>
struct XmlTreeBuilder {
    using Node = XMLNode<T>;
    using Attribute = typename Node::Attribute;

    // The node of one parsed element, text or CDATA section. Names, narrow
    // texts and values are the document's own strings, which live as long
    // as the storage.
    static Node* Make(XmlTreeStorage& storage, void* memory, pugi::xml_node source)
    {
        return ::new (memory) Node(&storage, source.name(), Text(storage, source.child_value()),
                                   source.internal_object());
    }

    static std::unique_ptr<Node> MakeRoot(XmlTreeStorage& storage, pugi::xml_node first)
    {
        std::unique_ptr<Node> root(Make(storage, storage.Allocate(sizeof(Node), alignof(Node)), first));
        root->takesLaterSiblings_ = true;
        return root;
    }

    // Every attribute in document order, then every child the parser kept
    // (elements, texts and CDATA sections) in document order; the root then
    // takes the later top-level nodes.
    static void Expand(const Node& node)
    {
        pugi::xml_node source(static_cast<pugi::xml_node_struct*>(node.source_));
        node.source_ = nullptr;
        XmlTreeStorage& storage = *node.storage_;

        uint32_t count = 0;
        for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute())
            ++count;
        if (count > 0) {
            Attribute* list = storage.AllocateArray<Attribute>(count);
            uint32_t i = 0;
            for (pugi::xml_attribute a = source.first_attribute(); a; a = a.next_attribute())
                list[i++] = Attribute{a.name(), Text(storage, a.value()), false, false};
            node.attributes_ = list;
            node.attributeCount_ = node.attributeCapacity_ = count;
            // As appending one by one leaves it: two or more are unsorted.
            node.attributesSorted_ = count < 2;
        }

        count = 0;
        for (pugi::xml_node c = source.first_child(); c; c = c.next_sibling())
            ++count;
        if (node.takesLaterSiblings_)
            for (pugi::xml_node c = source.next_sibling(); c; c = c.next_sibling())
                ++count;
        if (count == 0)
            return;
        Node** list = storage.AllocateArray<Node*>(count);
        char* memory = static_cast<char*>(storage.Allocate(sizeof(Node) * count, alignof(Node)));
        Node* parent = const_cast<Node*>(&node);
        uint32_t i = 0;
        auto add = [&](pugi::xml_node c) {
            Node* child = Make(storage, memory + sizeof(Node) * i, c);
            child->parent_ = parent;
            list[i++] = child;
        };
        for (pugi::xml_node c = source.first_child(); c; c = c.next_sibling())
            add(c);
        if (node.takesLaterSiblings_)
            for (pugi::xml_node c = source.next_sibling(); c; c = c.next_sibling())
                add(c);
        node.children_ = list;
        node.childCount_ = node.childCapacity_ = count;
        node.childrenSorted_ = false;
    }

    static const T* Text(XmlTreeStorage& storage, const char* text)
    {
        if constexpr (std::is_same_v<T, char>) {
            return text;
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
};

} // namespace detail

template <class T>
void XMLNode<T>::ExpandFromSource() const
{
    detail::XmlTreeBuilder<T>::Expand(*this);
}
template void XMLNode<char>::ExpandFromSource() const;
template void XMLNode<wchar_t>::ExpandFromSource() const;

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
    // The parser works in place on a copy of the bytes, and its document is
    // kept, both in the tree's storage: the names, narrow texts and values it
    // finds serve the tree as they are.
    StorageReference storage{detail::XmlTreeStorage::Create()};
    char* buffer = storage.storage->AllocateArray<char>(size + 1);
    if (size)
        std::memcpy(buffer, data, size);
    auto* document = ::new (storage.storage->Allocate(sizeof(pugi::xml_document), alignof(pugi::xml_document)))
        pugi::xml_document;
    storage.storage->SetFinisher([](void* object) { static_cast<pugi::xml_document*>(object)->~xml_document(); },
                                 document);
    pugi::xml_parse_result result =
        document->load_buffer_inplace(buffer, size, pugi::parse_default, pugi::encoding_auto);
    // A document without any node (empty, or only what the parser drops) is
    // no error: the caller gets no tree.
    if (result.status == pugi::status_no_document_element && !document->first_child())
        return;
    if (result.status != pugi::status_ok) {
        throw FileError(L"XML format error in file '" + name + L"' at position " +
                        VelkorEngine::IntToWString(static_cast<int32_t>(result.offset)) + L": " +
                        VelkorEngine::CStrToWide(result.description()));
    }
    if (pugi::xml_node first = document->first_child())
        root = detail::XmlTreeBuilder<T>::MakeRoot(*storage.storage, first);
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
