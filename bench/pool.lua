-- SPDX-FileCopyrightText: 2026 The Zorvane developers
-- SPDX-License-Identifier: MIT
-- The same work as pool.die: 50,000 pools of 10d10 rolled one die at a time, counting 8 or more.
local hits = 0
for pool = 1, 50000 do
  for k = 1, 10 do
    local roll = math.random(10)
    if roll >= 8 then hits = hits + 1 end
  end
end
print(hits)
