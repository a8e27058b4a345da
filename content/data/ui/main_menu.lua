-- The main menu's script. The title menu fades in once the logos are over
-- ("_activate_main_menu", set by the logos screen, or at once when the
-- menus are skipped); its buttons open the other windows of the scene, one
-- at a time. The screens behind the windows (options, players, extras) are
-- told through variables that a window is open ("1"), and answer through
-- them: a window closes when its screen has finished with it.

local CONTROLS = "window_main_menu/controls/"

local shown = false
local open = nil          -- the window open over the title menu
local addPending = false  -- a new player was asked for; the answer comes next frame
local extrasOpened = false -- the extras window opened in the last frame
local creditsShown = false -- the credits roll over the menu
local quietUntil = nil     -- scene time until which the menu takes no clicks
-- How long the menu stays deaf after what covered it went: the second
-- click of a double click comes within half a second of the first, which
-- closed the cover a few frames after it was pressed.
local AFTER_DOUBLE_CLICK = 0.45
local QUIET_AFTER_CREDITS = AFTER_DOUBLE_CLICK
local playPending = false  -- a play mode was chosen; its level is asked for once the players screen took it
-- What the player asked for when the welcome window had to ask the first
-- player's name before it ("bonus_chapter"), done once the player is made.
local afterWelcome = nil
local deletePending = nil  -- Yes was answered; the players screen deletes while the window is still tracked

-- While a window is open over the title menu, the menu's column of buttons
-- fades out and takes no clicks, and the player's box stays readable but
-- deaf: only the open window answers the pointer (the script answers no
-- title menu button meanwhile either), so nothing on screen looks as if it
-- could be pressed and then does nothing.
--
-- The title menu takes clicks only once it is fully shown, the same way
-- whatever uncovered it: after the logos once it has faded in
-- (MENU_FADE_IN), and after a window over it closed once its buttons have
-- faded back (TITLE_FADE_IN, as long as a double click takes), deaf until
-- then. So the click that closed a window, or the second click of a double
-- click on the window's button, presses nothing that the window uncovered.
local TITLE_BUTTONS = { "button_play", "button_options", "button_extras", "button_credits", "button_quit" }
local MENU_FADE_IN = 1.0   -- menu_fade_in
local TITLE_FADE_IN = AFTER_DOUBLE_CLICK -- title_button_show
local titleCovered = false
local titleLiveAt = nil    -- scene time from which the uncovered title menu takes clicks

local function cover_title_menu(scene, covered)
  if covered == titleCovered then
    return
  end
  titleCovered = covered
  for _, name in ipairs(TITLE_BUTTONS) do
    scene:play_animation_on_layer(covered and "title_button_hide" or "title_button_show", CONTROLS .. name)
  end
  if covered then
    titleLiveAt = nil
    scene:play_animation_on_layer("title_box_deaf", CONTROLS .. "button_profile")
  else
    titleLiveAt = scene:get_scene_time() + TITLE_FADE_IN
  end
end

-- True once the title menu takes clicks; the buttons and the player's box
-- hear the pointer again from the frame its fade-in is over.
local function title_menu_live(scene)
  if not titleLiveAt then
    return true
  end
  if scene:get_scene_time() < titleLiveAt then
    return false
  end
  titleLiveAt = nil
  for _, name in ipairs(TITLE_BUTTONS) do
    scene:play_animation_on_layer("title_button_live", CONTROLS .. name)
  end
  scene:play_animation_on_layer("title_box_hears", CONTROLS .. "button_profile")
  return true
end

local function show(scene, window)
  scene:play_animation_on_layer("window_show", window)
  open = window
end

local function hide(scene, window)
  scene:play_animation_on_layer("window_hide", window)
  if open == window then
    open = nil
  end
end

-- A completed click on a button (its caption lies over it, so the layer
-- under the cursor is the caption, not the button).
local function clicked(scene, path)
  return scene:is_button_pushed(path)
end

-- The welcome window asks the first player's name.
local function open_welcome(scene)
  scene:set_var("_engine_track_welcome", "1")
  show(scene, "window_welcome")
end

-- The bonus chapter: the player's bonus game goes on, or starts anew once
-- it has been finished. Only for a player: the players screen starts a
-- play mode of the chosen player, and there must be one.
local function start_bonus_chapter(scene)
  if scene:get_var("_is_game_completed_ce") == "1" then
    scene:set_var("_engine_set_start_location_ce", "1")
  end
  scene:set_var("_gameplay_type", "ce")
  playPending = true
