#pragma once
// Reads a scene file into an XML tree and rewrites it in place so that the
// scene player sees one self-contained scene: section includes are copied in,
// templates are merged into their targets, scene-player layers are reported as
// child scenes, and the drawing depth their layers need is reserved through
// "extra_height".
#include "engine/xml/XMLNode.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SceneTools {

using XMLNodeA = GameTools::XMLNode<char>;

// Where the loader reads its files from. The default reads game-data files
// through the XML parser; tests and the fuzz target hand in files from memory.
class SceneFileSource {
public:
    virtual ~SceneFileSource() = default;
    // The root of the file's tree, or null for a file that holds no element.
    // A missing or malformed file raises VelkorEngine::FileError.
    virtual std::unique_ptr<XMLNodeA> Load(const std::string& path) = 0;
};

// Game-data files through GameTools::XMLParser.
class SceneDataFileSource : public SceneFileSource {
public:
    std::unique_ptr<XMLNodeA> Load(const std::string& path) override;
    static SceneDataFileSource& Instance();
};

// Files held in memory by path: tests, tools and the fuzz target.
class SceneMemoryFileSource : public SceneFileSource {
public:
    std::unique_ptr<XMLNodeA> Load(const std::string& path) override;
    std::map<std::string, std::string> files;
};

class SceneLoader;

// One include: the resolved file and, once first used, its rewritten tree.
struct SceneIncludeEntry {
    std::string file;
    std::unique_ptr<XMLNodeA> root;
    bool loaded = false;
};

// The includes known while one scene is being loaded.
class SceneIncludeLibrary {
public:
    explicit SceneIncludeLibrary(SceneFileSource& source) : source(source) {}

    // Declares every include of one list file.
    void AddIncludeList(const std::string& listFile);
    // The included scene's root, loaded and rewritten on first use; null when
    // its file holds no element. An unknown alias is fatal.
    XMLNodeA* FindInclude(const std::string& alias);
    const std::string& GetIncludeFileName(const std::string& alias);

    SceneFileSource& source;
    std::map<std::string, std::unique_ptr<SceneIncludeEntry>> entries;
    // Elements made by copies and merges during this load; bounded so that
    // self-referring content cannot grow without end.
    std::size_t copiedElements = 0;
    // Template sources found, by section and template value.
    std::map<std::string, XMLNodeA*> templateSources;
};

class SceneLoader {
public:
    // Elements copied into one scene by includes and templates at most.
    static constexpr std::size_t MaxCopiedElements = 250000;
    // Deepest element nesting a scene may have.
    static constexpr int MaxDepth = 256;

    explicit SceneLoader(SceneFileSource& source = SceneDataFileSource::Instance()) : source(&source) {}
    virtual ~SceneLoader() = default;

    // The rewritten tree of the scene file; the caller owns it.
    std::unique_ptr<XMLNodeA> Load(const std::string& path);
    // (layer path, scene file) of every scene-player layer of the last Load.
    const std::vector<std::pair<std::string, std::string>>& GetChildScenes() const { return childScenes; }

    // The scene named in the loader's messages; the scene file path when empty.
    std::wstring label;

private:
    friend class SceneIncludeLibrary;

    void Preprocess(XMLNodeA* root, SceneIncludeLibrary& library, const std::string& path);
    void IncludeSection(XMLNodeA* root, const char* section);
    void ApplyTemplates(XMLNodeA* element, const char* section);
    XMLNodeA* FindTemplateSource(const char* section, XMLNodeA* element, const std::string& value);
    void MergeTemplate(const XMLNodeA* source, XMLNodeA* target, const char* section);
    void ProcessLayerSection(XMLNodeA* root);
    void ProcessLayer(XMLNodeA* layer, int32_t& counter, bool own);
    XMLNodeA* DeepCopy(const XMLNodeA* element);
    std::wstring Label() const;

    SceneFileSource* source;
    SceneIncludeLibrary* library = nullptr;
    std::string scenePath;
    std::vector<std::pair<std::string, std::string>> childScenes;
};

// Whether the node is an element (text nodes have no name).
inline bool IsElement(const XMLNodeA* node)
{
    return node && node->GetName() && node->GetName()[0] != '\0';
}

// Sum over the children of 1 + their "extra_height" + their own count.
int32_t CountLayers(const XMLNodeA* element);
// The element's path below "layers", parts joined by "/".
std::string GetLayerPath(const XMLNodeA* layer);

} // namespace SceneTools
