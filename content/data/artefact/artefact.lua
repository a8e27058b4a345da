-- The artefact book: a click on a found artefact selects it for the
-- caption; the close button and the backdrop ask the game to close.

local function select(scene, slot)
  if scene:get_var("_artefact_found-" .. slot) ~= "" then
    scene:set_var("_artefact_selected", slot)
    if slot == "clock_gear" then
      scene:play_animation_on_layer("found", "case/caption/clock_gear_name")
      scene:play_animation_on_layer("found", "case/caption/clock_gear_description")
    end
  end
end

-- The book is hidden and takes no clicks while it is closed, so that the
-- location under it gets them.
function ON_OPEN(scene)
  scene:play_animation_on_layer("dim", "backdrop")
  scene:play_animation_on_layer("show", "case")
  if scene:get_var("_artefact_found-clock_gear") ~= "" then
    scene:play_animation_on_layer("found", "case/clock_gear/gear")
    scene:play_animation_on_layer("gone", "case/caption/none_found")
    select(scene, "clock_gear")
  end
end

function ON_CLOSE(scene)
  scene:set_var("_artefact_selected", "")
  scene:play_animation_on_layer("undim", "backdrop")
  scene:play_animation_on_layer("hide", "case")
end

function ON_CLICK_case___compass(scene) select(scene, "compass") end
function ON_CLICK_case___lens(scene) select(scene, "lens") end
function ON_CLICK_case___key(scene) select(scene, "key") end
function ON_CLICK_case___clock_gear(scene) select(scene, "clock_gear") end

function ON_CLICK_case___close_button(scene)
  scene:set_var("_diary_close-artefact", "1")
end

function ON_CLICK_backdrop(scene)
  scene:set_var("_diary_close-artefact", "1")
end