end

local function open_new_profile(scene)
  scene:set_var("_engine_is_profile_name_conflict", "")
  scene:set_var("_engine_track_new_profile", "1")
  scene:play_animation_on_layer("window_hide", "window_create_profile/controls/conflict")
  show(scene, "window_create_profile")
end

-- The players list's rows: the chosen player's row shows its dark plate.
-- The list opens with the chosen player first; a click on another row
-- chooses that player.
local PLAYER_ROWS = "window_profiles/controls/scroll/window_users/name_"
local PLAYER_ROW_COUNT = 15
-- Told when New is pressed with the list full (the players screen sets
-- "_too_many_profiles" from fifteen players on).
local TOO_MANY = "window_profiles/controls/too_many"

local function player_row(index)
  return string.format("%s%02d", PLAYER_ROWS, index)
end

local function mark_chosen_row(scene, chosen)
  for i = 0, PLAYER_ROW_COUNT - 1 do
    scene:play_animation_on_layer(i == chosen and "mark_on" or "mark_off", player_row(i) .. "/selected")
  end
end

local function update_title_menu(scene)
  if clicked(scene, CONTROLS .. "button_quit") then
    -- The game ends only once the player has said Yes.
    show(scene, "window_quit_confirm")
  elseif clicked(scene, CONTROLS .. "button_options") then
    scene:set_var("_engine_track_main_menu_options", "1")
    show(scene, "window_options")
  elseif clicked(scene, CONTROLS .. "button_profile") then
    scene:set_var("_engine_track_profiles", "1")
    -- With no player yet no row is chosen.
    mark_chosen_row(scene, scene:get_var("_engine_is_any_profile") == "1" and 0 or -1)
    scene:play_animation_on_layer("mark_off", TOO_MANY)
    show(scene, "window_profiles")
  elseif clicked(scene, CONTROLS .. "button_credits") then
    -- The root scene's script rolls them over the menu.
    scene:set_var("main_menu_credits_window_state", "show_from_menu")
  elseif clicked(scene, CONTROLS .. "button_extras") then
    scene:set_var("_is_in_extras_window", "1")
    show(scene, "window_extras")
    extrasOpened = true
  elseif clicked(scene, CONTROLS .. "button_play") then
    if scene:get_var("_engine_is_any_profile") == "0" then
      -- No player yet: ask for a name before the first game.
      open_welcome(scene)
    else
      -- Play goes on with the main story. The players screen makes it the
      -- current play mode; then the root scene's script loads the player's
      -- level, and the menu goes once the level's logic has loaded it.
      scene:set_var("_gameplay_type", "se")
      playPending = true
    end
  end
end

-- The check boxes show their checked state by a mark inside them.
local update_check_marks = require("check_marks").new({
  "window_options/controls/fullscreen_check_box",
  "window_options/controls/custom_cursor_check_box",
})

local function update_options(scene)
  update_check_marks(scene)
  local answer = nil
  if clicked(scene, "window_options/controls/button_0") then
    answer = "ok"
  elseif clicked(scene, "window_options/controls/button_1") then
    answer = "default"
  elseif clicked(scene, "window_options/controls/button_2") then
    answer = "cancel"
  end
  if answer then
    scene:set_var("_engine_track_main_menu_options", answer)
  elseif scene:get_var("_engine_track_main_menu_options") == "" then
    hide(scene, "window_options")
  end
end

local function update_welcome(scene)
  if scene:get_var("_engine_track_welcome") == "" then
    -- The players screen has made the player (and chosen it): what was
    -- asked before the name goes on now.
    hide(scene, "window_welcome")
    local asked = afterWelcome
    afterWelcome = nil
    if asked == "bonus_chapter" and scene:get_var("_engine_is_any_profile") == "1" then
      start_bonus_chapter(scene)
    end
  elseif clicked(scene, "window_welcome/controls/button_0") or scene:is_key_pressed_once("ENTER") then
    scene:set_var("_engine_add_profile", "1")
  end
end

