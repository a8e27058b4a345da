-- The root GUI scene's script: the flow from one played level to the next.
-- A level is entered in two steps that the game's screens answer through
-- the shared variables: "can_load" loads the level's resources (the loading
-- screen answers "loaded"), then "_engine_create_game_logic" builds the
-- level's logic. The main menu's Play asks for the first level
-- ("_play_requested"); a level that ends without ending the story asks for
-- the next one ("_engine_recreate_game_logic", set by the level-logic
-- screen).

local waitingForData = false

local function request_level(scene)
  scene:set_var("_engine_loading_game_logic_data_state", "can_load")
  waitingForData = true
end

function update(scene)
  if scene:get_var("_play_requested") == "1" then
    scene:set_var("_play_requested", "")
    request_level(scene)
  end
  if scene:get_var("_engine_recreate_game_logic") == "1" then
    scene:set_var("_engine_recreate_game_logic", "")
    request_level(scene)
  end
  if waitingForData and scene:get_var("_engine_loading_game_logic_data_state") == "loaded" then
    waitingForData = false
    scene:set_var("_engine_create_game_logic", "1")
  end
end
