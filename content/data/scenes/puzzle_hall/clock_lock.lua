-- The clock lock: a click on the key turns it; the lock's game sees the
-- variable and completes, which opens the way to the workshop.

function ON_CLICK_key(scene)
  if scene:get_var("clock_lock_turned") ~= "1" then
    scene:set_var("clock_lock_turned", "1")
    scene:play_animation_on_layer("turned", "key")
  end
end
