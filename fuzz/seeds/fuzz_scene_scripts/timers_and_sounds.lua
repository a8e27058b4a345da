function init(s) s:create_timer('blink', 0.1) s:play_sound_in_group('a/loop', 2) end
function update(s)
  if s:is_timer('blink') then s:create_timer('blink', 0.1, 0.2) s:fire_event('go', 0.5) end
  if s:get_scene_time() > 0.1 then s:mute_sounds_group(2) end
  s:set_var('t', tostring(s:get_scene_time()))
end
function ON_OPEN(s, x, y) s:play_sound('a/one') s:stop_sound('a/kept', 0.3) Write(tostring(x)) end
