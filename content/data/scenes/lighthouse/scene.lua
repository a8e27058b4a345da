-- The lamp room of the lighthouse. The room is searched in interactive
-- mode: the chest's lid, the cupboard door and the rug each hide an item
-- that can be found only once they are opened or moved. What has been
-- opened is kept in scene variables and shown again when the room is
-- entered anew. Once every item is found the lamp, ready, can be lit (its
-- click is the chapter's last quest); the lit lamp burns for a moment, then
-- the bonus story is over and the credits follow.

local PLACE = "ce_lighthouse"
local BURN_SECONDS = 3
local litAt = nil -- scene time at which the lamp was lit in this visit
local lampReady = false -- the ready lamp shows in this visit

local function collected(scene, path)
  return scene:get_var("_collected-" .. PLACE .. "-" .. path) == "1"
end

local function all_found(scene)
  return scene:get_var("_all_items_collected_on-" .. PLACE) == "1"
end

-- One thing to open: the variable that remembers it, the layer that goes,
-- the item it uncovers and what else shows once it is open.
local OPENINGS = {
  chest = {variable = "lighthouse_chest_open", cover = "chest/lid", item = "chest/oil_can",
           shown = "chest/lid_open"},
  cupboard = {variable = "lighthouse_cupboard_open", cover = "cupboard/door", item = "cupboard/wick"},
  rug = {variable = "lighthouse_rug_moved", cover = "rug", item = "floor/lens_b"},
}

local function open(scene, name)
  local opening = OPENINGS[name]
  if scene:get_var(opening.variable) == "1" then
    return
  end
  scene:set_var(opening.variable, "1")
  scene:play_animation_on_layer("remove", opening.cover)
  scene:play_animation_on_layer("reveal", opening.item)
  if opening.shown then
    scene:play_animation_on_layer("appear", opening.shown)
  end
end

function startup(scene)
  for _, opening in pairs(OPENINGS) do
    if scene:get_var(opening.variable) == "1" then
      scene:play_animation_on_layer("removed", opening.cover)
      if not collected(scene, opening.item) then
        scene:play_animation_on_layer("revealed", opening.item)
      end
      if opening.shown then
        scene:play_animation_on_layer("lit", opening.shown)
      end
    end
  end
  if scene:get_var("lighthouse_lamp_lit") == "1" then
    scene:play_animation_on_layer("lit", "flame")
    scene:play_animation_on_layer("lit", "beam")
    litAt = scene:get_scene_time() - BURN_SECONDS
  end
  if scene:get_var("lighthouse_arrived") == "" then
    scene:set_var("lighthouse_arrived", "1")
    scene:set_var("_show_comment", "lighthouse_arrival")
  end
end

function ON_CLICK_chest(scene)
  open(scene, "chest")
end

function ON_CLICK_chest___lid(scene)
  open(scene, "chest")
end

function ON_CLICK_cupboard___door(scene)
  open(scene, "cupboard")
end

function ON_CLICK_rug(scene)
  open(scene, "rug")
end

function ON_CLICK_lamp_glass(scene)
  scene:set_var("_show_comment", "lighthouse_lamp_not_ready")
end

-- The lamp takes clicks only once it is ready (see update).
function ON_CLICK_lamp(scene)
  if scene:get_var("lighthouse_lamp_lit") == "1" then
    return
  end
  scene:set_var("lighthouse_lamp_lit", "1")
  scene:play_animation_on_layer("light", "flame")
  scene:play_animation_on_layer("light", "beam")
  litAt = scene:get_scene_time()
end

function update(scene)
  if all_found(scene) and not lampReady then
    lampReady = true
    scene:play_animation_on_layer("reveal", "lamp")
    if scene:get_var("lighthouse_lamp_ready_told") == "" then
      scene:set_var("lighthouse_lamp_ready_told", "1")
      scene:set_var("_show_comment", "lighthouse_lamp_ready")
    end
  end
  if litAt and scene:get_var("_game_is_over") == ""
      and scene:get_scene_time() - litAt >= BURN_SECONDS then
    -- The bonus story ends: the level logic shows the credits.
    scene:set_var("_game_is_over_ce", "1")
    scene:set_var("_game_is_over", "1")
  end
end
