// The content check finds nothing wrong with the sample game, and names each
// fault of a small broken location and of the interface scenes with its file
// and place.
#include "tools/content_check/ContentCheck.h"

#include "support/TempFolder.h"
#include "tools/bytes/Regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps the order of the problems and turns each into the one line of text that the tests compare.
std::vector<std::string> Lines(const std::vector<VelkorTools::ContentProblem>& problems)
{
    std::vector<std::string> lines;
    for (const auto& problem : problems)
        lines.push_back(VelkorTools::FormatProblem(problem));
    return lines;
}

// Puts one problem on each line, so that a failure message shows the whole report.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Any reported line fails the test and is printed, so a fault newly added to the sample data shows
// up here with its file and place.
TEST(ContentCheck, TheSampleGameHasNoProblem)
{
    const std::vector<std::string> lines = Lines(VelkorTools::CheckContent(VELKOR_GAME_FOLDER));
    EXPECT_TRUE(lines.empty()) << Joined(lines);
}

// Every sound name the game's code spells out is in the built catalogue:
// a name it lacks plays nothing.
TEST(ContentCheck, EverySoundTheCodeAsksForIsCatalogued)
{
    // With an empty catalogue every name would be listed as missing and hide the real cause, so
    // the test stops first.
    const std::set<std::string> sounds = VelkorTools::CatalogueSounds(VELKOR_GAME_FOLDER);
    ASSERT_FALSE(sounds.empty());
    // The quotes belong to the match but not to group 1, which is the bare name. The last
    // character may not be a slash, so a prefix such as "sounds/ui/" that code completes at run
    // time is passed over, and so is a literal with a dot in it. The pattern itself contains a
    // parenthesis followed by a quote, which is why the raw string needs its own delimiter.
    const std::regex literal(R"re("(sounds/[A-Za-z0-9_/]*[A-Za-z0-9_])")re");
    std::size_t asked = 0;
    std::string missing;
    for (const char* folder : {"game", "quest_engine", "game_framework"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(VELKOR_SOURCE_FOLDER) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // The regex iterator keeps iterators into this string, so it has to be a named object
            // that outlives the loop, not a temporary.
            const std::string source = text.str();
            for (auto it = std::sregex_iterator(source.begin(), source.end(), literal); it != std::sregex_iterator();
                 ++it) {
                // Counts each occurrence, so a name used twice counts twice. Only the total being
                // above zero matters.
                ++asked;
                if (!sounds.count((*it)[1]))
                    missing += entry.path().string() + ": " + std::string((*it)[1]) + "\n";
            }
        }
    }
    // If the folders or the pattern yielded no names, the list of missing ones would be empty as
    // well and the test would pass without having checked anything.
    EXPECT_GT(asked, 0u);
    EXPECT_TRUE(missing.empty()) << missing;
}

