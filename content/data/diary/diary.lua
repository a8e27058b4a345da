-- The diary's pages and its close requests. The page shown is kept in a
-- scene variable, so it survives a save of the play mode's variables.

local PAGE = "_diary_page"
local PAGES = 4
-- The places with an entry, each shown once "diary_entry_<place>" is set.
local ENTRIES = { "harbour", "square", "attic", "workshop", "puzzle_hall" }

local function page(scene)
  return tonumber((scene:get_var(PAGE))) or 1
end

-- The bonus chapter's entry shows in that play mode only; its last line
-- once the lighthouse's lamp burns again.
local function show_bonus_entry(scene)
  local bonus = scene:get_var("_gameplay_type") == "ce"
  for _, line in ipairs({ "title", "line_1", "line_2", "line_3", "lamp_lit/line" }) do
    scene:play_animation_on_layer("inked", "book/bonus_chapter/" .. line)
  end
  scene:play_animation_on_layer(bonus and "entry_shown" or "entry_hidden", "book/bonus_chapter")
  local lit = bonus and scene:get_var("lighthouse_lamp_lit") == "1"
  scene:play_animation_on_layer(lit and "entry_shown" or "entry_hidden", "book/bonus_chapter/lamp_lit")
end

-- The book is hidden and takes no clicks while it is closed, so that the
-- location under it gets them.
function ON_OPEN(scene)
  if scene:get_var(PAGE) == "" then
    scene:set_var(PAGE, "1")
  end
  scene:play_animation_on_layer("show", "backdrop")
  scene:play_animation_on_layer("show", "book")
  show_bonus_entry(scene)
  for _, place in ipairs(ENTRIES) do
    if scene:get_var("diary_entry_" .. place) == "1" then
      scene:play_animation_on_layer("entry_written", "book/entries/" .. place)
    end
  end
end

function ON_CLOSE(scene)
  scene:play_animation_on_layer("hide", "backdrop")
  scene:play_animation_on_layer("hide", "book")
end

function ON_CLICK_book___next_page(scene)
  if page(scene) < PAGES then
    scene:set_var(PAGE, tostring(page(scene) + 1))
  end
end

function ON_CLICK_book___previous_page(scene)
  if page(scene) > 1 then
    scene:set_var(PAGE, tostring(page(scene) - 1))
  end
end

function ON_CLICK_book___close_button(scene)
  scene:set_var("_diary_close-diary", "1")
end

-- The map opens once the book has closed: the game closes an open map
-- while the diary is open.
function ON_CLICK_book___map_button(scene)
  scene:set_var("_diary_close-diary", "1")
  scene:set_var("_click_on_map", "1")
end

function ON_CLICK_backdrop(scene)
  scene:set_var("_diary_close-diary", "1")
end
