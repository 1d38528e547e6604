// GoogleTest prints UTF-16 texts itself (as u"..."); tests include this header for the
// conversions they use when they compare texts with ASCII expectations.
#pragma once

#include "evaluate/text.h"
