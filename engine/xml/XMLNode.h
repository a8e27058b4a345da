#pragma once
// The read-mostly tree that every XML data file is read into. Element and
// attribute names are narrow (UTF-8); texts and attribute values are narrow
// (UTF-8) in XMLNode<char> and UTF-16 units in XMLNode<wchar_t>.
//
// Children keep their document order for walking; look-ups by name are binary
// searches over name-sorted lists built lazily on the first look-up after a
// change. Equal names keep document order, so GetChild finds the first child
// of a name. The attribute list itself is sorted in place on the first
// look-up after a change, so its index order may change then.
//
// A node owns its children and deletes its subtree; deleting a child detaches
// it from its parent first.
//
// Parsed trees are views that grow on demand: the parser's own document stays
// alive in the tree's storage, and a parsed node makes its attribute list and
// its child nodes from it the first time either is asked for. Loading a file
// therefore costs the parse and one node, and a part of the tree that nobody
// walks costs nothing. Because reading may fill in a node, trees are not to be
// read from two threads at once (the game reads them on its main thread).
#include "engine/files/SortedSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace GameTools {

// Number lists from free-form text: tokens of letters, digits, '+', '-' and
// '.' separated by anything else, converted as atof / atoi. At most `count`
// outputs are written; outputs without a token keep their value.
void ParseFloats(const char* text, float* out, int count);
void ParseInts(const char* text, int32_t* out, int count);

namespace detail {

// Memory shared by the nodes of one parsed tree: the source text the parser
// worked on in place, the parser's document (names, narrow texts and values
// point into these two), the converted wide texts and the node objects
// themselves. It is counted by the nodes made in it and freed with the last of
// them, so a node moved into another tree, or kept after its root was deleted,
// stays valid. Nodes and strings made in code are ordinary heap objects and
// use none of this.
class XmlTreeStorage {
public:
    // The new storage holds one reference, for its creator.
    static XmlTreeStorage* Create();
    void AddRef() { ++references; }
    void Release()
    {
        if (--references == 0)
            Destroy();
    }
    // `alignment` is a power of two.
    void* Allocate(std::size_t bytes, std::size_t alignment)
    {
        std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(cursor)) & (alignment - 1);
        if (bytes == 0 || pad + bytes > left)
            return AllocateInNewBlock(bytes, alignment);
        char* result = cursor + pad;
        cursor = result + bytes;
        left -= pad + bytes;
        return result;
    }
    template <class U>
    U* AllocateArray(std::size_t count)
    {
        return static_cast<U*>(Allocate(count * sizeof(U), alignof(U)));
    }
    // `finish(object)` runs once when the storage is freed, before its memory
    // goes (the parser's document is closed this way).
    void SetFinisher(void (*finish)(void*), void* object)
    {
        finisher = finish;
        finisherObject = object;
    }

    struct Block; // a piece of the storage's memory

private:
    XmlTreeStorage() = default;
    ~XmlTreeStorage();
    void Destroy();
    void* AllocateInNewBlock(std::size_t bytes, std::size_t alignment);

    Block* blocks = nullptr;
    char* cursor = nullptr;
    std::size_t left = 0;
    std::size_t nextBlockSize = 0x4000;
    std::size_t references = 1;
    void (*finisher)(void*) = nullptr;
    void* finisherObject = nullptr;
};

// Builds trees inside a storage (the XML parser's conversion).
template <class T>
struct XmlTreeBuilder;

} // namespace detail

template <class T>
class XMLNode {
public:
    using String = std::basic_string<T>;
    // The children in document order. Valid until the children change.
    using Children = std::span<XMLNode* const>;

    // `name` must not be null; `text` may be null. Both are copied.
    XMLNode(const char* name, const T* text)
        : name_(CopyOf(name ? name : "")), ownsName_(true), ownsText_(text != nullptr)
    {
        text_ = text ? CopyOf(text) : nullptr;
    }

