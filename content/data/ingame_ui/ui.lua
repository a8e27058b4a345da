-- The in-game interface's script: shows the button of the mode the HUD asks
-- for ("_change_hint_button_mode": "hint" or "skip") and hides the other, so
-- the hidden one neither draws nor takes the clicks meant for the shown one.
-- It also awards the end of a place's hidden-object search and shows the
-- score plates the game puts on show, one at a time.

local HINT = "right_part_parent/hint_skip_button_parent/hint_button_parent"
local SKIP = "right_part_parent/hint_skip_button_parent/skip_button_parent"

-- A plate stays this many seconds; the game shows the next queued one once
-- "_bonus_plate_name" is empty again.
local PLATES = "plates/"
local PLATE_SECONDS = 3
local plateShown = nil
local plateEnds = 0

-- Places whose finished search was announced while this interface lives.
-- The ids make the game pay once per profile, so announcing a search that
-- was finished on an earlier visit shows and pays nothing.
local announced = {}

local function award_finished_search(scene)
  local place = scene:get_var("_current_place")
  if place == "" or announced[place] then
    return
  end
  if scene:get_var("_hidden_completed-" .. place) ~= "1" then
    return
  end
  announced[place] = true
  scene:set_var("_add_bonus_0", "ho_scene_complete")
  scene:set_var("_add_bonus_0_id", "search_finished-" .. place)
  scene:set_var("_add_plate_bonus_0", "sharp_eye")
  scene:set_var("_add_plate_bonus_0_id", "search_finished-" .. place)
end

local function show_plates(scene)
  if plateShown == nil then
    local name = scene:get_var("_bonus_plate_name")
    if name == "" then
      return
    end
    if not scene:is_layer(PLATES .. name) then
      -- A plate without a picture here is done at once.
      scene:set_var("_bonus_plate_name", "")
      return
    end
    plateShown = PLATES .. name
    plateEnds = scene:get_scene_time() + PLATE_SECONDS
    scene:play_animation_on_layer("plate_show", plateShown)
  elseif scene:get_scene_time() >= plateEnds then
    scene:play_animation_on_layer("plate_hide", plateShown)
    plateShown = nil
    scene:set_var("_bonus_plate_name", "")
  end
end

-- The mode whose button is on show; nil until the HUD first asks for one.
local shownMode = nil

-- The HUD asks for its first mode in the place's first frame: that button
-- shows whole at once, and the other goes at once, whatever the interface
-- showed before (its layout, or the state it was left in by the last
-- place). Only a later change of mode cross-fades.
local function show_mode(scene, mode)
  local shown, hidden = HINT, SKIP
  if mode == "skip" then
    shown, hidden = SKIP, HINT
  end
  local suffix = shownMode == nil and "_at_once" or ""
  scene:play_animation_on_layer("button_hide" .. suffix, hidden)
  scene:play_animation_on_layer("button_show" .. suffix, shown)
  shownMode = mode
end

function update(scene)
  local mode = scene:get_var("_change_hint_button_mode")
  if mode == "hint" or mode == "skip" then
    show_mode(scene, mode)
    scene:set_var("_change_hint_button_mode", "")
  end
  award_finished_search(scene)
  show_plates(scene)
end
