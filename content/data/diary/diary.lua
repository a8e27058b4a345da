-- The diary's pages and its close requests.
--
-- Every place reached has a page of its own, and in the bonus chapter's play
-- mode its place has one more. The pages follow one another in the order
-- the diary first found their entries written, kept in "_diary_order" (the
-- names joined by commas), so that a written page never moves when a later
-- one is written. The book shows one spread of two pages at a time; the
-- spread shown is kept in "_diary_page" (1 is the first spread). Both are
-- scene variables, so they survive a save of the play mode's variables.

local PAGE = "_diary_page"
local ORDER = "_diary_order"
-- The places with an entry, each written once "diary_entry_<place>" is set;
-- entries found written at the same opening take their pages in this order.
local ENTRIES = { "harbour", "square", "attic", "workshop", "puzzle_hall" }
-- The bonus chapter's page, written in that play mode only.
local BONUS = "bonus_chapter"

local KNOWN = { [BONUS] = true }
for _, place in ipairs(ENTRIES) do
  KNOWN[place] = true
end

local function written(scene, name)
  if name == BONUS then
    return scene:get_var("_gameplay_type") == "ce"
  end
  return scene:get_var("diary_entry_" .. name) == "1"
end

-- The written pages in their order: those already recorded first (a name
-- recorded twice, unknown, or no longer written is left out), then those
-- written since. Returns the list and the position of the first new page
-- (nil when nothing is new); the record is brought up to date.
local function pages(scene)
  local list, taken = {}, {}
  for name in string.gmatch(scene:get_var(ORDER), "[^,]+") do
    if KNOWN[name] and not taken[name] and written(scene, name) then
      taken[name] = true
      list[#list + 1] = name
    end
  end
  local first_new
  local candidates = { unpack(ENTRIES) }
  candidates[#candidates + 1] = BONUS
  for _, name in ipairs(candidates) do
    if not taken[name] and written(scene, name) then
      taken[name] = true
      list[#list + 1] = name
      first_new = first_new or #list
    end
  end
  local record = table.concat(list, ",")
  if scene:get_var(ORDER) ~= record then
    scene:set_var(ORDER, record)
  end
  return list, first_new
end

-- Page n lies on spread (n + 1) / 2, on its left page when n is odd.
local function spread_of(n)
  return math.floor((n + 1) / 2)
end

local function spread_count(list)
  return math.max(1, spread_of(#list))
end

-- The spread shown, read from its variable and kept within the book.
local function current_spread(scene, list)
  local spread = tonumber((scene:get_var(PAGE))) or 1
  -- Not a number ("nan" reads as one that equals nothing): the first.
  if spread ~= spread then
    spread = 1
  end
  return math.min(math.max(math.floor(spread), 1), spread_count(list))
end

-- The bonus chapter's last line, shown once the lighthouse's lamp burns
-- again.
local function show_lamp_line(scene)
  local lit = written(scene, BONUS) and scene:get_var("lighthouse_lamp_lit") == "1"
  scene:play_animation_on_layer(lit and "entry_shown" or "entry_hidden", "book/bonus_chapter/lamp_lit")
end

-- Shows the given spread: the two pages on it, each on its side of the
-- book, every other entry hidden; an arrow shows only where there is a
-- spread to turn to.
local function show_spread(scene, list, spread)
  scene:set_var(PAGE, tostring(spread))
  local placed = {}
  for n, name in ipairs(list) do
    placed[name] = true
    local side = n % 2 == 1 and "left" or "right"
    local shown = spread_of(n) == spread
    if name == BONUS then
      scene:play_animation_on_layer("chapter_on_" .. side, "book/bonus_chapter")
      scene:play_animation_on_layer(shown and "entry_shown" or "entry_hidden", "book/bonus_chapter")
    else
      local layer = "book/entries/" .. name
      scene:play_animation_on_layer("entry_on_" .. side, layer)
      scene:play_animation_on_layer(shown and "entry_shown" or "entry_hidden", layer)
    end
  end
  for _, place in ipairs(ENTRIES) do
    if not placed[place] then
      scene:play_animation_on_layer("entry_hidden", "book/entries/" .. place)
    end
  end
  if not placed[BONUS] then
    scene:play_animation_on_layer("entry_hidden", "book/bonus_chapter")
  end
  scene:play_animation_on_layer(spread > 1 and "arrow_shown" or "arrow_hidden", "book/previous_page")
  scene:play_animation_on_layer(spread < spread_count(list) and "arrow_shown" or "arrow_hidden", "book/next_page")
end

local function turn(scene, step)
  local list = pages(scene)
  local spread = current_spread(scene, list)
  local target = math.min(math.max(spread + step, 1), spread_count(list))
  if target ~= spread then
    show_spread(scene, list, target)
  end
end

-- The book is hidden and takes no clicks while it is closed, so that the
-- location under it gets them. It opens at the spread it was closed on, or
-- at the first page written since it was last open.
function ON_OPEN(scene)
  scene:play_animation_on_layer("dim", "backdrop")
  scene:play_animation_on_layer("show", "book")
  show_lamp_line(scene)
  local list, first_new = pages(scene)
  local spread = first_new and spread_of(first_new) or current_spread(scene, list)
  show_spread(scene, list, spread)
end

function ON_CLOSE(scene)
  scene:play_animation_on_layer("undim", "backdrop")
  scene:play_animation_on_layer("hide", "book")
end

function ON_CLICK_book___next_page(scene)
  turn(scene, 1)
end

function ON_CLICK_book___previous_page(scene)
  turn(scene, -1)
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