// One adventure location and one hidden-object location, each with one
// fault of every kind the check looks for.
void WriteBrokenGame(const testsupport::TempFolder& game)
{
    // The texts that the other files refer to. Several are left out on purpose, and each gap is an
    // expected line: the names of gear and lamp, the comment on the gull, the word for the group
    // bells, and the caption of the item window's close button. A text added here can therefore
    // take away an expected problem.
    game.Write("data/texts/texts.xml", R"(<texts><gameplay>
      <ui><give_item_window><you_got_a text="You got %ITEM_NAME%"/></give_item_window>
        <hint_unavailable text="Wait"/><skip_unavailable text="Wait"/><items_list text="Left"/>
        <popup_item_text text="+1"/><lock text="Open the lock"/></ui>
      <comments><inventory_item_partially_collected text="Parts"/></comments>
      <inventory_items><crank text="Crank"/></inventory_items>
      <dialogs><ferryman><p01 text="Hello"/></ferryman></dialogs>
      <ho_items><square><keys><_1 text="Key"/></keys></square></ho_items>
    </gameplay></texts>)");
    // A sound's name is its path of elements: book_open inside ui becomes sounds/ui/book_open. Its
    // file is never written, which is the catalogue's one fault, while ho_good_click gets its file
    // just below.
    game.Write("data/audio/audio.xml", R"(<audio><sounds>
      <ui><book_open file_name="sounds\book_open.ogg"/></ui>
      <ho_good_click file_name="sounds\click.ogg"/>
    </sounds></audio>)");
    // An empty file is enough, since the catalogue fault expected below is about a file that does
    // not exist, not about its contents.
    game.Write("data/audio/sounds/click.ogg", "");
    // Only two cursors are defined, so the names click, arrow_back and loupe that the game asks
    // for are reported, and so is the cursor hand that the gull uses in the harbour scene.
    game.Write("data/cursors/cursors.xml", "<cursors><default/><finger/></cursors>");
    // Each item fails in its own way: crank asks for a sound outside the catalogue, gear is
    // interactive without a close-up and has no text, and lamp has neither picture nor text. The
    // crank is otherwise complete, because the scene, the script and the quests below use it as
    // their valid item.
    game.Write("data/inventory/inventory.xml", R"(<inventory>
      <crank shader="items/crank" sound="sounds/pick_item"><drop_zones><winch/></drop_zones></crank>
      <gear shader="items/gear" interactive="1"/>
      <lamp/>
    </inventory>)");
    // Left empty so that the interactive gear finds no close-up; the check looks for one called
    // iss_gear.
    game.Write("data/inventory_scenes/inventory_subscreens.xml", "<inventory_subscreens/>");
    // The pictures the code asks for by name, but for the wrong click's
    // cross; the crank's pictures, but for the gear's large one.
    game.Write("data/ingame_ui/resources.xml", R"(<resources>
      <shader name="gameplay/ui/comment_box"/><shader name="gameplay/glint"/>
      <shader name="gameplay/ui/hint/hint_runes"/><shader name="gameplay/ui/hint/arrow_left"/>
      <shader name="gameplay/ui/hint/arrow_right_down"/><shader name="gameplay/ui/hint/arrow_up"/>
      <shader name="gameplay/ui/hint/arrow_down"/><shader name="gameplay/ui/hint/arrow_left_up"/>
      <shader name="gameplay/ui/hint/arrow_back"/><shader name="gameplay/ui/hint/arrow_forward"/>
      <shader name="gameplay/ui/ho/cross_out_0"/><shader name="gameplay/ui/ho/cross_out_1"/>
      <shader name="gameplay/ui/ho/cross_out_2"/><shader name="gameplay/ui/inventory/slot_flash"/>
      <shader name="plain"/>
    </resources>)");
    game.Write("data/inventory/resources.xml", R"(<resources>
      <shader name="items/crank"/><shader name="items/crank_big"/><shader name="items/gear"/>
      <shader name="inventory/items/plus_on"/><shader name="inventory/items/plus_off"/>
    </resources>)");
    // The artefact book names an artefact whose texts are missing.
    game.Write("data/artefact/scene.xml", R"(<artefact><layers>
      <case shader="plain"><caption type="text_label" text="artefact/clock_gear/name"/>
        <note type="text_label" text="'as it stands'"/></case>
    </layers></artefact>)");
    // The harbour's resource file is named but never written. Of its mini-games, lock has a valid
    // description but an unknown type, while dial has no type, no description, a layout file that
    // does not exist and a configuration that cannot be read. The last level has no place, and
    // that is the only line expected for it: its folder nowhere does not exist either, but no
    // complaint about its scene is expected.
    game.Write("data/levels/levels.xml", R"(<levels>
      <main_game start_place="harbour" jump_to_scene="attic">
        <level place="harbour" scene_folder="harbour" scene_file="scene.xml" glints_file="glints.xml">
          <resources><scene file_name="data\scenes\harbour\resources.xml"/></resources>
          <subscreens><shed scene_folder="harbour" scene_file="shed.xml"/></subscreens>
          <mini_games><lock type="no_such_game" description="gameplay/ui/lock"/><dial>
            <config layout_file_name="data\mini_games\dial.xml" config_file_name="data\mini_games\broken.xml"/>
          </dial></mini_games>
        </level>
        <level place="square" scene_folder="square" scene_file="scene.xml" items_file="items.xml"
               hints_file="hints.xml">
          <subscreens/><mini_games/>
        </level>
        <level scene_folder="nowhere" scene_file="scene.xml"/>
      </main_game>
    </levels>)");
    // The interface scenes: the HUD lacks its skip button, the first map
    // the title anchor of one icon; the other scenes are complete.
    game.Write("data/ingame_ui/ui.xml", R"(<ui><layers>
      <left_part_parent><diary_ui_parent><book_selection/></diary_ui_parent></left_part_parent>
      <right_part_parent><artefact_parrent><artefact/></artefact_parrent>
        <hint_skip_button_parent><hint_button_parent><hint_button/></hint_button_parent></hint_skip_button_parent>
      </right_part_parent>
      <bonus_container><bonus_0><points/></bonus_0><bonus_1><points/></bonus_1><bonus_2><points/></bonus_2>
        <bonus_3><points/></bonus_3><bonus_4><points/></bonus_4></bonus_container>
    </layers></ui>)");
    // Both list scenes hold every layer asked of them, so they must add no line to the report.
    for (const char* list : {"data/ingame_ui/ui_ho_list.xml", "data/ingame_ui/ui_ho_silhouettes.xml"})
        game.Write(list, R"(<list><layers><parent><slide_parent><background><items_list_label/></background>
          </slide_parent></parent></layers></list>)");
    game.Write("data/ingame_ui/ui_minigame_description.xml",
               "<d><layers><parent><background><text/></background></parent></layers></d>");
    // The layers are complete here. The one fault is the close button's caption, whose text ok is
    // not among the texts written above.
    game.Write("data/ingame_ui/ui_inventory.xml", R"(<bar><layers>
      <inventory><info><inventory/></info>
        <slots_parent><slots_slide_parent><slots_scroll_clipper><slots_scroll_parent/></slots_scroll_clipper>
        </slots_slide_parent></slots_parent>
        <scroll_left_button/><scroll_right_button/>
      </inventory>
      <give_item_pop_up><window><background><item_place/><you_got_label/>
        <close type="button"><caption type="text_label" text="gameplay/ui/give_item_window/ok"/></close>
      </background></window></give_item_pop_up>
    </layers></bar>)");
    // Ties each icon of the map to a place. The square's icon is listed here, so its layers are
    // looked for in the map scene, where the name label is absent.
    game.Write("data/map/scenes_names.xml", R"(<scenes><harbour_icon name="harbour"/><square_icon name="square"/></scenes>)");
    game.Write("data/map/scene.xml", R"(<map><layers><root_container>
      <harbour_icon><slot><opened_picture/><scene_name_label/></slot></harbour_icon>
      <square_icon><slot><opened_picture/></slot></square_icon>
    </root_container></layers></map>)");
    // The second map lists only the harbour and its scene has all the layers of that icon, so a
    // complete map is seen to pass beside the broken one.
    game.Write("data/map/scenes_names_ce.xml", R"(<scenes><harbour_icon name="harbour"/></scenes>)");
    game.Write("data/map/scene_ce.xml", R"(<map><layers><root_container>
      <harbour_icon><slot><opened_picture/><scene_name_label/></slot></harbour_icon>
    </root_container></layers></map>)");
    // Nearly every layer carries a fault of its own, and the gull has three: comment text, cursor
    // and material. The bar in accepts_items separates items, so the winch takes the valid crank
    // and the unknown oar, and only the oar is reported for the layer. The way's target lighthouse
    // is no place in the level list, and its sound is not catalogued.
    game.Write("data/scenes/harbour/scene.xml", R"(<harbour><layers>
      <pier>
        <crate inventory_item="anchor"/>
        <winch accepts_items="crank|oar"/>
      </pier>
      <gull comment="gull" cursor="hand" shader="sky_grey"/>
      <door subscreen="cellar" no_rapid_clicks="yes"/>
      <way go_to="lighthouse" go_to_sound="sounds/ui/book_shut"/>
      <panel mini_game_name="dial" mini_game_click_area_layer="panel/area"/>
    </layers><scripts><script file_name="scene.lua"/></scripts></harbour>)");
    // Handler names carry layer paths with three underscores for the slash: ON_CLICK_pier___boat
    // means pier/boat, which the scene lacks. The same function starts a dialog without texts and
    // so gives a second line. ON_USE_crank_ON_winch has no fault although the layer's path is
    // pier/winch, so a handler may name a drop zone by its last part alone. The first function and
    // the sound ho_good_click are valid as well, and show that correct scripts are left in peace.
    game.Write("data/scenes/harbour/scene.lua", R"(
      function ON_CLICK_pier___crate(scene) scene:set_var("_start_dialog", "ferryman") end
      function ON_CLICK_pier___boat(scene) scene:set_var("_start_dialog", "keeper") end
      function ON_USE_crank_ON_winch(scene) end
      function ON_USE_oar_ON_mast(scene) end
      function ON_CLICK_gull(scene) scene:play_sound("sounds/gull_cry") scene:play_sound("sounds/ho_good_click") end
    )");
    // The first glint names a layer of the harbour scene and the second does not, so only b is
    // expected in the report.
    game.Write("data/scenes/harbour/glints.xml", R"(<glints><a layer="pier/winch"/><b layer="pier/lantern"/></glints>)");
    // The close button lacks the type of a button, and the layer kessvar that the check wants in a
    // subscreen is absent. The bench is there for the shed's quest, which highlights it and must
    // pass.
    game.Write("data/scenes/harbour/shed.xml", R"(<shed><layers>
      <close_button/><bench/></layers></shed>)");
    game.Write("data/scenes/square/scene.xml", R"(<square><layers>
      <stall><key_a/><key_b/></stall>
    </layers><scripts><script file_name="scene.lua"/></scripts></square>)");
    // The condition between if and then is left out, so the script cannot compile. The expected
    // line stops before the compiler's own words.
    game.Write("data/scenes/square/scene.lua", "function update(scene) if then end\n");
    // key_a is correct throughout. key_c names a layer that the scene lacks, and bell names an
    // existing layer whose last part, key_b, is not the item's own name. The group keys has its
    // word in the texts, the group bells has not.
    game.Write("data/scenes/square/items.xml", R"(<items>
      <key_a group="keys" layer_full_name="stall/key_a"/>
      <key_c group="keys" layer_full_name="stall/key_c"/>
      <bell group="bells" layer_full_name="stall/key_b"/>
    </items>)");
    // The tags are never closed, so the reader fails. Only the file name in front of its message
    // is compared.
    game.Write("data/mini_games/broken.xml", "<dial><rings>");
    // Quests and ways name layers of the scene of their location; the
    // hidden-object location shows no layer of the quests its search does
    // (the search's condition, the collecting of one of its objects), so
    // theirs are not asked for, but those of what comes after the search are.
    game.Write("data/hint_system/quest_se.xml", R"(<quests final_quest="ring_bell">
      <harbour>
        <ring_bell type="click" click_layer="pier/bell"/>
        <wind type="apply_item" inventory_item="crank" drop_zone="winch" highlight_layer="pier/winch|pier/rope"/>
        <moor type="apply_item" inventory_item="crank" drop_zone="mast"/>
        <take_crank type="inventory_item" inventory_item="crank" highlight_inventory_item="anchor"/>
      </harbour>
      <shed><sit type="condition" condition="1" highlight_layer="bench"/></shed>
      <square><search type="condition" condition="_all_items_collected_on-square='1'" highlight_layer="item_list"/>
        <take_key type="inventory_item" inventory_item="key_a" highlight_layer="key_drawer"/>
        <leave type="click" click_layer="stall/gate"/></square>
      <cellar/>
    </quests>)");
    // The door to the shed and the shed's close button are valid ways. The way to the square names
    // a layer that does not exist, while the way to the lighthouse has a real layer but an unknown
    // target, which is reported twice: once in the words of the hint reader and once by the check
    // itself.
    game.Write("data/hint_system/navigation_se.xml", R"(<navigation>
      <harbour><shed layer="door"/><square layer="pier/ladder"/><lighthouse layer="way"/></harbour>
      <shed><harbour layer="close_button"/></shed>
      <square/>
    </navigation>)");
    // The first entry mixes a good and a bad layer, so one line is expected from it. The second
    // has neither a condition nor a name for its layer and gives two.
    game.Write("data/scenes/square/hints.xml", R"(<hints>
      <keys condition="1"><layer name="stall/key_a"/><layer name="stall/key_z"/></keys>
      <bells><layer/></bells>
    </hints>)");
}

