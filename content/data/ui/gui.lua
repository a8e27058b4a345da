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

--
-- The in-game menu: while a level plays ("_engine_game_logic_state" is
-- "game" or "pause"; it reads "loading" from the frame a place is left
-- until the next one has loaded) the menu button shows at the top left. The button,
-- Escape ("_gl_is_escape_pressed", set by the level-logic screen) and a
-- return after the window lost its focus ("_engine_pause_window_state" =
-- "instant_show": the level is already paused then) open the menu, which
-- pauses the level; Continue plays on ("game"). Options opens the in-game
-- options window ("_engine_track_game_logic_menu", answered by the in-game
-- options screen), Main menu ends the level and goes back to the menu, Quit
-- asks first.

local waitingForData = false
local creditsShownAt = nil -- scene time at which the credits came
local creditsFinal = false -- the credits after a finished story
-- The final credits were left: their backdrop stays, opaque and in front,
-- until the finished level under it has gone.
local leavingFinalCredits = false

-- The credits can be left once they have shown for a second.
local CREDITS_LEAVE_AFTER = 1

local function request_level(scene)
  scene:set_var("_engine_loading_game_logic_data_state", "can_load")
  waitingForData = true
end

local MENU = "window_ingame_menu/"
local OPTIONS = "window_options/controls/"
local menuShown = false
local menuPage = nil          -- "menu", "options" or "confirm"
local menuButtonShown = false
local levelWasPlaying = false -- whether a level played in the last update
-- Main menu was chosen: the menu stays as it is, deaf, until the level has
-- gone (the next frame), and then goes with it.
local leavingLevel = false

local update_check_marks =
  require("check_marks").new({ OPTIONS .. "fullscreen_check_box", OPTIONS .. "custom_cursor_check_box" })

-- The menu button stands where close-ups and their backdrops may be drawn
-- over it. Its layer is "front_only": it lights, sounds, is pressed and
-- clicks only where it (or its caption) is the front-most layer under the
-- pointer of all scenes, so a click on what is drawn over it belongs to that
-- alone. A layer takes the pointer over its whole rectangle, drawn or not,
-- so the scenes drawn in front of the button (the HUD's, the item list's)
-- keep their layers off its place.
local MENU_BUTTON = "game_ui_WindowBase/menu_button"

local function menu_button_clicked(scene)
  return scene:is_button_pushed(MENU_BUTTON)
end

local function level_plays(scene)
  local state = scene:get_var("_engine_game_logic_state")
  return state == "game" or state == "pause"
end

local layers_of_pages = { menu = "window_ingame_menu", options = "window_options", confirm = "window_quit_confirm" }

local function show_page(scene, page)
  if menuPage then
    scene:play_animation_on_layer("menu_window_hide", layers_of_pages[menuPage])
  end
  menuPage = page
  if page then
    scene:play_animation_on_layer(page == "options" and "options_show" or "menu_window_show", layers_of_pages[page])
  end
end

local function open_menu(scene)
  menuShown = true
  -- The level-logic screen pauses the level (it already is after a focus
  -- loss).
  scene:set_var("_engine_game_logic_state", "pause")
  scene:play_animation_on_layer("menu_backdrop_show", "ingame_menu_backdrop")
  scene:play_animation_on_layer("cursor_to_top", "window_cursor")
  show_page(scene, "menu")
end

local function close_menu(scene)
  menuShown = false
  show_page(scene, nil)
  scene:play_animation_on_layer("menu_backdrop_hide", "ingame_menu_backdrop")
  scene:play_animation_on_layer("put_back", "window_cursor")
end

-- The level went while the menu stood over it: the menu goes with it, in
-- the same frame and without a fade, so that nothing of the level's pause
-- stays drawn over the empty screen that follows. Every page goes, also one
-- still fading out after the player left it.
local function drop_menu(scene)
  menuShown = false
  leavingLevel = false
  menuPage = nil
  for _, layer in pairs(layers_of_pages) do
    scene:play_animation_on_layer("menu_window_close", layer)
  end
  scene:play_animation_on_layer("menu_backdrop_close", "ingame_menu_backdrop")
  scene:play_animation_on_layer("put_back", "window_cursor")
end

-- The button comes with the level at once, whole in the level's first
-- frame as the rest of the level; only later it fades in and out (the menu
-- opened and closed, the credits over a finished level).
local function update_menu_button(scene)
  local plays = level_plays(scene)
  local wanted = plays and not menuShown and creditsShownAt == nil
  if wanted ~= menuButtonShown then
    menuButtonShown = wanted
    local animation = "button_hide"
    if wanted then
      animation = levelWasPlaying and "button_show" or "button_show_at_once"
    elseif not plays then
      animation = "button_hide_at_once"
    end
    scene:play_animation_on_layer(animation, MENU_BUTTON)
  end
  levelWasPlaying = plays
