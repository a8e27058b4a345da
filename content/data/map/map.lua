-- The map's scripts. On opening the map writes one character per icon, in
-- the order of the scenes-names file, into "_engine_map_availabled_scenes"
-- ('1' reachable now, '2' reached before, '0' never) and
-- "_engine_map_active_quests" ('1' a quest waits there), and the 1-based
-- icon of the current place into "_engine_map_current_place".
--
-- The current place is marked and the places the player cannot travel to
-- now are veiled. A click on the icon of a place reachable now (other than
-- the current one) asks the game to travel there through
-- "_map_go_to_place"; a click on any other icon does nothing; the close button
-- asks it to close the map through "_map_close_button_pressed".

-- Every icon group of the game's maps in display order; a map scene keeps
-- the ones it has, which gives the order of its own scenes-names file.
local ALL_ICONS = {
  "harbour_icon", "square_icon", "attic_icon", "puzzle_hall_icon", "workshop_icon", "lighthouse_icon",
}

local icons = nil

local function picture(icon)
  return "root_container/" .. icon .. "/slot/opened_picture"
end

local function scene_icons(scene)
  if icons == nil then
    icons = {}
    for _, icon in ipairs(ALL_ICONS) do
      if scene:is_layer(picture(icon)) then
        icons[#icons + 1] = icon
      end
    end
  end
  return icons
end

-- Marks the current place and veils every place the player cannot travel
-- to now ('2' reached before, '0' never).
local function mark_places(scene)
  local available = scene:get_var("_engine_map_availabled_scenes")
  local current = tonumber((scene:get_var("_engine_map_current_place"))) or 0
  for position, icon in ipairs(scene_icons(scene)) do
    local slot = "root_container/" .. icon .. "/slot/"
    if scene:is_layer(slot .. "here") then
      scene:play_animation_on_layer(position == current and "mark_show" or "mark_hide", slot .. "here")
    end
    if scene:is_layer(slot .. "locked") then
      local open = available:sub(position, position) == "1"
      scene:play_animation_on_layer(open and "mark_hide" or "mark_show", slot .. "locked")
    end
  end
end

function ON_OPEN(scene)
  scene:set_var("_map_last_availability", scene:get_var("_engine_map_availabled_scenes"))
  mark_places(scene)
end

function ON_CLOSE(scene)
end

function update(scene)
  if scene:get_var("_map_state") ~= "opened" then
    return
  end
  if scene:is_clicked_on_layer("close_button") then
    scene:set_var("_map_close_button_pressed", "1")
    return
  end
  local available = scene:get_var("_engine_map_availabled_scenes")
  local current = tonumber((scene:get_var("_engine_map_current_place"))) or 0
  for position, icon in ipairs(scene_icons(scene)) do
    if position ~= current and available:sub(position, position) == "1"
        and scene:is_clicked_on_layer(picture(icon)) then
      scene:set_var("_map_go_to_place", tostring(position))
      return
    end
  end
end
