/*
 * Builds quest objects from XML elements, fills hints from them and turns lock conditions into
 * expression text. MakeQuest picks the class by the element's type; the QuestItem constructor then
 * reads the shared attributes first, so a derived constructor can already test highlightLayer and
 * put a default in it. ConditionQuest also parses an expression at load, and its Update recomputes
 * the done flag from the variable store. TokenizeCondition and BuildConditionExpression work apart
 * from the quests, the tokens of the first being the input of the second.
 */
#include "quest_engine/quests/QuestItem.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "game_tools/expressions/LogicalExpression.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstring>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

// A missing attribute and an empty one give the same empty string, so the callers' empty() tests
// cover both.
std::string Attribute(const XMLNodeA* element, const char* name)
{
    const char* value = element->GetAttribute(name);
    return value ? std::string(value) : std::string();
}

// An integer attribute that counts as set when it is not zero.
bool Flag(const XMLNodeA* element, const char* name)
{
    const char* value = element->GetAttribute(name);
    return value && VelkorEngine::AtoI(value) != 0;
}

// Splits at '|' after dropping spaces and control characters, also those inside a name, and skips
// empty parts: "a b||c|" gives "ab" and "c".
void ParseGlints(const std::string& text, std::vector<std::string>& out)
{
    std::string cleaned;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the test against
        // 0x20. The cast keeps them, so names with non-ASCII letters survive.
        const auto byte = static_cast<unsigned char>(c);
        if (byte != ' ' && byte >= 0x20 && byte != 0x7F)
            cleaned += c;
    }
    std::string part;
    for (char c : cleaned) {
        if (c == '|') {
            if (!part.empty())
                out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no '|' after it to push it out.
    if (!part.empty())
        out.push_back(part);
}

} // namespace

QuestItem::QuestItem(const XMLNodeA* element, const std::string& sceneName)
    : name(element->GetName()), scene(sceneName)
{
    inactiveForCurrentSceneSearch = Flag(element, "inactive_for_current_scene_search");
    ignoreForGameProgress = Flag(element, "ignore_for_game_progress");
    // Without the attribute the member's default of 0.5 stays.
    if (const char* value = element->GetAttribute("priority"))
        priority = static_cast<float>(VelkorEngine::AtoF(value));
    highlightLayer = Attribute(element, "highlight_layer");
    highlightInventoryItem = Attribute(element, "highlight_inventory_item");
    ParseGlints(Attribute(element, "glints"), glints);
}

QuestItem::~QuestItem() = default;

void QuestItem::FillHint(HintResult& result) const
{
    result.layer = highlightLayer;
    result.inventoryItem = highlightInventoryItem;
}

CollectInventoryItemQuest::CollectInventoryItemQuest(const XMLNodeA* element, const std::string& sceneName)
    : QuestItem(element, sceneName), inventoryItem(Attribute(element, "inventory_item"))
{
}

void CollectInventoryItemQuest::FillHint(HintResult& result) const
{
    // Without a layer of its own the hint shows the layer named like the item.
    result.layer = highlightLayer.empty() ? inventoryItem : highlightLayer;
    result.inventoryItem = highlightInventoryItem;
}

ApplyInventoryItemQuest::ApplyInventoryItemQuest(const XMLNodeA* element, const std::string& sceneName)
    : QuestItem(element, sceneName), inventoryItem(Attribute(element, "inventory_item")),
      dropZone(Attribute(element, "drop_zone"))
{
    // Base construction has already set the name, so the message can use it.
    if (inventoryItem.empty())
        VelkorEngine::RaiseFatal(L"Rureve: Quest '" + ToWide(name) + L"' has empty item name !");
    // Only a quest without a highlight_layer of its own points at its drop zone. If both are empty
    // the layer stays empty; no error is raised for that.
    if (highlightLayer.empty())
        highlightLayer = dropZone;
}

void ApplyInventoryItemQuest::FillHint(HintResult& result) const
{
    // The item to apply is highlighted, whatever the file names.
    result.layer = highlightLayer;
    result.inventoryItem = inventoryItem;
}

DialogQuest::DialogQuest(const XMLNodeA* element, const std::string& sceneName)
    : QuestItem(element, sceneName), dialog(Attribute(element, "dialog"))
{
}

