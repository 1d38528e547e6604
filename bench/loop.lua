-- SPDX-FileCopyrightText: 2026 The Zorvane developers
-- SPDX-License-Identifier: MIT
-- The same loop as loop.die: a million passes of n = n + 1d6.
local n = 0
for i = 1, 1000000 do
  n = n + math.random(6)
end
print(n)