local function update_new_profile(scene)
  if addPending then
    -- The players screen has answered the request of the last frame.
    addPending = false
    if scene:get_var("_engine_is_profile_name_conflict") == "1" then
      scene:play_animation_on_layer("window_show", "window_create_profile/controls/conflict")
    else
      scene:set_var("_engine_track_new_profile", "")
      hide(scene, "window_create_profile")
    end
    return
  end
  -- Enter answers as OK does, once a name is typed (OK is enabled then).
  if clicked(scene, "window_create_profile/controls/button_0") or
     (scene:is_key_pressed_once("ENTER") and scene:get_var("_engine_is_profile_name_empty") == "0") then
    scene:set_var("_engine_is_profile_name_conflict", "")
    scene:set_var("_engine_add_profile", "1")
    addPending = true
  elseif clicked(scene, "window_create_profile/controls/button_1") and
         scene:get_var("_engine_is_any_profile") == "1" then
    scene:set_var("_engine_track_new_profile", "")
    hide(scene, "window_create_profile")
  end
end

local function update_delete_profile(scene)
  if deletePending then
    -- The players screen deletes only while its window is tracked, and
    -- empties the request once it has: then the window closes.
    if scene:get_var("_engine_delete_profile") ~= "" then
      return
    end
    local last = deletePending == "last"
    deletePending = nil
    scene:set_var("_engine_track_delete_profile", "")
    hide(scene, "window_delete_profile")
    if last then
      -- Without players the game asks for a new one.
      open_new_profile(scene)
    end
    return
  end
  if clicked(scene, "window_delete_profile/controls/button_0") then
    deletePending = scene:get_var("_engine_is_last_profile") == "1" and "last" or "other"
    scene:set_var("_engine_delete_profile", "1")
  elseif clicked(scene, "window_delete_profile/controls/button_1") then
    scene:set_var("_engine_track_delete_profile", "")
    hide(scene, "window_delete_profile")
  end
end

local function update_quit_confirm(scene)
  if clicked(scene, "window_quit_confirm/controls/button_0") then
    scene:set_var("_engine_game_exit", "1")
  elseif clicked(scene, "window_quit_confirm/controls/button_1") or scene:is_key_pressed_once("ESCAPE") then
    hide(scene, "window_quit_confirm")
  end
end

local function update_profiles(scene)
  for i = 0, PLAYER_ROW_COUNT - 1 do
    if clicked(scene, player_row(i)) then
      mark_chosen_row(scene, i)
    end
  end
  local next = nil
  if clicked(scene, "window_profiles/controls/button_0") then
    if scene:get_var("_too_many_profiles") == "1" then
      -- The list is full: New makes no player and says why.
      scene:play_animation_on_layer("window_show", TOO_MANY)
      return
    end
    next = "new"
  elseif clicked(scene, "window_profiles/controls/button_1") and scene:get_var("_engine_is_any_profile") == "1" then
    -- Without a player there is nobody to delete: the button does nothing.
    next = "delete"
  elseif clicked(scene, "window_profiles/controls/button_2") then
    next = "done"
  end
  if not next then
    return
  end
  scene:set_var("_engine_track_profiles", "")
  hide(scene, "window_profiles")
  if next == "new" then
    open_new_profile(scene)
  elseif next == "delete" then
    -- No request is left from before: the player answers first.
    scene:set_var("_engine_delete_profile", "")
    scene:set_var("_engine_track_delete_profile", "1")
    show(scene, "window_delete_profile")
  end
end

-- The extras window's own controls, hidden while the mahjong plays over
-- them (a hidden control takes no clicks).
local EXTRAS_CONTROLS = {
  "window_extras/window_music",
  "window_extras/button_concept_1",
  "window_extras/button_concept_2",
  "window_extras/button_mahjong",
  "window_extras/button_bonus_chapter",
  "window_extras/button_back",
}
local mahjongShown = false
-- A cleared board: the last pair flies off, then the game ends and the
-- extras window says that the board was cleared.
local MAHJONG_DONE_SECONDS = 1.5
local mahjongClearedAt = nil  -- scene time at which the board was cleared
local mahjongDoneShown = false

local function hide_mahjong_done(scene)
  if mahjongDoneShown then
    mahjongDoneShown = false
    scene:play_animation_on_layer("window_hide", "window_extras/mahjong_done")
  end
end

local function show_extras_controls(scene, animation)
  for _, path in ipairs(EXTRAS_CONTROLS) do
    scene:play_animation_on_layer(animation, path)
  end
end