// Compares in both directions: each fault written above has to be reported, and nothing else may
// be. Whoever adds a fault to the broken game has to add its line here, and one defect often needs
// several.
TEST(ContentCheck, EachFaultOfABrokenGameIsReportedWithItsPlace)
{
    testsupport::TempFolder game;
    WriteBrokenGame(game);
    const std::vector<std::string> lines = Lines(VelkorTools::CheckContent(game.Path()));
    // A plain pointer cannot be joined to a literal with +, so the entries below wrap this prefix
    // in std::string first.
    const char* const harbour = "data\\scenes\\harbour\\scene.xml: ";
    // Grouped by subject, since the order of the report is not compared. Faults can echo in other
    // groups: the quest wind names the drop zone winch instead of the path pier/winch, so it is
    // reported itself, and the action 'apply crank on pier/winch' is left without a quest that
    // answers it. The winch also accepts the oar, which gives a second unanswered action.
    const std::vector<std::string> expected = {
        // The sound catalogue and the sounds the data asks for.
        "data\\audio\\audio.xml: sounds/ui/book_open: sound file 'data\\audio\\sounds\\book_open.ogg' does not exist",
        "data\\inventory\\inventory.xml: crank: unknown sound 'sounds/pick_item'",
        std::string(harbour) + "layer 'way': unknown sound 'sounds/ui/book_shut'",
        "data\\scenes\\harbour\\scene.lua: unknown sound 'sounds/gull_cry'",
        // The inventory description.
        "data\\inventory\\inventory.xml: gear: missing text 'gameplay/inventory_items/gear'",
        "data\\inventory_scenes\\inventory_subscreens.xml: iss_gear: interactive item 'gear' has no inventory close-up",
        "data\\inventory\\inventory.xml: lamp: Item 'lamp' in inventory.xml has no 'shader'!",
        "data\\inventory\\inventory.xml: lamp: missing text 'gameplay/inventory_items/lamp'",
        // The level list.
        "data\\levels\\levels.xml: main_game: 'jump_to_scene' names unknown place 'attic'",
        "data\\levels\\levels.xml: main_game/harbour/lock: unknown mini-game type 'no_such_game'",
        "data\\levels\\levels.xml: main_game/harbour/dial: mini-game has no 'type'",
        "data\\levels\\levels.xml: main_game/level: level has no 'place'",
        "data\\scenes\\harbour\\resources.xml: Failed to open",
        // The adventure location.
        std::string(harbour) + "layer 'pier/crate': inventory item 'anchor' does not exist",
        std::string(harbour) + "layer 'pier/winch': accepts unknown inventory item 'oar'",
        std::string(harbour) + "layer 'gull': missing text 'gameplay/comments/scenes/harbour/gull'",
        std::string(harbour) + "layer 'gull': unknown cursor 'hand'",
        std::string(harbour) + "layer 'gull': unknown material 'sky_grey'",
        std::string(harbour) + "layer 'door': 'no_rapid_clicks' is not a number: 'yes'",
        std::string(harbour) + "layer 'door': opens unknown subscreen 'cellar'",
        std::string(harbour) + "layer 'way': goes to unknown place 'lighthouse'",
        std::string(harbour) + "layer 'panel': click area layer 'panel/area' does not exist",
        "data\\scenes\\harbour\\glints.xml: b: layer 'pier/lantern' does not exist in data\\scenes\\harbour\\scene.xml",
        "data\\scenes\\harbour\\shed.xml: layer 'close_button': is not a button",
        "data\\scenes\\harbour\\shed.xml: subscreen 'shed' has no layer 'kessvar'",
        "data\\scenes\\harbour\\scene.lua: ON_CLICK_pier___boat: handles clicks on layer 'pier/boat' that the scene does not have",
        "data\\scenes\\harbour\\scene.lua: ON_USE_oar_ON_mast: handles unknown inventory item 'oar'",
        "data\\scenes\\harbour\\scene.lua: ON_USE_oar_ON_mast: handles drop zone 'mast' that no scene of the location has",
        "data\\scenes\\harbour\\scene.lua: _start_dialog: no texts for 'keeper'",
        // The hidden-object location.
        "data\\scenes\\square\\scene.lua: script does not compile: ",
        "data\\scenes\\square\\items.xml: group 'bells': missing text 'gameplay/ho_items/square/bells/_1'",
        "data\\scenes\\square\\items.xml: key_c: layer 'stall/key_c' does not exist in data\\scenes\\square\\scene.xml",
        "data\\scenes\\square\\items.xml: bell: the item's layer 'stall/key_b' has another name",
        "data\\scenes\\square\\hints.xml: keys: layer 'stall/key_z' does not exist in data\\scenes\\square\\scene.xml",
        "data\\scenes\\square\\hints.xml: bells: hint entry has no 'condition'",
        "data\\scenes\\square\\hints.xml: bells: layer spot without 'name'",
        // Mini-game configuration files.
        "data\\levels\\levels.xml: main_game/harbour/dial: 'layout_file_name' names missing file 'data\\mini_games\\dial.xml'",
        "data\\mini_games\\broken.xml: ",
        // Quests and ways between locations.
        "data\\hint_system\\quest_se.xml: harbour/ring_bell: click layer 'pier/bell' does not exist in the scene of 'harbour'",
        "data\\hint_system\\quest_se.xml: harbour/wind: highlight layer 'pier/rope' does not exist in the scene of 'harbour'",
        "data\\hint_system\\quest_se.xml: harbour/wind: drop zone 'winch' is no layer path of the scene of 'harbour' "
        "(a layer has that name)",
        "data\\hint_system\\quest_se.xml: harbour/moor: drop zone 'mast' is no layer path of the scene of 'harbour'",
        "data\\hint_system\\quest_se.xml: square/leave: click layer 'stall/gate' does not exist in the scene of 'square'",
        "data\\hint_system\\quest_se.xml: no quest answers 'apply crank on pier/winch'",
        "data\\hint_system\\quest_se.xml: no quest answers 'apply oar on pier/winch'",
        "data\\hint_system\\quest_se.xml: no quest answers 'mini-game lock'",
        "data\\hint_system\\quest_se.xml: no quest answers 'mini-game dial'",
        // What the code asks for by name, the items' pictures, the mini-games'
        // descriptions and the interface scenes' texts.
        "the game: unknown material 'gameplay/main/ui/ho/wrong_click_cross'",
        "data\\cursors\\cursors.xml: no cursor 'click', which the game asks for",
        "data\\cursors\\cursors.xml: no cursor 'arrow_back', which the game asks for",
        "data\\cursors\\cursors.xml: no cursor 'loupe', which the game asks for",
        "data\\inventory\\inventory.xml: gear: unknown material 'items/gear_big'",
        "data\\levels\\levels.xml: main_game/harbour/dial: mini-game has no 'description'",
        "data\\ingame_ui\\ui_inventory.xml: layer 'give_item_pop_up/window/background/close/caption': missing text "
        "'gameplay/ui/give_item_window/ok'",
        "data\\artefact\\scene.xml: layer 'case/caption': missing text 'artefact/clock_gear/name'",
        "data\\hint_system\\quest_se.xml: harbour/take_crank: item layer 'crank' does not exist in the scene of 'harbour'",
        "data\\hint_system\\quest_se.xml: harbour/take_crank: highlights unknown inventory item 'anchor'",
        "data\\hint_system\\quest_se.xml: cellar: location is no place or close-up with a scene",
        "data\\hint_system\\navigation_se.xml: harbour/square: way layer 'pier/ladder' does not exist in the scene of 'harbour'",
        "data\\hint_system\\navigation_se.xml: Hints: Cannot find 'lighthouse' location!",
        "data\\hint_system\\navigation_se.xml: harbour/lighthouse: leads to a location that is no place or close-up with a scene",
        // The interface scenes.
        "data\\ingame_ui\\ui.xml: missing layer 'right_part_parent/hint_skip_button_parent/skip_button_parent/skip_button'",
        "data\\map\\scene.xml: square_icon: missing layer 'root_container/square_icon/slot/scene_name_label'",
    };
    // Each expected line is the start of one reported line (messages from
    // the engine's readers and the script compiler go on after it).
    std::vector<std::string> unmatched = lines;
    // Each expected line uses up one reported line, so a problem reported twice leaves its second
    // copy over and fails the test at the end. The first report that begins with the wanted text
    // is taken, so a new entry should be long enough not to claim the report of another.
    for (const std::string& want : expected) {
        auto found = std::find_if(unmatched.begin(), unmatched.end(),
                                  [&](const std::string& line) { return line.rfind(want, 0) == 0; });
        // Records the failure and goes on, so one run shows all the faults that were not found.
        // The full report is printed from lines, which stays whole while unmatched shrinks.
        if (found == unmatched.end())
            ADD_FAILURE() << "not reported: " << want << "\nreported:\n"
                          << Joined(lines);
        else
            unmatched.erase(found);
    }
    // What is left over was reported without being expected. This is what proves that the valid
    // parts of the broken game, such as the complete interface scenes and the correct handlers,
    // raise no false alarm.
    EXPECT_TRUE(unmatched.empty()) << "reported beyond the faults:\n"
                                   << Joined(unmatched);
}

} // namespace
