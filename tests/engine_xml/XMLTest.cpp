/*
 * Checks how XML bytes become a tree of nodes and how that tree behaves when it is searched,
 * changed, copied, cut apart and deleted. Parse feeds bytes from memory to the parser and returns
 * the root, and Describe flattens a tree into one line, so many checks compare two strings. The
 * narrow tree holds char text and the wide one wchar_t text, and either can be filled from UTF-8
 * or UTF-16 input. A parent owns its children until RemoveChild hands one to the caller, so the
 * order of removing, adopting and deleting matters. The disk test also needs a file manager in
 * place before the parser can load by path.
 */
#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"
#include "tools/pack/PackWriter.h"

#include <gtest/gtest.h>

using namespace GameTools;
using VelkorEngine::FileError;

namespace {

// A document without any element gives a null root, while a malformed one leaves through a
// FileError, so the two outcomes stay distinct. The name t.xml opens nothing here; it reappears in
// the error texts checked below.
std::unique_ptr<XMLNodeA> Parse(const std::string& bytes)
{
    std::unique_ptr<XMLNodeA> root;
    XMLParser().ParseBuffer(bytes.data(), bytes.size(), L"t.xml", root);
    return root;
}

// A compact picture of a tree: name[attr=value,...]"text"(children...).
template <class T>
std::string Describe(const XMLNode<T>* node)
{
    if (!node)
        return "null";
    std::string out = node->GetName();
    // Attributes are read by index, which leaves the list in its current order. The output
    // therefore also shows whether an earlier look-up by name has sorted it.
    for (std::size_t i = 0; i < node->GetAttributeCount(); ++i) {
        const T* value = node->GetAttributeValue(i);
        // A null value must not reach the string constructor, so it becomes an empty string. In
        // the picture a null value and an empty one look alike, as in "a=".
        std::basic_string<T> text = value ? value : std::basic_string<T>();
        std::string narrow;
        if constexpr (std::is_same_v<T, char>)
            narrow = text;
        else
            narrow = VelkorEngine::WideToUtf8(text);
        out += std::string(i ? "," : "[") + node->GetAttributeName(i) + "=" + narrow;
    }
    if (node->GetAttributeCount())
        out += "]";
    std::basic_string<T> text = node->GetText() ? node->GetText() : std::basic_string<T>();
    if (!text.empty()) {
        if constexpr (std::is_same_v<T, char>)
            out += "\"" + text + "\"";
        else
            out += "\"" + VelkorEngine::WideToUtf8(text) + "\"";
    }
    // Children are joined by one space, and a run of text is a child that describes as nothing.
    // For "hello<b/>world" the three children give "", "b" and "", hence "( b )"; a single text
    // child gives "()".
    if (node->GetChildCount()) {
        out += "(";
        for (std::size_t i = 0; i < node->GetChildCount(); ++i)
            out += (i ? " " : "") + Describe(node->GetChildAt(i));
        out += ")";
    }
    return out;
}

} // namespace

