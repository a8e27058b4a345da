/*
 * Loads a scene's XML tree and rewrites it in place: included sections are copied in, templates
 * are merged into the elements that name them, and layers get extra height to make room for
 * embedded scenes. Preprocess does this for animations, layers and maps, with section includes
 * before templates. The include library loads each aliased file on first use and runs a loader of
 * its own over it, so the work can recurse through both classes. All these loaders share the
 * library's trees, its template cache and its budget of copied elements.
 */
#include "scene_tools/loader/SceneLoader.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLParser.h"

#include <cstdlib>

namespace SceneTools {

using VelkorEngine::RaiseFatal;
using VelkorEngine::ToWide;

namespace {

constexpr int kMaxRecursion = 1024;

std::string AttributeText(const XMLNodeA* node, const char* name)
{
    const char* value = node->GetAttribute(name);
    return value ? value : "";
}

int32_t AttributeInt(const XMLNodeA* node, const char* name)
{
    const char* value = node->GetAttribute(name);
    // atoi reads the leading number only: "12px" gives 12, and text without one gives 0, the same
    // as a missing attribute.
    return value ? static_cast<int32_t>(std::atoi(value)) : 0;
}

std::string Join(const std::string& base, const std::string& relative)
{
    std::string out;
    VelkorEngine::JoinRelativePath(base, relative, out);
    return out;
}

// Counts the node itself and everything below it, text nodes included: an element with two leaf
// children gives 3. The explicit stack keeps deep content off the call stack.
std::size_t CountElements(const XMLNodeA* node)
{
    if (node->GetChildCount() == 0)
        return 1;
    std::size_t count = 0;
    std::vector<const XMLNodeA*> pending{node};
    while (!pending.empty()) {
        const XMLNodeA* next = pending.back();
        pending.pop_back();
        ++count;
        pending.insert(pending.end(), next->GetChildren().begin(), next->GetChildren().end());
    }
    return count;
}

// Guards the loader's recursive walks against content nested past any
// sensible depth, which would otherwise exhaust the stack.
class DepthGuard {
public:
    DepthGuard(int& depth, const std::wstring& label) : depth(depth)
    {
        // Depth 1024 still passes and 1025 raises. The destructor does not run when the
        // constructor throws, so the count has to be taken back here.
        if (++depth > kMaxRecursion) {
            --depth;
            RaiseFatal(L"Loading scene '" + label + L"': Elements are nested too deeply!");
        }
    }
    ~DepthGuard() { --depth; }

private:
    int& depth;
};

// One counter per thread, shared by the template, merge and layer walks and by nested loaders, so
// depth reached through includes adds up instead of starting again at 0.
thread_local int recursionDepth = 0;

} // namespace

std::unique_ptr<XMLNodeA> SceneDataFileSource::Load(const std::string& path)
{
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser parser;
    parser.LoadFile(path, root);
    return root;
}

std::unique_ptr<XMLNodeA> SceneMemoryFileSource::Load(const std::string& path)
{
    // The key must equal the joined path character for character. A missing file raises the error
    // type the loader's callers turn into a fatal one.
    auto it = files.find(path);
    if (it == files.end())
        throw VelkorEngine::FileError(L"Failed to open '" + ToWide(path) + L"' file");
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser parser;
    parser.ParseBuffer(it->second.data(), it->second.size(), ToWide(path), root);
    return root;
}

SceneDataFileSource& SceneDataFileSource::Instance()
{
    static SceneDataFileSource source;
    return source;
}

// --- Include library ---------------------------------------------------------

void SceneIncludeLibrary::AddIncludeList(const std::string& listFile)
{
    std::unique_ptr<XMLNodeA> list;
    try {
        list = source.Load(listFile);
    } catch (const VelkorEngine::FileError& error) {
        RaiseFatal(error.message);
    }
    if (!list)
        return;
    // The element's name is the alias. Only the file name is noted here; the file itself is opened
    // when FindInclude first asks for it.
    for (const XMLNodeA* child : list->GetChildren()) {
        const std::string alias = child->GetName();
        const char* fileName = child->GetAttribute("file_name");
        const std::string file = fileName ? Join(listFile, fileName) : std::string();
        auto it = entries.find(alias);
        if (it == entries.end()) {
            auto entry = std::make_unique<SceneIncludeEntry>();
            entry->file = file;
            // The same alias with the same joined path is accepted, so several files may use the
            // same include list; only a different path is a conflict.
            entries.emplace(alias, std::move(entry));
        } else if (it->second->file != file) {
            RaiseFatal(L"Trying to add different include file to library with the same alias '" + ToWide(alias) +
                       L"' !");
        }
    }
}

XMLNodeA* SceneIncludeLibrary::FindInclude(const std::string& alias)
{
    auto it = entries.find(alias);
    if (it == entries.end())
        RaiseFatal(L"Can't find include scene with alias '" + ToWide(alias) + L"'!");
    // Entries are held by pointer, so this reference stays valid while the nested Preprocess adds
    // more aliases to the map.
    SceneIncludeEntry& entry = *it->second;
    if (!entry.loaded) {
        // Set before loading, so each alias is loaded and rewritten once, and a file that gave no
        // tree is not tried again.
        entry.loaded = true;
        try {
            entry.root = source.Load(entry.file);
        } catch (const VelkorEngine::FileError& error) {
            RaiseFatal(error.message);
        }
        // The entry holds the tree before it is rewritten, so an include that
        // comes back to this alias meanwhile gets the tree as it stands.
        if (entry.root) {
            // A separate loader, because Preprocess overwrites the loader's path and library. The
            // child scenes it collects are dropped with it, so the outer loader lists only those
            // of its own scene.
            SceneLoader loader(source);
            loader.Preprocess(entry.root.get(), *this, entry.file);
        }
    }
    return entry.root.get();
}

const std::string& SceneIncludeLibrary::GetIncludeFileName(const std::string& alias)
{
    auto it = entries.find(alias);
    if (it == entries.end())
        RaiseFatal(L"Can't find include scene with alias '" + ToWide(alias) + L"'!");
    return it->second->file;
}

// --- Loader ------------------------------------------------------------------

std::wstring SceneLoader::Label() const
{
    return label.empty() ? ToWide(scenePath) : label;
}

std::unique_ptr<XMLNodeA> SceneLoader::Load(const std::string& path)
{
    childScenes.clear();
    scenePath = path;
    std::unique_ptr<XMLNodeA> root;
    try {
        root = source->Load(path);
    } catch (const VelkorEngine::FileError& error) {
        RaiseFatal(error.message);
    }
    if (!root)
        RaiseFatal(L"Loading scene '" + Label() + L"': The scene file holds no element!");
    // The library and its trees last only for this call, so whatever the scene takes from them has
    // to be a copy.
    SceneIncludeLibrary includes(*source);
    Preprocess(root.get(), includes, path);
    return root;
}

XMLNodeA* SceneLoader::DeepCopy(const XMLNodeA* element)
{
    // Counted before copying, so an oversized tree is refused before memory is spent on it. The
    // budget lies in the library and covers nested loaders too: includes that double the content
    // at every level would pass a million elements after 20 levels.
    library->copiedElements += CountElements(element);
    if (library->copiedElements > MaxCopiedElements)
        RaiseFatal(L"Loading scene '" + Label() + L"': Includes and templates copy too many elements!");
    return new XMLNodeA(*element);
}

void SceneLoader::Preprocess(XMLNodeA* root, SceneIncludeLibrary& includes, const std::string& path)
{
    library = &includes;
    scenePath = path;
    // The list comes first, because the sections below look up its aliases.
    if (const char* list = root->GetAttribute("include"))
        includes.AddIncludeList(Join(path, list));

    // Included children are appended before the template pass, so that the pass covers them as
    // well.
    IncludeSection(root, "animations");
    if (XMLNodeA* section = root->GetChild("animations"))
        for (std::size_t i = 0; i < section->GetChildCount(); ++i)
            ApplyTemplates(section->GetChildAt(i), "animations");

    IncludeSection(root, "layers");
    if (XMLNodeA* section = root->GetChild("layers"))
        for (std::size_t i = 0; i < section->GetChildCount(); ++i)
            ApplyTemplates(section->GetChildAt(i), "layers");
    // Has to follow the template pass, since a template can supply a layer's "scene_player" or
    // "extra_height".
    ProcessLayerSection(root);

    IncludeSection(root, "maps");
    if (XMLNodeA* section = root->GetChild("maps"))
        for (std::size_t i = 0; i < section->GetChildCount(); ++i)
            ApplyTemplates(section->GetChildAt(i), "maps");
}

void SceneLoader::IncludeSection(XMLNodeA* root, const char* sectionName)
{
    XMLNodeA* section = root->GetChild(sectionName);
    // The scene needs the section itself, even if empty: without it there is no place for the
    // "include" attribute and nothing is taken.
    if (!section || !section->HasAttribute("include"))
        return;
    std::string value = AttributeText(section, "include");
    VelkorEngine::RemoveNonGraphicChars(value);
    std::vector<std::string> aliases;
    VelkorEngine::Split(';', value, aliases);
    // Included children go behind the section's own, in alias order, so a look-up by name finds
    // the section's own child first.
    for (const std::string& alias : aliases) {
        XMLNodeA* included = library->FindInclude(alias);
        if (!included)
            RaiseFatal(L"Loading scene '" + Label() + L"': Cannot find include scene with alias '" + ToWide(alias) +
                       L"'!");
        const XMLNodeA* from = included->GetChild(sectionName);
        // An include without the section has nothing to give.
        if (!from)
            continue;
        // A snapshot: an include may come back to this very section.
        const auto span = from->GetChildren();
        const std::vector<XMLNodeA*> children(span.begin(), span.end());
        for (const XMLNodeA* child : children)
            section->AppendChild(DeepCopy(child));
    }
}

void SceneLoader::ApplyTemplates(XMLNodeA* element, const char* section)
{
    DepthGuard guard(recursionDepth, Label());
    const char* value = element->GetAttribute("template");
    if (value && *value) {
        XMLNodeA* source = FindTemplateSource(section, element, value);
        // Cleared before the recursion: a chain of templates that leads back here finds nothing
        // left to do and ends. The attribute stays present but empty, so the merge does not copy
        // the source's value into it.
        element->SetAttribute("template", "", true);
        // The source is completed first. If A names B and B names C, B takes what it lacks from C,
        // then A takes what it lacks from B, so the nearer value wins.
        ApplyTemplates(source, section);
        MergeTemplate(source, element, section);
    }
    // Runs after the merge, so children that came from the template are visited too. The count is
    // read again on each pass because the list can grow.
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        ApplyTemplates(element->GetChildAt(i), section);
}

XMLNodeA* SceneLoader::FindTemplateSource(const char* section, XMLNodeA* element, const std::string& value)
{
    // One template usually serves many elements: its source is looked up
    // once per section. The first child of a name stays the first, since
    // rewriting only appends.
    const std::string key = std::string(section) + '\n' + value;
    if (auto it = library->templateSources.find(key); it != library->templateSources.end())
        return it->second;
    // The form is "alias:name": "ui:button" in section "layers" means the child "button" of that
    // section in the file "ui", while "ui:" means the whole section.
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos)
        RaiseFatal(L"Wrong template attribute value '" + ToWide(value) + L"' in node '" +
                   ToWide(element->GetName()) + L"'");
    const std::string alias = value.substr(0, colon);
    const std::string name = value.substr(colon + 1);
    XMLNodeA* included = library->FindInclude(alias);
    if (!included)
        RaiseFatal(L"Loading scene '" + Label() + L"': Cannot find include scene with alias '" + ToWide(alias) +
                   L"'!");
    XMLNodeA* source = included->GetChild(section);
    if (source && !name.empty())
        source = source->GetChild(name.c_str());
    if (!source)
        RaiseFatal(L"Can't find src template node by path: '" + ToWide(name) + L"' in scene '" + ToWide(alias) +
                   L"'!");
    // The cache holds the library's own node, not a copy. ApplyTemplates completes that node in
    // place, so later users find it already resolved.
    library->templateSources.emplace(key, source);
    return source;
}

