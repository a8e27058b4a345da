-- The map's scripts. The map writes one character per location into
-- "_engine_map_availabled_scenes" ('1' reachable, '2' reached before, '0'
-- never) and "_engine_map_active_quests"; the close button asks the game to
-- close the map.

function ON_OPEN(scene)
  scene:set_var("_map_last_availability", scene:get_var("_engine_map_availabled_scenes"))
end

function ON_CLOSE(scene)
end