TEST(XMLParser, TreesOfSmallDocuments)
{
    struct Case {
        const char* xml;
        const char* tree;
    };
    // A second top-level element is not an error: it becomes the last child of the first one, so
    // "<a><c/></a><b/>" gives a(c b). Repeated attributes are both kept, and the text of a node is
    // that of its first text run, not the runs joined.
    const Case cases[] = {
        {"<a x=\"1\"/>", "a[x=1]"},
        {"<a>hello<b/>world</a>", "a\"hello\"( b )"},
        {"<a/><b/>", "a(b)"},
        {"<a><c/></a><b/>", "a(c b)"},
        {"", "null"},
        {"<!-- only a comment -->", "null"},
        {"<a x=\"1\" x=\"2\"/>", "a[x=1,x=2]"},
        {"<a><![CDATA[raw <text>]]></a>", "a\"raw <text>\"()"},
        {"<?xml version=\"1.0\"?><a>&lt;&#233;&gt;</a>", "a\"<\xC3\xA9>\"()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(Parse(c.xml).get()), c.tree) << c.xml;
}

TEST(XMLParser, FormatErrorsNameFileAndPosition)
{
    // In order: an element left open, a tag cut short, a wrong end tag, an unquoted value, and a
    // UTF-16 mark followed by half a character.
    const char* bad[] = {"<a><b/>", "<a", "<a></b>", "<a x=1/>", "\xFF\xFE<"};
    for (const char* xml : bad) {
        try {
            Parse(xml);
            // Reached only when Parse returned normally, which for these inputs is the failure.
            ADD_FAILURE() << xml;
        } catch (const FileError& error) {
            EXPECT_EQ(error.message.rfind(L"XML format error in file 't.xml' at position ", 0), 0u) << xml;
            EXPECT_NE(error.message.find(L": "), std::wstring::npos);
        }
    }
    // The loop above already requires this input to throw, so only the exact text matters here.
    // The input has seven bytes, and position 6 is the zero-based offset of the last one.
    try {
        Parse("<a><b/>");
    } catch (const FileError& error) {
        EXPECT_EQ(error.message, L"XML format error in file 't.xml' at position 6: Start-end tags mismatch");
    }
}

TEST(XMLParser, Utf16WithByteOrderMarkGivesTheSameTree)
{
    const std::string utf8 = "<a t=\"\xE2\x82\xAC\">x\xC3\xA9</a>";
    // These two bytes are the little-endian byte order mark. The parser is told nothing else about
    // the encoding.
    std::string utf16 = "\xFF\xFE";
    VelkorEngine::AppendUtf16LE(utf16, VelkorEngine::Utf8ToWide(utf8));
    EXPECT_EQ(Describe(Parse(utf16).get()), Describe(Parse(utf8).get()));
    std::unique_ptr<XMLNodeW> wide;
    XMLParser().ParseBuffer(utf16.data(), utf16.size(), L"w.xml", wide);
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::wstring(wide->GetText()), L"x\u00e9");
    EXPECT_EQ(std::wstring(wide->GetAttribute("t")), L"\u20ac");
}

// Look-up by name sorts the attributes in place, so an index taken before it may name another
// attribute afterwards. Children are never reordered by a look-up here: they keep document order,
// and the first match wins.
TEST(XMLNode, LookupsFindTheFirstOfEqualNamesAndSortLazily)
{
    auto root = Parse("<r z=\"1\" a=\"2\"><c n=\"1\"/><d/><c n=\"2\"/></r>");
    EXPECT_STREQ(root->GetAttributeName(0), "z");
    EXPECT_STREQ(root->GetAttribute("z"), "1");
    EXPECT_STREQ(root->GetAttributeName(0), "a"); // the look-up sorted the list
    EXPECT_EQ(root->GetAttribute("missing"), nullptr);
    XMLNodeA* first = root->GetChild("c");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetAttribute("n"), "1");
    // RemoveChild only detaches. The node stays valid and belongs to the caller until AppendChild
    // below gives it back, now as the last child, so "c" then finds the one with n=2.
    root->RemoveChild(first);
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_STREQ(root->GetChild("c")->GetAttribute("n"), "2");
    EXPECT_EQ(Describe(root.get()), "r[a=2,z=1](d c[n=2])");
    root->AppendChild(first);
    EXPECT_EQ(Describe(root.get()), "r[a=2,z=1](d c[n=2] c[n=1])");
    EXPECT_STREQ(root->GetChild("c")->GetAttribute("n"), "2");
    // The request is ignored without an error. Accepting it would close a ring in which each node
    // owns the other.
    first->AppendChild(root.get()); // a node cannot go below its own child
    EXPECT_EQ(root->GetParent(), nullptr);
}