// Adds to the target only what it lacks, child by child, and never overwrites what the target has.
void SceneLoader::MergeTemplate(const XMLNodeA* source, XMLNodeA* target, const char* section)
{
    DepthGuard guard(recursionDepth, Label());
    // Every look-up first, then the additions: each addition unsorts the
    // target's attribute list, so looking up between additions would sort it
    // again every time.
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < source->GetAttributeCount(); ++i)
        if (!target->HasAttribute(source->GetAttributeName(i)))
            missing.push_back(i);
    for (std::size_t i : missing)
        target->SetAttribute(source->GetAttributeName(i), source->GetAttributeValue(i));
    // The target's own text wins like its attributes; it takes the source's
    // text only when it has none (movement points and the like live there).
    const char* ownText = target->GetText();
    if (!ownText || !*ownText)
        target->SetText(source->GetText());
    for (std::size_t i = 0; i < source->GetChildCount(); ++i) {
        XMLNodeA* child = source->GetChildAt(i);
        // Text is merged above; text nodes are not elements to merge.
        if (!IsElement(child))
            continue;
        // Resolved before it is merged or copied, so that a copy does not carry an open template
        // reference along.
        ApplyTemplates(child, section);
        // A child of the same name is merged, another is copied whole. When the source has two
        // children of one name and the target none, the first is copied and the second is merged
        // into that copy.
        if (XMLNodeA* same = target->GetChild(child->GetName()))
            MergeTemplate(child, same, section);
        else
            target->AppendChild(DeepCopy(child));
    }
}

