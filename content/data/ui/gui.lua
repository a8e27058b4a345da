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
-- screen) until the player leaves them with a click or Escape (the final
-- credits stop at their end title and stay); then the finished level's
-- logic goes and the main menu comes back. The main menu's Credits button
-- asks for them too ("show_from_menu"): they roll once over the menu and
-- close at their end (the credits screen asks, "_need_to_close_credits"),
-- or earlier on a click or Escape.

local waitingForData = false
local creditsShownAt = nil -- scene time at which the credits came
local creditsFinal = false -- the credits after a finished story

-- The credits can be left once they have shown for a second.
local CREDITS_LEAVE_AFTER = 1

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
  local asked = scene:get_var("main_menu_credits_window_state")
  if asked == "show" or asked == "show_from_menu" then
    creditsFinal = asked == "show"
    scene:set_var("main_menu_credits_window_state", "shown")
    scene:set_var("_is_in_credits_wnd", creditsFinal and "final" or "1")
    creditsShownAt = scene:get_scene_time()
    scene:play_animation_on_layer("credits_show", "credits_backdrop")
    scene:play_animation_on_layer("bring_forward", "window_credits")
    scene:play_animation_on_layer("bring_further_forward", "window_cursor")
  end
  if creditsShownAt and scene:get_scene_time() - creditsShownAt >= CREDITS_LEAVE_AFTER
      and (scene:is_key_pressed_once("MOUSE1") or scene:is_key_pressed_once("ESCAPE")) then
    scene:set_var("_need_to_close_credits", "1")
  end
  if scene:get_var("_need_to_close_credits") == "1" then
    scene:set_var("_need_to_close_credits", "")
    creditsShownAt = nil
    scene:set_var("_is_in_credits_wnd", "")
    scene:set_var("main_menu_credits_window_state", "hide")
    scene:play_animation_on_layer("credits_hide", "credits_backdrop")
    scene:play_animation_on_layer("put_back", "window_credits")
    scene:play_animation_on_layer("put_back", "window_cursor")
    if creditsFinal then
      scene:set_var("_engine_destroy_game_logic", "1")
    end
  end
  if waitingForData and scene:get_var("_engine_loading_game_logic_data_state") == "loaded" then
    waitingForData = false
    scene:set_var("_engine_create_game_logic", "1")
  end
end
