function update(s) local ok = pcall(s.get_var) error(s:get_var('missing')) end
function ON_CLOSE(s, x, y) s:set_sounds_group_volume_multiplier(x, y) s:is_layer(nil) s:play_animation_on_layer('a', 'b') end
