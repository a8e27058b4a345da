-- The puzzle hall: when the game behind a door is solved, by play or by the
-- skip button, the door fades back and "puzzle_hall_solved-<game>" records it.

local function solved(scene, game)
  scene:set_var("puzzle_hall_solved-" .. game, "1")
  scene:play_animation_on_layer("solved", "door_" .. game)
  scene:play_animation_on_layer("solved_mark", "done_" .. game)
end

function ON_MINI_GAME_COMPLETE_lighthouse_jigsaw(scene)
  solved(scene, "lighthouse_jigsaw")
end

function ON_MINI_GAME_COMPLETE_lighthouse_colour_map(scene)
  solved(scene, "lighthouse_colour_map")
end

function ON_MINI_GAME_COMPLETE_lighthouse_alchemist_ritual(scene)
  solved(scene, "lighthouse_alchemist_ritual")
end

function ON_MINI_GAME_COMPLETE_lighthouse_bonfire(scene)
  solved(scene, "lighthouse_bonfire")
end

function ON_MINI_GAME_COMPLETE_lighthouse_circuit(scene)
  solved(scene, "lighthouse_circuit")
end

function ON_MINI_GAME_COMPLETE_lighthouse_ants(scene)
  solved(scene, "lighthouse_ants")
end

function ON_MINI_GAME_COMPLETE_lighthouse_barrier(scene)
  solved(scene, "lighthouse_barrier")
end

function ON_MINI_GAME_COMPLETE_treasury_minigame(scene)
  solved(scene, "treasury_minigame")
end

function ON_MINI_GAME_COMPLETE_weapon_cabinet_minigame(scene)
  solved(scene, "weapon_cabinet_minigame")
end

function ON_MINI_GAME_COMPLETE_doors_minigame(scene)
  solved(scene, "doors_minigame")
end

function ON_MINI_GAME_COMPLETE_hall_spiders(scene)
  solved(scene, "hall_spiders")
end

function ON_MINI_GAME_COMPLETE_toms_office_drawer_minigame(scene)
  solved(scene, "toms_office_drawer_minigame")
end

function ON_MINI_GAME_COMPLETE_tree_trunk(scene)
  solved(scene, "tree_trunk")
end

function ON_MINI_GAME_COMPLETE_lighthouse_lamp(scene)
  solved(scene, "lighthouse_lamp")
end

function ON_MINI_GAME_COMPLETE_lighthouse_galley(scene)
  solved(scene, "lighthouse_galley")
end

function ON_MINI_GAME_COMPLETE_lighthouse_base_door(scene)
  solved(scene, "lighthouse_base_door")
end

function ON_MINI_GAME_COMPLETE_lighthouse_platform_switcher(scene)
  solved(scene, "lighthouse_platform_switcher")
end

function ON_MINI_GAME_COMPLETE_lighthouse_portal_emitter(scene)
  solved(scene, "lighthouse_portal_emitter")
end

function ON_MINI_GAME_COMPLETE_lighthouse_pump_lid(scene)
  solved(scene, "lighthouse_pump_lid")
end

function ON_MINI_GAME_COMPLETE_lighthouse_runes(scene)
  solved(scene, "lighthouse_runes")
end

function ON_MINI_GAME_COMPLETE_lighthouse_temple_gate(scene)
  solved(scene, "lighthouse_temple_gate")
end
function ON_MINI_GAME_COMPLETE_clock_lock(scene)
  solved(scene, "clock_lock")
end

-- The diary's entry of the hall shows once the hall was reached, and the
-- jigsaw, the weapon cabinet and the tree trunk, which wait for their
-- variables, are ready to play: the hall's cabinet stands with both parts of
-- its lock in place.
-- The games behind the doors, whose doors show as solved again when the
-- hall is entered anew: as they stay, from the hall's first frame (only a
-- door solved while the hall is open fades back).
local games = {
  "lighthouse_jigsaw",
  "lighthouse_colour_map",
  "lighthouse_alchemist_ritual",
  "lighthouse_bonfire",
  "lighthouse_circuit",
  "lighthouse_ants",
  "lighthouse_barrier",
  "treasury_minigame",
  "weapon_cabinet_minigame",
  "doors_minigame",
  "hall_spiders",
  "toms_office_drawer_minigame",
  "tree_trunk",
  "lighthouse_lamp",
  "lighthouse_galley",
  "lighthouse_base_door",
  "lighthouse_platform_switcher",
  "lighthouse_portal_emitter",
  "lighthouse_pump_lid",
  "lighthouse_runes",
  "lighthouse_temple_gate",
  "clock_lock",
}

function startup(scene)
  for _, game in ipairs(games) do
    if scene:get_var("puzzle_hall_solved-" .. game) == "1" then
      scene:play_animation_on_layer("solved_still", "door_" .. game)
      scene:play_animation_on_layer("solved_mark_still", "done_" .. game)
    end
  end
  scene:set_var("diary_entry_puzzle_hall", "1")
  scene:set_var("activate_horse_puzzle", "1")
  scene:set_var("weapon_cabinet_minigame_can_start", "1")
  scene:set_var("used_lock_part_inv_in_cargo_hold_sub_weapon_cabinet", "1")
  scene:set_var("used_lock_part_2_inv_in_cargo_hold_sub_weapon_cabinet", "1")
  scene:set_var("tree_trunk_minigame_can_start", "1")
end