ConditionQuest::ConditionQuest(const XMLNodeA* element, const std::string& sceneName,
                               SceneTools::SceneVariableManager* variablesIn)
    : QuestItem(element, sceneName), condition(Attribute(element, "condition")), variables(variablesIn)
{
    // Unlike the apply and click quests, this kind has no other field to take a layer from, so the
    // file must name one.
    if (highlightLayer.empty())
        VelkorEngine::RaiseFatal(L"Rureve: Quest '" + ToWide(name) + L"' has no layer to highlight!");
    expression = std::make_unique<GameTools::LogicalExpression>(condition);
    // A condition that cannot be reduced to one value stops the load here
    // rather than the game at its first hint. The done flag stays false.
    expression->Evaluate();
}

ConditionQuest::~ConditionQuest() = default;

namespace {

// String equality without a library call for the short values variables
// hold.
bool SameText(const std::string& a, const std::string& b)
{
    // Comparing the sizes first rules out unequal lengths and keeps the index below within both
    // strings.
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

} // namespace

void ConditionQuest::Update()
{
    const std::size_t count = expression->variables.size();
    // Entry i of values belongs to variable i of the expression, and the loop below relies on that
    // pairing. The list is rebuilt on the first use, when the number of variables differs, or when
    // the quest has been given another store, since the kept entries belong to the old one.
    if (values.size() != count || valuesStore != variables) {
        valuesStore = variables;
        values.clear();
        for (std::size_t i = 0; i < count; ++i)
            values.emplace_back(expression->variables[i]->name);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // A variable that does not exist reads as empty. Values mostly stay
        // as they were: an unchanged one is passed over here.
        const std::string& value = values[i].Get(variables);
        if (!SameText(expression->variables[i]->value, value))
            expression->SetVariable(i, value);
    }
    // Unchanged values keep the stored result.
    done = expression->dirty ? expression->Evaluate() : expression->result;
}

ClickQuest::ClickQuest(const XMLNodeA* element, const std::string& sceneName)
    : QuestItem(element, sceneName), clickLayer(Attribute(element, "click_layer"))
{
    // Without its own highlight layer the hint points at the layer to be clicked.
    if (highlightLayer.empty())
        highlightLayer = clickLayer;
}

CompleteMiniGameQuest::CompleteMiniGameQuest(const XMLNodeA* element, const std::string& sceneName)
    : QuestItem(element, sceneName), miniGameName(Attribute(element, "mini_game_name"))
{
}

std::unique_ptr<QuestItem> MakeQuest(const XMLNodeA* element, const std::string& scene,
                                     SceneTools::SceneVariableManager* variables)
{
    // The match is exact and case-sensitive. A missing type reads as an empty string, matches no
    // branch and ends in the null result.
    const std::string type = Attribute(element, "type");
    if (type == "inventory_item")
        return std::make_unique<CollectInventoryItemQuest>(element, scene);
    if (type == "apply_item")
        return std::make_unique<ApplyInventoryItemQuest>(element, scene);
    if (type == "dialog")
        return std::make_unique<DialogQuest>(element, scene);
    if (type == "condition")
        return std::make_unique<ConditionQuest>(element, scene, variables);
    if (type == "click")
        return std::make_unique<ClickQuest>(element, scene);
    if (type == "complete_mini_game")
        return std::make_unique<CompleteMiniGameQuest>(element, scene);
    return nullptr;
}

// For example "a b|!(c)" gives the word "ab", the delimiters "|", "!" and "(", the word "c" and
// the delimiter ")". No check of the syntax is made here.
std::vector<ConditionToken> TokenizeCondition(const std::string& condition)
{
    static constexpr const char* kDelimiters = "()!|^=";
    std::vector<ConditionToken> tokens;
    std::string word;
    for (char c : condition) {
        if (c == ' ')
            continue;
        // strchr also finds the terminating zero of its string, so without the first test a zero
        // character in the condition would count as a delimiter.
        if (c != '\0' && std::strchr(kDelimiters, c)) {
            if (!word.empty())
                tokens.push_back({1, std::move(word)});
            // A moved-from string has an unspecified value; clearing it makes sure the next word
            // starts empty.
            word.clear();
            tokens.push_back({0, std::string(1, c)});
        } else {
            word += c;
        }
    }
    // A word at the very end has no delimiter after it to close it.
    if (!word.empty())
        tokens.push_back({1, std::move(word)});
    return tokens;
}

std::string BuildConditionExpression(const std::vector<ConditionToken>& tokens)
{
    std::string text;
    // For example the tokens of "!a|b" become "!(a='1')|(b='1')". The added parentheses keep each
    // comparison together beside the copied operators.
    for (const ConditionToken& token : tokens)
        text += token.type == 1 ? "(" + token.text + "='1')" : token.text;
    return text;
}

} // namespace QuestEngine
