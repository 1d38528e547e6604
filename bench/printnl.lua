-- SPDX-FileCopyrightText: 2026 The Zorvane developers
-- SPDX-License-Identifier: MIT
-- The same work as printnl.die: 100,000 lines written to a file.
local out = assert(io.open("printnl.txt", "w"))
for line = 1, 100000 do out:write("roll ", line, "\r\n") end
out:close()
