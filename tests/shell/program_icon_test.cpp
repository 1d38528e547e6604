// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The program icon at the sizes a desktop asks for: 1x and 2x of the window icon, and the
// large sizes of a launcher.
#include "shell/program_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace zorvane {
namespace {

// The die's centre pip is drawn in the icon's red at every size; an upscaled small bitmap
// would still be red there, so the size check is the one that tells a scaled bitmap apart.
TEST(ProgramIcon, IsDrawnAtEverySizeAsked) {
  const QIcon icon = ProgramIcon();
  for (int size : {16, 32, 48, 64, 256}) {
    SCOPED_TRACE(size);
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    const QColor centre = image.pixelColor(size / 2, size / 2);
    EXPECT_GT(centre.red(), 120);
    EXPECT_LT(centre.green(), 80);
  }
}

}  // namespace
}  // namespace zorvane
