#pragma once
// The one place that turns a mini-game type name of the level description
// into a live game object.
#include "quest_engine/minigames/MiniGameBase.h"

#include <cstddef>
#include <span>
#include <string>

namespace TheGame {

class MiniGamesFactory : public QuestEngine::MiniGamesFactoryBase {
public:
    using Maker = QuestEngine::MiniGameBase* (*)(const QuestEngine::MiniGameCreationContext& context);

    // One row of the table: the type name, the class it makes and how. A row
    // whose game is not part of the build has no maker and is refused as an
    // unknown type.
    struct Row {
        const char* type;
        const char* className;
        Maker make;
    };

    // The table in the order Create tests it.
    static std::span<const Row> Rows();
    // The first row whose type equals `type` exactly (case and blanks count),
    // or null.
    static const Row* FindRow(const std::string& type);

    // A new game of that type, owned by the caller. A type without a row (or
    // whose game is not built) is the fatal error
    // "Unknown mini game type '" + type + "'!".
    QuestEngine::MiniGameBase* Create(const std::string& type,
                                      const QuestEngine::MiniGameCreationContext& context) override;
};

} // namespace TheGame
