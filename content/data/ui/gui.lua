-- The root GUI scene's script: the flow from one played level to the next.
-- A level is entered in two steps that the game's screens answer through
-- the shared variables: "can_load" loads the level's resources (the loading
-- screen answers "loaded"), then "_engine_create_game_logic" builds the
-- level's logic. The main menu's Play asks for the first level
-- ("_play_requested"); a level that ends without ending the story asks for
-- the next one ("_engine_recreate_game_logic", set by the level-logic
-- screen).
--
-- A level that ends the story asks for the credits window instead
-- ("main_menu_credits_window_state" = "show"): the final credits roll over
-- a dark backdrop ("_is_in_credits_wnd" = "final", read by the credits
-- screen) until the credits screen reports their end
-- ("_need_to_close_credits"); then the finished level's logic goes and the
-- main menu comes back.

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
  if scene:get_var("main_menu_credits_window_state") == "show" then
    scene:set_var("main_menu_credits_window_state", "shown")
    scene:set_var("_is_in_credits_wnd", "final")
    scene:play_animation_on_layer("credits_show", "credits_backdrop")
  end
  if scene:get_var("_need_to_close_credits") == "1" then
    scene:set_var("_need_to_close_credits", "")
    scene:set_var("_is_in_credits_wnd", "")
    scene:set_var("main_menu_credits_window_state", "hide")
    scene:play_animation_on_layer("credits_hide", "credits_backdrop")
    scene:set_var("_engine_destroy_game_logic", "1")
  end
  if waitingForData and scene:get_var("_engine_loading_game_logic_data_state") == "loaded" then
    waitingForData = false
    scene:set_var("_engine_create_game_logic", "1")
  end
end