end

local function update_ingame_menu(scene)
  local pauseAsked = scene:get_var("_engine_pause_window_state") == "instant_show"
  local escape = scene:get_var("_gl_is_escape_pressed") == "1"
  if pauseAsked then
    scene:set_var("_engine_pause_window_state", "")
  end
  if escape then
    scene:set_var("_gl_is_escape_pressed", "")
  end
  if not menuShown then
    if level_plays(scene) and (pauseAsked or escape or
        (menuButtonShown and menu_button_clicked(scene))) then
      open_menu(scene)
    end
    return
  end
  if not level_plays(scene) then
    -- The level went (back to the main menu, or the story's end).
    drop_menu(scene)
    return
  end
  if leavingLevel then
    return
  end
  if menuPage == "menu" then
    if scene:is_button_pushed(MENU .. "button_continue") or scene:is_key_pressed_once("ESCAPE") then
      close_menu(scene)
      scene:set_var("_engine_game_logic_state", "game")
    elseif scene:is_button_pushed(MENU .. "button_options") then
      scene:set_var("_engine_track_game_logic_menu", "1")
      show_page(scene, "options")
    elseif scene:is_button_pushed(MENU .. "button_main_menu") then
      -- The level saves as it goes; the main menu comes once it is gone.
      -- The menu stays drawn over the level until the level goes, and
      -- goes with it (drop_menu): neither the level without its menu nor
      -- the menu without its level is ever drawn.
      leavingLevel = true
      scene:set_var("_engine_is_main_menu", "1")
      scene:set_var("_engine_destroy_game_logic", "1")
    elseif scene:is_button_pushed(MENU .. "button_quit") then
      show_page(scene, "confirm")
    end
  elseif menuPage == "options" then
    update_check_marks(scene)
    local answer = nil
    if scene:is_button_pushed(OPTIONS .. "button_0") then
      answer = "ok"
    elseif scene:is_button_pushed(OPTIONS .. "button_1") then
      answer = "default"
    elseif scene:is_button_pushed(OPTIONS .. "button_2") then
      answer = "cancel"
    end
    if answer then
      scene:set_var("_engine_track_game_logic_menu", answer)
    elseif scene:get_var("_engine_track_game_logic_menu") == "" then
      show_page(scene, "menu")
    end
  elseif menuPage == "confirm" then
    if scene:is_button_pushed("window_quit_confirm/button_yes") then
      scene:set_var("_engine_game_exit", "1")
    elseif scene:is_button_pushed("window_quit_confirm/button_no") or scene:is_key_pressed_once("ESCAPE") then
      show_page(scene, "menu")
    end
  end
end

-- The credits go: their backdrop fades out, and it and the roll's window
-- and the cursor return to their places.
local function hide_credits(scene)
  scene:play_animation_on_layer("credits_hide", "credits_backdrop")
  scene:play_animation_on_layer("put_back", "window_credits")
  scene:play_animation_on_layer("put_back", "window_cursor")
end

function update(scene)
  update_ingame_menu(scene)
  update_menu_button(scene)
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
  -- A click leaves them on their backdrop, which takes it as any control
  -- that shuts a window does: the quick clicks that follow it at the same
  -- spot belong to it, and none reaches the menu the credits uncover.
  if creditsShownAt and scene:get_scene_time() - creditsShownAt >= CREDITS_LEAVE_AFTER
      and (scene:is_clicked_on_layer("credits_backdrop") or scene:is_key_pressed_once("ESCAPE")) then
    scene:set_var("_need_to_close_credits", "1")
  end
  if scene:get_var("_need_to_close_credits") == "1" then
    scene:set_var("_need_to_close_credits", "")
    creditsShownAt = nil
    scene:set_var("_is_in_credits_wnd", "")
    scene:set_var("main_menu_credits_window_state", "hide")
    if creditsFinal then
      -- The finished level still stands under the backdrop, and its
      -- layers reach far forward: the backdrop stays as it is (the roll
      -- goes, the screen is dark) until the level has gone, and only then
      -- fades over the title menu that comes back. However long a frame
      -- lasts, nothing of the level shows again.
      leavingFinalCredits = true
      scene:set_var("_engine_destroy_game_logic", "1")
    else
      hide_credits(scene)
    end
  elseif leavingFinalCredits and scene:get_var("_engine_destroy_game_logic") == "" then
    -- The level-logic screen took the request and deleted the level this
    -- frame, before this script ran; the main menu was made in the same
    -- frame.
    leavingFinalCredits = false
    hide_credits(scene)
  end
  if waitingForData and scene:get_var("_engine_loading_game_logic_data_state") == "loaded" then
    waitingForData = false
    scene:set_var("_engine_create_game_logic", "1")
  end
end