// With true as the last argument an existing value is replaced; with false a new attribute is
// added even if the name is taken. After the third call there are two named "n", and the look-up
// still returns the older value "v".
TEST(XMLNode, SetAttributeReplacesOrAppends)
{
    XMLNodeA node("n", nullptr);
    EXPECT_EQ(node.GetText(), nullptr);
    node.SetAttribute("n", "old", false);
    node.SetAttribute("n", "v", true);
    EXPECT_EQ(Describe(&node), "n[n=v]");
    node.SetAttribute("n", "second", false);
    EXPECT_EQ(node.GetAttributeCount(), 2u);
    EXPECT_STREQ(node.GetAttribute("n"), "v");
    // An attribute can exist without a value. GetAttribute returns null for it just as for a
    // missing name, so only HasAttribute tells the two apart.
    node.SetAttribute("empty", nullptr, false);
    EXPECT_TRUE(node.HasAttribute("empty"));
    EXPECT_EQ(node.GetAttribute("empty"), nullptr);
}

TEST(XMLNode, CopiesAreDeepAndDeletingAChildDetachesIt)
{
    auto root = Parse("<r a=\"1\"><c><d x=\"y\">t</d></c></r>");
    XMLNodeA copy(*root);
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(Describe(&copy), Describe(root.get()));
    copy.GetChild("c")->GetChild("d")->SetAttribute("x", "changed", true);
    EXPECT_STREQ(root->GetChild("c")->GetChild("d")->GetAttribute("x"), "y");
    // Deleting a child directly is allowed, because its destructor takes it out of the parent's
    // list. Otherwise the parent would keep a dangling pointer and delete it again.
    delete root->GetChild("c");
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(root->GetChild("c"), nullptr);
}

TEST(XMLNode, TypedReadersKeepDefaultsWhenAbsent)
{
    auto node = Parse("<a t=\"true\" one=\"1\" two=\"2\" f=\"7\" e=\"\" p=\"12.5, -3\" i=\"1e2 5\"/>");
    struct BoolCase {
        const char* name;
        bool preset;
        bool expected;
    };
    // The values are read as numbers, so the word "true" counts as false and even overrides a
    // preset of true, while "2" counts as true. Only a missing attribute leaves the preset alone.
    for (const BoolCase& c : {BoolCase{"t", true, false}, BoolCase{"one", false, true}, BoolCase{"two", false, true},
                              BoolCase{"absent", true, true}}) {
        bool value = c.preset;
        XMLNodeA::ReadBoolAttribute(node.get(), c.name, value);
        EXPECT_EQ(value, c.expected) << c.name;
    }
    struct FloatCase {
        const char* name;
        float a, b;
    };
    // A present attribute sets both numbers: "7" gives 7 and 0, not 7 and the preset 4, and an
    // empty value gives two zeros. A missing attribute leaves both at 4.
    for (const FloatCase& c : {FloatCase{"f", 7, 0}, FloatCase{"e", 0, 0}, FloatCase{"p", 12.5f, -3},
                               FloatCase{"i", 100, 5}, FloatCase{"absent", 4, 4}}) {
        float pair[2] = {4, 4};
        XMLNodeA::ReadFloat2Attribute(node.get(), c.name, pair);
        EXPECT_EQ(pair[0], c.a) << c.name;
        EXPECT_EQ(pair[1], c.b) << c.name;
    }
    int32_t ints[2] = {9, 9};
    XMLNodeA::ReadInt2Attribute(node.get(), "i", ints);
    // The integer reader stops at the "e" of "1e2" and skips the rest of that token, so the
    // results are 1 and 5 where the float reader gave 100 and 5.
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 5);
    std::string text = "keep";
    XMLNodeA::ReadStringAttribute(node.get(), "absent", text);
    EXPECT_EQ(text, "keep");
    XMLNodeA::ReadStringAttribute(node.get(), "f", text);
    EXPECT_EQ(text, "7");
}

