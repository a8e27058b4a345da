-- The attic's script: its diary entry on arrival, and the clock's gear in
-- the artefact book once the search has given the second half.

function startup(scene)
  scene:set_var("diary_entry_attic", "1")
end

function update(scene)
  if scene:get_var("_hidden_completed-clockmaker_attic") == "1"
      and scene:get_var("_artefact_found-clock_gear") == "" then
    scene:set_var("_artefact_found-clock_gear", "1")
  end
end
