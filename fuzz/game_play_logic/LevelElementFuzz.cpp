// What the game logic reads from outside before it plays a location: a level
// element of any content (its scene, item files and close-ups), and the texts
// that scripts and the developer file hand it (piece numbers, map choices,
// video requests, item lists). Every reader answers with a clear error or a
// value inside its range, never a crash.
#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "game/play/logic/DeveloperItemFile.h"
#include "game/play/logic/ExtrasPuzzleCollection.h"
#include "game/play/logic/ScriptRequests.h"
#include "quest_engine/hints/LocationInfo.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // One set of services for the run: the item-groups file of an element is
    // looked up in its temporary data folder.
    static scenetest::SceneServices services;
    static bool written = false;
    if (!written) {
        services.WriteData("data\\scenes\\room\\groups.xml",
                           "<groups><a items_file='a.xml'/><b/><c items_file='c.xml'/></groups>");
        written = true;
    }
    services.log.Clear();
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::unique_ptr<GameTools::XMLNodeA> root;
    try {
        GameTools::XMLParser parser;
        parser.ParseBuffer(text.data(), text.size(), L"level.xml", root);
    } catch (const VelkorEngine::Error&) {
        root.reset();
    }
    if (root) {
        try {
            QuestEngine::LocationInfo location(root.get());
            if (location.place.empty() && root->GetAttribute("place") == nullptr)
                std::abort();
            // Joining adds exactly one backslash: a doubled one in an item
            // file's path must come from the element's own attributes.
            bool doubledInInput = false;
            for (const char* name : {"scene_folder", "items_file"})
                if (const char* value = root->GetAttribute(name))
                    doubledInInput = doubledInInput || std::string(value).find("\\\\") != std::string::npos;
            for (const std::string& file : location.itemFiles)
                if (file.rfind("data\\scenes\\", 0) != 0 ||
                    (!doubledInInput && file.find("\\\\") != std::string::npos))
                    std::abort();
            for (const auto& subscreen : location.subscreens)
                if (!subscreen || subscreen->sceneFilePath.rfind("data\\scenes\\", 0) != 0)
                    std::abort();
        } catch (const VelkorEngine::Error&) {
        }
    }

    // The same bytes as the texts of requests.
    TheGame::ExtrasPuzzleCollection pieces;
    pieces.AddByNumber(text);
    if (pieces.Count() > 1 || pieces.state.pieces.size() > std::size_t(TheGame::ExtrasPuzzleCollection::Size))
        std::abort();
    const std::vector<std::string> places = {"harbour", "attic", "square"};
    const std::string place = TheGame::MapChoiceToPlace(text, places);
    if (!place.empty() && place != "harbour" && place != "attic" && place != "square")
        std::abort();
    const TheGame::VideoRequest video = TheGame::ParseVideoRequest(text, text, text);
    if (video.kind == TheGame::VideoRequest::Kind::Start && (video.size != video.size || video.position != video.position))
        std::abort();
    for (const std::string& name : TheGame::ParseDeveloperItemNames(text))
        if (name.empty() || name.find('\n') != std::string::npos)
            std::abort();
    return 0;
}