local function update_extras(scene)
  if extrasOpened then
    -- The extras screen has answered whether this build plays mahjong.
    extrasOpened = false
    if scene:get_var("_extras_mahjong_available") ~= "1" then
      scene:play_animation_on_layer("window_hide", "window_extras/button_mahjong")
    end
  end
  if mahjongShown then
    -- The game ends by its own close button (the extras screen then
    -- empties the layout variable), or here once its board is cleared.
    if scene:get_var("_extras_complete_mahjong") == "1" then
      mahjongClearedAt = mahjongClearedAt or scene:get_scene_time()
      if scene:get_scene_time() - mahjongClearedAt >= MAHJONG_DONE_SECONDS then
        mahjongClearedAt = nil
        scene:set_var("_extras_complete_mahjong", "")
        scene:set_var("_extras_start_mahjong", "")
        mahjongDoneShown = true
        scene:play_animation_on_layer("window_show", "window_extras/mahjong_done")
      end
    end
    if scene:get_var("_extras_start_mahjong") == "" then
      mahjongShown = false
      mahjongClearedAt = nil
      show_extras_controls(scene, "window_show")
    end
    return
  end
  if clicked(scene, "window_extras/button_back") then
    hide_mahjong_done(scene)
    scene:set_var("_is_in_extras_window", "")
    hide(scene, "window_extras")
  elseif clicked(scene, "window_extras/button_concept_1") then
    scene:set_var("_extras_concept_save", "1")
  elseif clicked(scene, "window_extras/button_concept_2") then
    scene:set_var("_extras_concept_save", "2")
  elseif clicked(scene, "window_extras/window_music/button_save_music") then
    scene:set_var("_extras_music_save", "1")
  elseif clicked(scene, "window_extras/button_bonus_chapter") then
    scene:set_var("_is_in_extras_window", "")
    hide(scene, "window_extras")
    if scene:get_var("_engine_is_any_profile") == "1" then
      start_bonus_chapter(scene)
    else
      -- No player yet: the first player's name is asked over the title
      -- menu, as Play asks it, and the chapter starts once it is given.
      afterWelcome = "bonus_chapter"
      open_welcome(scene)
    end
  elseif clicked(scene, "window_extras/button_mahjong") then
    hide_mahjong_done(scene)
    scene:set_var("_extras_start_mahjong", "01")
    mahjongShown = true
    show_extras_controls(scene, "window_hide")
  end
end

local updates = {
  window_options = update_options,
  window_welcome = update_welcome,
  window_create_profile = update_new_profile,
  window_delete_profile = update_delete_profile,
  window_profiles = update_profiles,
  window_extras = update_extras,
  window_quit_confirm = update_quit_confirm,
}

function update(scene)
  if playPending then
    -- The players screen empties the play mode once it is the current one.
    if scene:get_var("_gameplay_type") == "" then
      playPending = false
      scene:set_var("_play_requested", "1")
    end
    return
  end
  if not shown then
    if scene:get_var("_activate_main_menu") ~= "" then
      shown = true
      scene:fire_event("show_main_menu")
      titleLiveAt = scene:get_scene_time() + MENU_FADE_IN
      -- Its buttons are deaf while it fades in, also where nothing covers
      -- them then (after the ending credits, whose backdrop fades away
      -- over it): a quick click after the one that left the credits
      -- presses nothing.
      for _, name in ipairs(TITLE_BUTTONS) do
        scene:play_animation_on_layer("title_button_deaf", CONTROLS .. name)
      end
      scene:play_animation_on_layer("title_box_deaf", CONTROLS .. "button_profile")
    end
    return
  end
  if scene:get_var("_is_in_credits_wnd") ~= "" then
    -- The credits roll over the menu; a click there only leaves them, and
    -- the menu takes no clicks for a moment after they went, so that the
    -- click that left them presses nothing here. Its buttons are deaf
    -- meanwhile, so that none takes that click as pressed.
    if not creditsShown then
      for _, name in ipairs(TITLE_BUTTONS) do
        scene:play_animation_on_layer("title_button_deaf", CONTROLS .. name)
      end
      scene:play_animation_on_layer("title_box_deaf", CONTROLS .. "button_profile")
    end
    creditsShown = true
    return
  end
  if creditsShown then
    creditsShown = false
    quietUntil = scene:get_scene_time() + QUIET_AFTER_CREDITS
    -- They hear the pointer again once the quiet moment is over.
    titleLiveAt = quietUntil
  end
  if quietUntil and scene:get_scene_time() < quietUntil then
    return
  end
  if open then
    updates[open](scene)
  elseif title_menu_live(scene) then
    update_title_menu(scene)
  end
  cover_title_menu(scene, open ~= nil)
end
