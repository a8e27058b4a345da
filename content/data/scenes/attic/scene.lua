-- The attic's script: its diary entry on arrival, the clock's gear in the
-- artefact book once the search has given the second half, and the way on
-- to the workshop, open once the attic has been searched.

local workshop_open = false

local function open_workshop(scene)
  if not workshop_open and scene:get_var("_hidden_completed-clockmaker_attic") == "1" then
    workshop_open = true
    scene:play_animation_on_layer("open_door", "go_to_workshop")
  end
end

function startup(scene)
  scene:set_var("diary_entry_attic", "1")
  workshop_open = false
  open_workshop(scene)
end

function update(scene)
  open_workshop(scene)
  if scene:get_var("_hidden_completed-clockmaker_attic") == "1"
      and scene:get_var("_artefact_found-clock_gear") == "" then
    scene:set_var("_artefact_found-clock_gear", "1")
  end
end