    // Deep copy of a node and its subtree; the copy has no parent.
    XMLNode(const XMLNode& other)
        : name_(CopyOf(other.name_)), text_(other.text_ ? CopyOf(other.text_) : nullptr), ownsName_(true),
          ownsText_(other.text_ != nullptr)
    {
        other.Expand();
        attributesSorted_ = other.attributesSorted_;
        if (other.childCount_ > 0) {
            children_ = new XMLNode*[other.childCount_];
            childCapacity_ = other.childCount_;
            childrenOwned_ = true;
            for (uint32_t i = 0; i < other.childCount_; ++i) {
                auto* copy = new XMLNode(*other.children_[i]);
                copy->parent_ = this;
                children_[childCount_++] = copy;
            }
        }
        childrenSorted_ = false;
        if (other.attributeCount_ > 0) {
            attributes_ = new Attribute[other.attributeCount_];
            attributeCapacity_ = other.attributeCount_;
            attributesOwned_ = true;
            for (uint32_t i = 0; i < other.attributeCount_; ++i) {
                const Attribute& from = other.attributes_[i];
                attributes_[i] = Attribute{CopyOf(from.name), from.value ? CopyOf(from.value) : nullptr, true,
                                           from.value != nullptr};
                ++attributeCount_;
            }
        }
    }
    XMLNode& operator=(const XMLNode&) = delete;

    virtual ~XMLNode()
    {
        if (parent_) {
            parent_->RemoveChild(this);
            parent_ = nullptr;
        }
        // The subtree is taken apart without recursion, so a deeply nested
        // tree cannot exhaust the stack. Parts never filled in from the
        // parser's document have no nodes to delete.
        if (childCount_ > 0) {
            std::vector<XMLNode*> doomed(children_, children_ + childCount_);
            childCount_ = 0;
            while (!doomed.empty()) {
                XMLNode* node = doomed.back();
                doomed.pop_back();
                doomed.insert(doomed.end(), node->children_, node->children_ + node->childCount_);
                node->childCount_ = 0;
                node->parent_ = nullptr;
                delete node;
            }
        }
        if (childrenOwned_)
            delete[] children_;
        // Only an array of our own can hold strings of our own: the parser's
        // records lie in the storage and point into it.
        if (attributesOwned_) {
            for (uint32_t i = 0; i < attributeCount_; ++i)
                FreeAttribute(attributes_[i]);
            delete[] attributes_;
        }
        if (ownsName_)
            delete[] name_;
        if (ownsText_)
            delete[] text_;
    }

    // Nodes made by the parser live in their tree's storage; deleting one
    // gives its reference back instead of freeing it.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* memory) noexcept { ::operator delete(memory); }
    static void operator delete(XMLNode* node, std::destroying_delete_t)
    {
        detail::XmlTreeStorage* storage = node->storage_;
        node->~XMLNode();
        if (storage)
            storage->Release();
        else
            ::operator delete(node);
    }

    const char* GetName() const { return name_; }
    // Null only for a node built in code with a null text.
    const T* GetText() const { return text_; }
    void SetText(const T* text)
    {
        const T* copy = text ? CopyOf(text) : nullptr;
        if (ownsText_)
            delete[] text_;
        text_ = copy;
        ownsText_ = copy != nullptr;
    }
    XMLNode* GetParent() const { return parent_; }

    std::size_t GetChildCount() const
    {
        Expand();
        return childCount_;
    }
    XMLNode* GetChildAt(std::size_t index) const
    {
        Expand();
        return index < childCount_ ? children_[index] : nullptr;
    }
    Children GetChildren() const
    {
        Expand();
        return Children(children_, childCount_);
    }

    std::size_t GetAttributeCount() const
    {
        Expand();
        return attributeCount_;
    }
    const char* GetAttributeName(std::size_t index) const
    {
        Expand();
        return index < attributeCount_ ? attributes_[index].name : nullptr;
    }
    const T* GetAttributeValue(std::size_t index) const
    {
        Expand();
        return index < attributeCount_ ? attributes_[index].value : nullptr;
    }

    // The first child with exactly that name, or null.
    XMLNode* GetChild(const char* name) const
    {
        if (!name)
            return nullptr;
        SortChildren();
        std::size_t index = 0;
        if (!FindSorted(sortedChildren_, name, &index))
            return nullptr;
        return sortedChildren_[index];
    }

    // The value, or null when absent (or present with a null value).
    const T* GetAttribute(const char* name) const
    {
        const Attribute* attribute = FindAttribute(name);
        return attribute ? attribute->value : nullptr;
    }
    bool HasAttribute(const char* name) const { return FindAttribute(name) != nullptr; }