TEST(ParseNumbers, TokensAndSeparators)
{
    float f[3] = {-1, -1, -1};
    // The last argument is the number of values to store, so the third slot keeps its -1.
    ParseFloats("1;2;3", f, 2);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[1], 2);
    EXPECT_EQ(f[2], -1);
    int32_t i[2] = {-1, -1};
    // The letter x does not separate numbers: "10x20" is one token that converts to 10. The second
    // slot keeps its -1, unlike in the attribute readers above, which give 0 for a missing number.
    ParseInts("10x20", i, 2);
    EXPECT_EQ(i[0], 10);
    EXPECT_EQ(i[1], -1);
    std::string longToken(1000, '1'); // no fixed token buffer: converts whole
    longToken = "0." + longToken + " 5";
    ParseFloats(longToken.c_str(), f, 2);
    EXPECT_NEAR(f[0], 0.1111111f, 1e-6);
    // Getting 5 here shows that the parser found the true end of the long token and did not split
    // it.
    EXPECT_EQ(f[1], 5);
}

TEST(XMLParser, LoadsFromDiskAndPacksIncludingFilesAboveThePreloadLimit)
{
    testsupport::TempFolder folder;
    VelkorTools::PackBuilder pack;
    // The path inside the pack has no "data" prefix, yet the file is loaded below as
    // data\levels\levels.xml.
    pack.AddFile("levels/levels.xml", "<levels><level name=\"one\"/></levels>");
    folder.Write("data/pack0.pak", pack.Build());
    std::string big = "<big>";
    // Each item is 35 bytes, so 3 MiB takes nearly 90,000 of them, well above the 50,000 children
    // required below.
    while (big.size() < 3 * 1024 * 1024)
        big += "<item name=\"filler filler filler\"/>";
    big += "</big>";
    folder.Write("data/big.xml", big);
    folder.Write("data/distributor.xml", "<distributor name=\"Default\"/>");
    folder.Write("data/broken.xml", "<a><b/>");
    // Created after the files are written, so the pack is already on disk. The parser is never
    // handed this object directly.
    testsupport::PublishedValue<VelkorEngine::FileManager> files(VelkorEngine::Utf8ToWide(folder.Path()), true, L"/dev/null");

    XMLParser parser;
    std::unique_ptr<XMLNodeA> root;
    parser.LoadFile("data\\levels\\levels.xml", root);
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetChild("level")->GetAttribute("name"), "one");
    parser.LoadFile("data\\big.xml", root);
    ASSERT_TRUE(root);
    EXPECT_GT(root->GetChildCount(), 50000u);
    parser.LoadDiskFile(L"data\\distributor.xml", root);
    EXPECT_STREQ(root->GetAttribute("name"), "Default");
    try {
        parser.LoadFile("data\\broken.xml", root);
        FAIL();
    } catch (const FileError& error) {
        // The root still held the tree of the previous load. A failed load clears it, so callers
        // cannot mistake the old tree for the new file.
        EXPECT_EQ(root, nullptr);
        // The message gives the full path with backslashes, not the relative path passed in.
        EXPECT_EQ(error.message.rfind(L"XML format error in file '" + VelkorEngine::Utf8ToWide(folder.Path()) +
                                          L"\\data\\broken.xml' at position 6: ",
                                      0),
                  0u);
    }
    EXPECT_THROW(parser.LoadFile("data\\missing.xml", root), FileError);
}

