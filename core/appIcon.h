#pragma once
#include <QIcon>
// The station's icon: a blue square with a white "K", drawn so no image file is needed.
QIcon appIcon();