void SceneLoader::ProcessLayerSection(XMLNodeA* root)
{
    XMLNodeA* layers = root->GetChild("layers");
    if (!layers)
        return;
    // Height that an embedded scene needs is carried in this counter and put on the next layer
    // that follows.
    int32_t counter = 0;
    for (std::size_t i = 0; i < layers->GetChildCount(); ++i)
        ProcessLayer(layers->GetChildAt(i), counter, true);
    const XMLNodeA* first = nullptr;
    for (const XMLNodeA* child : layers->GetChildren())
        if (IsElement(child)) {
            first = child;
            break;
        }
    // No layer is left to take the remaining height, so an additional one carries it: if the last
    // layer embeds a scene with 3 plain layers, the new layer gets "extra_height" 3. It is
    // appended after the walk and so is not processed itself.
    if (counter > 0 && first) {
        const std::string name = std::string("__engine_extra_height_layer_") + first->GetName();
        auto* extra = new XMLNodeA(name.c_str(), nullptr);
        extra->SetAttribute("extra_height", VelkorEngine::IntToString(counter).c_str(), true);
        layers->AppendChild(extra);
    }
}

// On entry the counter is the height owed by earlier layers, which this layer takes over; on
// return it is what this layer leaves to the next one. The own flag is false inside embedded
// scenes.
void SceneLoader::ProcessLayer(XMLNodeA* layer, int32_t& counter, bool own)
{
    if (!IsElement(layer))
        return;
    DepthGuard guard(recursionDepth, Label());
    // With "extra_height" 2 and a counter of 3 the layer ends up with 5, and the debt is settled.
    if (counter > 0) {
        const int32_t height = AttributeInt(layer, "extra_height") + counter;
        layer->SetAttribute("extra_height", VelkorEngine::IntToString(height).c_str(), true);
        counter = 0;
    }
    const char* player = layer->GetAttribute("scene_player");
    if (player && *player) {
        const std::string alias = player;
        XMLNodeA* included = library->FindInclude(alias);
        if (!included)
            RaiseFatal(L"Loading scene '" + Label() + L"': Cannot find include scene_player with alias '" +
                       ToWide(alias) + L"'!");
        XMLNodeA* inc = included->GetChild("layers");
        // Cleared so that a second walk over the same tree does not count the scene twice, and a
        // scene that embeds itself does not recurse without end.
        layer->SetAttribute("scene_player", "", true);
        if (inc) {
            // FindInclude has normally done this already and the calls change little. They matter
            // when the included tree is still in the middle of its own rewriting.
            for (std::size_t i = 0; i < inc->GetChildCount(); ++i)
                ApplyTemplates(inc->GetChildAt(i), "layers");
            int32_t inner = 0;
            for (std::size_t i = 0; i < inc->GetChildCount(); ++i)
                ProcessLayer(inc->GetChildAt(i), inner, false);
            // Two plain layers give an inner of 0 and a count of 2, so the next layer is raised by
            // 2. The inner part is height that the scene's last layers could not pass on among
            // themselves.
            counter += inner + CountLayers(inc);
            // Only scenes embedded directly in this loader's own layers are listed; those embedded
            // deeper are reached with the flag false.
            if (own)
                childScenes.emplace_back(GetLayerPath(layer), library->GetIncludeFileName(alias));
        }
    }
    // Children settle their height among themselves first; what remains goes to the layer after
    // this one, not to this one.
    int32_t nested = 0;
    for (std::size_t i = 0; i < layer->GetChildCount(); ++i)
        ProcessLayer(layer->GetChildAt(i), nested, own);
    counter += nested;
}

