-- SPDX-FileCopyrightText: 2026 The Zorvane developers
-- SPDX-License-Identifier: MIT
-- The same work as chargen.die: 100,000 characters of six stats, each the best three of 4d6,
-- counting the 18s.
local eighteens = 0
for hero = 1, 100000 do
  for stat = 1, 6 do
    local a, b, c, d = math.random(6), math.random(6), math.random(6), math.random(6)
    local roll = a + b + c + d - math.min(a, b, c, d)
    if roll == 18 then eighteens = eighteens + 1 end
  end
end
print(eighteens)