TEST(XMLNode, ParsedNodesChangeAndOutliveTheirTree)
{
    auto root = Parse("<r a=\"1\" b=\"2\"><c x=\"old\">t</c><d/></r>");
    XMLNodeA* c = root->GetChild("c");
    c->SetAttribute("x", "new", true);
    c->SetAttribute("y", "added", false);
    // SetText changes the node's own text and leaves its text child in place, which is why "()"
    // still follows the text in the picture.
    c->SetText("text");
    root->SetAttribute("a", nullptr, true);
    EXPECT_EQ(Describe(root.get()), "r[a=,b=2](c[x=new,y=added]\"text\"() d)");
    EXPECT_FALSE(root->HasAttribute("missing"));
    EXPECT_TRUE(root->HasAttribute("a"));

    // Detached or copied nodes stay valid after the rest of the tree is gone,
    // and may join a tree made in code.
    std::unique_ptr<XMLNodeA> kept(c);
    // This must come before root.reset(), or the tree and the kept pointer would both delete the
    // node.
    root->RemoveChild(c);
    XMLNodeA copy(*root->GetChild("d"));
    auto other = Parse("<o><p/></o>");
    XMLNodeA* p = other->GetChild("p");
    root.reset();
    XMLNodeA built("built", "");
    // AppendChild takes p out of its former tree by itself, so no RemoveChild is needed and
    // other.reset() does not delete it.
    built.AppendChild(p);
    other.reset();
    EXPECT_EQ(Describe(kept.get()), "c[x=new,y=added]\"text\"()");
    EXPECT_EQ(Describe(&copy), "d");
    EXPECT_EQ(Describe(&built), "built(p)");

    std::unique_ptr<XMLNodeW> wide;
    const std::string xml = "<w v=\"caf\xC3\xA9\" plain=\"ascii\">\xE2\x82\xAC</w>";
    XMLParser().ParseBuffer(xml.data(), xml.size(), L"w.xml", wide);
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::wstring(wide->GetAttribute("v")), L"caf\u00e9");
    EXPECT_EQ(std::wstring(wide->GetAttribute("plain")), L"ascii");
    EXPECT_EQ(std::wstring(wide->GetText()), L"\u20ac");
    // Without a third argument the call adds rather than replaces, so the second "v" makes three
    // attributes.
    wide->SetAttribute("v", L"second");
    EXPECT_EQ(wide->GetAttributeCount(), 3u);
}

// Parsed nodes fill in their attributes and children when first read; changes
// and deletions before that must see the same tree as after.
TEST(XMLNode, PartsOfAParsedTreeNotYetReadBehaveAsRead)
{
    const std::string xml = "<r><a k=\"1\"><b><c/></b></a>text<d/></r><late x=\"2\"/>";
    auto root = Parse(xml);
    XMLNodeA* a = root->GetChildAt(0);
    // The parsed child b must still come first, with the added node behind it, although b had not
    // been read when the node was added.
    a->AppendChild(new XMLNodeA("made", "")); // before a's own children were read
    EXPECT_EQ(Describe(root.get()), "r\"text\"(a[k=1](b(c) made)  d late[x=2])");

    root = Parse(xml);
    XMLNodeA* b = root->GetChild("a")->GetChild("b");
    root->GetChild("a")->RemoveChild(b);
    // The kept node must still be able to fill in its child after the tree it came from is gone.
    std::unique_ptr<XMLNodeA> keptB(b); // its child c is not read yet
    XMLNodeA copyOfA(*root->GetChild("a"));
    delete root->GetChild("late"); // never read
    EXPECT_EQ(Describe(root.get()), "r\"text\"(a[k=1]  d)");
    root.reset();
    EXPECT_EQ(Describe(keptB.get()), "b(c)");
    EXPECT_EQ(Describe(&copyOfA), "a[k=1]");

    // A deep tree read all the way down, and one never read, both delete
    // without recursion.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<n>";
    for (int i = 0; i < 100000; ++i)
        deep += "</n>";
    root = Parse(deep);
    XMLNodeA* bottom = root.get();
    // A loop, because Describe calls itself once per level and 100,000 levels could exhaust the
    // stack. Stepping down also forces each level to be read before the tree is deleted.
    while (bottom->GetChildCount() > 0)
        bottom = bottom->GetChildAt(0);
    EXPECT_NE(bottom, root.get());
    root = Parse(deep);
    root.reset();
}
