/*
 * Turns font folders into fonts registered with the GUI's font manager, and takes them out again
 * on destruction. The constructor picks pairs of name and folder, from the list file or from a
 * folder scan, and passes each to LoadFont, which reads metrics and material, asks the font
 * manager for the font and then writes the metrics into it. The names vector ties the steps
 * together: LoadFont extends it when it obtained a font, the constructor takes that growth as
 * success before applying a colour, and the destructor walks it to know what to remove.
 */
#include "engine/gui_text/GUIFontTool.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUIManager.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/xml/XMLParser.h"

#include <memory>

namespace GUITools {

using VelkorEngine::FileError;
using VelkorEngine::FileManager;
using VelkorEngine::GUIFont;
using VelkorEngine::GUIManager;
using VelkorEngine::ShaderDescriptor;

namespace {

const char* const kFontsFolder = "data\\fonts\\";
const char* const kFontList = "data\\fonts\\fonts.xml";

void LogFileError(const FileError& error)
{
    // Without a message manager the text is dropped; the callers carry on either way.
    if (VelkorEngine::MessageManager::instance != nullptr)
        VelkorEngine::MessageManager::instance->LogError(error.message);
}

} // namespace

GUIFontTool::GUIFontTool()
{
    // With either manager absent the catalogue stays empty, and a null fontManager makes later
    // LoadFont calls return at once.
    fontManager = GUIManager::instance != nullptr ? GUIManager::instance->GetFontManager() : nullptr;
    FileManager* files = FileManager::instance;
    if (fontManager == nullptr || files == nullptr)
        return;

    if (files->FileExists(kFontList)) {
        // The try spans the whole loop, so a FileError from the list itself ends the reading while
        // fonts registered before it stay. LoadFont catches the FileErrors of font.xml on its own,
        // so one bad metrics file does not end the loop.
        try {
            std::unique_ptr<GameTools::XMLNode<char>> root;
            GameTools::XMLParser().LoadFile(kFontList, root);
            GameTools::XMLParser::RequireRoot(root.get(), VelkorEngine::ToWide(kFontList));
            for (const GameTools::XMLNode<char>* child : root->GetChildren()) {
                const char* name = child->GetAttribute("name");
                const char* folder = child->GetAttribute("font_folder");
                // An entry must say both which name it binds and where the
                // font lies; one without them is skipped.
                if (name == nullptr || folder == nullptr || *name == '\0' || *folder == '\0') {
                    if (child->GetName() != nullptr && *child->GetName() != '\0')
                        VelkorEngine::LogWarningW(L"(GUIFontTool): The font entry '" +
                                                  VelkorEngine::ToWide(child->GetName()) +
                                                  L"' has no name or font folder and is skipped");
                    continue;
                }
                // LoadFont returns nothing, so the growth of names is the sign of success: 3 names
                // before and 4 after means this entry was registered, 3 and 3 means it was not and
                // its colour is ignored.
                const std::size_t before = names.size();
                LoadFont(name, folder);
                // The colour belongs to the entry that registered the name;
                // a second entry of that name changes nothing.
                const bool registered = names.size() > before;
                if (const char* colorText = child->GetAttribute("font_color"); registered && colorText != nullptr) {
                    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                    GameTools::ParseFloats(colorText, color, 4);
                    if (GUIFont* font = fontManager->GetFont(name))
                        for (int i = 0; i < 4; ++i)
                            font->color[i] = color[i];
                }
            }
        } catch (const FileError& error) {
            LogFileError(error);
        }
        // Leaving here even after a failed read reserves the folder scan for a list that does not
        // exist; a broken list does not fall back to it.
        return;
    }

    std::vector<std::string> folders;
    files->ListFontFolders(folders);
    for (const std::string& path : folders) {
        // Keeps the last path component as both font name and folder: "a\b\title" gives "title", a
        // path without a backslash is used whole, and one ending in a backslash gives an empty
        // name, which is skipped.
        const std::size_t slash = path.find_last_of('\\');
        const std::string folder = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!folder.empty())
            LoadFont(folder, folder);
    }
}

GUIFontTool::~GUIFontTool()
{
    // The font manager may have gone with the GUI manager already.
    if (fontManager != nullptr && GUIManager::instance != nullptr &&
        GUIManager::instance->GetFontManager() == fontManager)
        for (const std::string& name : names)
            fontManager->RemoveFont(name);
    names.clear();
}

void GUIFontTool::LoadFont(const std::string& name, const std::string& folder)
{
    if (fontManager == nullptr)
        return;
    const std::string base = kFontsFolder + folder;
    std::unique_ptr<GameTools::XMLNode<char>> metrics;
    try {
        // Read before the font is created, so an unreadable font.xml leaves nothing registered.
        GameTools::XMLParser().LoadFile(base + "\\font.xml", metrics);
        GameTools::XMLParser::RequireRoot(metrics.get(), VelkorEngine::ToWide(base + "\\font.xml"));
    } catch (const FileError& error) {
        LogFileError(error);
        return;
    }

    float size = DefaultSize;
    float virtualSize = DefaultVirtualSize;
    float space = DefaultSpace;
    float shiftRatio = DefaultShiftRatio;
    float lineSpacing = DefaultLineSpacing;
    if (metrics) {
        const auto read = [&](const char* attribute, float& out) {
            // An absent attribute leaves the default that is already in out.
            if (const char* value = metrics->GetAttribute(attribute))
                out = float(VelkorEngine::AtoF(value));
        };
        read("size", size);
        read("virtual_size", virtualSize);
        read("space", space);
        read("shift_ratio", shiftRatio);
        read("line_spacing", lineSpacing);
    }

    // Without its material a font is drawn with the default one; a missing
    // file is not worth a log line.
    std::unique_ptr<ShaderDescriptor> descriptor;
    const std::string materialPath = base + "\\font.srf";
    try {
        if (FileManager::instance != nullptr && FileManager::instance->FileExists(materialPath))
            descriptor = std::make_unique<ShaderDescriptor>(materialPath);
    } catch (const VelkorEngine::Error&) {
        descriptor.reset();
    }
    // Still empty both for a missing file and for one that failed to load, so AddFont is given a
    // descriptor in every case.
    if (!descriptor)
        descriptor = std::make_unique<ShaderDescriptor>();
    // The first layer alone decides: more than one frame there makes the font animated. The empty
    // test has to come first because it guards the index.
    const bool animated = !descriptor->layers.empty() && descriptor->layers[0].AnimationFrameCount() > 1;
    GUIFont* font = fontManager->AddFont(animated, name, base + "\\font.fnt", *descriptor);
    descriptor.reset();
    if (font == nullptr)
        return;
    // Reached only with a font in hand, so the destructor does not remove a name that this object
    // failed to register.
    names.push_back(name);

    // Written after AddFont, so these values replace whatever the new font started with. The scale
    // needs both sizes: virtual size 20 with size 10 gives 2.0, while the default virtual size of
    // 0 leaves the font's own scale.
    font->size = size;
    font->space = space;
    font->shiftRatio = shiftRatio;
    font->lineSpacing = lineSpacing;
    // A virtual size of (almost) zero would make the scale meaningless.
    if (virtualSize > VirtualSizeEpsilon && size != 0.0f)
        font->scale = virtualSize / size;
}

} // namespace GUITools
