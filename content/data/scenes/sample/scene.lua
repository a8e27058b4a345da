-- The sample scene's script: every 1.5 seconds its timer fires the "blink"
-- event, which the large box of the row answers. The scene's methods are
-- reached through pcall so the script also runs where they are not bound.

local function with_scene(scene, action)
  if type(scene) == "userdata" then
    pcall(action)
  end
end

function startup(scene)
  Write("sample scene started")
  with_scene(scene, function() scene:create_timer("blink", 1.5) end)
end

function update(scene)
  with_scene(scene, function()
    if scene:is_timer("blink") then
      scene:fire_event("blink")
      scene:create_timer("blink", 1.5)
    end
  end)
end
