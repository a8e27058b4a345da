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
#include "engine/files/SortedSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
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
// worked on in place (names, narrow texts and values point into it), the
// converted wide texts and the node objects themselves. It is counted by the
// nodes made in it and freed with the last of them, so a node moved into
// another tree, or kept after its root was deleted, stays valid. Nodes and
// strings made in code are ordinary heap objects and use none of this.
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

private:
    XmlTreeStorage() = default;
    ~XmlTreeStorage();
    void Destroy();
    void* AllocateInNewBlock(std::size_t bytes, std::size_t alignment);

    struct Block;
    Block* blocks = nullptr;
    char* cursor = nullptr;
    std::size_t left = 0;
    std::size_t nextBlockSize = 0x4000;
    std::size_t references = 1;
};

// Builds trees inside a storage (the XML parser's conversion).
template <class T>
struct XmlTreeBuilder;

} // namespace detail

template <class T>
class XMLNode {
public:
    using String = std::basic_string<T>;

    // `name` must not be null; `text` may be null. Both are copied.
    XMLNode(const char* name, const T* text)
        : name_(CopyOf(name ? name : "")), ownsName_(true), ownsText_(text != nullptr)
    {
        text_ = text ? CopyOf(text) : nullptr;
    }

    // Deep copy of a node and its subtree; the copy has no parent.
    XMLNode(const XMLNode& other)
        : name_(CopyOf(other.name_)), text_(other.text_ ? CopyOf(other.text_) : nullptr), ownsName_(true),
          ownsText_(other.text_ != nullptr), attributesSorted_(other.attributesSorted_)
    {
        children_.reserve(other.children_.size());
        for (const XMLNode* child : other.children_) {
            auto* copy = new XMLNode(*child);
            copy->parent_ = this;
            children_.push_back(copy);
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
        // tree cannot exhaust the stack.
        if (!children_.empty()) {
            std::vector<XMLNode*> doomed;
            doomed.swap(children_);
            while (!doomed.empty()) {
                XMLNode* node = doomed.back();
                doomed.pop_back();
                doomed.insert(doomed.end(), node->children_.begin(), node->children_.end());
                node->children_.clear();
                node->parent_ = nullptr;
                delete node;
            }
        }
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

    std::size_t GetChildCount() const { return children_.size(); }
    XMLNode* GetChildAt(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    const std::vector<XMLNode*>& GetChildren() const { return children_; }

    std::size_t GetAttributeCount() const { return attributeCount_; }
    const char* GetAttributeName(std::size_t index) const
    {
        return index < attributeCount_ ? attributes_[index].name : nullptr;
    }
    const T* GetAttributeValue(std::size_t index) const
    {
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
        if (child->parent_)
            child->parent_->RemoveChild(child);
        children_.push_back(child);
        child->parent_ = this;
        childrenSorted_ = false;
    }

    // Takes `child` out of this node's children without deleting it.
    void RemoveChild(XMLNode* child)
    {
        if (!child)
            return;
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it == children_.end())
            return;
        if (child->parent_ == this)
            child->parent_ = nullptr;
        children_.erase(it);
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

    // A node made in `storage` by the parser: the strings are the storage's.
    XMLNode(detail::XmlTreeStorage* storage, const char* name, const T* text)
        : name_(name), text_(text), storage_(storage)
    {
        storage_->AddRef();
    }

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
        if (attributesSorted_)
            return;
        SortByName(attributes_, attributes_ + attributeCount_);
        attributesSorted_ = true;
    }
    void SortChildren() const
    {
        if (childrenSorted_ && sortedChildren_.size() == children_.size())
            return;
        sortedChildren_ = children_;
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
    bool attributesOwned_ = false; // the attribute array is ours (else the storage's)
    uint32_t attributeCount_ = 0;
    uint32_t attributeCapacity_ = 0;
    Attribute* attributes_ = nullptr;
    std::vector<XMLNode*> children_;
    mutable std::vector<XMLNode*> sortedChildren_;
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
