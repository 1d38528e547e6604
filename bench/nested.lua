-- SPDX-FileCopyrightText: 2026 The Zorvane developers
-- SPDX-License-Identifier: MIT
-- The same work as nested.die: nested loops of 1,000 by 1,000 with MOD and two IFs, no dice.
local zeros, big = 0, 0
for row = 1, 1000 do
  for col = 1, 1000 do
    local x = (row * col) % 7
    if x == 0 then zeros = zeros + 1 end
    if x > 3 then big = big + 1 end
  end
end
print(zeros * 1000000 + big)
