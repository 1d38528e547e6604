-- SPDX-FileCopyrightText: 2026 The Zorvane developers
-- SPDX-License-Identifier: MIT
-- The same work as combat.die: 20,000 fights of d20+5 against 15 for 2d6+3 damage, until one
-- side drops.
local wins = 0
for fight = 1, 20000 do
  local hero, orc = 30, 30
  for round = 1, 1000 do
    if math.random(20) + 5 >= 15 then orc = orc - (math.random(6) + math.random(6) + 3) end
    if orc < 1 then wins = wins + 1; break end
    if math.random(20) + 4 >= 15 then
      local damage2 = math.random(6) + math.random(6) + 3
      hero = hero - damage2
    end
    if hero < 1 then break end
  end
end
print(wins)
