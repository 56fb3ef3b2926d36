#pragma once
// One logging category per floor, so that a step a handler skipped can be traced:
// QT_LOGGING_RULES="kestova.*.debug=true" shows them all.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcSecurity)
Q_DECLARE_LOGGING_CATEGORY(lcComms)
Q_DECLARE_LOGGING_CATEGORY(lcAlarms)
Q_DECLARE_LOGGING_CATEGORY(lcLogging)
Q_DECLARE_LOGGING_CATEGORY(lcThumbnails)
Q_DECLARE_LOGGING_CATEGORY(lcTrends)
Q_DECLARE_LOGGING_CATEGORY(lcAstrel)
Q_DECLARE_LOGGING_CATEGORY(lcProfilers)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
