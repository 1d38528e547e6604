-- SPDX-FileCopyrightText: 2026 The Zorvane developers
-- SPDX-License-Identifier: MIT
-- The same work as list.die: a list of 1,000 items, scanned 20 times.
local w = {}
for n = 1, 1000 do w[#w + 1] = tostring(n) end
local total = 0
for pass = 1, 20 do
  for n = 1, 1000 do total = total + w[n] end
end
print(total)
