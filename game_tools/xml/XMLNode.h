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
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace GameTools {

// Number lists from free-form text: tokens of letters, digits, '+', '-' and
// '.' separated by anything else, converted as atof / atoi. At most `count`
// outputs are written; outputs without a token keep their value.
void ParseFloats(const char* text, float* out, int count);
void ParseInts(const char* text, int32_t* out, int count);

template <class T>
class XMLNode {
public:
    using String = std::basic_string<T>;

    struct Attribute {
        std::string name;
        std::optional<String> value;
    };

    // `name` must not be null; `text` may be null.
    XMLNode(const char* name, const T* text)
        : name_(name)
    {
        if (text)
            text_ = String(text);
    }

    // Deep copy of a node and its subtree; the copy has no parent.
    XMLNode(const XMLNode& other)
        : name_(other.name_), text_(other.text_), attributesSorted_(other.attributesSorted_)
    {
        children_.reserve(other.children_.size());
        for (const XMLNode* child : other.children_) {
            auto* copy = new XMLNode(*child);
            copy->parent_ = this;
            children_.push_back(copy);
        }
        childrenSorted_ = false;
        attributes_.reserve(other.attributes_.size());
        for (const auto& attribute : other.attributes_)
            attributes_.push_back(std::make_unique<Attribute>(*attribute));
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

    const char* GetName() const { return name_.c_str(); }
    // Null only for a node built in code with a null text.
    const T* GetText() const { return text_ ? text_->c_str() : nullptr; }
    void SetText(const T* text)
    {
        if (text)
            text_ = String(text);
        else
            text_.reset();
    }
    XMLNode* GetParent() const { return parent_; }

    std::size_t GetChildCount() const { return children_.size(); }
    XMLNode* GetChildAt(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    const std::vector<XMLNode*>& GetChildren() const { return children_; }

    std::size_t GetAttributeCount() const { return attributes_.size(); }
    const char* GetAttributeName(std::size_t index) const
    {
        return index < attributes_.size() ? attributes_[index]->name.c_str() : nullptr;
    }
    const T* GetAttributeValue(std::size_t index) const
    {
        if (index >= attributes_.size() || !attributes_[index]->value)
            return nullptr;
        return attributes_[index]->value->c_str();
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
        return attribute && attribute->value ? attribute->value->c_str() : nullptr;
    }
    bool HasAttribute(const char* name) const { return FindAttribute(name) != nullptr; }

    // With `replace`, an attribute of that name takes the new value; otherwise
    // (or when absent) a new attribute is appended, so duplicates are kept.
    void SetAttribute(const char* name, const T* value, bool replace = false)
    {
        if (!name)
            return;
        if (replace) {
            SortAttributes();
            std::size_t index = 0;
            if (FindSorted(attributes_, name, &index)) {
                if (value)
                    attributes_[index]->value = String(value);
                else
                    attributes_[index]->value.reset();
                return;
            }
        }
        auto attribute = std::make_unique<Attribute>();
        attribute->name = name;
        if (value)
            attribute->value = String(value);
        attributes_.push_back(std::move(attribute));
        if (attributesSorted_ && attributes_.size() >= 2)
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
    static const char* NameOf(const XMLNode* node) { return node->name_.c_str(); }
    static const char* NameOf(const std::unique_ptr<Attribute>& attribute) { return attribute->name.c_str(); }
    static int32_t AtoiValue(const char* value);

    static bool NameLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

    void SortAttributes() const
    {
        if (attributesSorted_)
            return;
        std::stable_sort(attributes_.begin(), attributes_.end(),
                         [](const auto& a, const auto& b) { return NameLess(a->name.c_str(), b->name.c_str()); });
        attributesSorted_ = true;
    }
    void SortChildren() const
    {
        if (childrenSorted_ && sortedChildren_.size() == children_.size())
            return;
        sortedChildren_ = children_;
        std::stable_sort(sortedChildren_.begin(), sortedChildren_.end(),
                         [](const XMLNode* a, const XMLNode* b) { return NameLess(NameOf(a), NameOf(b)); });
        childrenSorted_ = true;
    }
    const Attribute* FindAttribute(const char* name) const
    {
        if (!name)
            return nullptr;
        SortAttributes();
        std::size_t index = 0;
        if (!FindSorted(attributes_, name, &index))
            return nullptr;
        return attributes_[index].get();
    }

    std::string name_;
    std::optional<String> text_;
    mutable bool attributesSorted_ = true;
    mutable std::vector<std::unique_ptr<Attribute>> attributes_;
    mutable bool childrenSorted_ = true;
    std::vector<XMLNode*> children_;
    mutable std::vector<XMLNode*> sortedChildren_;
    XMLNode* parent_ = nullptr;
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
