#pragma once
// The frame tests run on an X server and an openbox of their own, started by the test binary's
// main before the application; this says why they could not be started (empty when they run).
#include <QString>

QString ownDisplayFailure();