    // With `replace`, an attribute of that name takes the new value; otherwise
    // (or when absent) a new attribute is appended, so duplicates are kept.
    void SetAttribute(const char* name, const T* value, bool replace = false)
    {
        if (!name)
            return;
        Expand();
        if (replace) {
            if (!attributesOwned_ && attributeCount_ > 0)
                GrowAttributes(); // strings of our own go only into an array of our own
            if (Attribute* found = const_cast<Attribute*>(FindAttribute(name))) {
                const T* copy = value ? CopyOf(value) : nullptr;
                if (found->ownsValue)
                    delete[] found->value;
                found->value = copy;
                found->ownsValue = copy != nullptr;
                return;
            }
        }
        if (attributeCount_ == attributeCapacity_)
            GrowAttributes();
        Attribute& added = attributes_[attributeCount_];
        added = Attribute{nullptr, nullptr, false, false};
        added.name = CopyOf(name);
        added.ownsName = true;
        ++attributeCount_;
        if (value) {
            added.value = CopyOf(value);
            added.ownsValue = true;
        }
        if (attributesSorted_ && attributeCount_ >= 2)
            attributesSorted_ = false;
    }

    // Moves `child` under this node, last in document order. A node cannot be
    // moved below itself or its own subtree (that would make a cycle).
    void AppendChild(XMLNode* child)
    {
        if (!child || child == this)
            return;
        for (const XMLNode* up = parent_; up; up = up->parent_)
            if (up == child)
                return;
        Expand();
        if (child->parent_)
            child->parent_->RemoveChild(child);
        if (childCount_ == childCapacity_ || !childrenOwned_)
            GrowChildren();
        children_[childCount_++] = child;
        child->parent_ = this;
        childrenSorted_ = false;
    }

    // Takes `child` out of this node's children without deleting it.
    void RemoveChild(XMLNode* child)
    {
        if (!child)
            return;
        Expand();
        XMLNode** end = children_ + childCount_;
        XMLNode** it = std::find(children_, end, child);
        if (it == end)
            return;
        if (child->parent_ == this)
            child->parent_ = nullptr;
        std::copy(it + 1, end, it);
        --childCount_;
        childrenSorted_ = false;
    }

    // Lower-bound search by name over a name-sorted list of nodes or
    // attributes; `index` receives the first match.
    template <class Entry>
    static bool FindSorted(const std::vector<Entry>& list, const char* name, std::size_t* index)
    {
        return VelkorEngine::FindSortedByName(list, list.size(), name, index,
                                              [](const Entry& e) { return NameOf(e); });
    }

    // Typed readers of narrow trees. When the attribute is absent the output
    // keeps its value, so callers preset their defaults.
    // clang-format off
    static void ReadStringAttribute(const XMLNode* node, const char* name, std::string& out)
        requires std::is_same_v<T, char>
    {
        if (const char* value = node ? node->GetAttribute(name) : nullptr)
            out = value;
    }
    static void ReadBoolAttribute(const XMLNode* node, const char* name, bool& out)
        requires std::is_same_v<T, char>
    {
        if (const char* value = node ? node->GetAttribute(name) : nullptr) {
            out = AtoiValue(value) != 0;
        }
    }
    static void ReadFloat2Attribute(const XMLNode* node, const char* name, float out[2])
        requires std::is_same_v<T, char>
    {
        if (const char* value = node ? node->GetAttribute(name) : nullptr) {
            out[0] = out[1] = 0.0f;
            ParseFloats(value, out, 2);
        }
    }
    static void ReadInt2Attribute(const XMLNode* node, const char* name, int32_t out[2])
        requires std::is_same_v<T, char>
    {
        if (const char* value = node ? node->GetAttribute(name) : nullptr) {
            out[0] = out[1] = 0;
            ParseInts(value, out, 2);
        }
    }
    // clang-format on

private:
    friend struct detail::XmlTreeBuilder<T>;

    // An attribute record; its first word is the name, as for the children.
    // Strings are owned unless they lie in the tree's storage.
    struct Attribute {
        const char* name;
        const T* value;
        bool ownsName;
        bool ownsValue;
    };

    // A node made in `storage` by the parser: the strings are the storage's,
    // and `source` is the parser's node its attributes and children come from.
    XMLNode(detail::XmlTreeStorage* storage, const char* name, const T* text, void* source)
        : name_(name), text_(text), source_(source), storage_(storage)
    {
        storage_->AddRef();
    }

    // Fills in the attributes and children of a parsed node on first use.
    void Expand() const
    {
        if (source_)
            ExpandFromSource();
    }
    void ExpandFromSource() const; // in the parser, which knows the document

