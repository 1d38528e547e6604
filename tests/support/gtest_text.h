// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// GoogleTest prints UTF-16 texts itself (as u"..."); tests include this header for the
// conversions they use when they compare texts with ASCII expectations.
#pragma once

#include "evaluate/text.h"