int32_t CountLayers(const XMLNodeA* element)
{
    // Iterative: the same depth span the layer container gives these layers.
    int64_t sum = 0;
    // Starts with the children, so the element itself is not counted.
    std::vector<const XMLNodeA*> pending(element->GetChildren().begin(), element->GetChildren().end());
    while (!pending.empty()) {
        const XMLNodeA* child = pending.back();
        pending.pop_back();
        if (!IsElement(child))
            continue;
        // A layer with "extra_height" 2 counts 3, and a plain child inside it adds 1, giving 4.
        // The 64-bit sum keeps the additions from overflowing on the way.
        sum += 1 + AttributeInt(child, "extra_height");
        pending.insert(pending.end(), child->GetChildren().begin(), child->GetChildren().end());
    }
    return static_cast<int32_t>(sum);
}

std::string GetLayerPath(const XMLNodeA* layer)
{
    std::string path = layer->GetName();
    // Names are put in front while walking up to the "layers" section, which is left out: a "view"
    // inside "panel" inside "menu" gives "menu/panel/view". Without such a parent the walk ends at
    // the root.
    for (const XMLNodeA* up = layer->GetParent(); up && std::string(up->GetName()) != "layers"; up = up->GetParent())
        path = std::string(up->GetName()) + "/" + path;
    return path;
}

} // namespace SceneTools