    template <class C>
    static const C* CopyOf(const C* text)
    {
        std::size_t length = std::char_traits<C>::length(text);
        C* copy = new C[length + 1];
        std::char_traits<C>::copy(copy, text, length + 1);
        return copy;
    }
    static void FreeAttribute(Attribute& attribute)
    {
        if (attribute.ownsName)
            delete[] attribute.name;
        if (attribute.ownsValue)
            delete[] attribute.value;
    }
    void GrowAttributes()
    {
        uint32_t capacity = attributeCount_ < 4 ? 4 : attributeCount_ * 2;
        auto* grown = new Attribute[capacity];
        std::copy(attributes_, attributes_ + attributeCount_, grown);
        if (attributesOwned_)
            delete[] attributes_;
        attributes_ = grown;
        attributeCapacity_ = capacity;
        attributesOwned_ = true;
    }
    // Children made by the parser lie in an array in the storage; the first
    // change moves them into an array of our own.
    void GrowChildren()
    {
        uint32_t capacity = childCount_ < 4 ? 4 : childCount_ * 2;
        auto** grown = new XMLNode*[capacity];
        std::copy(children_, children_ + childCount_, grown);
        if (childrenOwned_)
            delete[] children_;
        children_ = grown;
        childCapacity_ = capacity;
        childrenOwned_ = true;
    }

    static const char* NameOf(const XMLNode* node) { return node->name_; }
    static const char* NameOf(const Attribute& attribute) { return attribute.name; }
    static int32_t AtoiValue(const char* value);

    // Stable sort by name (equal names keep their order). Lists are short,
    // so an insertion sort does without the merge buffer of a general sort.
    template <class Item>
    static void SortByName(Item* first, Item* last)
    {
        auto less = [](const Item& a, const Item& b) { return std::strcmp(NameOf(a), NameOf(b)) < 0; };
        if (last - first > 32) {
            std::stable_sort(first, last, less);
            return;
        }
        for (Item* i = first + (first != last ? 1 : 0); i < last; ++i) {
            Item moving = *i;
            Item* j = i;
            for (; j > first && less(moving, *(j - 1)); --j)
                *j = *(j - 1);
            *j = moving;
        }
    }

    void SortAttributes() const
    {
        Expand();
        if (attributesSorted_)
            return;
        SortByName(attributes_, attributes_ + attributeCount_);
        attributesSorted_ = true;
    }
    void SortChildren() const
    {
        Expand();
        if (childrenSorted_ && sortedChildren_.size() == childCount_)
            return;
        sortedChildren_.assign(children_, children_ + childCount_);
        SortByName(sortedChildren_.data(), sortedChildren_.data() + sortedChildren_.size());
        childrenSorted_ = true;
    }
    const Attribute* FindAttribute(const char* name) const
    {
        if (!name)
            return nullptr;
        SortAttributes();
        std::size_t index = 0;
        if (!VelkorEngine::FindSortedByName(attributes_, attributeCount_, name, &index,
                                            [](const Attribute& a) { return a.name; }))
            return nullptr;
        return &attributes_[index];
    }

    const char* name_;
    const T* text_ = nullptr;
    bool ownsName_ = false;
    bool ownsText_ = false;
    mutable bool attributesSorted_ = true;
    mutable bool childrenSorted_ = true;
    mutable bool attributesOwned_ = false; // the attribute array is ours (else the storage's)
    mutable bool childrenOwned_ = false;   // the children array is ours (else the storage's)
    // The parsed root also takes the document's later top-level nodes as
    // children, after its own.
    bool takesLaterSiblings_ = false;
    mutable uint32_t attributeCount_ = 0;
    mutable uint32_t attributeCapacity_ = 0;
    mutable uint32_t childCount_ = 0;
    mutable uint32_t childCapacity_ = 0;
    mutable Attribute* attributes_ = nullptr;
    mutable XMLNode** children_ = nullptr;
    mutable std::vector<XMLNode*> sortedChildren_;
    // The parser's node not yet expanded into attributes and children.
    mutable void* source_ = nullptr;
    XMLNode* parent_ = nullptr;
    detail::XmlTreeStorage* storage_ = nullptr;
};

// atoi of an attribute value (C locale, leading white space skipped).
int32_t XmlAtoi(const char* value);

template <class T>
int32_t XMLNode<T>::AtoiValue(const char* value)
{
    return XmlAtoi(value);
}

using XMLNodeA = XMLNode<char>;
using XMLNodeW = XMLNode<wchar_t>;

} // namespace GameTools
